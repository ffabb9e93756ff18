// The console service: the listening socket, the connections that greet it (the sysop's
// client attaching, or asking what the node is doing), and the one attached client. Everything
// the client is sent waits in a fixed queue: a client that does not read holds no more of the
// door's memory than that, and the screen it has not yet been sent is sent as it is when it
// reads again, the states in between dropped. Nothing the caller sends comes near the client's
// keys: they go to the door's key decoder or to the shell's pseudo-terminal only.
#include "platform/linux/console/console_service.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/linux/console/console_output_queue.h"
#include "platform/linux/console/console_protocol.h"
#include "platform/linux/console/console_screen_sync.h"
#include "platform/linux/console/console_socket_path.h"
#include "platform/linux/machine/speaker.h"
#include "platform/linux/machine/text_screen.h"
#include "platform/linux/runtime/host_events.h"
#include "platform/linux/runtime/host_time.h"
#include "platform/linux/runtime/local_clock.h"
#include "platform/linux/runtime/power_on.h"
#include "platform/linux/terminal/cp437.h"
#include "platform/linux/terminal/terminal_input.h"
#include "platform/sysop_console.h"

namespace platform::host {
namespace {

using console::FrameType;
using console::kHeaderBytes;

// Connections that have not yet said what they want, and how long they may take to say it.
constexpr int kMaxGreeters = 4;
constexpr int64_t kGreetingMicros = 2'000'000;
constexpr int kBacklog = 4;
// The client's screen follows the local one at this interval while the door writes without
// waiting, as the terminal's does.
constexpr int64_t kPumpIntervalMicros = 30'000;
constexpr std::size_t kQueueBytes = 32 * 1024;
constexpr std::size_t kShellChunk = 4096;
constexpr int64_t kBellIntervalMicros = 250'000;
// The client's keys reach the keyboard no faster than a PC keyboard types them, at its
// typematic rate of about 30 keys a second. The door reads the client only as fast as that:
// a client sending faster meets a full socket, not a door busy with its keys, and the door's
// key wait, which takes a local key before the caller's character, finds the caller's between
// two of the sysop's.
constexpr int64_t kKeyIntervalMicros = 1'000'000 / 30;

struct Greeter {
  int fd = -1;
  int watch = 0;
  int timeout = 0;
  pid_t pid = 0;
  uint8_t in[kHeaderBytes + console::kHelloBytes];
  std::size_t size = 0;
};

struct Client {
  int fd = -1;
  int watch = 0;
  pid_t pid = 0;
  uint8_t in[kHeaderBytes + console::kClientPayloadMax];
  std::size_t inSize = 0;
  uint8_t keys[console::kClientPayloadMax];  // keys the door has not taken yet
  std::size_t keysAt = 0, keysEnd = 0;
  int64_t nextKeyAt = 0;  // on the host's steady clock (a test's clock in tests)
  int keyTimeout = 0;     // wakes the door for the next key
  console::OutputQueue<kQueueBytes> out;
  console::ScreenSender screen;
  uint64_t sentChanges = ~uint64_t{0};
  int bells = 0;  // the speaker's tones already looked at
  int64_t lastBell = -kBellIntervalMicros;
  int ptyMaster = -1, ptySlave = -1, ptyWatch = 0;
  termios ptyModes{};  // the pseudo-terminal's modes as it was made, for each shell afresh
  bool shell = false;  // a child runs on the pseudo-terminal
  uint16_t rows = 25, columns = 80;
};

struct Service {
  bool started = false;
  bool ended = false;
  console::SocketPlace place;
  int directoryFd = -1;                            // the socket's directory, as it was checked
  char name[sizeof(sockaddr_un{}.sun_path)] = {};  // the socket's name in it; "" for none bound
  dev_t device = 0;
  ino_t inode = 0;
  int listenFd = -1;
  int listenWatch = 0;
  int node = -1;  // not yet named
  std::string caller;
  bool handedOver = false;
  int givenTerminal = -1;  // the pseudo-terminal a child was given
  int strayTerminal = -1;  // a detached client's, kept until its child has ended
  Greeter greeters[kMaxGreeters];
  bool attached = false;
  Client client;
};
Service service;
uint8_t screen_update[console::kScreenUpdateMax];

void Problem(const std::string& text) {
  std::fprintf(stderr, "VASKOR_CONSOLE: %s; no console is served\n", text.c_str());
}

// A door listens at address (a stale socket left by a door that died does not).
bool Served(const sockaddr_un& address) {
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  const bool served = connect(probe, reinterpret_cast<const sockaddr*>(&address),
                              sizeof address) == 0 ||
                      errno == EAGAIN;  // its backlog is full: it is there all the same
  close(probe);
  return served;
}

std::string InfoText() {
  return "node=" + (service.node >= 0 ? std::to_string(service.node) : std::string()) +
         "\ncaller=" + service.caller + "\nconsole=" + (service.attached ? "attached" : "free") +
         "\ndoor=" + std::to_string(getpid()) + "\n";
}

// One frame to a connection that gets nothing else, then closed.
void SendAndClose(int fd, FrameType type, const std::string& payload) {
  uint8_t frame[kHeaderBytes + 512];
  const std::size_t size = std::min(payload.size(), sizeof frame - kHeaderBytes);
  const std::size_t length = console::PutFrame(frame, type, payload.data(), size);
  if (send(fd, frame, length, MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
    // The peer is gone or does not read: it learns nothing, and is closed all the same.
  }
  close(fd);
}

// Attached client.

void UpdateWatches();
void Detach();

void WriteOut() {
  Client& client = service.client;
  while (client.out.Size() > 0) {
    const ssize_t sent =
        send(client.fd, client.out.Front(), client.out.Size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      client.out.Pop(static_cast<std::size_t>(sent));
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      Detach();
      return;
    }
  }
  client.out.Clear();
}

// The screen goes out only when all sent before has gone, so a client that does not read
// gets the newest screen later and no backlog of old ones.
void SendScreen() {
  Client& client = service.client;
  const TextScreen& screen = Screen();
  if (client.shell || client.out.Size() > 0 || screen.changes == client.sentChanges) return;
  client.sentChanges = screen.changes;
  const std::size_t size = client.screen.Encode(screen, screen_update);
  if (size > 0) client.out.Put(FrameType::kScreen, screen_update, size);
}

// A tone started since the last look is a bell, unless one rang a moment ago: a sweep of
// tones is one bell, as on the door's own terminal.
void RingNewTones() {
  Client& client = service.client;
  const int bells = BellCount();
  if (bells == client.bells) return;
  client.bells = bells;
  const int64_t now = MonotonicMicros();
  if (now - client.lastBell < kBellIntervalMicros) return;
  if (client.out.Put(FrameType::kBell, nullptr, 0)) client.lastBell = now;
}

void Pump() {
  if (!service.attached) return;
  SendScreen();
  RingNewTones();
  WriteOut();
  // What went out at once leaves room for the screen now, not at the next pump.
  if (service.attached && service.client.out.Size() == 0) {
    SendScreen();
    WriteOut();
  }
  UpdateWatches();
}

// What a shell wrote on its terminal, for as long as the queue has room.
void ReadShell() {
  Client& client = service.client;
  while (client.out.Room() >= 2 * kHeaderBytes + kShellChunk) {  // kShellEnd must fit too
    uint8_t* frame = client.out.Reserve(kHeaderBytes + kShellChunk);
    const ssize_t got = read(client.ptyMaster, frame + kHeaderBytes, kShellChunk);
    if (got <= 0) return;
    frame[0] = static_cast<uint8_t>(FrameType::kShellOutput);
    frame[1] = static_cast<uint8_t>(got & 0xFF);
    frame[2] = static_cast<uint8_t>(got >> 8);
    client.out.Commit(kHeaderBytes + static_cast<std::size_t>(got));
  }
}

void OnShellOutput(short) {
  ReadShell();
  WriteOut();
  UpdateWatches();
}

// Keys for the shell go to its terminal as they came; what its input does not take is lost,
// as on a terminal whose input is full.
void WriteToShell(std::string_view keys) {
  if (write(service.client.ptyMaster, keys.data(), keys.size()) < 0) {
    // Lost: the shell has not read what came before.
  }
}

void SetShellWindow() {
  Client& client = service.client;
  if (client.ptyMaster < 0 || client.rows == 0 || client.columns == 0) return;
  winsize size{};
  size.ws_row = client.rows;
  size.ws_col = client.columns;
  ioctl(client.ptyMaster, TIOCSWINSZ, &size);
}

// The client's frames, as far as they can be taken now: keys for the door wait until it has
// taken the ones before them. False when a frame is broken.
bool TakeFrames() {
  Client& client = service.client;
  std::size_t at = 0;
  bool broken = false;
  while (true) {
    console::Frame frame{};
    const long size =
        console::PeekFrame(client.in + at, client.inSize - at, console::kClientPayloadMax, frame);
    if (size < 0) broken = true;
    if (size <= 0) break;
    if (frame.type == FrameType::kKeys) {
      if (client.shell) {
        WriteToShell(frame.payload);
      } else if (client.keysAt < client.keysEnd) {
        break;
      } else {
        std::memcpy(client.keys, frame.payload.data(), frame.payload.size());
        client.keysAt = 0;
        client.keysEnd = frame.payload.size();
      }
    } else if (frame.type == FrameType::kWindow &&
               console::ReadWindow(frame.payload, client.rows, client.columns)) {
      SetShellWindow();
    }
    // Any other frame means nothing once attached.
    at += static_cast<std::size_t>(size);
  }
  std::memmove(client.in, client.in + at, client.inSize - at);
  client.inSize -= at;
  return !broken;
}

void FeedKeys();

// The next key is due in micros: the door wakes for it (and reads no more of the client
// meanwhile, its frames waiting behind the keys).
void WakeForNextKey(int64_t micros) {
  Client& client = service.client;
  if (client.keyTimeout != 0) return;
  client.keyTimeout = AddTimeout(micros, [] {
    service.client.keyTimeout = 0;
    FeedKeys();
    UpdateWatches();
  });
}

// Hands the client's keys to the decoder as the BIOS buffer takes them, one key at a time at
// the typematic rate.
void FeedKeys() {
  Client& client = service.client;
  while (service.attached) {
    while (client.keysAt < client.keysEnd) {
      if (TerminalKeyRoom() <= 0) return;
      const int64_t now = HostSteadyMicros();
      if (now < client.nextKeyAt) return WakeForNextKey(client.nextKeyAt - now);
      const uint8_t* next = client.keys + client.keysAt;
      if (FeedTerminalKey(next, client.keys + client.keysEnd))
        client.nextKeyAt = now + kKeyIntervalMicros;
      client.keysAt = static_cast<std::size_t>(next - client.keys);
    }
    client.keysAt = client.keysEnd = 0;
    const std::size_t before = client.inSize;
    if (!TakeFrames()) {
      Detach();
      return;
    }
    if (client.inSize == before) return;
  }
}

void UpdateWatches() {
  if (!service.attached) return;
  Client& client = service.client;
  const bool reading = client.inSize < sizeof client.in;
  // A client not read for now is still seen hanging up.
  SetWatchEvents(client.watch, static_cast<short>((reading ? POLLIN : POLLRDHUP) |
                                                  (client.out.Size() > 0 ? POLLOUT : 0)));
  if (client.ptyWatch != 0) {
    const bool room = client.out.Room() >= 2 * kHeaderBytes + kShellChunk;
    SetWatchEvents(client.ptyWatch, room ? POLLIN : 0);
  }
}

void BeforePoll() {
  FeedKeys();
  UpdateWatches();
}

void OnClient(short revents) {
  Client& client = service.client;
  if (revents & POLLOUT) WriteOut();
  if (!service.attached) return;
  if ((revents & POLLIN) && client.inSize < sizeof client.in) {
    const ssize_t got =
        recv(client.fd, client.in + client.inSize, sizeof client.in - client.inSize, 0);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
      Detach();
      return;
    }
    if (got > 0) client.inSize += static_cast<std::size_t>(got);
    if (!TakeFrames()) {
      Detach();  // not a console client after all
      return;
    }
  } else if (revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) {
    Detach();
    return;
  }
  FeedKeys();
  UpdateWatches();
}

void OpenShellTerminal() {
  Client& client = service.client;
  winsize size{};
  size.ws_row = client.rows;
  size.ws_col = client.columns;
  if (openpty(&client.ptyMaster, &client.ptySlave, nullptr, nullptr, &size) != 0) {
    client.ptyMaster = client.ptySlave = -1;
    return;  // a shell then runs on the door's own streams, as headless
  }
  fcntl(client.ptyMaster, F_SETFD, FD_CLOEXEC);
  fcntl(client.ptySlave, F_SETFD, FD_CLOEXEC);
  fcntl(client.ptyMaster, F_SETFL, fcntl(client.ptyMaster, F_GETFL) | O_NONBLOCK);
  tcgetattr(client.ptySlave, &client.ptyModes);
}

void Attach(int fd, pid_t pid, const console::Hello& hello) {
  Client& client = service.client;
  client.fd = fd;
  client.pid = pid;
  client.inSize = 0;
  client.keysAt = client.keysEnd = 0;
  client.nextKeyAt = 0;
  client.out.Clear();
  client.screen.Invalidate();
  client.sentChanges = ~uint64_t{0};
  client.bells = BellCount();
  client.lastBell = -kBellIntervalMicros;
  client.shell = false;
  client.rows = hello.rows;
  client.columns = hello.columns;
  OpenShellTerminal();
  service.attached = true;
  const std::string info = InfoText();
  client.out.Put(FrameType::kInfo, info.data(), info.size());
  client.watch = AddWatch(fd, POLLIN, OnClient);
  Pump();
}

// The client's end: its pseudo-terminal is hung up, which ends a shell that runs there, as a
// terminal's hang-up does. The child keeps the terminal it was given until it has gone.
void Detach() {
  if (!service.attached) return;
  Client& client = service.client;
  service.attached = false;
  RemoveWatch(client.watch);
  if (client.keyTimeout != 0) CancelTimeout(client.keyTimeout);
  client.keyTimeout = 0;
  close(client.fd);
  client.fd = -1;
  if (client.ptyWatch != 0) RemoveWatch(client.ptyWatch);
  client.ptyWatch = 0;
  if (client.ptyMaster >= 0) close(client.ptyMaster);
  if (client.ptySlave >= 0 && service.handedOver && client.ptySlave == service.givenTerminal) {
    service.strayTerminal = client.ptySlave;
  } else if (client.ptySlave >= 0) {
    close(client.ptySlave);
  }
  client.ptyMaster = client.ptySlave = -1;
  client.shell = false;
}

// Greeting connections.

void DropGreeter(int slot, bool closeIt) {
  Greeter& greeter = service.greeters[slot];
  if (greeter.fd < 0) return;
  RemoveWatch(greeter.watch);
  if (greeter.timeout != 0) CancelTimeout(greeter.timeout);
  if (closeIt) close(greeter.fd);
  greeter = Greeter{};
}

void Greeted(int slot, const console::Hello& hello) {
  Greeter& greeter = service.greeters[slot];
  const int fd = greeter.fd;
  const pid_t pid = greeter.pid;
  DropGreeter(slot, false);
  if (hello.request == console::Request::kQuery) {
    SendAndClose(fd, FrameType::kInfo, InfoText());
  } else if (service.attached) {
    SendAndClose(fd, FrameType::kRefused,
                 "the console is in use by another client (process " +
                     std::to_string(service.client.pid) + ")");
  } else {
    Attach(fd, pid, hello);
  }
}

void OnGreeter(int slot) {
  Greeter& greeter = service.greeters[slot];
  const ssize_t got =
      recv(greeter.fd, greeter.in + greeter.size, sizeof greeter.in - greeter.size, 0);
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (got <= 0) {
    DropGreeter(slot, true);
    return;
  }
  greeter.size += static_cast<std::size_t>(got);
  console::Frame frame{};
  const long size = console::PeekFrame(greeter.in, greeter.size, console::kHelloBytes, frame);
  if (size == 0) return;
  console::Hello hello{};
  if (size < 0 || frame.type != FrameType::kHello || !console::ReadHello(frame.payload, hello)) {
    const int fd = greeter.fd;
    DropGreeter(slot, false);
    SendAndClose(fd, FrameType::kRefused, "this is a door's console: use quendril-console");
    return;
  }
  Greeted(slot, hello);
}

// Only the user the door runs as is the sysop, whatever the socket's modes have become.
void Admit(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != geteuid()) {
    SendAndClose(
        fd, FrameType::kRefused,
        "only the user the door runs as (" + std::to_string(geteuid()) + ") may use its console");
    return;
  }
  for (int slot = 0; slot < kMaxGreeters; ++slot) {
    Greeter& greeter = service.greeters[slot];
    if (greeter.fd >= 0) continue;
    greeter.fd = fd;
    greeter.pid = peer.pid;
    greeter.watch = AddWatch(fd, POLLIN, [slot](short) { OnGreeter(slot); });
    greeter.timeout = AddTimeout(kGreetingMicros, [slot] {
      service.greeters[slot].timeout = 0;
      DropGreeter(slot, true);
    });
    return;
  }
  close(fd);  // more connections at once than a sysop makes
}

void OnListen(short) {
  while (true) {
    const int fd = accept4(service.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    Admit(fd);
  }
}

// Binds fd at address with the socket made 0600 as it is born: no moment when others may
// connect, and no chmod through a path that may have become a link.
bool BindPrivately(int fd, const sockaddr_un& address) {
  const mode_t mask = umask(0177);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  umask(mask);
  return bound;
}

// The socket goes into the directory that was checked, reached through its descriptor, so
// nothing renamed or linked into its path since can take it elsewhere.
void Listen() {
  const std::string name =
      service.place.name.empty() ? console::NodeSocketName(service.node) : service.place.name;
  const std::string path = console::SocketPath(service.place, service.node);
  sockaddr_un address{};
  if (!console::InDirectoryAddress(service.directoryFd, name, address))
    return Problem(path + ": the name is too long to be bound through its directory");
  struct stat info {};
  if (fstatat(service.directoryFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISSOCK(info.st_mode)) return Problem(path + " is there and is not a socket");
    if (Served(address)) return Problem("another door serves a console at " + path);
    unlinkat(service.directoryFd, name.c_str(), 0);  // left by a door that did not end
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0 || !BindPrivately(fd, address)) {
    const int error = errno;
    if (fd >= 0) close(fd);
    return Problem(path + ": " + std::strerror(error));
  }
  if (listen(fd, kBacklog) != 0 ||
      fstatat(service.directoryFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    const int error = errno;
    close(fd);
    unlinkat(service.directoryFd, name.c_str(), 0);
    return Problem(path + ": " + std::strerror(error));
  }
  std::memcpy(service.name, name.c_str(), name.size() + 1);
  service.device = info.st_dev;
  service.inode = info.st_ino;
  service.listenFd = fd;
  service.listenWatch = AddWatch(fd, POLLIN, OnListen);
}

}  // namespace

void StartConsoleService(const std::string& path) {
  if (service.started) return;
  std::string error;
  if (!console::ParseSocketPlace(path, service.place, error)) return Problem(error);
  service.directoryFd = console::MakePrivateDirectory(service.place.directory, error);
  if (service.directoryFd < 0) return Problem(error);
  service.started = true;
  AddHostTask(kPumpIntervalMicros, Pump);
  AddBeforePoll(BeforePoll);
  if (!service.place.name.empty()) Listen();
}

void EndConsoleService() {
  if (!service.started || service.ended) return;
  service.ended = true;
  Client& client = service.client;
  if (service.attached) {
    if (!client.shell && client.out.Room() >= kHeaderBytes + console::kScreenUpdateMax) {
      const std::size_t size = client.screen.Encode(Screen(), screen_update);
      if (size > 0) client.out.Put(FrameType::kScreen, screen_update, size);
    }
    client.out.Put(FrameType::kEnded, nullptr, 0);
    while (client.out.Size() > 0) {
      const ssize_t sent =
          send(client.fd, client.out.Front(), client.out.Size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent <= 0) break;  // a client that does not read now does not learn how it ended
      client.out.Pop(static_cast<std::size_t>(sent));
    }
    close(client.fd);
    if (client.ptyMaster >= 0) close(client.ptyMaster);
  }
  for (Greeter& greeter : service.greeters)
    if (greeter.fd >= 0) close(greeter.fd);
  if (service.listenFd >= 0) close(service.listenFd);
  struct stat info {};
  // Only the socket this door made: another door may have taken the place since.
  if (service.name[0] != '\0' &&
      fstatat(service.directoryFd, service.name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      info.st_dev == service.device && info.st_ino == service.inode)
    unlinkat(service.directoryFd, service.name, 0);
  close(service.directoryFd);
}

void ResetConsoleService() {
  EndConsoleService();
  service = Service{};
}

const PowerOnReset at_power_on{ResetStage::kHostResources, &ResetConsoleService};

int ConsoleServiceTerminal() {
  if (!service.attached || service.client.ptySlave < 0) return -1;
  service.givenTerminal = service.client.ptySlave;
  return service.client.ptySlave;
}

bool ConsoleServiceTerminalHungUp() {
  return service.strayTerminal >= 0;
}

void HandConsoleServiceOver(bool toChild) {
  if (!service.started || service.ended) return;
  Client& client = service.client;
  if (toChild) {
    service.handedOver = true;
    if (!service.attached || client.ptyMaster < 0 || service.givenTerminal != client.ptySlave)
      return;
    Pump();  // the screen as the shell is called
    if (!service.attached) return;
    tcsetattr(client.ptySlave, TCSANOW, &client.ptyModes);
    tcflush(client.ptySlave, TCIOFLUSH);
    client.shell = true;
    client.out.Put(FrameType::kShellStart, nullptr, 0);
    client.ptyWatch = AddWatch(client.ptyMaster, POLLIN, OnShellOutput);
    WriteOut();
    UpdateWatches();
    return;
  }
  service.handedOver = false;
  service.givenTerminal = -1;
  if (service.strayTerminal >= 0) close(service.strayTerminal);
  service.strayTerminal = -1;
  if (!service.attached || !client.shell) return;
  ReadShell();  // the last the shell wrote
  RemoveWatch(client.ptyWatch);
  client.ptyWatch = 0;
  client.shell = false;
  client.out.Put(FrameType::kShellEnd, nullptr, 0);
  client.screen.Invalidate();
  client.sentChanges = ~uint64_t{0};
  Pump();
}

}  // namespace platform::host

namespace platform {

void SetConsoleCall(uint8_t node, const ShortString& caller) {
  host::service.node = node;
  host::service.caller = host::Cp437ToUtf8(caller, true);  // no control bytes in the facts
  if (host::service.started && !host::service.ended && host::service.listenFd < 0 &&
      host::service.place.name.empty())
    host::Listen();
}

}  // namespace platform
