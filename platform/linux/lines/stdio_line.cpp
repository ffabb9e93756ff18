// stdio: the caller is on the program's standard input and output (a BBS that pipes the
// caller through, or inetd-style use).
#include <unistd.h>

#include "platform/linux/lines/terminal_lines.h"

namespace platform::host {
namespace {

class StdioLine : public FdLine {
 public:
  StdioLine() : FdLine(Kind::kBlocking, std::make_unique<AsIsEncoding>()) {
    Attach(STDIN_FILENO, STDOUT_FILENO);
  }

 private:
  void ReleaseDescriptors() override {}  // standard input and output stay the program's
};

}  // namespace

std::unique_ptr<FdLine> OpenStdioLine(std::string&) {
  return std::make_unique<StdioLine>();
}

}  // namespace platform::host
