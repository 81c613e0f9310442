/* A file system without some features for the game's save tests, loaded
 * with LD_PRELOAD: DISCO_SIN lists what it lacks, separated by commas, as
 * FUSE mounts, NFS and the shared folders of virtual machines lack them:
 *   intercambio  renameat2 with RENAME_EXCHANGE fails with EINVAL
 *   banderas     renameat2 with any flag fails with EINVAL
 *   tmpfile      openat with O_TMPFILE fails with EOPNOTSUPP
 *   enlaces      link and linkat fail with EPERM
 *   cerrojos     flock fails with ENOLCK */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static int falta(const char* que) {
  const char* sin = getenv("DISCO_SIN");
  if (sin == NULL) return 0;
  const size_t largo = strlen(que);
  for (const char* p = sin; *p != '\0';) {
    const char* coma = strchr(p, ',');
    const size_t n = coma != NULL ? (size_t)(coma - p) : strlen(p);
    if (n == largo && strncmp(p, que, n) == 0) return 1;
    if (coma == NULL) break;
    p = coma + 1;
  }
  return 0;
}

static void* real(const char* nombre) { return dlsym(RTLD_NEXT, nombre); }

int renameat2(int desde_dir, const char* desde, int hacia_dir, const char* hacia, unsigned int banderas) {
  if (((banderas & RENAME_EXCHANGE) != 0 && falta("intercambio")) || (banderas != 0 && falta("banderas"))) {
    errno = EINVAL;
    return -1;
  }
  static int (*llamada)(int, const char*, int, const char*, unsigned int);
  if (llamada == NULL) llamada = (int (*)(int, const char*, int, const char*, unsigned int))real("renameat2");
  return llamada(desde_dir, desde, hacia_dir, hacia, banderas);
}

int linkat(int desde_dir, const char* desde, int hacia_dir, const char* hacia, int banderas) {
  if (falta("enlaces")) {
    errno = EPERM;
    return -1;
  }
  static int (*llamada)(int, const char*, int, const char*, int);
  if (llamada == NULL) llamada = (int (*)(int, const char*, int, const char*, int))real("linkat");
  return llamada(desde_dir, desde, hacia_dir, hacia, banderas);
}

int link(const char* desde, const char* hacia) { return linkat(AT_FDCWD, desde, AT_FDCWD, hacia, 0); }

int flock(int fd, int operacion) {
  if (falta("cerrojos")) {
    errno = ENOLCK;
    return -1;
  }
  static int (*llamada)(int, int);
  if (llamada == NULL) llamada = (int (*)(int, int))real("flock");
  return llamada(fd, operacion);
}

static mode_t modo_de(int banderas, va_list args) {
  return (banderas & O_CREAT) != 0 || (banderas & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

static int sin_tmpfile(int banderas) {
  if ((banderas & O_TMPFILE) == O_TMPFILE && falta("tmpfile")) {
    errno = EOPNOTSUPP;
    return 1;
  }
  return 0;
}

#define ABRIR_EN(nombre)                                                               \
  int nombre(int dir, const char* ruta, int banderas, ...) {                           \
    va_list args;                                                                      \
    va_start(args, banderas);                                                          \
    const mode_t modo = modo_de(banderas, args);                                       \
    va_end(args);                                                                      \
    if (sin_tmpfile(banderas)) return -1;                                              \
    static int (*llamada)(int, const char*, int, ...);                                 \
    if (llamada == NULL) llamada = (int (*)(int, const char*, int, ...))real(#nombre); \
    return llamada(dir, ruta, banderas, modo);                                         \
  }
ABRIR_EN(openat)
ABRIR_EN(openat64)
