// POSIX side of the platform layer (Linux).
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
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

namespace {

using Clock = std::chrono::steady_clock;

// Standard error for one text, in a form on which no write waits.
//
// Descriptor 2's open file description is shared with the process that
// started this one and with the engine's helper processes: making it
// non-blocking would make their writes fail where they expect to wait. So
// the writer gets a way of its own, by what standard error is:
//  - a pipe, a FIFO or a character device (a terminal, /dev/null): opened
//    anew through /proc/self/fd/2, which gives a description of its own on
//    the same pipe or device, non-blocking. A FIFO that has lost its reader
//    refuses the open (ENXIO): the text is dropped, as its write would fail.
//  - a socket, which cannot be opened that way: send() takes MSG_DONTWAIT
//    (and MSG_NOSIGNAL) for that call alone.
//  - a regular file or a block device: written through descriptor 2 as it
//    is. It waits for no reader, and a description of our own would write
//    from offset 0, without the original's O_APPEND, over what is there.
//  - the pseudo-terminal multiplexer, or whatever cannot be opened anew:
//    descriptor 2 with a poll() before each write. That write can still
//    wait if another writer fills the pipe between the poll and the write,
//    so it is the last resort.
// The descriptor is opened per text and closed after it: one kept open
// would hold an old pipe's write end open after descriptor 2 has been
// pointed elsewhere, and its reader would never see the end.
class StderrWriter {
 public:
  StderrWriter() {
    struct stat st {};
    if (::fstat(STDERR_FILENO, &st) != 0) return;  // no standard error: dropped
    fd_ = STDERR_FILENO;
    if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return;
    if (S_ISSOCK(st.st_mode)) {
      socket_ = true;
      return;
    }
    const bool multiplexer = S_ISCHR(st.st_mode) && st.st_rdev == makedev(5, 2);  // opened anew: a new terminal
    if (!multiplexer) {
      const int own = ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (own >= 0) {
        fd_ = own_ = own;
        return;
      }
      if (errno == ENXIO && S_ISFIFO(st.st_mode)) {
        fd_ = -1;  // a pipe without a reader
        return;
      }
    }
    poll_first_ = true;
  }
  ~StderrWriter() {
    if (own_ >= 0) ::close(own_);
  }
  StderrWriter(const StderrWriter&) = delete;
  StderrWriter& operator=(const StderrWriter&) = delete;

  // Writes the text, or what it can of it, until the deadline: the first
  // time standard error has no room after the deadline has passed, the
  // rest is dropped. True when a write failed with EPIPE.
  bool write(std::string_view text, Clock::time_point deadline) {
    bool broken_pipe = false;
    while (fd_ >= 0 && !text.empty()) {
      if (poll_first_ && !room(deadline)) break;
      // On the last resort's blocking descriptor, a pipe takes at most
      // PIPE_BUF bytes whole once poll() has seen room.
      const std::size_t size = poll_first_ ? std::min<std::size_t>(text.size(), PIPE_BUF) : text.size();
      const ssize_t n =
          socket_ ? ::send(fd_, text.data(), size, MSG_DONTWAIT | MSG_NOSIGNAL) : ::write(fd_, text.data(), size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !poll_first_) {
        if (Clock::now() < deadline && room(deadline)) continue;
        break;  // no room before the deadline: the rest is dropped
      }
      if (n < 0 && errno == EPIPE) broken_pipe = true;
      if (n <= 0) break;  // closed, a full device, a pipe without reader: dropped
      text.remove_prefix(static_cast<std::size_t>(n));
    }
    return broken_pipe;
  }

 private:
  // Whether standard error has room by the deadline; asked once, at once,
  // when the deadline has passed.
  bool room(Clock::time_point deadline) const {
    for (;;) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd p{fd_, POLLOUT, 0};
      const int n = ::poll(&p, 1, static_cast<int>(std::clamp<decltype(left)>(left, 0, 60'000)));
      if (n > 0) return (p.revents & POLLOUT) != 0;
      if ((n < 0 && errno != EINTR) || left <= 0) return false;
      // Interrupted, or woken before the deadline: ask again for what is left.
    }
  }

  int fd_ = -1;
  int own_ = -1;
  bool socket_ = false;
  bool poll_first_ = false;
};

void write_until(std::string_view text, Clock::time_point deadline) {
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
  const bool broken_pipe = StderrWriter().write(text, deadline);
  if (broken_pipe && !pending_before) {
    const timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {}
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
}

}  // namespace

void write_stderr(std::string_view text) { write_until(text, Clock::now()); }

void write_stderr_waiting(std::string_view text, std::chrono::milliseconds patience) {
  write_until(text, Clock::now() + patience);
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
