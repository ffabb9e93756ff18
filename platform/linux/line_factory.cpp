// Opening the line a COM port names.
#include "platform/linux/line_factory.h"

namespace platform::host {

std::unique_ptr<Line> OpenLine(int com, const ComSpec& spec, std::string& error) {
  (void)com;
  error = "unknown line \"" + spec.line + "\"";
  return nullptr;
}

}  // namespace platform::host
