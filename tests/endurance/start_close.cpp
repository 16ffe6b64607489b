// Starts a desktop program and closes it through the window manager, again
// and again. A cycle passes when the page shows (its colour at the point),
// the window manager's close key (Alt+F4, sent with xdotool to the
// activated window) ends the program with status 0, nothing reached standard
// error, and no process it started is still alive shortly after.
//
//   start_close [--cycles N] [--colour RRGGBB] [--point X,Y] -- PROGRAM [ARGS...]
//
// Needs DISPLAY with a window manager that closes the active window on
// Alt+F4 (openbox does by default). Exit status 0 only when every cycle
// passed.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <iostream>
#include <string>
#include <vector>

#include "app_watch.hpp"

extern char** environ;

namespace {

namespace w = orvane::watch;

constexpr int kPaintTimeoutMs = 30000;
constexpr int kExitTimeoutMs = 15000;
// The engine's helper processes notice the end of theirs through their
// connection to it; this is how long they may take.
constexpr int kLeftoverGraceMs = 3000;

// Runs xdotool to activate the window and press the close key; false when
// it cannot be run or does not succeed in time.
bool press_close_key(Window window, std::string& why) {
  const std::string id = std::to_string(window);
  std::vector<std::string> args = {"xdotool", "windowactivate", "--sync", id, "key", "--clearmodifiers", "alt+F4"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) {
    why = "xdotool could not be started";
    return false;
  }
  w::Exit done = w::wait_exit(pid, 10000);
  if (!done.exited) {
    kill(pid, SIGKILL);
    w::wait_exit(pid, 10000);
    why = "xdotool did not finish";
    return false;
  }
  if (!done.clean()) {
    why = "xdotool: " + done.describe();
    return false;
  }
  return true;
}

// One cycle; the empty text when it passed, else what went wrong.
std::string cycle(w::Screen& screen, const std::vector<std::string>& program, w::Rgb colour, int x, int y) {
  std::vector<std::string> problems;
  w::Launched app = w::launch(program);
  auto painted = w::wait_for_colour(screen, app.pid, colour, x, y, kPaintTimeoutMs);
  if (!painted) problems.push_back("the page was not shown");
  std::string why;
  if (painted && !press_close_key(painted->window, why)) problems.push_back(why);
  w::Exit exit = w::wait_exit(app.pid, painted ? kExitTimeoutMs : 0);
  if (!exit.exited) {
    if (painted) problems.push_back("still running " + std::to_string(kExitTimeoutMs) + " ms after the close key");
    kill(app.pid, SIGKILL);
    w::wait_exit(app.pid, kExitTimeoutMs);
  } else if (!exit.clean()) {
    problems.push_back(exit.describe());
  }
  for (const auto& p : w::collect_leftovers(kLeftoverGraceMs)) problems.push_back("left behind: " + p);
  const std::string err = w::finish(app);
  if (!err.empty()) problems.push_back("standard error: " + err.substr(0, 2000));
  std::string out;
  for (const auto& p : problems) out += (out.empty() ? "" : "; ") + p;
  return out;
}

int usage() {
  std::cerr << "usage: start_close [--cycles N] [--colour RRGGBB] [--point X,Y] -- PROGRAM [ARGS...]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int cycles = 100;
  w::WatchArgs args;
  const bool read = w::parse_args(argc, argv, args, [&](const std::string& name, const std::string& value) {
    if (name != "--cycles") return false;
    cycles = std::stoi(value);
    return true;
  });
  if (!read || cycles < 1) return usage();

  try {
    w::become_subreaper();
    w::Screen screen;
    int failed = 0;
    for (int i = 1; i <= cycles; ++i) {
      const std::string problem = cycle(screen, args.program, args.colour, args.x, args.y);
      if (!problem.empty()) {
        ++failed;
        std::cout << "cycle " << i << ": " << problem << "\n" << std::flush;
      }
    }
    std::cout << "start_close: " << (cycles - failed) << " of " << cycles << " cycles clean\n";
    return failed == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "start_close: " << e.what() << "\n";
    return 2;
  }
}
