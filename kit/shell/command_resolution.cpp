// The command processor, the path checker, the program search and the temporary directory.
// Everything here only reads the disk; it runs before anything is swapped.
#include "kit/shell/command_resolution.h"

#include "platform/cpu.h"
#include "platform/dos_directories.h"
#include "platform/dos_files.h"
#include "platform/short_string.h"

namespace vaskor {

// Turns a typed path or program name into a full DOS path and says what it found there. CheckPath
// does the groundwork: it splits the text, makes the directory canonical and reports bits or a
// negative code. FindProgram rests on it for a name as given and again for each directory of PATH,
// and FindTempDir uses it to test its candidates. InitCommandProcessor sends COMSPEC through
// FindProgram and keeps the result in the two globals, so it has to run before an empty name can
// resolve to the command processor.
std::string CommandProcessor;
std::string CommandProcessorArgs;

namespace {

constexpr uint8_t kCriticalErrorVector = 0x24;
// Applies to the directory as typed, and again after dots are added to it; the canonical form read
// back from DOS is not measured.
constexpr std::size_t kMaxDirectory = 66;
constexpr std::size_t kMaxProgramPath = 81;
constexpr std::size_t kMaxProcessorArgs = 127;
// The first of these ends the program path in COMSPEC. Colon, dot and backslash are absent, so a
// full path stays whole, while "/" ends it even without a blank before it.
const char kSeparators[] = ";,=+/\"[]|<> \t";

// Set from inside a DOS call by the handler below, so CheckPath clears it before its calls and
// reads it after them.
bool critical_error_seen = false;

// Answers a critical error during the checks with "ignore": the call fails and we say so.
void NoteCriticalError() {
  critical_error_seen = true;
}

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string UpperText(std::string text) {
  for (char& c : text) c = Upper(c);
  return text;
}
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsSlash(char c) {
  return c == '\\' || c == '/';
}
bool HasWildcard(const std::string& text) {
  return text.find_first_of("?*") != std::string::npos;
}
// Gives text.size() when only blanks are left, which substr and erase still accept as a position.
std::size_t SkipBlanks(const std::string& text, std::size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

// The parts join into a full path without anything between them: the drive carries its colon, a
// finished directory ends with a backslash, and the extension starts with its dot.
struct PathParts {
  std::string drive, directory, name, extension;
};

// The drive ("C:") and its directory made canonical: change to it, read it back, change back.
int16_t Canonical(PathParts& parts, const std::string& savedDirectory) {
  // A failed change has moved nothing, so this return needs no way back.
  if (platform::DosChangeDirectory(parts.drive + parts.directory) != 0) return kPathNotFound;
  std::string current;
  // This call counts drives from 1 for A, unlike DosCurrentDrive, which gives 0 for A.
  uint8_t driveNumber = static_cast<uint8_t>(parts.drive[0] - 'A' + 1);
  uint16_t error = platform::DosGetCurrentDirectory(driveNumber, current);
  // Goes back before the error is tested, so the drive's current directory is restored even when
  // reading it failed.
  platform::DosChangeDirectory(parts.drive + savedDirectory);
  if (error != 0) return kPathNotFound;
  // DOS reports the directory without its leading backslash and the root as empty text: "DOS\BIN"
  // becomes "\DOS\BIN\", and "" becomes "\".
  parts.directory = current.empty() ? "\\" : "\\" + current + "\\";
  return 0;
}

// Looks the name up: a file sets "exists" and its attributes; a directory becomes the
// directory part unless directories are kept as names.
int16_t LookUp(PathParts& parts, bool keepDirectories, int16_t flags) {
  if (!parts.name.empty() || !parts.extension.empty()) {
    platform::DosSearchRecord found;
    // A DOS search passes over hidden, system and directory entries unless the mask names them.
    uint16_t mask = platform::kAttrHidden | platform::kAttrSystem | platform::kAttrDirectory;
    std::string pattern = parts.drive + parts.directory + parts.name + parts.extension;
    // A missing name is no error: the result just lacks kPathExists, so the path of a file yet to
    // be created can be checked too.
    if (platform::DosFindFirst(pattern, mask, found) != 0) return flags;
    // The attribute byte becomes the high byte of the result: read-only 0x01 gives 256, directory
    // 0x10 gives 4096. The mask keeps the sign bit clear, because negative results are errors.
    int16_t attributes = static_cast<int16_t>((found.attributes & 0x7F) << 8);
    if ((found.attributes & platform::kAttrDirectory) == 0) return flags | kPathExists | attributes;
    // The directory is left without kPathExists, so a program search does not take it for a file.
    if (keepDirectories) return flags;
    parts.directory += parts.name + parts.extension + "\\";
    parts.name.clear();
    parts.extension.clear();
    // The name has moved into the directory part, so its bits go. "C:\DOS" enters with 16 + 8 + 4
    // = 28 and leaves with 16 + 8 + 4096 = 4120.
    return (flags & (kPathWildcard | kPathDrive | kPathExists)) | kPathDirectory | attributes;
  }
  // The root has no directory entry that could hold attributes, so its bit is set by hand.
  if (parts.directory == "\\") return flags | kPathIsDirectory;
  uint16_t attributes = 0;
  std::string directory = parts.directory.substr(0, parts.directory.size() - 1);
  if (platform::DosGetAttributes(parts.drive + directory, attributes) != 0) return kPathNotFound;
  return flags | static_cast<int16_t>((attributes & 0x7F) << 8);
}

int16_t SplitAndCheck(const std::string& path, bool keepDirectories, PathParts& parts) {
  int16_t flags = 0;
  std::size_t at = SkipBlanks(path, 0);
  std::string rest = path.substr(at);
  if (rest.size() >= 2 && rest[1] == ':') {
    char letter = Upper(rest[0]);
    if (letter < 'A' || letter > 'Z') return kPathBadDrive;
    parts.drive = std::string(1, letter) + ":";
    flags |= kPathDrive;
    rest = rest.substr(2);
  } else {
    parts.drive = std::string(1, static_cast<char>('A' + platform::DosCurrentDrive())) + ":";
  }
  // Read before anything changes directory, because Canonical needs it to find the way back.
  std::string saved;
  if (platform::DosGetCurrentDirectory(static_cast<uint8_t>(parts.drive[0] - 'A' + 1), saved) != 0)
    return kPathNoCurrentDir;
  std::string savedDirectory = "\\" + saved;

  std::size_t slash = rest.find_last_of("\\/");
  if (slash != std::string::npos) {
    parts.directory = rest.substr(0, slash + 1);
    rest = rest.substr(slash + 1);
    flags |= kPathDirectory;
    if (parts.directory.size() > kMaxDirectory) return kPathTooLong;
  }
  // Only a lone "." or a leading ".." counts as a directory; ".TXT" goes on as an empty name with
  // an extension.
  if (!rest.empty() && rest[0] == '.' && (rest.size() == 1 || rest[1] == '.')) {
    // "." the directory itself, ".." its parent, every further dot one level more.
    if (rest.find_first_not_of('.') != std::string::npos) return kPathBadName;
    parts.directory += rest + "\\";
    if (parts.directory.size() > kMaxDirectory) return kPathTooLong;
    flags |= kPathDirectory;
  } else if (!rest.empty()) {
    std::size_t dot = rest.find('.');
    // Cut to the 8.3 form: "LONGFILENAME.TEXT" gives "LONGFILE" and ".TEX".
    parts.name = rest.substr(0, dot).substr(0, 8);
    if (!parts.name.empty()) flags |= kPathName;
    if (dot != std::string::npos) {
      parts.extension = rest.substr(dot, 4);
      // Set for a bare final dot as well, so FindProgram tries no endings on "FOO.".
      flags |= kPathExtension;
    }
    if (HasWildcard(parts.name) || HasWildcard(parts.extension)) flags |= kPathWildcard;
  }

  if (flags & kPathDirectory) {
    int16_t error = Canonical(parts, savedDirectory);
    if (error < 0) return error;
  } else {
    // No directory given: the name lies in the drive's current directory.
    parts.directory = saved.empty() ? "\\" : savedDirectory + "\\";
  }
  // A pattern may match many entries, so it is only reported, not looked up.
  if ((flags & kPathWildcard) == 0) flags = LookUp(parts, keepDirectories, flags);
  return flags;
}

}  // namespace

// The result is a sum of bits, or a negative code with all five outputs emptied. An existing
// "C:\DOS\EDIT.COM" with only the archive attribute gives 16 + 8 + 4 + 2 + 32 = 62, plus 0x20 *
// 256, so 8254.
int16_t CheckPath(const std::string& path, bool keepDirectories, std::string& drive,
                  std::string& directory, std::string& name, std::string& extension,
                  std::string& fullPath) {
  platform::InterruptHandler previous = platform::GetVector(kCriticalErrorVector);
  critical_error_seen = false;
  platform::SetVector(kCriticalErrorVector, NoteCriticalError);
  PathParts parts;
  int16_t result = SplitAndCheck(path, keepDirectories, parts);
  platform::SetVector(kCriticalErrorVector, previous);
  // Overrides whatever the split returned, since its answers came from calls that had failed.
  if (critical_error_seen) result = kPathCriticalError;
  if (result < 0) {
    drive = directory = name = extension = fullPath = "";
    return result;
  }
  drive = parts.drive;
  directory = parts.directory;
  name = parts.name;
  extension = parts.extension;
  fullPath = platform::Short(parts.drive + parts.directory + parts.name + parts.extension);
  return result;
}

bool IsPlainFile(const std::string& name) {
  uint16_t attributes = 0;
  return platform::DosGetAttributes(name, attributes) == 0 &&
         (attributes & platform::kAttrDirectory) == 0;
}

// The first ending that exists wins, so A.COM hides A.EXE and A.BAT. The name changes only on a
// hit.
int16_t TryExtensions(std::string& name) {
  static const struct {
    const char* ending;
    int16_t kind;
  } kOrder[] = {
      {".COM", kProgramExecutable}, {".EXE", kProgramExecutable}, {".BAT", kProgramBatch}};
  for (const auto& candidate : kOrder) {
    std::string full = (name + candidate.ending).substr(0, kMaxProgramPath);
    if (IsPlainFile(full)) {
      name = full;
      return candidate.kind;
    }
  }
  return kProgramNotFound;
}

namespace {

// The kind a name has in one directory of PATH (0 when it is not there).
int16_t KindInDirectory(std::string element, const PathParts& wanted, int16_t kindByExtension,
                        std::string& found) {
  if (element.empty() || !IsSlash(element.back())) element += "\\";
  std::string drive, directory, name, extension, full;
  int16_t r = CheckPath(element + wanted.name + wanted.extension, true, drive, directory, name,
                        extension, full);
  if (r < 0) return kProgramNotFound;
  if (!wanted.extension.empty()) {
    if ((r & kPathExists) == 0) return kProgramNotFound;
    found = full;
    return kindByExtension;
  }
  int16_t kind = TryExtensions(full);
  if (kind != kProgramNotFound) found = full;
  return kind;
}

}  // namespace

// A positive result is the kind, 0 means not found, and a negative one is an error. Once CheckPath
// succeeds the name holds the full path, even if no program is found there.
int16_t FindProgram(std::string& name) {
  if (name.empty()) return CommandProcessor.empty() ? kPathNoProcessor : kProgramProcessor;
  PathParts parts;
  std::string full;
  int16_t r =
      CheckPath(name, true, parts.drive, parts.directory, parts.name, parts.extension, full);
  if (r < 0) return r;
  name = full;
  if ((r & kPathWildcard) || parts.name.empty()) return kPathBadName;

  int16_t kindByExtension = kProgramNotFound;
  int16_t kind;
  if (r & kPathExtension) {
    kindByExtension = UpperText(parts.extension) == ".BAT" ? kProgramBatch : kProgramExecutable;
    kind = (r & kPathExists) ? kindByExtension : kProgramNotFound;
  } else {
    kind = TryExtensions(name);
  }
  // A drive or directory in the name pins the place, so PATH is left alone.
  if (kind != kProgramNotFound || (r & (kPathDrive | kPathDirectory))) return kind;

  // A bare name is looked for along PATH, left to right.
  std::string path = GetEnvValue("PATH");
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string element = path.substr(start, end - start);
    start = end + 1;
    // An empty element would otherwise turn into "\" in KindInDirectory and search the root.
    if (element.empty()) continue;
    std::string found;
    kind = KindInDirectory(element, parts, kindByExtension, found);
    if (kind != kProgramNotFound) {
      name = found;
      return kind;
    }
  }
  return kProgramNotFound;
}

void InitCommandProcessor() {
  if (!CommandProcessor.empty()) return;
  CommandProcessor = GetEnvValue("COMSPEC");
  CommandProcessorArgs.clear();
  int16_t kind = kProgramNotFound;
  if (!CommandProcessor.empty()) {
    CommandProcessor.erase(0, SkipBlanks(CommandProcessor, 0));
    std::size_t separator = CommandProcessor.find_first_of(kSeparators, 0);
    if (separator != std::string::npos) {
      // Taken before the erase below removes it. "C:\COMMAND.COM /E:512" leaves the processor
      // "C:\COMMAND.COM" and the arguments "/E:512 ", whose final blank lets RunProgram append
      // "/c" directly.
      std::string args = CommandProcessor.substr(separator, 128);
      CommandProcessor.erase(separator);
      args.erase(0, SkipBlanks(args, 0));
      if (!args.empty()) args += " ";
      CommandProcessorArgs = args.substr(0, kMaxProcessorArgs);
    }
    if (!CommandProcessor.empty()) kind = FindProgram(CommandProcessor);
  }
  // A COMSPEC whose directory does not exist is as good as none.
  if (CommandProcessor.empty() || kind <= kProgramNotFound) {
    // A bare name, so the current directory is tried first and then PATH.
    CommandProcessor = "COMMAND.COM";
    CommandProcessorArgs.clear();
    kind = FindProgram(CommandProcessor);
    if (kind <= 0) CommandProcessor.clear();
  }
}

// Tries TMP, TEMP, the current directory and the root, in that order. The directory returned ends
// with a backslash, so a file name can be appended as it is.
bool FindTempDir(std::string& dir) {
  const std::string candidates[] = {GetEnvValue("TMP").substr(0, kMaxProgramPath),
                                    GetEnvValue("TEMP").substr(0, kMaxProgramPath), ".\\", "\\"};
  for (const std::string& candidate : candidates) {
    if (candidate.empty()) continue;
    std::string drive, directory, name, extension, full;
    int16_t r = CheckPath(candidate, false, drive, directory, name, extension, full);
    if (r > 0 && (r & kPathIsDirectory) && (r & kPathReadOnly) == 0) {
      dir = full;
      return true;
    }
  }
  return false;
}

void InitCommandResolution() {
  CommandProcessor.clear();
  CommandProcessorArgs.clear();
  // The pointers are dropped, not freed; names still held must go through FreeRedirectionNames
  // first.
  for (char*& name : RedirectionNames) name = nullptr;
}

void ResetCommandResolution() {
  InitCommandResolution();
  EnvCount = 0;
  EnvTable = nullptr;
  critical_error_seen = false;
}

}  // namespace vaskor
