// Command resolution on a temporary tree mapped as drive D:.
#include "kit/shell/command_resolution.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/memory.h"
#include "tests/kit/shell/dos_tree.h"

namespace vaskor {
namespace {

using testing::DosTree;

// Runs path checks, program searches, the choice of command processor, the temporary directory
// search, redirection parsing and the environment table against a small directory tree built
// afresh for each test. Set-up fills drive D: and makes DATA the current directory, so a bare name
// such as foo.txt resolves to D:\DATA\foo.txt. The code under test keeps its results in globals
// such as CommandProcessor, RedirectionNames and EnvTable, so tests that loop over cases clear or
// rebuild them between rows. SetEnvString changes the environment of the running program, while
// tree.Set changes what the host offers and is followed by tree.Boot before the new value is
// looked up.
class CommandResolution : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.File("DATA/FOO.TXT");
    tree.File("DATA/SUB/DEEP.TXT");
    // The stem is exactly eight letters, so LONGFILENAME.TXT, cut to eight letters, finds this
    // file.
    tree.File("DATA/LONGFILE.TXT");
    // WP exists as both .EXE and .COM, which lets the order of trying extensions show in the
    // result.
    tree.File("BIN/WP.EXE");
    tree.File("BIN/WP.COM");
    tree.File("BIN/RUN.BAT");
    tree.File("BIN/TOOL.EXE");
    tree.File("BIN/CMD.COM");
    tree.Directory("UTIL");
    tree.Directory("TEMPOK");
    tree.Directory("RO");
    tree.ReadOnly("RO");
    tree.Enter("DATA");
    InitCommandResolution();
  }
  DosTree tree;
};

struct PathCase {
  const char* path;
  bool keepDirectories;
  int16_t flags;  // bits 0-5 and the directory bit; or a negative code
  const char* full;
};

TEST_F(CommandResolution, CheckPathSplitsChecksAndCanonicalises) {
  // Dots count levels: in D:\DATA\SUB\... one dot would be SUB itself, two are DATA and three the
  // root, hence D:\. Rows with an error code expect an empty full path.
  const PathCase cases[] = {
      {"D:\\DATA\\FOO.TXT", false,
       kPathDrive | kPathDirectory | kPathName | kPathExtension | kPathExists, "D:\\DATA\\FOO.TXT"},
      {"  foo.txt", false, kPathName | kPathExtension | kPathExists, "D:\\DATA\\foo.txt"},
      {"..\\BIN\\WP.EXE", false, kPathDirectory | kPathName | kPathExtension | kPathExists,
       "D:\\BIN\\WP.EXE"},
      {"NOPE.TXT", false, kPathName | kPathExtension, "D:\\DATA\\NOPE.TXT"},
      {"LONGFILENAME.TXT", false, kPathName | kPathExtension | kPathExists,
       "D:\\DATA\\LONGFILE.TXT"},
      {"D:\\BIN\\*.EXE", false,
       kPathDrive | kPathDirectory | kPathName | kPathExtension | kPathWildcard, "D:\\BIN\\*.EXE"},
      {"W?.COM", false, kPathName | kPathExtension | kPathWildcard, "D:\\DATA\\W?.COM"},
      // Dot names: the directory itself, its parent, and one level more per further dot.
      {".", false, kPathDirectory | kPathIsDirectory, "D:\\DATA\\"},
      {"..", false, kPathDirectory | kPathIsDirectory, "D:\\"},
      {"D:\\DATA\\SUB\\...", false, kPathDrive | kPathDirectory | kPathIsDirectory, "D:\\"},
      {"SUB\\..", false, kPathDirectory | kPathIsDirectory, "D:\\DATA\\"},
      // A directory named as a file becomes the directory part, unless directories are kept.
      {"D:\\BIN", false, kPathDrive | kPathDirectory | kPathIsDirectory, "D:\\BIN\\"},
      {"D:\\BIN", true, kPathDrive | kPathDirectory | kPathName, "D:\\BIN"},
      {"D:\\", false, kPathDrive | kPathDirectory | kPathIsDirectory, "D:\\"},
      // Errors.
      {"..X", false, kPathBadName, ""},
      {"D:\\NOPE\\FOO.TXT", false, kPathNotFound, ""},
      {"1:FOO", false, kPathBadDrive, ""},
      {"Q:FOO", false, kPathNoCurrentDir, ""},
      {"D:\\AAAAAAAAAA\\BBBBBBBBBB\\CCCCCCCCCC\\DDDDDDDDDD\\EEEEEEEEEE\\FFFFFFFFFF\\GG\\X", false,
       kPathTooLong, ""},
  };
  for (const PathCase& c : cases) {
    std::string drive, directory, name, extension, full;
    int16_t r = CheckPath(c.path, c.keepDirectories, drive, directory, name, extension, full);
    SCOPED_TRACE(c.path);
    if (c.flags < 0) {
      EXPECT_EQ(r, c.flags);
    } else {
      // The result also carries file attributes in its high byte, which the table does not list,
      // so only the part bits and the directory bit are compared. An error code is compared whole
      // instead.
      EXPECT_EQ(r & (0x3F | kPathIsDirectory), c.flags);
      // The top bit is the sign of the 16-bit result; if an attribute reached it, a good path
      // would read as an error.
      EXPECT_EQ(r & 0x8000, 0);
    }
    EXPECT_EQ(full, c.full);
  }
}

TEST_F(CommandResolution, CheckPathReportsAttributesAndCriticalErrors) {
  std::string d, dir, n, e, full;
  EXPECT_TRUE(CheckPath("D:\\RO", false, d, dir, n, e, full) & kPathReadOnly);
  EXPECT_FALSE(CheckPath("D:\\TEMPOK", false, d, dir, n, e, full) & kPathReadOnly);
  // 0x20 is the DOS archive attribute; moved to the high byte it becomes 0x2000, clear of the part
  // bits in 0x3F.
  EXPECT_TRUE(CheckPath("FOO.TXT", false, d, dir, n, e, full) & (0x20 << 8));
  // A drive whose directory is missing is not ready: the check says so and goes on.
  tree.Machine().drives['E' - 'A'] = tree.Root() + "/gone";
  tree.Boot();
  EXPECT_EQ(CheckPath("E:\\FOO.TXT", false, d, dir, n, e, full), kPathCriticalError);
  EXPECT_EQ(full, "");
  // A critical error must not stick: after the failure on E:, a file on D: is still found.
  EXPECT_EQ(CheckPath("FOO.TXT", false, d, dir, n, e, full) & kPathExists, kPathExists);
}

struct ProgramCase {
  const char* name;
  int16_t kind;
  const char* full;
};

TEST_F(CommandResolution, FindProgramSearchesPathInExtensionOrder) {
  // The empty entry between the two semicolons must not end the search. WP is in neither DATA nor
  // UTIL, so it is found only by going past that entry to BIN.
  SetEnvString("PATH=D:\\UTIL;;D:\\BIN");
  // An empty program name stands for the command processor, so the last row needs one to be set.
  CommandProcessor = "D:\\BIN\\CMD.COM";
  const ProgramCase cases[] = {
      {"WP", kProgramExecutable, "D:\\BIN\\WP.COM"},  // .COM before .EXE
      {"wp.exe", kProgramExecutable, "D:\\BIN\\wp.exe"},
      {"RUN", kProgramBatch, "D:\\BIN\\RUN.BAT"},
      {"run.bat", kProgramBatch, "D:\\BIN\\run.bat"},
      {"FOO.TXT", kProgramExecutable, "D:\\DATA\\FOO.TXT"},  // any other extension runs
      {"D:\\UTIL\\WP", kProgramNotFound, "D:\\UTIL\\WP"},    // a directory is part of the name
      {"..\\TOOL.EXE", kProgramNotFound, "D:\\TOOL.EXE"},
      {"NOPE", kProgramNotFound, "D:\\DATA\\NOPE"},
      {"W*", kPathBadName, "D:\\DATA\\W*"},
      {"D:\\BIN\\", kPathBadName, "D:\\BIN\\"},
      {"D:\\NOPE\\X.EXE", kPathNotFound, "D:\\NOPE\\X.EXE"},
      {"", kProgramProcessor, ""},
  };
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.name);
    // FindProgram replaces the name with the full path in place, so each row works on its own
    // copy.
    std::string name = c.name;
    EXPECT_EQ(FindProgram(name), c.kind);
    // A kind below zero is an error code, and the name is then not compared.
    if (c.kind >= 0) {
      EXPECT_EQ(name, c.full);
    }
  }
  CommandProcessor.clear();
  std::string empty;
  EXPECT_EQ(FindProgram(empty), kPathNoProcessor);
}

TEST_F(CommandResolution, TryExtensionsTakesTheFirstThatIsAFile) {
  // DIR.COM matches on the first extension tried but is a directory, so the search has to go on
  // until it reaches DIR.BAT.
  tree.Directory("BIN/DIR.COM");
  tree.File("BIN/DIR.BAT");
  std::string name = "D:\\BIN\\WP";
  EXPECT_EQ(TryExtensions(name), kProgramExecutable);
  EXPECT_EQ(name, "D:\\BIN\\WP.COM");
  name = "D:\\BIN\\DIR";  // a directory called DIR.COM is no program
  EXPECT_EQ(TryExtensions(name), kProgramBatch);
  EXPECT_EQ(name, "D:\\BIN\\DIR.BAT");
  name = "D:\\BIN\\NONE";
  EXPECT_EQ(TryExtensions(name), kProgramNotFound);
  EXPECT_EQ(name, "D:\\BIN\\NONE");
  EXPECT_TRUE(IsPlainFile("D:\\BIN\\TOOL.EXE"));
  EXPECT_FALSE(IsPlainFile("D:\\BIN"));
}

TEST_F(CommandResolution, CommandProcessorFromComspecWithArguments) {
  // Blanks before the path and between path and options are dropped, and the options come back
  // with one blank at their end.
  SetEnvString("COMSPEC=  D:\\BIN\\CMD.COM  /E:1024 /P");
  InitCommandProcessor();
  EXPECT_EQ(CommandProcessor, "D:\\BIN\\CMD.COM");
  EXPECT_EQ(CommandProcessorArgs, "/E:1024 /P ");
  // Known once: a later COMSPEC changes nothing.
  SetEnvString("COMSPEC=D:\\BIN\\WP.COM");
  InitCommandProcessor();
  EXPECT_EQ(CommandProcessor, "D:\\BIN\\CMD.COM");
}

TEST_F(CommandResolution, CommandProcessorFallsBackToCommandComAlongPath) {
  tree.File("UTIL/COMMAND.COM");
  SetEnvString("PATH=D:\\UTIL");
  for (const char* comspec : {"COMSPEC=D:\\BIN\\NONE.COM /E:512", "COMSPEC=D:\\NODIR\\X.COM"}) {
    SCOPED_TRACE(comspec);
    // A processor already chosen is kept, so the name has to be emptied before
    // InitCommandProcessor will choose again.
    CommandProcessor.clear();
    SetEnvString(comspec);
    InitCommandProcessor();
    EXPECT_EQ(CommandProcessor, "D:\\UTIL\\COMMAND.COM");
    // The option /E:512 belonged to the processor that was not found and must not be passed on to
    // COMMAND.COM.
    EXPECT_EQ(CommandProcessorArgs, "");
  }
  CommandProcessor.clear();
  // BIN holds no COMMAND.COM, so the fallback finds nothing and the name stays empty.
  SetEnvString("PATH=D:\\BIN");
  InitCommandProcessor();
  EXPECT_EQ(CommandProcessor, "");
}

// The machine's environment names a command processor that is there: the platform's own when
// the host sets none, an empty one or one that is not there; the host's own when it is there
// (with its options), or a bare name, which the kit looks for along PATH.
TEST_F(CommandResolution, PlatformCommandProcessorIsTheDefault) {
  struct Case {
    const char* comspec;  // nullptr: none set
    // What COMSPEC reads as after the boot, before the kit has picked a processor from it.
    const char* environment;
    const char* processor;
    const char* arguments;
  };
  const Case cases[] = {
      {nullptr, "Z:\\COMMAND.COM", "Z:\\COMMAND.COM", ""},
      {"", "Z:\\COMMAND.COM", "Z:\\COMMAND.COM", ""},
      {"D:\\GONE\\COMMAND.COM", "Z:\\COMMAND.COM", "Z:\\COMMAND.COM", ""},
      {"Q:\\COMMAND.COM /E:1024", "Z:\\COMMAND.COM", "Z:\\COMMAND.COM", ""},
      {"D:\\BIN\\CMD.COM /E:1024", "D:\\BIN\\CMD.COM /E:1024", "D:\\BIN\\CMD.COM", "/E:1024 "},
      {"d:\\bin\\cmd", "d:\\bin\\cmd", "D:\\BIN\\cmd.COM", ""},
      {"CMD.COM", "CMD.COM", "", ""},  // not in D:\DATA and no PATH holds it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comspec ? c.comspec : "none");
    // Without this, the value set by the row before would remain, and the row with nullptr would
    // not test an unset variable.
    tree.Unset("COMSPEC");
    if (c.comspec) tree.Set(std::string("COMSPEC=") + c.comspec);
    tree.Set("PATH=");
    tree.Boot();
    EXPECT_EQ(GetEnvValue("COMSPEC"), c.environment);
    // No row clears CommandProcessor itself, so the boot and this call together must forget the
    // previous choice: the last row expects an empty name straight after one that found
    // D:\BIN\cmd.COM.
    InitCommandResolution();
    InitCommandProcessor();
    EXPECT_EQ(CommandProcessor, c.processor);
    EXPECT_EQ(CommandProcessorArgs, c.arguments);
  }
}

TEST_F(CommandResolution, FindTempDirSkipsReadOnlyAndMissingDirectories) {
  std::string dir;
  SetEnvString("TMP=D:\\RO");
  SetEnvString("TEMP=D:\\TEMPOK");
  EXPECT_TRUE(FindTempDir(dir));
  EXPECT_EQ(dir, "D:\\TEMPOK\\");
  // Now TMP is read-only and TEMP is missing, so neither variable gives a usable directory.
  SetEnvString("TEMP=D:\\NOPE");
  EXPECT_TRUE(FindTempDir(dir));
  EXPECT_EQ(dir, "D:\\DATA\\");  // the current directory
  SetEnvString("TMP=");
  SetEnvString("TEMP=");
  EXPECT_TRUE(FindTempDir(dir));
  EXPECT_EQ(dir, "D:\\DATA\\");
  // Relative values are resolved from DATA: ..\RO is the read-only D:\RO and is passed over, and
  // ..\TEMPOK\..\BIN comes down to D:\BIN\.
  SetEnvString("TMP=..\\RO");
  SetEnvString("TEMP=..\\TEMPOK\\..\\BIN");
  EXPECT_TRUE(FindTempDir(dir));
  EXPECT_EQ(dir, "D:\\BIN\\");
}

struct RedirectionCase {
  // Parsing stops at text that is no operator after a file name: in "A <IN junk >OUT" the input is
  // taken, but >OUT is not, and only "A " is left.
  const char* parameters;
  bool ok;
  const char* left;
  const char* input;
  // A leading > marks appending: of >>OUT.TXT the first > is taken off as the operator and the
  // second stays in front of the name. The error name follows the same rule.
  const char* output;
  const char* error;
};

TEST_F(CommandResolution, ParseRedirectionTakesTheOperatorsOff) {
  const RedirectionCase cases[] = {
      {"SORT <IN.TXT >>OUT.TXT", true, "SORT ", "IN.TXT", ">OUT.TXT", nullptr},
      {"CC x.c >& ERR.TXT > OUT", true, "CC x.c ", nullptr, "OUT", "ERR.TXT"},
      {"CC >&>ERR.LOG", true, "CC ", nullptr, nullptr, ">ERR.LOG"},
      {"DIR >LIST;rest", true, "DIR ", nullptr, "LIST", nullptr},
      {"A <IN junk >OUT", true, "A ", "IN", nullptr, nullptr},
      {"NO REDIRECTION", true, "NO REDIRECTION", nullptr, nullptr, nullptr},
      {"A >", false, nullptr, nullptr, nullptr, nullptr},
      {"A > <IN", false, nullptr, nullptr, nullptr, nullptr},
      {"A <<IN", false, nullptr, nullptr, nullptr, nullptr},
      {"A >ONE >TWO", false, nullptr, nullptr, nullptr, nullptr},
  };
  for (const RedirectionCase& c : cases) {
    SCOPED_TRACE(c.parameters);
    std::string parameters = c.parameters;
    ASSERT_EQ(ParseRedirection(parameters), c.ok);
    // Failing rows have a null left, which must not be compared with a std::string.
    if (c.ok) {
      EXPECT_EQ(parameters, c.left);
      const char* wanted[3] = {c.input, c.output, c.error};
      for (int stream = 0; stream < 3; ++stream) {
        if (wanted[stream] == nullptr) {
          EXPECT_EQ(RedirectionNames[stream], nullptr);
        } else {
          ASSERT_NE(RedirectionNames[stream], nullptr);
          EXPECT_STREQ(RedirectionNames[stream], wanted[stream]);
        }
      }
    }
    // Runs for failing rows too, so that no name set before the failure is still there when the
    // next row is parsed.
    FreeRedirectionNames();
  }
}

TEST_F(CommandResolution, EnvironmentTableSetsReplacesAndRemoves) {
  tree.Set("QUENDRIL_PROBE=early");
  tree.Boot();
  EXPECT_EQ(GetEnvValue("quendril_probe"), "early");  // before the table exists
  EXPECT_EQ(EnvTable, nullptr);

  EXPECT_TRUE(SetEnvString("prompt=$p$g"));
  // Stops the test here if there is no table, because the lines below index into it.
  ASSERT_NE(EnvTable, nullptr);
  EXPECT_EQ(GetEnvValue("PROMPT"), "$p$g");
  EXPECT_EQ(GetEnvValue("QUENDRIL_PROBE"), "early");  // the table started from the environment
  uint16_t count = EnvCount;
  // A new variable goes into the last slot. Its name is stored in capitals, while the value keeps
  // its case.
  const uint8_t* last = EnvTable[count - 1];
  EXPECT_EQ(EnvEntryText(last), "PROMPT=$p$g");

  SetEnvString("PROMPT=$g");
  EXPECT_EQ(GetEnvValue("prompt"), "$g");
  EXPECT_EQ(EnvCount, count);  // replaced in its slot
  // Text without an equals sign is refused and leaves the old value alone; a name with nothing
  // after the sign removes the variable.
  EXPECT_FALSE(SetEnvString("PROMPT"));
  EXPECT_EQ(GetEnvValue("PROMPT"), "$g");
  SetEnvString("PROMPT=");
  EXPECT_EQ(GetEnvValue("PROMPT"), "");
  EXPECT_EQ(EnvTable[count - 1], nullptr);  // an empty slot stays
  SetEnvString("PROMPT=again");             // appended: the empty slot is not reused
  EXPECT_EQ(EnvCount, count + 1);
  EXPECT_EQ(GetEnvValue("PROMPT"), "again");

  // PATH is the beginning of PATHEXT, and PATHEX is too, so a lookup that compared only the
  // letters asked for would wrongly return .COM for either.
  SetEnvString("PATHEXT=.COM");
  SetEnvString("PATH=");
  EXPECT_EQ(GetEnvValue("PATH"), "");  // PATHEXT is not PATH
  EXPECT_EQ(GetEnvValue("PATHEX"), "");
  EXPECT_EQ(GetEnvValue("pathext"), ".COM");
}

TEST_F(CommandResolution, LongHostValuesStayWhole) {
  std::string longPath(600, 'p');
  tree.Set("QUENDRIL_LONG=" + longPath);
  tree.Boot();
  // The first set builds the table from the environment, which is when the long value is copied
  // in.
  SetEnvString("X=1");
  // GetEnvValue cuts the 600 letters to 255, so the loop below reads the table entry itself to see
  // that nothing was lost in storing it.
  EXPECT_EQ(GetEnvValue("QUENDRIL_LONG"), longPath.substr(0, 255));  // a short string
  bool whole = false;
  for (uint16_t i = 0; i < EnvCount; ++i)
    if (EnvTable[i] != nullptr && EnvEntryText(EnvTable[i]) == "QUENDRIL_LONG=" + longPath)
      whole = true;
  EXPECT_TRUE(whole);
}

TEST_F(CommandResolution, EnvironmentTableWithoutMemoryChangesNothing) {
  // Builds the table while there is still memory, so that the later failure is one of adding to an
  // existing table.
  SetEnvString("KEEP=1");
  std::vector<void*> taken;
  // Takes blocks of 64 bytes until the heap has none left; each is given back below with the same
  // size.
  for (void* p; (p = platform::HeapAlloc(64)) != nullptr;) taken.push_back(p);
  EXPECT_FALSE(SetEnvString("NEWVARIABLE=value"));
  EXPECT_EQ(GetEnvValue("NEWVARIABLE"), "");
  EXPECT_EQ(GetEnvValue("KEEP"), "1");
  for (void* p : taken) platform::HeapFree(p, 64);
  // The same call works once memory is back, so the failed attempt left the table usable.
  EXPECT_TRUE(SetEnvString("NEWVARIABLE=value"));
  EXPECT_EQ(GetEnvValue("NEWVARIABLE"), "value");
}

}  // namespace
}  // namespace vaskor

namespace vaskor {
namespace {

// The checks change directory and back; back is the same directory even beside one whose
// name differs only in case.
TEST(CommandResolutionDirectories, TheCurrentDirectoryIsKeptExactly) {
  testing::DosTree tree;
  tree.Directory("Work/Door");
  tree.Directory("Work/DOOR");
  tree.File("BIN/WP.EXE");
  tree.Enter("Work/Door");
  std::string d, dir, n, e, full;
  // The path leads out of Work/Door, so the check has to find its way back from another directory.
  EXPECT_GT(CheckPath("..\\..\\BIN\\WP.EXE", false, d, dir, n, e, full), 0);
  EXPECT_EQ(full, "D:\\BIN\\WP.EXE");
  // Compared as a host path, because a DOS name, which ignores case, could not tell Door from
  // DOOR.
  EXPECT_EQ(std::filesystem::current_path(), tree.Host("Work/Door"));
  EXPECT_GT(CheckPath(".", false, d, dir, n, e, full), 0);
  EXPECT_EQ(full, "D:\\Work\\Door\\");
}

}  // namespace
}  // namespace vaskor
