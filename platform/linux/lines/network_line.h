// The network lines: a connected socket inherited from the BBS (socket:<fd>), a connection
// made out (tcp:<host>:<port>) and one caller taken on a listening socket
// (listen:[<host>:]<port>). They speak the encoding they are given (telnet unless the wiring
// says raw, line_kinds.cpp), as a telnet server does: on telnet each offers this side's
// options once connected (WILL ECHO, WILL SUPPRESS-GO-AHEAD, DO SUPPRESS-GO-AHEAD),
// which a client that has them on already takes as nothing new. Carrier is the connection: a peer
// that closes or resets drops it, and so does one that vanishes (TCP keepalive probes after
// 10 s of silence, 5 s apart, 3 of them; unacknowledged output gives up after 30 s). A hang-up
// (DTR held low) shuts the connection down. A connection inherited from the BBS gets its own
// options back when the door ends. Internal to the platform.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/linux/lines/fd_line.h"

namespace platform::host {

// The options TuneSocket sets, as a socket has them. tcp is false for a socket whose TCP
// options cannot be read (a socket pair).
struct SocketTuning {
  int keepalive = 0, idle = 0, interval = 0, probes = 0, nodelay = 0;
  unsigned userTimeout = 0;
  bool tcp = false;
};
SocketTuning ReadSocketTuning(int fd);
// Puts the options back as tuning has them (read before the door tuned the socket), each
// only where now differs; nothing but setsockopt, so a signal handler may call it.
void RestoreSocketTuning(int fd, const SocketTuning& tuning, const SocketTuning& now);

class NetworkLine : public FdLine {
 public:
  explicit NetworkLine(std::unique_ptr<LineEncoding> encoding)
      : FdLine(Kind::kSocket, std::move(encoding)) {}
  // Takes a connected socket, and offers this side's telnet options first.
  void Connect(int fd);
  void HangUp() override;
  // A byte a writer stores in the room for bytes as they are does not pass here, but none
  // can while a CR is held (the room is closed then), the only time the flag counts.
  void Write(uint8_t byte) override {
    wrote_since_poll_ = true;
    FdLine::Write(byte);
  }
  // Notes an inherited socket's options before Connect tunes it, for GiveBack.
  void KeepOptionsOf(int fd);
  void GiveBack() override;
  // A CR the telnet layer holds with nothing written after it for a whole tick, while the
  // line takes output, ends what the door has to send for now: it goes as CR NUL.
  void Poll() override;

 private:
  bool wrote_since_poll_ = false;
  bool give_back_ = false;
  SocketTuning found_{};
};

// socket:<fd>. Null with the reason when fd is not a connected socket.
std::unique_ptr<NetworkLine> OpenSocketLine(int fd, std::unique_ptr<LineEncoding> encoding,
                                            std::string& error);
// tcp:<host>:<port>, connected before it returns.
std::unique_ptr<NetworkLine> OpenTcpLine(const std::string& host, const std::string& port,
                                         std::unique_ptr<LineEncoding> encoding,
                                         std::string& error);

// listen:[<host>:]<port>: without carrier until one caller connects; then the listening
// socket is closed.
class ListenLine : public NetworkLine {
 public:
  explicit ListenLine(std::unique_ptr<LineEncoding> encoding) : NetworkLine(std::move(encoding)) {}
  ~ListenLine() override;
  bool Listen(const std::string& host, const std::string& port, std::string& error);
  uint16_t port() const { return port_; }
  // Blocks in the reactor until the caller is there.
  void WaitForCaller();

 private:
  void Accept();
  int listen_fd_ = -1;
  int listen_watch_ = -1;
  uint16_t port_ = 0;
};

// Keepalive and no send delay (the line batches its own writes) for a TCP socket; nothing
// for other sockets.
void TuneSocket(int fd);

}  // namespace platform::host
