// Watching a desktop program from outside: start it with a fresh home,
// find its window by _NET_WM_PID, wait until a given colour shows at a given
// point of the window, read its processes' resident sets, close it and make
// sure nothing it started outlives it. Shared by the start-up benchmark and
// the endurance tests.
#pragma once
#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane::watch {

std::int64_t monotonic_ns();

// Makes this process the reaper of its orphaned descendants, so that a
// helper process a program leaves behind becomes visible (and collectable)
// here instead of vanishing under init.
void become_subreaper();

struct Launched {
  pid_t pid = -1;
  std::int64_t exec_ns = 0;  // CLOCK_MONOTONIC just before execve, in the child
  std::string home;          // the fresh home folder, removed by finish()
  std::string stderr_path;   // where the program's standard error goes
};

// Starts argv[0] with a fresh HOME and XDG folders (data, cache, config,
// runtime) and its standard error in a file inside that home. extra_env
// entries ("NAME=value") are added to the environment.
Launched launch(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {});

struct Exit {
  bool exited = false;  // false: still running at the deadline
  int raw_status = 0;   // waitpid's status
  bool clean() const;   // exited normally with status 0
  std::string describe() const;
};

// Waits for the launched process to end, at most timeout_ms.
Exit wait_exit(pid_t pid, int timeout_ms);

// The standard error the program wrote, then removes the fresh home.
std::string finish(Launched& launched);

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
std::optional<Rgb> parse_rgb(const std::string& hex);  // "F5F7FA" or "#F5F7FA"

// The command line shared by the watching tools: "--name value" options,
// then "--" and the program with its arguments. --colour RRGGBB and
// --point X,Y are read here (the toolbar's colour, a point of the toolbar,
// unless given); every other option goes to own(name, value), which says
// whether it was understood. False for a line that cannot be read.
struct WatchArgs {
  Rgb colour{0xF5, 0xF7, 0xFA};
  int x = 500, y = 30;
  std::vector<std::string> program;
};
bool parse_args(int argc, char** argv, WatchArgs& out,
                const std::function<bool(const std::string& name, const std::string& value)>& own);

class Screen {
 public:
  Screen();  // opens $DISPLAY; throws std::runtime_error without one
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // The viewable top-level window whose _NET_WM_PID is pid (searched under
  // the root, through a window manager's frames), or 0.
  Window find_window(pid_t pid);
  // The colour of one pixel of the window, or nothing while it cannot be read
  // (not mapped yet, or already gone).
  std::optional<Rgb> pixel(Window w, int x, int y);
  // Asks the window to close as its close button would (WM_DELETE_WINDOW).
  void request_close(Window w);
  Display* display() { return dpy_; }

 private:
  Window search(Window under, pid_t pid, int depth);
  Display* dpy_ = nullptr;
  Atom net_wm_pid_ = 0;
};

struct Painted {
  Window window = 0;
  std::int64_t at_ns = 0;  // first poll that saw the colour
};

// Polls every poll_ms until the process's window shows colour at (x, y).
// Nothing when the deadline passes or the process ends first.
std::optional<Painted> wait_for_colour(Screen& screen, pid_t pid, Rgb colour, int x, int y, int timeout_ms,
                                       int poll_ms = 2);

// Processes below pid (children, theirs, ...), from /proc.
std::vector<pid_t> descendants(pid_t pid);
// VmRSS of a process in KiB; nothing once it is gone.
std::optional<long> rss_kib(pid_t pid);
// The process's short name (/proc/PID/comm), empty once it is gone.
std::string process_name(pid_t pid);

// After the watched program has ended: waits up to grace_ms for the
// processes that were reparented to us (we are their subreaper) to end,
// reaping them, and returns the ones still alive then, named "pid name".
// Those are killed before returning.
std::vector<std::string> collect_leftovers(int grace_ms);

}  // namespace orvane::watch
