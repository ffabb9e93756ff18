/* The C writer the door's bulletin speed is set beside: a program that copies a file to the
 * caller's socket one byte at a time through stdio (getc, putc), with a 4 KB output buffer,
 * as a plain C door would. It starts on the first byte the reader sends, so the reader times
 * the same span it times for the door: from its key to the last byte.
 * Usage: c_writer FD FILE (FD an inherited stream socket). */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: c_writer FD FILE\n");
    return 2;
  }
  const int fd = atoi(argv[1]);
  FILE* in = fopen(argv[2], "rb");
  FILE* out = fdopen(fd, "wb");
  if (in == NULL || out == NULL) {
    perror("c_writer");
    return 1;
  }
  static char buffer[4096];
  setvbuf(out, buffer, _IOFBF, sizeof buffer);
  char go;
  if (read(fd, &go, 1) != 1) return 1;
  int ch;
  while ((ch = getc(in)) != EOF) putc(ch, out);
  return fflush(out) == 0 ? 0 : 1;
}
