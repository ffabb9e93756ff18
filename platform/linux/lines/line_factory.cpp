// Opening the line a COM port names. The lines that wait for their caller (listen, pty) do
// so here, at start-up, so that the door finds carrier when it opens the port.
#include "platform/linux/lines/line_factory.h"

#include <cstdio>
#include <cstdlib>

#include "platform/linux/lines/network_line.h"
#include "platform/linux/lines/terminal_lines.h"

namespace platform::host {
namespace {

bool StartsWith(const std::string& text, const char* prefix, std::string& rest) {
  const std::string p(prefix);
  if (text.compare(0, p.size(), p) != 0) return false;
  rest = text.substr(p.size());
  return true;
}

// "<host>:<port>" or "[<v6 host>]:<port>"; with host optional, "<port>" alone.
bool SplitHostPort(const std::string& text, bool host_optional, std::string& host,
                   std::string& port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) {
    if (!host_optional || text.empty()) return false;
    host = "127.0.0.1";
    port = text;
    return true;
  }
  host = text.substr(0, colon);
  port = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  return !host.empty() && !port.empty();
}

}  // namespace

std::unique_ptr<Line> OpenLine(int com, const std::string& name, bool telnet, std::string& error) {
  std::string rest, host, port;
  if (StartsWith(name, "socket:", rest)) {
    char* end = nullptr;
    const long fd = std::strtol(rest.c_str(), &end, 10);
    if (rest.empty() || *end || fd < 0) {
      error = "bad descriptor \"" + rest + "\"";
      return nullptr;
    }
    return OpenSocketLine(static_cast<int>(fd), telnet, error);
  }
  if (StartsWith(name, "tcp:", rest)) {
    if (!SplitHostPort(rest, false, host, port)) {
      error = "tcp: needs <host>:<port>";
      return nullptr;
    }
    return OpenTcpLine(host, port, telnet, error);
  }
  if (StartsWith(name, "listen:", rest)) {
    if (!SplitHostPort(rest, true, host, port)) {
      error = "listen: needs [<host>:]<port>";
      return nullptr;
    }
    auto line = std::make_unique<ListenLine>(telnet);
    if (!line->Listen(host, port, error)) return nullptr;
    std::fprintf(stderr, "COM%d: waiting for a caller on %s port %u\n", com, host.c_str(),
                 line->port());
    line->WaitForCaller();
    return line;
  }
  if (StartsWith(name, "tty:", rest)) return OpenTtyLine(rest, error);
  if (name == "pty") {
    auto line = std::make_unique<PtyLine>();
    if (!line->Open(error)) return nullptr;
    std::fprintf(stderr, "%s\n", line->path().c_str());
    line->WaitForTerminal();
    return line;
  }
  if (name == "stdio") return OpenStdioLine(error);
  error = "unknown line \"" + name + "\"";
  return nullptr;
}

}  // namespace platform::host
