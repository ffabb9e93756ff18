// Standard streams lent to a test and given back.
#include "tests/support/standard_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

namespace vaskor::testing {

StandardStreamReplaced::StandardStreamReplaced(int stream, int fd)
    : stream_(stream), saved_(fcntl(stream, F_DUPFD_CLOEXEC, 3)) {
  if (saved_ < 0 || dup2(fd, stream) < 0) ADD_FAILURE() << "cannot replace stream " << stream;
}

StandardStreamReplaced::~StandardStreamReplaced() {
  if (saved_ < 0) return;
  std::fflush(nullptr);  // what the test wrote there goes where the test sent it
  dup2(saved_, stream_);
  close(saved_);
}

}  // namespace vaskor::testing
