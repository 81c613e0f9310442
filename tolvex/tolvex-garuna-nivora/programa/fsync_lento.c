/* A slow disk for the game's save tests, loaded with LD_PRELOAD: every fsync
 * and fdatasync of the process takes 150 ms longer before it is done. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <time.h>

static void esperar(void) {
  struct timespec falta = {0, 150 * 1000 * 1000};
  const int error = errno;
  while (nanosleep(&falta, &falta) != 0 && errno == EINTR) {}
  errno = error;
}

int fsync(int fd) {
  static int (*real)(int);
  if (real == 0) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  esperar();
  return real(fd);
}

int fdatasync(int fd) {
  static int (*real)(int);
  if (real == 0) real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
  esperar();
  return real(fd);
}
