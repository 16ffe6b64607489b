// One start of a desktop program, measured from outside: the time from its
// exec to the first frame in which a colour shows at a point of its window,
// then, after a settling pause, the resident set of the process and of the
// processes it started. It then closes the window and waits for the end.
//
//   first_paint [--colour F5F7FA] [--point X,Y] [--settle-ms 2000]
//               [--timeout-ms 30000] -- PROGRAM [ARGS...]
//
// Prints one line of name=value pairs. When the program writes lines of the
// form "orvane-probe NAME_ns=STAMP ..." (CLOCK_MONOTONIC stamps) to standard
// error, each stamp is printed as NAME_ms, relative to the exec.
#include <signal.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_watch.hpp"

namespace {

namespace w = orvane::watch;

double ms_between(std::int64_t from, std::int64_t to) { return static_cast<double>(to - from) / 1e6; }

// Turns the probe's stamps into "name_ms=..." pairs; counts the other lines.
std::string probe_fields(const std::string& err, std::int64_t exec_ns, int& other_lines) {
  std::ostringstream out;
  std::istringstream lines(err);
  std::string line;
  other_lines = 0;
  while (std::getline(lines, line)) {
    if (!line.starts_with("orvane-probe ")) {
      ++other_lines;
      continue;
    }
    std::istringstream words(line.substr(13));
    std::string word;
    while (words >> word) {
      const std::size_t eq = word.find("_ns=");
      if (eq == std::string::npos) continue;
      const std::int64_t stamp = std::stoll(word.substr(eq + 4));
      char buf[64];
      std::snprintf(buf, sizeof buf, " %s_ms=%.3f", word.substr(0, eq).c_str(), ms_between(exec_ns, stamp));
      out << buf;
    }
  }
  return out.str();
}

int usage() {
  std::cerr
      << "usage: first_paint [--colour RRGGBB] [--point X,Y] [--settle-ms N] [--timeout-ms N] -- PROGRAM [ARGS...]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int settle_ms = 2000, timeout_ms = 30000;
  w::WatchArgs args;
  const bool read = w::parse_args(argc, argv, args, [&](const std::string& name, const std::string& value) {
    if (name == "--settle-ms")
      settle_ms = std::stoi(value);
    else if (name == "--timeout-ms")
      timeout_ms = std::stoi(value);
    else
      return false;
    return true;
  });
  if (!read) return usage();
  const w::Rgb colour = args.colour;
  const int x = args.x, y = args.y;
  const std::vector<std::string>& program = args.program;

  try {
    w::become_subreaper();
    w::Screen screen;
    w::Launched app = w::launch(program);
    auto painted = w::wait_for_colour(screen, app.pid, colour, x, y, timeout_ms);
    long rss = -1, children_rss = 0;
    std::size_t children = 0;
    if (painted) {
      std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
      rss = w::rss_kib(app.pid).value_or(-1);
      for (pid_t p : w::descendants(app.pid))
        if (auto r = w::rss_kib(p)) {
          children_rss += *r;
          ++children;
        }
      screen.request_close(painted->window);
    } else {
      kill(app.pid, SIGKILL);
    }
    w::Exit exit = w::wait_exit(app.pid, 10000);
    if (!exit.exited) {
      kill(app.pid, SIGKILL);
      exit = w::wait_exit(app.pid, 10000);
    }
    const auto leftovers = w::collect_leftovers(3000);
    for (const auto& p : leftovers) std::cerr << "first_paint: left behind and killed: " << p << "\n";
    const std::int64_t exec_ns = app.exec_ns;
    const std::string err = w::finish(app);
    int other_lines = 0;
    const std::string stamps = probe_fields(err, exec_ns, other_lines);

    char head[160];
    if (painted)
      std::snprintf(head, sizeof head, "paint_ms=%.3f rss_kib=%ld children_kib=%ld children=%zu",
                    ms_between(exec_ns, painted->at_ns), rss, children_rss, children);
    else
      std::snprintf(head, sizeof head, "paint_ms=none");
    std::cout << head << stamps << " exit=" << (exit.clean() ? "clean" : "unclean") << " stderr_lines=" << other_lines
              << " leftovers=" << leftovers.size() << "\n";
    return painted ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "first_paint: " << e.what() << "\n";
    return 2;
  }
}
