// A worker thread with a name and a stack size, and a result slot that the
// worker fills once and the join empties once.
#pragma once
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "portable/expected.hpp"
#include "portable/failure.hpp"
#include "platform/os.hpp"

namespace orvane {

// A started OS thread. join() waits without a time limit; the destructor of
// a thread that was never joined detaches it.
class NativeThread {
 public:
  NativeThread() = default;
  NativeThread(NativeThread&&) noexcept;
  NativeThread& operator=(NativeThread&&) noexcept;
  NativeThread(const NativeThread&) = delete;
  NativeThread& operator=(const NativeThread&) = delete;
  ~NativeThread();
  void join();

  struct Impl;  // per system: posix.cpp, win32.cpp

 private:
  friend Expected<NativeThread, OsError> start_native_thread(std::string, std::size_t, std::function<void()>);
  void release();  // detaches a thread that was never joined
  Impl* impl_ = nullptr;
};

// Starts a thread whose stack reservation is stack_size bytes. The thread
// names itself (where the system can name threads) before it runs entry.
Expected<NativeThread, OsError> start_native_thread(std::string name, std::size_t stack_size,
                                                    std::function<void()> entry);

// What a failed worker leaves in its result slot. main never looks inside.
struct FailureMarker {
  std::exception_ptr payload;
};

template <class T> using WorkerResult = std::variant<T, FailureMarker>;

template <class T> class WorkerHandle {
 public:
  WorkerHandle(NativeThread t, std::shared_ptr<std::optional<WorkerResult<T>>> slot)
      : thread_(std::move(t)), slot_(std::move(slot)) {}

  // Waits for the worker to end, then takes the result out of the slot.
  WorkerResult<T> join() && {
    thread_.join();
    WorkerResult<T> r = std::move(**slot_);
    slot_->reset();
    return r;
  }

 private:
  NativeThread thread_;
  std::shared_ptr<std::optional<WorkerResult<T>>> slot_;
};

// Runs body on a new thread. A body that throws fails the thread: its
// failure report goes to standard error from the worker (waiting as a
// start-up failure's message does), and the slot receives a FailureMarker.
template <class T, class Body>
Expected<WorkerHandle<T>, OsError> spawn_worker_thread(std::string name, std::size_t stack_size, Body body) {
  auto slot = std::make_shared<std::optional<WorkerResult<T>>>();
  auto entry = [slot, body = std::move(body), thread_name = name]() mutable {
    try {
      slot->emplace(std::in_place_index<0>, body());
    } catch (...) {
      auto failure = std::current_exception();
      write_stderr_waiting(failure_report(thread_name, failure), kStartupMessagePatience);
      slot->emplace(std::in_place_index<1>, FailureMarker{failure});
    }
  };
  auto t = start_native_thread(std::move(name), stack_size, std::move(entry));
  if (!t) return unexpected(std::move(t.error()));
  return WorkerHandle<T>(std::move(*t), std::move(slot));
}

}  // namespace orvane
