/* The C echo the door's answer to a key is set beside: reads a byte from the caller's socket
 * and writes it back, until the caller closes. Usage: c_echo FD (an inherited stream socket). */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: c_echo FD\n");
    return 2;
  }
  const int fd = atoi(argv[1]);
  char byte;
  while (read(fd, &byte, 1) == 1) {
    if (write(fd, &byte, 1) != 1) return 1;
  }
  return 0;
}
