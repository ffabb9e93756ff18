// Shared pieces of the door-core tests: a halt's exit code, the door's command line, whole-file
// reads, and a caller's port made of plain functions (what the door sends, what the caller types).
#pragma once

#include <sys/stat.h>

#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "comm/port_layer.h"
#include "kit/core/settings.h"
#include "platform/linux/testing/boot_hooks.h"
#include "platform/linux/testing/test_hooks.h"
#include "platform/runtime.h"

namespace doortest {

// The exit code a call ends the program with (a halt throws in tests); -1 when it returns.
inline int HaltCode(const std::function<void()>& call) {
  try {
    call();
  } catch (const platform::host::HaltCalled& halt) {
    return halt.code;
  }
  return -1;
}

// The door's command line for a test: the arguments after the program name. A halt throws.
inline void SetCommandLine(std::vector<std::string> args) {
  static std::vector<std::string> kept;
  static std::vector<char*> argv;
  kept = std::move(args);
  kept.insert(kept.begin(), "quendril");
  argv.clear();
  for (std::string& a : kept) argv.push_back(a.data());
  argv.push_back(nullptr);
  platform::host::StartProgram(static_cast<int>(kept.size()), argv.data());
  platform::host::ThrowOnHalt(true);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool HostFileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// The caller's side of a port whose driver is a few functions: bytes the door sends pile up
// in Sent, bytes put in Typed arrive as received characters.
struct FakeLine {
  std::string Sent;
  std::deque<uint8_t> Typed;
  bool Carrier = true;
};
inline FakeLine& Line() {
  static FakeLine line;
  return line;
}

// The line and its port start afresh: nothing sent or typed, carrier on.
inline void UseFakePort() {
  static vaskor::PortRecord record;
  record = vaskor::PortRecord{};
  Line() = FakeLine{};
  vaskor::FillNotSupported(vaskor::PortOps);
  vaskor::PortOps.CharReady = [](vaskor::PortRecord*) { return !Line().Typed.empty(); };
  vaskor::PortOps.GetChar = [](vaskor::PortRecord*, uint8_t& ch) {
    if (Line().Typed.empty()) return false;
    ch = Line().Typed.front();
    Line().Typed.pop_front();
    return true;
  };
  vaskor::PortOps.TransmitReady = [](vaskor::PortRecord*) { return true; };
  vaskor::PortOps.PutChar = [](vaskor::PortRecord*, uint8_t ch) {
    Line().Sent.push_back(static_cast<char>(ch));
  };
  vaskor::PortOps.GetModemStatus = [](vaskor::PortRecord*) -> uint8_t {
    return Line().Carrier ? 0x80 : 0x00;
  };
  vaskor::PortOps.GetLineStatus = [](vaskor::PortRecord*) -> uint8_t { return 0x60; };
  vaskor::PortOps.FlushBuffers = [](vaskor::PortRecord*, bool input, bool) {
    if (input) Line().Typed.clear();
  };
  vaskor::PortHandle = &record;
  vaskor::LocalMode = false;
}

}  // namespace doortest
