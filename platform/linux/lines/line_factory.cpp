// Opening the line a COM port names. The lines that wait for their caller (listen, pty) do
// so here, at start-up, so that the door finds carrier when it opens the port, and so does
// the question of an automatic terminal profile, before the door writes a byte.
#include "platform/linux/lines/line_factory.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/linux/lines/line_encoding.h"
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

// The openers of the kinds below, each given what follows its prefix and the encoding the
// kind speaks; each returns the line with its caller there (a listening or pseudo-terminal
// line waits for one), or null with the reason.
using Opener = std::unique_ptr<FdLine> (*)(int com, const std::string& rest,
                                           std::unique_ptr<LineEncoding> encoding,
                                           std::string& error);

std::unique_ptr<FdLine> OpenSocket(int, const std::string& rest,
                                   std::unique_ptr<LineEncoding> encoding, std::string& error) {
  char* end = nullptr;
  const long fd = std::strtol(rest.c_str(), &end, 10);
  if (rest.empty() || *end || fd < 0) {
    error = "bad descriptor \"" + rest + "\"";
    return nullptr;
  }
  return OpenSocketLine(static_cast<int>(fd), std::move(encoding), error);
}

std::unique_ptr<FdLine> OpenTcp(int, const std::string& rest,
                                std::unique_ptr<LineEncoding> encoding, std::string& error) {
  std::string host, port;
  if (!SplitHostPort(rest, false, host, port)) {
    error = "tcp: needs <host>:<port>";
    return nullptr;
  }
  return OpenTcpLine(host, port, std::move(encoding), error);
}

std::unique_ptr<FdLine> OpenListen(int com, const std::string& rest,
                                   std::unique_ptr<LineEncoding> encoding, std::string& error) {
  std::string host, port;
  if (!SplitHostPort(rest, true, host, port)) {
    error = "listen: needs [<host>:]<port>";
    return nullptr;
  }
  auto line = std::make_unique<ListenLine>(std::move(encoding));
  if (!line->Listen(host, port, error)) return nullptr;
  std::fprintf(stderr, "COM%d: waiting for a caller on %s port %u\n", com, host.c_str(),
               line->port());
  line->WaitForCaller();
  return line;
}

std::unique_ptr<FdLine> OpenTty(int, const std::string& rest, std::unique_ptr<LineEncoding>,
                                std::string& error) {
  return OpenTtyLine(rest, error);
}

std::unique_ptr<FdLine> OpenPty(int com, const std::string&, std::unique_ptr<LineEncoding>,
                                std::string& error) {
  auto line = std::make_unique<PtyLine>();
  if (!line->Open(error)) return nullptr;
  std::fprintf(stderr, "COM%d: the caller's pseudo-terminal is %s\n", com, line->path().c_str());
  line->WaitForTerminal();
  return line;
}

std::unique_ptr<FdLine> OpenStdio(int, const std::string&, std::unique_ptr<LineEncoding>,
                                  std::string& error) {
  return OpenStdioLine(error);
}

// The kinds of line a COM port can name, each once: its name (a prefix ending in ':' before
// what the opener reads, or the whole name), how it opens, whether it is a network's (telnet
// unless the wiring says raw; the others carry the kit's bytes as they are), and the caller's
// terminal it gets when the wiring chooses none. Automatic asks the caller's telnet client, so
// that a caller's VT terminal is known without the sysop's guessing; a line whose encoding
// cannot ask takes ANSI, which every ANSI terminal shows right.
struct LineKind {
  const char* name;
  Opener open;
  bool network;
  TerminalChoice terminal;
  // A BBS that handed the connection over may have had the option on already, and then the
  // client does not answer the DO again: the request for the type goes with it.
  bool ask_at_once;
};
constexpr LineKind kLineKinds[] = {
    {"socket:", &OpenSocket, true, TerminalChoice::kAutomatic, true},
    {"tcp:", &OpenTcp, true, TerminalChoice::kAutomatic, false},
    {"listen:", &OpenListen, true, TerminalChoice::kAutomatic, false},
    {"tty:", &OpenTty, false, TerminalChoice::kAnsi, false},
    {"pty", &OpenPty, false, TerminalChoice::kAnsi, false},
    {"stdio", &OpenStdio, false, TerminalChoice::kAnsi, false},
};

// The kind a name is, with what follows its prefix; null for none.
const LineKind* KindOf(const std::string& name, std::string& rest) {
  for (const LineKind& kind : kLineKinds) {
    const std::string prefix(kind.name);
    if (prefix.back() == ':' ? StartsWith(name, kind.name, rest) : name == prefix) return &kind;
  }
  return nullptr;
}

TerminalChoice DefaultTerminal(const LineKind& kind, bool telnet) {
  const bool can_ask = kind.network && telnet;
  return kind.terminal == TerminalChoice::kAutomatic && !can_ask ? TerminalChoice::kAnsi
                                                                 : kind.terminal;
}

TerminalProfile ProfileOf(TerminalChoice choice) {
  switch (choice) {
    case TerminalChoice::kAnsiBbs:
      return TerminalProfile::kAnsiBbs;
    case TerminalChoice::kVtUtf8:
      return TerminalProfile::kVtUtf8;
    default:  // ANSI, and what an automatic choice starts from and keeps without an answer
      return TerminalProfile::kAnsi;
  }
}

}  // namespace

TerminalChoice LineDefault(const std::string& name, bool telnet) {
  std::string rest;
  const LineKind* kind = KindOf(name, rest);
  return kind ? DefaultTerminal(*kind, telnet) : TerminalChoice::kAnsi;
}

std::unique_ptr<Line> OpenLine(int com, const std::string& name, bool telnet,
                               TerminalChoice terminal, std::string& error) {
  std::string rest;
  const LineKind* kind = KindOf(name, rest);
  if (!kind) {
    error = "unknown line \"" + name + "\"";
    return nullptr;
  }
  std::unique_ptr<FdLine> line = kind->open(
      com, rest, kind->network ? NetworkEncoding(telnet) : std::make_unique<AsIsEncoding>(), error);
  if (!line) return nullptr;
  if (terminal == TerminalChoice::kLineDefault) terminal = DefaultTerminal(*kind, telnet);
  line->SetTerminalProfile(ProfileOf(terminal));
  if (terminal == TerminalChoice::kAutomatic) {
    line->AskTerminalType(kind->ask_at_once);
    line->AwaitTerminalType(kTerminalTypeWaitMs);
  }
  return line;
}

}  // namespace platform::host
