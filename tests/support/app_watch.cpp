/*
 * Supports harnesses that start a desktop program under X and watch it. launch gives the program a
 * fresh temporary home, stdin from /dev/null and stderr in a file, and learns through a
 * close-on-exec pipe whether exec worked. Screen keeps one X connection, finds the program's
 * viewable window by its _NET_WM_PID property and reads single pixels, which wait_for_colour
 * polls. wait_exit reaps with a deadline, finish returns the saved stderr and removes the
 * temporary folder, and collect_leftovers kills and names what is still alive. collect_leftovers
 * sees orphaned descendants as its own children only after become_subreaper has been called.
 */
#include "app_watch.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace orvane::watch {
namespace {

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The text of a /proc file, or nothing. A process can end between finding
// its folder and reading it; the read then fails with ESRCH, which a stream
// would throw as an exception, so this reads with plain calls.
std::optional<std::string> read_proc(pid_t pid, const char* name) {
  const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  close(fd);
  // A read error partway drops the text already read, so a partial file is never returned.
  if (n < 0) return std::nullopt;
  return text;
}

// Windows come and go while we look at them; a failed request just means
// "not there (yet)", which every caller checks by the result.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

struct ProcInfo {
  pid_t ppid = 0;
  char state = '?';
};

// From /proc/PID/stat; the name in parentheses may itself hold spaces or
// parentheses, so the fields are read after the last ')'.
std::optional<ProcInfo> proc_info(pid_t pid) {
  const auto text = read_proc(pid, "stat");
  if (!text) return std::nullopt;
  const std::size_t end = text->rfind(')');
  if (end == std::string::npos) return std::nullopt;
  std::istringstream rest(text->substr(end + 1));
  ProcInfo info;
  // After the last ')' come the state, then the parent pid. For "12 (a) b) S 1 …" the rest is " S
  // 1 …", giving state 'S' and parent 1.
  rest >> info.state >> info.ppid;
  if (!rest) return std::nullopt;
  return info;
}

std::map<pid_t, ProcInfo> all_processes() {
  std::map<pid_t, ProcInfo> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename();
    // Skips entries of /proc that are not process folders, such as "self".
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    // A process that ended between the listing and the read is simply absent from the map.
    if (auto info = proc_info(pid)) out[pid] = *info;
  }
  return out;
}

// Scales one colour field to 0..255 by shifting past the mask's low zero bits and dividing by the
// field's maximum. Mask 0xF800 and a field value of 16 give 16*255/31 = 131. A zero mask returns 0
// before the shift loop, which would otherwise never end.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  unsigned long max = mask >> shift;
  unsigned long v = (pixel & mask) >> shift;
  return static_cast<std::uint8_t>(v * 255 / max);
}

}  // namespace

// Every deadline in this file uses this clock, so changes to the wall clock do not move a
// deadline.
std::int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Orphaned descendants are re-parented to this process instead of init. collect_leftovers can then
// find them by parent pid and reap them.
void become_subreaper() { prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); }

// A death by signal is never clean, and neither is a process not yet reaped.
bool Exit::clean() const { return exited && WIFEXITED(raw_status) && WEXITSTATUS(raw_status) == 0; }

std::string Exit::describe() const {
  if (!exited) return "still running";
  if (WIFEXITED(raw_status)) return "exit status " + std::to_string(WEXITSTATUS(raw_status));
  if (WIFSIGNALED(raw_status)) return "killed by signal " + std::to_string(WTERMSIG(raw_status));
  return "ended with wait status " + std::to_string(raw_status);
}

Launched launch(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) {
  if (argv.empty()) throw std::runtime_error("nothing to start");
  // mkdtemp replaces the six X's in place, hence the writable buffer.
  std::string tmpl = (std::filesystem::temp_directory_path() / "orvane-run.XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
  Launched out;
  const std::filesystem::path dir = tmpl;
  out.home = dir.string();
  out.stderr_path = (dir / "stderr").string();
  const std::filesystem::path home = dir / "home";
  for (const char* sub : {".local/share", ".cache", ".config", "runtime"})
    std::filesystem::create_directories(home / sub);
  std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);

  // Everything the child needs is prepared here: between fork and exec it
  // may only make async-signal-safe calls.
  std::vector<std::string> env;
  const std::vector<std::pair<std::string, std::string>> fresh = {
      {"HOME", home.string()},
      {"XDG_DATA_HOME", (home / ".local/share").string()},
      {"XDG_CACHE_HOME", (home / ".cache").string()},
      {"XDG_CONFIG_HOME", (home / ".config").string()},
      {"XDG_RUNTIME_DIR", (home / "runtime").string()},
  };
  // Drops inherited entries that fresh or extra_env will define, so each of those names appears
  // once. extra_env entries are NAME=VALUE and are matched by their prefix up to and including
  // '='.
  auto replaced = [&](const std::string& entry) {
    for (const auto& [name, value] : fresh)
      if (entry.starts_with(name + "=")) return true;
    for (const auto& extra : extra_env)
      if (entry.starts_with(extra.substr(0, extra.find('=') + 1))) return true;
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!replaced(*e)) env.emplace_back(*e);
  for (const auto& [name, value] : fresh) env.push_back(name + "=" + value);
  for (const auto& extra : extra_env) env.push_back(extra);
  std::vector<char*> envp, args;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // Copied because exec needs non-const char pointers.
  std::vector<std::string> argv_copy = argv;
  for (auto& a : argv_copy) args.push_back(a.data());
  args.push_back(nullptr);

  int report[2];
  // Both ends close on exec. A successful exec therefore closes the child's write end and gives
  // the parent end-of-file. A failed exec leaves it open for the errno.
  if (pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  const int err_fd = open(out.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (err_fd < 0 || null_fd < 0) throw std::runtime_error("cannot open the child's standard streams");

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(report[0]);
    dup2(null_fd, 0);
    dup2(err_fd, 2);
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::int64_t stamp = static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    (void)!write(report[1], &stamp, sizeof stamp);
    execve(args[0], args.data(), envp.data());
    const int e = errno;
    (void)!write(report[1], &e, sizeof e);
    // _exit skips the exit handlers and stream flushes copied from the parent.
    _exit(127);
  }
  close(report[1]);
  close(err_fd);
  close(null_fd);
  std::int64_t stamp = 0;
  int exec_errno = 0;
  // The first read waits for the stamp. The second waits until either exec succeeds (end-of-file,
  // 0 bytes) or the child writes errno.
  const bool got_stamp = read(report[0], &stamp, sizeof stamp) == static_cast<ssize_t>(sizeof stamp);
  const bool exec_failed = read(report[0], &exec_errno, sizeof exec_errno) == static_cast<ssize_t>(sizeof exec_errno);
  close(report[0]);
  // The failed child is reaped and its folder removed before throwing.
  if (!got_stamp || exec_failed) {
    waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(dir);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(exec_errno));
  }
  out.pid = pid;
  out.exec_ns = stamp;
  return out;
}

// Polls every 2 ms without blocking. A timeout of 0 gives about one look. An error from waitpid,
// such as a pid that is not a child or is already reaped, returns exited=false.
Exit wait_exit(pid_t pid, int timeout_ms) {
  const std::int64_t deadline = monotonic_ns() + std::int64_t{timeout_ms} * 1'000'000;
  Exit out;
  while (true) {
    const pid_t r = waitpid(pid, &out.raw_status, WNOHANG);
    if (r == pid) {
      out.exited = true;
      return out;
    }
    if (r < 0 || monotonic_ns() > deadline) return out;
    sleep_ms(2);
  }
}

// Meant for after the program has ended. It removes the whole temporary folder, home included, so
// the Launched cannot be used again.
std::string finish(Launched& launched) {
  std::ifstream in(launched.stderr_path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::error_code ec;
  std::filesystem::remove_all(launched.home, ec);
  return text;
}

// Takes an optional '#' and exactly six hex digits: "#ff8000" reads as 0xFF8000 and gives
// {255,128,0}.
std::optional<Rgb> parse_rgb(const std::string& hex) {
  std::string h = hex.starts_with('#') ? hex.substr(1) : hex;
  if (h.size() != 6 || h.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
  const unsigned long v = std::stoul(h, nullptr, 16);
  return Rgb{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// Options come as name/value pairs up to "--". The result is true only when "--" is followed by at
// least one word. Names other than --colour and --point go to own. std::stoi throws
// invalid_argument or out_of_range, both of which are logic_error.
bool parse_args(int argc, char** argv, WatchArgs& out,
                const std::function<bool(const std::string& name, const std::string& value)>& own) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--") {
      out.program.assign(argv + i + 1, argv + argc);
      return !out.program.empty();
    }
    // A name without a following value, or one lacking the "--" prefix, fails.
    if (!name.starts_with("--") || i + 1 >= argc) return false;
    const std::string value = argv[++i];
    try {
      if (name == "--colour") {
        auto c = parse_rgb(value);
        if (!c) return false;
        out.colour = *c;
      } else if (name == "--point") {
        const std::size_t comma = value.find(',');
        if (comma == std::string::npos) return false;
        out.x = std::stoi(value.substr(0, comma));
        out.y = std::stoi(value.substr(comma + 1));
      } else if (!own(name, value)) {
        return false;
      }
    } catch (const std::logic_error&) {  // a number that does not read as one
      return false;
    }
  }
  return false;
}

Screen::Screen() {
  dpy_ = XOpenDisplay(nullptr);
  if (!dpy_) throw std::runtime_error("cannot open the X display (is DISPLAY set?)");
  // The handler is process-wide, so it replaces the default Xlib handler, which would end the
  // program on a failed request.
  XSetErrorHandler(ignore_x_errors);
  net_wm_pid_ = XInternAtom(dpy_, "_NET_WM_PID", False);
}

Screen::~Screen() {
  if (dpy_) XCloseDisplay(dpy_);
}

// Searches depth-first and returns the first window whose _NET_WM_PID is pid and that is viewable
// and InputOutput; otherwise it descends while depth > 0. From find_window's depth 2, that covers
// three levels below the root.
Window Screen::search(Window under, pid_t pid, int depth) {
  Window root_ret = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(dpy_, under, &root_ret, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    Window w = children[i];
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, w, net_wm_pid_, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
            Success &&
        data) {
      const bool ours =
          format == 32 && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
      XFree(data);
      XWindowAttributes a{};
      if (ours && XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable && a.c_class == InputOutput) found = w;
    }
    if (!found && depth > 0) found = search(w, pid, depth - 1);
  }
  if (children) XFree(children);
  return found;
}

Window Screen::find_window(pid_t pid) { return search(DefaultRootWindow(dpy_), pid, 2); }

// x and y are relative to the window. XGetImage returns null when the request fails, for instance
// outside the window.
std::optional<Rgb> Screen::pixel(Window w, int x, int y) {
  XImage* img = XGetImage(dpy_, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return std::nullopt;
  const unsigned long p = XGetPixel(img, 0, 0);
  Rgb c{channel(p, img->red_mask), channel(p, img->green_mask), channel(p, img->blue_mask)};
  XDestroyImage(img);
  return c;
}

// Sends the WM_DELETE_WINDOW protocol message straight to the window. XFlush sends it now rather
// than at the next request.
void Screen::request_close(Window w) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy_, w, False, NoEventMask, &ev);
  XFlush(dpy_);
}

std::optional<Painted> wait_for_colour(Screen& screen, pid_t pid, Rgb colour, int x, int y, int timeout_ms,
                                       int poll_ms) {
  const std::int64_t deadline = monotonic_ns() + std::int64_t{timeout_ms} * 1'000'000;
  Window w = 0;
  while (monotonic_ns() < deadline) {
    // Looks without reaping, so that the caller still gets the exit status.
    siginfo_t info{};
    // WNOWAIT leaves the ended process unreaped.
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      return std::nullopt;
    // The window is searched for until found, then kept.
    if (!w) w = screen.find_window(pid);
    if (w) {
      // The time is when the colour was seen, up to poll_ms after it appeared.
      if (auto c = screen.pixel(w, x, y); c && *c == colour) return Painted{w, monotonic_ns()};
    }
    sleep_ms(poll_ms);
  }
  return std::nullopt;
}

// Works from one /proc snapshot, so processes started after it are missed.
std::vector<pid_t> descendants(pid_t pid) {
  const auto procs = all_processes();
  std::vector<pid_t> out;
  std::vector<pid_t> frontier = {pid};
  while (!frontier.empty()) {
    const pid_t parent = frontier.back();
    frontier.pop_back();
    for (const auto& [p, info] : procs)
      if (info.ppid == parent) {
        out.push_back(p);
        frontier.push_back(p);
      }
  }
  return out;
}

std::optional<long> rss_kib(pid_t pid) {
  const auto text = read_proc(pid, "status");
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  return std::nullopt;
}

std::string process_name(pid_t pid) {
  std::istringstream in(read_proc(pid, "comm").value_or(""));
  std::string name;
  // getline drops comm's trailing newline. An ended process gives the empty name.
  std::getline(in, name);
  return name;
}

// First waits up to grace_ms for children to end by themselves, then kills survivors round by
// round.
std::vector<std::string> collect_leftovers(int grace_ms) {
  const pid_t self = getpid();
  const std::int64_t deadline = monotonic_ns() + std::int64_t{grace_ms} * 1'000'000;
  auto alive_children = [&] {
    // Reaps every ended child. A caller's own program should be waited for first, or its exit
    // status is lost here.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {}
    std::vector<pid_t> out;
    for (const auto& [p, info] : all_processes())
      if (info.ppid == self && info.state != 'Z') out.push_back(p);
    return out;
  };
  std::vector<pid_t> left = alive_children();
  while (!left.empty() && monotonic_ns() < deadline) {
    sleep_ms(10);
    left = alive_children();
  }
  std::vector<std::string> named;
  // What a killed process started comes to us in turn, so this repeats
  // until nothing is left.
  for (int round = 0; !left.empty() && round < 100; ++round) {
    for (pid_t p : left) {
      named.push_back(std::to_string(p) + " " + process_name(p));
      kill(p, SIGKILL);
    }
    // Blocks until each killed process is reaped.
    for (pid_t p : left) waitpid(p, nullptr, 0);
    sleep_ms(10);
    left = alive_children();
  }
  return named;
}

}  // namespace orvane::watch
