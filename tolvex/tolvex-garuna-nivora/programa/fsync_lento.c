/* A slow disk for the game's save tests, loaded with LD_PRELOAD: every fsync
 * and fdatasync of the process takes 150 ms longer before it is done. While
 * the file FSYNC_RETENIDO names exists, every one of them waits on until the
 * test removes it: a disk held for as long as a test needs it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static void dormir(long ms) {
  struct timespec falta = {0, ms * 1000 * 1000};
  while (nanosleep(&falta, &falta) != 0 && errno == EINTR) {}
}

/* Read once at load time, before the game changes its environment. */
static char retenido[4096];
__attribute__((constructor)) static void leer_retenido(void) {
  const char* valor = getenv("FSYNC_RETENIDO");
  if (valor != NULL) strncpy(retenido, valor, sizeof retenido - 1);
}

static void esperar(void) {
  const int error = errno;
  dormir(150);
  while (retenido[0] != '\0' && access(retenido, F_OK) == 0) dormir(10);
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
