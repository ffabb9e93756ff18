// Standard output texts: at the screen's cursor, and on the process's standard output as
// plain UTF-8 text when headless.
#include "platform/console_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/linux/testing/test_hooks.h"
#include "platform/video.h"

namespace {

// Swapping the descriptor itself catches the output however it is written. Nothing reads until the
// write is over, so the text must fit in the pipe's buffer.
std::string CaptureStdout(const std::string& text) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const int saved = dup(STDOUT_FILENO);
  dup2(fds[1], STDOUT_FILENO);
  platform::WriteStandardOutput(text);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  // The read loop ends only when no write end is open; the dup2 above dropped the other one.
  close(fds[1]);
  std::string out;
  char buffer[256];
  ssize_t got = 0;
  while ((got = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, got);
  close(fds[0]);
  return out;
}

TEST(ConsoleOutput, ReachesTheScreenAndStandardOutputAsPlainText) {
  platform::SetVideoMode(3, false);
  // The text opens with a line break, so from row 3 its first words land on row 4.
  platform::GotoXY(1, 3);
  const int bells = platform::host::BellCount();
  const std::string out =
      CaptureStdout("\r\nFailed to open port...\x07\r\nError code: 2\r\n\xC4\xC4");
  // Carriage returns and the bell are left out, and each C4 byte becomes the three UTF-8 bytes of
  // a horizontal line.
  EXPECT_EQ(out, "\nFailed to open port...\nError code: 2\n\xe2\x94\x80\xe2\x94\x80");
  EXPECT_EQ(platform::host::ScreenLine(4), "Failed to open port...");
  EXPECT_EQ(platform::host::ScreenLine(5), "Error code: 2");
  EXPECT_EQ(platform::host::ScreenLine(6), "\xC4\xC4");
  EXPECT_EQ(platform::host::BellCount(), bells + 1);
  EXPECT_NE(platform::host::StandardOutputText().find("port...\x07"), std::string::npos);
}

}  // namespace
