// POSIX side of the platform layer (Linux).
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/allocation.hpp"
#include "platform/os.hpp"
#include "platform/thread.hpp"

namespace orvane {

OsError os_error_from_code(int code) {
  char buf[256];
  // GNU strerror_r returns the text, which may or may not be buf.
  const char* text = strerror_r(code, buf, sizeof buf);
  return OsError{code, text};
}

OsError last_os_error() { return os_error_from_code(errno); }

bool open_missing_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower descriptors are open by now, so this one is the lowest free.
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0) return false;
    if (null != fd) {
      const bool moved = ::dup2(null, fd) == fd;
      ::close(null);
      if (!moved) return false;
    }
  }
  return true;
}

void write_stderr(std::string_view text) {
  // A standard error whose reader has gone must not end the process with
  // SIGPIPE: such a text is dropped like any other that cannot be written.
  // The signal is held off for this thread only, around this write, so the
  // process's disposition (which child processes inherit) stays untouched;
  // a SIGPIPE that our own write raised is taken back before the mask is
  // restored.
  sigset_t pipe_only, old_mask, pending;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);
  sigpending(&pending);
  const bool pending_before = sigismember(&pending, SIGPIPE) == 1;
  bool broken_pipe = false;
  while (!text.empty()) {
    ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) broken_pipe = true;
    if (n <= 0) break;  // closed, full, a pipe without reader: dropped
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  if (broken_pipe && !pending_before) {
    const timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {}
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
}

void* allocate_aligned(std::size_t size, std::size_t alignment) noexcept {
  void* p = nullptr;
  if (alignment < sizeof(void*)) alignment = sizeof(void*);  // posix_memalign's least
  if (posix_memalign(&p, alignment, size ? size : 1) == 0) return p;
  allocation_failed(size);
}

void release_aligned(void* p) noexcept { std::free(p); }

void exit_process(int status) { ::_exit(status); }

void random_bytes(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      write_stderr("cannot read the system's random source: " + last_os_error().debug() + "\n");
      std::abort();
    }
    done += static_cast<std::size_t>(n);
  }
}

struct NativeThread::Impl {
  pthread_t id{};
  std::string name;
  std::function<void()> entry;
};

namespace {
void* thread_main(void* arg) {
  auto* impl = static_cast<NativeThread::Impl*>(arg);
  // Linux keeps at most 15 characters; a longer name is left off rather
  // than failing the thread.
  if (impl->name.size() <= 15) pthread_setname_np(pthread_self(), impl->name.c_str());
  impl->entry();
  impl->entry = nullptr;  // release what the body captured on this thread
  return nullptr;
}
}  // namespace

void NativeThread::release() {
  if (impl_) {
    pthread_detach(impl_->id);  // the Impl stays alive with the thread: leaked on purpose
    impl_ = nullptr;
  }
}

void NativeThread::join() {
  if (!impl_) return;
  pthread_join(impl_->id, nullptr);
  delete impl_;
  impl_ = nullptr;
}

Expected<NativeThread, OsError> start_native_thread(std::string name, std::size_t stack_size,
                                                    std::function<void()> entry) {
  pthread_attr_t attr;
  if (int e = pthread_attr_init(&attr)) return unexpected(os_error_from_code(e));
  if (int e = pthread_attr_setstacksize(&attr, stack_size)) {
    pthread_attr_destroy(&attr);
    return unexpected(os_error_from_code(e));
  }
  auto* impl = new NativeThread::Impl{{}, std::move(name), std::move(entry)};
  int e = pthread_create(&impl->id, &attr, thread_main, impl);
  pthread_attr_destroy(&attr);
  if (e) {
    delete impl;
    return unexpected(os_error_from_code(e));
  }
  NativeThread t;
  t.impl_ = impl;
  return t;
}

}  // namespace orvane
