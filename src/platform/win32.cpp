// Win32 side of the platform layer.
#include <windows.h>
#include <bcrypt.h>

#include <malloc.h>

#include <cstdlib>

#include "platform/allocation.hpp"
#include "platform/os.hpp"
#include "platform/thread.hpp"
#include "platform/win32.hpp"
#include "platform/win32_owner.hpp"

namespace orvane {

OsError os_error_from_code(int code) {
  char buf[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(code), 0, buf, sizeof buf, nullptr);
  while (n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n' || buf[n - 1] == ' ')) --n;
  return OsError{code, std::string(buf, n)};
}

OsError last_os_error() { return os_error_from_code(static_cast<int>(GetLastError())); }

// A Windows process has no numbered descriptors that a new file could take
// over: without a standard error, GetStdHandle simply gives none.
bool open_missing_standard_streams() { return true; }

// A pipe that nobody reads still makes WriteFile wait here: a standard
// handle opened without overlapped I/O has no per-call way to not wait, and
// switching the pipe to PIPE_NOWAIT would change it for the parent and the
// children that share it too.
void write_stderr(std::string_view text) {
  HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;  // no console, no redirection
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

void write_stderr_waiting(std::string_view text, std::chrono::milliseconds) { write_stderr(text); }

// The C runtime's aligned blocks must go back through _aligned_free.
void* allocate_aligned(std::size_t size, std::size_t alignment) noexcept {
  if (void* p = _aligned_malloc(size ? size : 1, alignment)) return p;
  allocation_failed(size);
}

void release_aligned(void* p) noexcept { _aligned_free(p); }

void exit_process(int status) { ExitProcess(static_cast<UINT>(status)); }

void random_bytes(std::span<std::uint8_t> out) {
  if (BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
    write_stderr("cannot read the system's random source\n");
    std::abort();
  }
}

struct NativeThread::Impl {
  HandleOwner handle;
  std::string name;
  std::function<void()> entry;
};

namespace {
// SetThreadDescription exists from Windows 10 1607 on; older systems skip
// the naming.
void name_current_thread(const std::string& name) {
  auto fn = system_function(symbols::kSetThreadDescription);
  if (!fn) return;
  fn(GetCurrentThread(), to_wide(name).c_str());
}

DWORD WINAPI thread_main(LPVOID arg) {
  auto* impl = static_cast<NativeThread::Impl*>(arg);
  name_current_thread(impl->name);
  impl->entry();
  impl->entry = nullptr;
  return 0;
}
}  // namespace

void NativeThread::release() {
  if (impl_) {
    impl_->handle.reset();
    impl_ = nullptr;
  }
}

void NativeThread::join() {
  if (!impl_) return;
  WaitForSingleObject(impl_->handle.get(), INFINITE);
  delete impl_;  // and with it the thread's handle
  impl_ = nullptr;
}

Expected<NativeThread, OsError> start_native_thread(std::string name, std::size_t stack_size,
                                                    std::function<void()> entry) {
  auto* impl = new NativeThread::Impl{{}, std::move(name), std::move(entry)};
  impl->handle.reset(CreateThread(nullptr, stack_size, thread_main, impl, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!impl->handle) {
    OsError e = last_os_error();
    delete impl;
    return unexpected(std::move(e));
  }
  NativeThread t;
  t.impl_ = impl;
  return t;
}

}  // namespace orvane
