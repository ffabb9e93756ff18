// DelayMs on the host clock: how close each wait comes to the time asked for, on an idle host
// and with every core kept busy by spinning threads, and how much CPU the waiting thread uses.
// Counters: mean_ms and worst_ms (the longest wait), worst_error_pct (the wait furthest from
// the time asked, in percent of it), cpu_pct (the waiting thread's CPU time over the time it
// waited). The kill-user sweep waits 200 ms a step, the local bell 150 and 100 ms.
#include <benchmark/benchmark.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "comm/tick_timer.h"

namespace {

// A thread of another program, as the scheduler sees it: the default slice, not the one the
// door's thread asks for (which threads made by it would inherit).
void UseTheDefaultSlice() {
  struct {
    uint32_t size, policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtime, deadline, period;
  } attr{};
  if (syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) != 0) return;
  attr.size = sizeof attr;
  attr.runtime = 0;
  syscall(SYS_sched_setattr, 0, &attr, 0);
}

// Threads that keep every core busy while they run.
class CpuHog {
 public:
  explicit CpuHog(bool on) {
    if (!on) return;
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i)
      threads_.emplace_back([this] {
        UseTheDefaultSlice();
        volatile uint64_t spins = 0;
        while (!stop_.load(std::memory_order_relaxed)) spins = spins + 1;
      });
  }
  ~CpuHog() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void BM_DelayMs(benchmark::State& state) {
  const auto ms = static_cast<uint16_t>(state.range(0));
  vaskor::DelayMs(1);  // whatever the first delay costs once is not the delay's own
  CpuHog hog(state.range(1) != 0);
  double total = 0, worst = 0, worstError = 0, cpu = 0;
  for (auto _ : state) {
    const double cpuBefore = ThreadCpuSeconds();
    const auto before = std::chrono::steady_clock::now();
    vaskor::DelayMs(ms);
    const double took =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before)
            .count();
    cpu += ThreadCpuSeconds() - cpuBefore;
    total += took;
    worst = std::max(worst, took);
    worstError = std::max(worstError, std::fabs(took - ms) / ms * 100.0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["mean_ms"] = total / n;
  state.counters["worst_ms"] = worst;
  state.counters["worst_error_pct"] = worstError;
  state.counters["cpu_pct"] = cpu * 1000.0 / total * 100.0;
  state.SetLabel(state.range(1) != 0 ? "every core busy" : "idle host");
}
BENCHMARK(BM_DelayMs)
    ->ArgNames({"ms", "hog"})
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({200, 0})
    ->Args({1, 1})
    ->Args({10, 1})
    ->Args({200, 1})
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The kill-user sweep: 2001 delays of 1 ms one after the other, about two seconds in all.
void BM_SweepOfOneMsDelays(benchmark::State& state) {
  vaskor::DelayMs(1);
  CpuHog hog(state.range(0) != 0);
  double total = 0, worst = 0, cpu = 0;
  for (auto _ : state) {
    const double cpuBefore = ThreadCpuSeconds();
    const auto before = std::chrono::steady_clock::now();
    for (int step = 0; step <= 2000; ++step) vaskor::DelayMs(1);
    const double took =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before)
            .count();
    cpu += ThreadCpuSeconds() - cpuBefore;
    total += took;
    worst = std::max(worst, took);
  }
  state.counters["mean_ms"] = total / static_cast<double>(state.iterations());
  state.counters["worst_ms"] = worst;
  state.counters["cpu_pct"] = cpu * 1000.0 / total * 100.0;
  state.SetLabel(state.range(0) != 0 ? "every core busy" : "idle host");
}
BENCHMARK(BM_SweepOfOneMsDelays)
    ->ArgName("hog")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
