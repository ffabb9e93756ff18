// A session's processes, found in /proc: each process's stat line names its session.
#include "platform/linux/dos/child_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::host {
namespace {

// The session of a live process, or -1 (gone, ended and not reaped, or unreadable).
pid_t SessionOf(const char* pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char line[512];
  const ssize_t got = read(fd, line, sizeof line - 1);
  close(fd);
  if (got <= 0) return -1;
  line[got] = '\0';
  // "pid (name) state ppid pgrp session ...": the name may hold spaces and parentheses.
  const char* after = std::strrchr(line, ')');
  char state = 0;
  long parent = 0, group = 0, session = 0;
  if (after == nullptr ||
      std::sscanf(after + 1, " %c %ld %ld %ld", &state, &parent, &group, &session) != 4 ||
      state == 'Z' || state == 'X')
    return -1;
  return static_cast<pid_t>(session);
}

}  // namespace

int SignalSession(pid_t leader, int signal) {
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return 0;
  int count = 0;
  while (const dirent* entry = readdir(processes)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 1 || *end != '\0' || pid == getpid() || SessionOf(entry->d_name) != leader) continue;
    if (kill(static_cast<pid_t>(pid), signal) == 0) ++count;
  }
  closedir(processes);
  return count;
}

}  // namespace platform::host
