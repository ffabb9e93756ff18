// A standard stream of the test process (0, 1 or 2) replaced by another descriptor for as long
// as the object lives, for a test whose caller is on standard input or output. The stream is
// given back after, so that the tests that follow in the same process read the real standard
// input and report on the real standard output.
#pragma once

namespace vaskor::testing {

class StandardStreamReplaced {
 public:
  // fd stays the caller's: the stream gets a copy of it.
  StandardStreamReplaced(int stream, int fd);
  ~StandardStreamReplaced();
  StandardStreamReplaced(const StandardStreamReplaced&) = delete;
  StandardStreamReplaced& operator=(const StandardStreamReplaced&) = delete;

 private:
  int stream_;
  int saved_;
};

}  // namespace vaskor::testing
