// What is not a regular file is no file to the DOS file services: a FIFO, a character device
// (the null and zero devices, a random source, a terminal), a directory and a socket under a
// file's name are not found by the existence tests nor opened, and nothing waits on them.
// The DOS devices stay devices, directories stay directories for the directory services, and
// a file read for showing ends where it ended when it was opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "kit/console/text_helpers.h"
#include "kit/core/shared_text_file.h"
#include "platform/dos_directories.h"
#include "platform/dos_files.h"
#include "platform/linux/testing/boot_hooks.h"
#include "platform/linux/testing/test_hooks.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/write_file.h"

namespace {

namespace fs = std::filesystem;
using platform::DosHandle;

constexpr uint8_t kRead = 0x00, kWrite = 0x01, kReadWrite = 0x02, kDenyNone = 0x40;
constexpr uint16_t kFileNotFound = 2, kAccessDenied = 5, kNoMoreFiles = 18;

class SpecialFiles : public testing::Test {
 protected:
  void SetUp() override {
    platform::host::test::BootWith([this](platform::host::MachineDescription& machine) {
      machine.drives['D' - 'A'] = root_.path();
    });
    // Nothing here may wait: a test that does is ended rather than hung.
    alarm(20);
  }
  void TearDown() override {
    alarm(0);
    if (socket_ >= 0) close(socket_);
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

 public:
  std::string Host(const std::string& name) const { return root_.Host(name); }

  // Puts one kind of special file under the name.
  void MakeFifo(const std::string& name) { ASSERT_EQ(mkfifo(Host(name).c_str(), 0666), 0); }
  void MakeDeviceLink(const std::string& name, const char* device) {
    fs::create_symlink(device, Host(name));
  }
  void MakeTerminal(const std::string& name) {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    fs::create_symlink(ttyname(slave_), Host(name));
  }
  void MakeDirectory(const std::string& name) { fs::create_directory(Host(name)); }
  void MakeSocket(const std::string& name) {
    socket_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = Host(name);
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(socket_, 1), 0);
  }

 protected:
  vaskor::testing::ScratchDir root_;
  int socket_ = -1, master_ = -1, slave_ = -1;
};

struct Kind {
  const char* what;
  std::function<void(SpecialFiles&, const std::string&)> make;
  bool directory;
};

const Kind kKinds[] = {
    {"FIFO", [](SpecialFiles& t, const std::string& n) { t.MakeFifo(n); }, false},
    {"null device", [](SpecialFiles& t, const std::string& n) { t.MakeDeviceLink(n, "/dev/null"); },
     false},
    {"zero device", [](SpecialFiles& t, const std::string& n) { t.MakeDeviceLink(n, "/dev/zero"); },
     false},
    {"random source",
     [](SpecialFiles& t, const std::string& n) { t.MakeDeviceLink(n, "/dev/urandom"); }, false},
    {"terminal", [](SpecialFiles& t, const std::string& n) { t.MakeTerminal(n); }, false},
    {"directory", [](SpecialFiles& t, const std::string& n) { t.MakeDirectory(n); }, true},
    {"socket", [](SpecialFiles& t, const std::string& n) { t.MakeSocket(n); }, false},
};

TEST_F(SpecialFiles, AreNotFoundByTheFileServices) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.what);
    const std::string name = std::string("BULL") + std::to_string(&kind - kKinds) + ".ANS";
    const std::string dos = "D:\\" + name;
    kind.make(*this, name);

    uint16_t attributes = 0;
    EXPECT_EQ(platform::DosGetAttributes(dos, attributes), kind.directory ? 0 : kFileNotFound);
    EXPECT_EQ(attributes, kind.directory ? platform::kAttrDirectory : 0);
    EXPECT_FALSE(vaskor::FileExists(dos));
    for (uint8_t mode : {kRead, kWrite, kReadWrite, uint8_t{kRead | kDenyNone}}) {
      DosHandle handle = 0;
      EXPECT_EQ(platform::DosOpen(dos, mode, handle), kFileNotFound) << int{mode};
      EXPECT_EQ(handle, platform::kNoHandle);
    }
    vaskor::SharedTextFile file;
    vaskor::AssignShared(file, dos, true, true);
    EXPECT_EQ(vaskor::ResetShared(file), kFileNotFound);

    // Never made a file of, never deleted as one, and still there afterwards.
    DosHandle handle = 0;
    EXPECT_EQ(platform::DosCreate(dos, 0, handle), kAccessDenied);
    EXPECT_EQ(platform::DosDelete(dos), kind.directory ? kAccessDenied : kFileNotFound);
    struct stat info {};
    EXPECT_EQ(lstat(Host(name).c_str(), &info), 0);

    // Find first sees a directory only when directories are asked for.
    platform::DosSearchRecord found;
    EXPECT_EQ(platform::DosFindFirst(dos, platform::kAttrHidden | platform::kAttrSystem, found),
              kNoMoreFiles);
    EXPECT_EQ(platform::DosFindFirst(dos, platform::kAttrDirectory, found),
              kind.directory ? 0 : kNoMoreFiles);
  }
}

TEST_F(SpecialFiles, ADirectoryIsStillOneForTheDirectoryServices) {
  MakeDirectory("Doors");
  uint16_t attributes = 0;
  EXPECT_EQ(platform::DosGetAttributes("D:\\DOORS", attributes), 0);
  EXPECT_EQ(attributes, platform::kAttrDirectory);
  EXPECT_EQ(platform::DosChangeDirectory("D:\\DOORS"), 0);
  std::string directory;
  EXPECT_EQ(platform::DosGetCurrentDirectory(4, directory), 0);  // drive D:
  EXPECT_EQ(directory, "Doors");
  EXPECT_EQ(platform::DosChangeDirectory("D:\\"), 0);
}

TEST_F(SpecialFiles, TheDosDevicesStayDevicesInEveryDirectory) {
  for (const char* name : {"NUL", "nul:", "D:\\NUL", "D:\\ANY\\NUL.TXT"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(vaskor::FileExists(name));
    DosHandle handle = 0;
    ASSERT_EQ(platform::DosOpen(name, kReadWrite, handle), 0);
    char buffer[8];
    uint16_t done = 1;
    EXPECT_EQ(platform::DosRead(handle, buffer, sizeof buffer, done), 0);
    EXPECT_EQ(done, 0);  // nothing to read, ever
    EXPECT_EQ(platform::DosWrite(handle, "gone", 4, done), 0);
    EXPECT_EQ(done, 4);
    EXPECT_EQ(platform::DosClose(handle), 0);
    ASSERT_EQ(platform::DosCreate(name, 0, handle), 0);  // "> NUL" in a shell command
    EXPECT_EQ(platform::DosClose(handle), 0);
    EXPECT_EQ(platform::DosDelete(name), kAccessDenied);
  }
  // Names that only look like a device's are file names, here of files that are not there.
  for (const char* name : {"NULL", "D:\\NU.TXT", "D:\\XCON", "D:\\NUL\\X", "CON2:"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(vaskor::FileExists(name));
    DosHandle handle = 0;
    EXPECT_NE(platform::DosOpen(name, kRead, handle), 0);
  }
  struct stat null {};
  ASSERT_EQ(stat("/dev/null", &null), 0);
  EXPECT_TRUE(S_ISCHR(null.st_mode));

  const std::size_t before = platform::host::StandardOutputText().size();
  DosHandle console = 0;
  ASSERT_EQ(platform::DosOpen("CON", kWrite, console), 0);
  uint16_t done = 0;
  EXPECT_EQ(platform::DosWrite(console, "to the console", 14, done), 0);
  EXPECT_EQ(platform::DosClose(console), 0);
  EXPECT_EQ(platform::host::StandardOutputText().substr(before), "to the console");
}

TEST_F(SpecialFiles, AFileReadForShowingEndsWhereItEndedWhenOpened) {
  vaskor::testing::WriteFile(Host("GROWING.LOG"), "first part");
  DosHandle shown = 0, written = 0;
  ASSERT_EQ(platform::DosOpen("D:\\GROWING.LOG", kRead | kDenyNone, shown), 0);
  ASSERT_EQ(platform::DosOpen("D:\\GROWING.LOG", kReadWrite | kDenyNone, written), 0);
  std::ofstream(Host("GROWING.LOG"), std::ios::binary | std::ios::app) << ", and more";
  char buffer[64];
  uint16_t done = 0;
  EXPECT_EQ(platform::DosRead(shown, buffer, sizeof buffer, done), 0);
  EXPECT_EQ(std::string(buffer, done), "first part");
  EXPECT_EQ(platform::DosRead(shown, buffer, sizeof buffer, done), 0);
  EXPECT_EQ(done, 0);
  // A file opened for writing as well sees what it and others wrote.
  EXPECT_EQ(platform::DosRead(written, buffer, sizeof buffer, done), 0);
  EXPECT_EQ(std::string(buffer, done), "first part, and more");
  EXPECT_EQ(platform::DosClose(shown), 0);
  EXPECT_EQ(platform::DosClose(written), 0);
}

}  // namespace
