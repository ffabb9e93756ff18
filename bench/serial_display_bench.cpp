// A large screen file shown to a caller on a local socket, the way the door shows bulletins
// (DisplayFile through the writers, the local emulator and the UART driver's rings), next to
// the same bytes written to a socket directly; and the door waiting for the caller's key,
// whose CPU time should stay near zero while the real time runs.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "comm/comm_status.h"
#include "comm/port_layer.h"
#include "comm/uart_driver.h"
#include "kit/core/key_input.h"
#include "kit/core/kit_init.h"
#include "kit/core/settings.h"
#include "kit/output/display_file.h"
#include "platform/linux/testing/boot_hooks.h"

namespace {

constexpr size_t kScreenBytes = 256 * 1024;

std::string ScreenText() {
  std::string text;
  while (text.size() < kScreenBytes) text += "\x1b[0;1;36m| Tonight on the board: chat hour |\r\n";
  text.resize(kScreenBytes);
  return text;
}

// The caller: reads and counts everything that arrives.
class Reader {
 public:
  explicit Reader(int fd)
      : thread_([this, fd] {
          char buffer[65536];
          for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) return;
            received_ += size_t(n);
          }
        }) {}
  ~Reader() { thread_.detach(); }
  void WaitFor(size_t total) {
    while (received_.load() < total) std::this_thread::yield();
  }

 private:
  std::atomic<size_t> received_{0};
  std::thread thread_;
};

// The kit in remote mode with COM1 on one end of a socket pair, once per process; answers
// the caller's end.
int KitOnASocket() {
  static int callerEnd = -1;
  if (callerEnd >= 0) return callerEnd;
  int fds[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
  platform::host::MachineDescription machine = platform::host::test::StartDescription();
  machine.headless = true;
  machine.com[0] = platform::host::ComWiring{"socket:" + std::to_string(fds[0]), true};
  platform::host::BootMachine(machine);
  platform::host::ConnectComPorts();
  vaskor::InitKit();
  vaskor::LocalMode = false;
  vaskor::AnsiEnabled = true;
  vaskor::SetFifo(vaskor::UartBase(0), true, 8);
  vaskor::OpenPort(vaskor::PortHandle, 0, 5000, 5000);
  vaskor::EnableHardwareFlow(vaskor::PortHandle, 4000, 500,
                             vaskor::kHwFlowRts | vaskor::kHwFlowCts);
  callerEnd = fds[1];
  return callerEnd;
}

void BM_DisplayFileToSocket(benchmark::State& state) {
  char dir[] = "/tmp/quendril-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) return;
  std::ofstream(std::string(dir) + "/BIG.ANS", std::ios::binary) << ScreenText();
  Reader caller(KitOnASocket());
  size_t total = 0;
  for (auto _ : state) {
    vaskor::DisplayFile("BIG.ANS", false);
    vaskor::WaitOutputEmpty(vaskor::PortHandle, 1000);
    total += kScreenBytes;
    caller.WaitFor(total);
  }
  state.SetBytesProcessed(int64_t(total));
}
BENCHMARK(BM_DisplayFileToSocket)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DirectWriteToSocket(benchmark::State& state) {
  int fds[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
  Reader caller(fds[1]);
  const std::string text = ScreenText();
  size_t total = 0;
  for (auto _ : state) {
    for (size_t at = 0; at < text.size();) {
      const ssize_t n = write(fds[0], text.data() + at, text.size() - at);
      if (n > 0) at += size_t(n);
    }
    total += text.size();
    caller.WaitFor(total);
  }
  state.SetBytesProcessed(int64_t(total));
}
BENCHMARK(BM_DirectWriteToSocket)->Unit(benchmark::kMillisecond)->UseRealTime();

// The caller presses a key 100 ms into the wait.
void BM_WaitForRemoteKey(benchmark::State& state) {
  const int caller = KitOnASocket();
  for (auto _ : state) {
    std::thread typist([caller] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (write(caller, "k", 1) != 1) return;
    });
    benchmark::DoNotOptimize(vaskor::WaitKey());
    typist.join();
  }
}
BENCHMARK(BM_WaitForRemoteKey)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
