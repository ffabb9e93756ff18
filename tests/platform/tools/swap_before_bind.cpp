// A stand-in for bind(), loaded into the real door by the console's race test (LD_PRELOAD):
// before the first bind of a Unix-domain socket it moves the directory that
// QUENDRIL_SWAP_DIRECTORY names aside (to <name>.checked) and puts one of its own there, open
// to everyone, as another user racing the door between its check of the directory and its
// bind would; then it binds as the C library does. The swap lands at exactly that moment, so
// the race is run every time, not now and then.
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int bind(int fd, const sockaddr* address, socklen_t length) {
  using Bind = int (*)(int, const sockaddr*, socklen_t);
  static const Bind next = reinterpret_cast<Bind>(dlsym(RTLD_NEXT, "bind"));
  static bool swapped = false;
  const char* directory = std::getenv("QUENDRIL_SWAP_DIRECTORY");
  if (!swapped && directory != nullptr && address->sa_family == AF_UNIX) {
    swapped = true;
    const std::string aside = std::string(directory) + ".checked";
    if (std::rename(directory, aside.c_str()) != 0 || mkdir(directory, 0777) != 0 ||
        chmod(directory, 0777) != 0)
      std::perror("swap_before_bind");
  }
  return next(fd, address, length);
}
