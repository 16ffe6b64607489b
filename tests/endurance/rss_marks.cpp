// Runs a desktop program and reads its resident set at moments the program
// itself shows: each --mark colour, once it covers the point of the window,
// is followed (after a short settling pause) by one reading of VmRSS. The
// program is expected to hold the colour for a few seconds and then go on.
//
//   rss_marks --mark RRGGBB [--mark RRGGBB]... [--point X,Y]
//             [--max-growth-kib N] [--timeout-ms N] -- PROGRAM [ARGS...]
//
// Passes (status 0) when every mark was seen, the program then ended with
// status 0, and the last reading exceeds the first by at most N KiB.
#include <signal.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app_watch.hpp"

namespace {

namespace w = orvane::watch;

// Lets what the step before the mark freed go back before reading.
constexpr int kSettleMs = 1000;

int usage() {
  std::cerr << "usage: rss_marks --mark RRGGBB [--mark RRGGBB]... [--point X,Y] [--max-growth-kib N] "
               "[--timeout-ms N] -- PROGRAM [ARGS...]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, w::Rgb>> marks;
  int timeout_ms = 300000;
  long max_growth = 1000;
  w::WatchArgs args;
  const bool read = w::parse_args(argc, argv, args, [&](const std::string& name, const std::string& value) {
    if (name == "--mark") {
      auto c = w::parse_rgb(value);
      if (!c) return false;
      marks.emplace_back(value, *c);
    } else if (name == "--max-growth-kib") {
      max_growth = std::stol(value);
    } else if (name == "--timeout-ms") {
      timeout_ms = std::stoi(value);
    } else {
      return false;
    }
    return true;
  });
  if (!read || marks.size() < 2) return usage();

  try {
    w::become_subreaper();
    w::Screen screen;
    w::Launched run = w::launch(args.program);
    std::vector<long> readings;
    for (const auto& [name, colour] : marks) {
      auto seen = w::wait_for_colour(screen, run.pid, colour, args.x, args.y, timeout_ms, 5);
      if (!seen) {
        std::cout << "rss_marks: mark " << name << " never showed\n";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
      const long rss = w::rss_kib(run.pid).value_or(-1);
      readings.push_back(rss);
      std::cout << "rss_marks: at mark " << name << " VmRSS " << rss << " kB\n" << std::flush;
    }
    w::Exit exit = w::wait_exit(run.pid, timeout_ms);
    if (!exit.exited) {
      kill(run.pid, SIGKILL);
      exit = w::wait_exit(run.pid, 10000);
      std::cout << "rss_marks: the program did not end and was killed\n";
    }
    const auto leftovers = w::collect_leftovers(3000);
    for (const auto& p : leftovers) std::cout << "rss_marks: left behind: " << p << "\n";
    const std::string err = w::finish(run);
    if (!err.empty()) std::cout << "rss_marks: the program's standard error:\n" << err;

    bool ok = exit.clean() && readings.size() == marks.size() && leftovers.empty();
    if (!exit.clean()) std::cout << "rss_marks: the program ended with " << exit.describe() << "\n";
    if (readings.size() == marks.size()) {
      const long growth = readings.back() - readings.front();
      const bool small = readings.front() > 0 && growth <= max_growth;
      std::cout << "rss_marks: growth from the first mark to the last " << growth << " kB (at most " << max_growth
                << ")" << (small ? "" : " - too much") << "\n";
      ok = ok && small;
    }
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "rss_marks: " << e.what() << "\n";
    return 2;
  }
}
