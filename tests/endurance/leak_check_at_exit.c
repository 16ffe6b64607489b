/* Preloaded into a LeakSanitizer build of the program. The program ends its
 * process with _exit, which skips the sanitizer's leak check at exit; this
 * _exit runs the check first and then the real one. A leak makes the check
 * end the process with the sanitizer's exit status instead.
 *
 * When ORVANE_LEAK_CHECK_DONE names a file, "checked" is written to it once
 * the check has passed, so that a caller can tell a passed check from one
 * that never ran. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static pid_t owner;
static char done_path[4096];

__attribute__((constructor)) static void start(void) {
  owner = getpid();
  const char* path = getenv("ORVANE_LEAK_CHECK_DONE");
  if (path && strlen(path) < sizeof done_path) strcpy(done_path, path);
  /* Only this process is checked: the processes it starts (the engine's
   * helpers) are not built with the sanitizer and must not load this. */
  unsetenv("LD_PRELOAD");
  unsetenv("ORVANE_LEAK_CHECK_DONE");
}

void _exit(int status) {
  typedef void (*check_fn)(void);
  typedef void (*exit_fn)(int);
  if (getpid() == owner) {
    check_fn check = (check_fn)dlsym(RTLD_DEFAULT, "__lsan_do_leak_check");
    if (check) {
      check();
      if (done_path[0]) {
        int fd = open(done_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
          (void)!write(fd, "checked\n", 8);
          close(fd);
        }
      }
    }
  }
  exit_fn real = (exit_fn)dlsym(RTLD_NEXT, "_exit");
  real(status);
  __builtin_unreachable();
}
