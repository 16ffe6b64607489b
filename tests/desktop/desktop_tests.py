#!/usr/bin/python3
"""Desktop tests of the real application binary on an X display with a
window manager: the window as the window manager sees it, the page as the
user sees it and drives it with the pointer and keyboard, and how the
process ends.

    desktop_tests.py APP ICON DIST DROP_SOURCE PROBE

APP is the built binary, ICON the application's .ico, DIST the page folder,
DROP_SOURCE the drag-source helper (drop_source.cpp), PROBE the library
preloaded into the program to act as a hostile page (shell_probe.cpp).
DISPLAY must name a display with a window manager (run.sh makes one).
Prints PASS/FAIL per case and "N passed, M failed"; exit status 1 when a
case failed.
"""

import ctypes
import json
import os
import signal
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

TITLE = "orvane - Graph Visualization(Tech Preview)"
PROFILE_FOLDER = "com.orvane.tech-preview"
TOOLBAR = (0xF5, 0xF7, 0xFA)
WHITE = (0xFF, 0xFF, 0xFF)
NODE_BLUE = (0x4A, 0x90, 0xE2)
GOLD = (0xFF, 0xD7, 0x00)
SELECTED_BOX = (0xFF, 0xFE, 0xF0)
RED = (0xFF, 0x00, 0x00)

results = []


def check(name, ok, detail=""):
    results.append(bool(ok))
    line = ("PASS " if ok else "FAIL ") + name
    if not ok and detail:
        line += ": " + str(detail)
    print(line, flush=True)
    return bool(ok)


def run(*cmd, timeout=20):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    return r.stdout.decode("utf-8", "replace")


def wait_for(predicate, timeout, step=0.1):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


# --- images ---------------------------------------------------------------

class Image:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def count(self, colour, box):
        x0, y0, x1, y1 = box
        n = 0
        for y in range(max(0, y0), min(self.height, y1)):
            row = self.rgb[y * self.width * 3:(y + 1) * self.width * 3]
            for x in range(max(0, x0), min(self.width, x1)):
                if tuple(row[x * 3:x * 3 + 3]) == colour:
                    n += 1
        return n


def near(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def looks_same(img, other, tolerance=8):
    """The same picture, but for the few levels by which the engine may draw
    a soft shadow differently from one page load to the next (it draws in
    tiles, and a tile drawn anew can differ by that much)."""
    if not img or not other or (img.width, img.height) != (other.width, other.height):
        return False
    return img.rgb == other.rgb or max(abs(p - q) for p, q in zip(img.rgb, other.rgb)) <= tolerance


def hexc(c):
    return "#%02X%02X%02X" % c


def screenshot(window):
    """The window's client area as the X server holds it."""
    data = subprocess.run(["import", "-window", str(window), "-depth", "8", "ppm:-"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=20).stdout
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    if not m or m.group(3) != b"255":
        return None
    w, h = int(m.group(1)), int(m.group(2))
    return Image(w, h, data[m.end():m.end() + w * h * 3])


def decode_png(data):
    """RGBA rows of an 8-bit RGB or RGBA PNG, non-interlaced."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            idat += chunk
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, "unsupported PNG form %r" % (header,)
    channels = 4 if colour == 6 else 3
    stride = width * channels
    raw = zlib.decompress(idat)
    out, prev = bytearray(), bytearray(stride)
    for y in range(height):
        base = y * (stride + 1)
        f, line = raw[base], bytearray(raw[base + 1:base + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 0xFF
            elif f == 2:
                line[i] = (line[i] + b) & 0xFF
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            out += px if channels == 4 else px + b"\xff"
        prev = line
    return width, height, bytes(out)


def ico_image(path, size):
    """The RGBA pixels of the .ico's PNG image of that size."""
    data = open(path, "rb").read()
    _, kind, count = struct.unpack("<HHH", data[:6])
    assert kind == 1, "not an icon file"
    for i in range(count):
        w, h, _, _, _, _, length, offset = struct.unpack("<BBBBHHII", data[6 + 16 * i:22 + 16 * i])
        if (w or 256) == size and (h or 256) == size:
            return decode_png(data[offset:offset + length])
    raise AssertionError("no %d px image in %s" % (size, path))


# --- X properties ---------------------------------------------------------

def prop_text(window, name):
    out = run("xprop", "-id", str(window), "-notype", name)
    m = re.search(r'= "(.*)"\s*$', out)
    return m.group(1) if m else None


def prop_numbers(window, name):
    out = run("xprop", "-id", str(window), "-notype", "-f", name, "32c", " = $0+", name)
    if "=" not in out:
        return None
    return [int(v, 0) for v in out.split("=", 1)[1].replace(",", " ").split()]


def prop_atoms(window, name):
    out = run("xprop", "-id", str(window), "-notype", name)
    if "=" not in out:
        return []
    return [a.strip() for a in out.split("=", 1)[1].split(",") if a.strip()]


def geometry(window):
    out = run("xwininfo", "-id", str(window))
    get = lambda key: int(re.search(key + r":\s+(-?\d+)", out).group(1))
    return {"x": get("Absolute upper-left X"), "y": get("Absolute upper-left Y"),
            "width": get("Width"), "height": get("Height")}


# --- the application ------------------------------------------------------

# The web view's profile folders, and what the graphics driver and the
# settings library keep in the cache folder at every start, whatever the
# page does.
NOT_THE_PROGRAMS = (os.path.join("data", PROFILE_FOLDER), os.path.join("cache", PROFILE_FOLDER),
                    os.path.join("cache", "mesa_shader_cache"), os.path.join("cache", "dconf"))


def home_files(home):
    """Every file under the home but those of NOT_THE_PROGRAMS."""
    found = set()
    for top, dirs, files in os.walk(home):
        rel = os.path.relpath(top, home)
        dirs[:] = [d for d in dirs if os.path.normpath(os.path.join(rel, d)) not in NOT_THE_PROGRAMS]
        found.update(os.path.normpath(os.path.join(rel, f)) for f in files)
    return found


def process_table():
    """(pid, parent's pid, state, name) of every process."""
    table = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        state, ppid = stat[stat.rindex(")") + 2:].split()[:2]
        table.append((int(entry), int(ppid), state, name))
    return table


def descendants(pid):
    """(pid, state, name) of every process below pid."""
    children = {}
    for child, ppid, state, name in process_table():
        children.setdefault(ppid, []).append((child, state, name))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            todo.append(child[0])
            found.append(child)
    return found


def web_processes(pid):
    """The web content processes among the descendants of pid."""
    return sorted(child for child, _, name in descendants(pid) if name.startswith("WebKitWebProces"))


def busy(pid):
    """Whether the process spends a fifth of half a second or more on a CPU
    (an idle one spends next to nothing; one in an endless loop, all it
    gets, even on a machine that is busy with other work)."""
    def cpu_seconds():
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    try:
        start = cpu_seconds()
        time.sleep(0.5)
        return cpu_seconds() - start >= 0.1
    except OSError:
        return False


def live_descendants(pid):
    """The processes below pid that have not ended (a zombie has), whatever
    they are called."""
    return {child for child, state, _ in descendants(pid) if state != "Z"}


PR_SET_CHILD_SUBREAPER = 36


def adopt_orphans():
    """Makes this process the subreaper of all it starts: a process that the
    program leaves behind when it ends is re-parented to this one, not to
    init, and stays in this process's tree."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


class App:
    """One run of the product with a home and XDG folders of its own."""

    def __init__(self, app, args=(), display=True, probe=None, script=None, closed=(), setup=None, stderr=None):
        """probe: the preloaded library (shell_probe.c), with `script` to run
        in the page; closed: standard descriptors the process starts without;
        setup(home): prepares the home before the start; stderr: a descriptor
        to start the process with as its standard error, in place of a file."""
        self.home = tempfile.mkdtemp(prefix="orvane-desktop-")
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env.update(HOME=self.home, XDG_DATA_HOME=os.path.join(self.home, "data"),
                   XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                   XDG_CONFIG_HOME=os.path.join(self.home, "config"))
        env.pop("WAYLAND_DISPLAY", None)
        if not display:
            env.pop("DISPLAY", None)
        self.probe_log = os.path.join(self.home, "probe.log")
        open(self.probe_log, "w").close()
        if probe:
            env.update(LD_PRELOAD=probe, ORVANE_PROBE_LOG=self.probe_log)
            if script:
                env["ORVANE_PROBE_SCRIPT"] = script
        if setup:
            setup(self.home, env)
        self.out = open(os.path.join(self.home, "stdout"), "w+b")
        self.err = open(os.path.join(self.home, "stderr"), "w+b")
        self.files_before = home_files(self.home)

        def close_descriptors():
            for fd in closed:
                os.close(fd)
        self.proc = subprocess.Popen([app, *args], env=env, stdout=self.out,
                                     stderr=self.err if stderr is None else stderr,
                                     stdin=subprocess.DEVNULL, preexec_fn=close_descriptors if closed else None)
        self.window = None

    def probe_lines(self):
        with open(self.probe_log, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()

    def wait_probe(self, predicate, timeout=20):
        """The probe's log, once predicate(lines) holds; None if it does not in time."""
        return wait_for(lambda: (lambda lines: lines if predicate(lines) else None)(self.probe_lines()), timeout)

    def find_window(self, timeout=20):
        """The client window, as soon as it is mapped."""
        def visible():
            out = run("xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid))
            ids = [int(w) for w in out.split()]
            return ids[0] if ids else None
        self.window = wait_for(visible, timeout, step=0.02)
        return self.window

    def visible_windows(self):
        return sorted(run("xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid)).split())

    def wait_drawn(self, timeout=20):
        """The first screenshot that shows the toolbar and the drawing area."""
        def drawn():
            img = screenshot(self.window)
            if img and img.width > 600 and img.height > 400 \
                    and img.pixel(600, 30) == TOOLBAR and img.pixel(500, 400) == WHITE:
                return img
            return None
        return wait_for(drawn, timeout, step=0.2)

    def wait_exit(self, timeout=15):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stdout(self):
        self.out.seek(0)
        return self.out.read().decode("utf-8", "replace")

    def stderr(self):
        self.err.seek(0)
        return self.err.read().decode("utf-8", "replace")

    def close_with_alt_f4(self):
        run("xdotool", "windowactivate", "--sync", str(self.window))
        run("xdotool", "key", "--clearmodifiers", "alt+F4")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.out.close()
        self.err.close()
        shutil.rmtree(self.home, ignore_errors=True)


def pointer(window, x, y):
    run("xdotool", "mousemove", "--window", str(window), str(x), str(y))


def click(window, x, y, button=1):
    pointer(window, x, y)
    run("xdotool", "click", str(button))


def keys(*names):
    for k in names:
        run("xdotool", "key", "--clearmodifiers", k)


def ctrl_wheel(button):
    run("xdotool", "keydown", "ctrl", "click", str(button), "keyup", "ctrl")


# --- cases ----------------------------------------------------------------

def window_cases(app, icon_path, page_title, drop_source):
    a = App(app)
    try:
        w = a.find_window()
        if not check("the window appears", w, "no visible window of the process after 20 s"):
            return
        early = prop_text(w, "_NET_WM_NAME"), prop_text(w, "WM_NAME")
        drawn = a.wait_drawn()
        late = prop_text(w, "_NET_WM_NAME"), prop_text(w, "WM_NAME")
        check("the title is set as the window appears (_NET_WM_NAME, WM_NAME)", early == (TITLE, TITLE), early)
        check("the page is drawn: toolbar #F5F7FA above a white drawing area", drawn,
              "no screenshot showed both colours within 20 s")
        check("the title stays after the page has loaded, not the page's title %r" % page_title,
              late == (TITLE, TITLE) and page_title != TITLE, late)

        g = geometry(w)
        check("the client area is 1000 x 700", (g["width"], g["height"]) == (1000, 700), g)

        hints = prop_numbers(w, "WM_NORMAL_HINTS") or []
        flags = hints[0] if hints else 0
        PPosition, USPosition, PMinSize, PMaxSize = 4, 1, 16, 32
        check("the minimum size hint is 800 x 600, with no maximum",
              len(hints) >= 9 and flags & PMinSize and tuple(hints[5:7]) == (800, 600) and not flags & PMaxSize,
              hints)

        # Whether the shell asks to be centred shows in its own size hints,
        # not in where this test's window manager happens to put it: GTK
        # centres a window, or places it where it is told, by giving a
        # program-specified position (PPosition), and a user-given geometry
        # is USPosition. With neither, the window manager places the window.
        check("the window asks for no position: not centred (no PPosition or USPosition in WM_NORMAL_HINTS)",
              bool(hints) and not flags & (PPosition | USPosition),
              "hint flags %#x" % flags if hints else "no WM_NORMAL_HINTS")

        states = prop_atoms(w, "_NET_WM_STATE")
        wm_state = run("xprop", "-id", str(w), "WM_STATE")
        check("the window starts in the normal state",
              "window state: Normal" in wm_state and not any(
                  s in states for s in ("_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
                                        "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_HIDDEN")),
              "%s %s" % (wm_state.strip(), states))
        active = prop_numbers(int(run("xdotool", "getactivewindow").strip() or 0), "_NET_WM_PID")
        check("the window takes the keyboard focus", active == [a.proc.pid],
              "active window belongs to pid %s" % active)

        check_icon(w, icon_path)
        if drawn:
            page_cases(a, w, drop_source)
        check_minimum_size(w)

        a.close_with_alt_f4()
        status = a.wait_exit()
        check("Alt+F4 closes the window and the process ends with status 0", status == 0,
              "exit status %s" % status)
        check("nothing was written to standard error", a.stderr() == "", repr(a.stderr()[:500]))
        check("nothing was written to standard output", a.stdout() == "", repr(a.stdout()[:500]))
        profile = os.path.join(a.home, "data", PROFILE_FOLDER)
        check("the web view's profile folder $XDG_DATA_HOME/%s exists after the run" % PROFILE_FOLDER,
              os.path.isdir(profile), "missing " + profile)
    finally:
        a.stop()


def check_icon(w, icon_path):
    numbers = prop_numbers(w, "_NET_WM_ICON") or []
    icons, i = {}, 0
    while i + 2 <= len(numbers):
        iw, ih = numbers[i], numbers[i + 1]
        icons[(iw, ih)] = numbers[i + 2:i + 2 + iw * ih]
        i += 2 + iw * ih
    ew, eh, rgba = ico_image(icon_path, 32)
    expected = [(rgba[k + 3] << 24) | (rgba[k] << 16) | (rgba[k + 1] << 8) | rgba[k + 2]
                for k in range(0, len(rgba), 4)]
    got = icons.get((32, 32))
    check("_NET_WM_ICON holds the 32 x 32 icon of icon.ico, pixel for pixel",
          (ew, eh) == (32, 32) and got == expected,
          "icons set: %s; %s" % (sorted(icons), "differs" if got else "no 32 x 32 icon"))
    check("every pixel of the window icon is opaque", got and all(p >> 24 == 0xFF for p in got))


def page_cases(a, w, drop_source):
    # Zoom and developer-tool keys first, against a page with nothing on it.
    rest = (700, 500)
    pointer(w, *rest)
    time.sleep(0.4)
    base = screenshot(w)
    for label, act in (("Ctrl+plus", lambda: keys("ctrl+plus")),
                       ("Ctrl+equal", lambda: keys("ctrl+equal")),
                       ("Ctrl+minus", lambda: keys("ctrl+minus")),
                       ("Ctrl+0", lambda: keys("ctrl+0")),
                       ("Ctrl+wheel up", lambda: ctrl_wheel(4)),
                       ("Ctrl+wheel down", lambda: ctrl_wheel(5))):
        act()
        time.sleep(0.5)
        now = screenshot(w)
        check("%s leaves the page's zoom" % label, now and now.rgb == base.rgb, "the picture changed")
    windows = a.visible_windows()
    for label, combo in (("F12", "F12"), ("Ctrl+Shift+I", "ctrl+shift+i"), ("Ctrl+Shift+C", "ctrl+shift+c")):
        keys(combo)
        time.sleep(0.7)
        now = screenshot(w)
        check("%s opens no developer tools" % label,
              now and now.rgb == base.rgb and a.visible_windows() == windows,
              "the picture or the set of windows changed")
    # The web view's context menu would end in "Inspect Element" with the
    # developer tools on; its last item must do something else.
    click(w, *rest, button=3)
    menu = wait_for(lambda: len(a.visible_windows()) > len(windows), 5)
    keys("Up", "Return")
    time.sleep(1)
    pointer(w, *rest)
    # That item reloads the page here; the picture comes back as it was.
    same = wait_for(lambda: looks_same(screenshot(w), base) and a.visible_windows() == windows, 8, step=0.2)
    check("the context menu's last item opens no developer tools", menu and same,
          "no context menu" if not menu else "the picture or the set of windows changed")

    drop_case(a, w, drop_source, rest)

    # A click on an empty spot draws a node there once its appear animation is over.
    cx, cy = 300, 300
    free = screenshot(w)
    click(w, cx, cy)
    pointer(w, *rest)  # no hover effect on the new node
    # Inside the circle, clear of its label.
    inside = [(0, -13), (0, 13), (-10, -10), (10, 10), (10, -10), (-10, 10)]
    img = settled(w, lambda img: all(near(img.pixel(cx + dx, cy + dy), NODE_BLUE, 3) for dx, dy in inside))
    got = [img.pixel(cx + dx, cy + dy) for dx, dy in inside]
    check("a click on an empty spot draws a #4A90E2 node at the click point",
          all(free.pixel(cx + dx, cy + dy) == WHITE for dx, dy in inside)
          and all(near(p, NODE_BLUE, 3) for p in got),
          [hexc(p) for p in got])
    outside = [(0, -26), (0, 26), (-26, 0), (26, 0)]
    check("the node has the radius of a node (white just outside 20 px)",
          all(img.pixel(cx + dx, cy + dy) == WHITE for dx, dy in outside),
          [hexc(img.pixel(cx + dx, cy + dy)) for dx, dy in outside])
    box = (img.width * 2 // 3, 0, img.width, 66)
    check("no selection yet: the selection box is not highlighted", img.count(SELECTED_BOX, box) == 0)

    # A click on the node selects it: gold ring and a highlighted selection box.
    click(w, cx, cy - 13)
    pointer(w, *rest)
    ring = [(0, -20), (0, 20), (14, 14), (-14, -14), (14, -14), (-14, 14)]
    img = settled(w, lambda img: all(near(img.pixel(cx + dx, cy + dy), GOLD, 8) for dx, dy in ring)
                  and img.count(SELECTED_BOX, box) > 1500)
    got = [img.pixel(cx + dx, cy + dy) for dx, dy in ring]
    check("a click on the node draws the gold selection ring (#FFD700 at 20 px)",
          all(near(p, GOLD, 8) for p in got), [hexc(p) for p in got])
    highlighted = img.count(SELECTED_BOX, box)
    check("the selection box shows the selection on #FFFEF0", highlighted > 1500,
          "%d pixels of #FFFEF0" % highlighted)


def settled(w, done, timeout=5):
    """The first screenshot that shows what `done` looks for, once the page's
    300 ms animations have had their time; the last one taken if none does."""
    time.sleep(0.4)
    last = []
    def look():
        last[:] = [screenshot(w)]
        return last[0] if done(last[0]) else None
    return wait_for(look, timeout, step=0.1) or last[0]


def drop_case(a, w, drop_source, target):
    """A file dragged from another application and dropped on the page."""
    dropped = os.path.join(a.home, "dropped.html")
    with open(dropped, "w") as f:
        f.write('<html><body style="background:#FF0000">dropped</body></html>')
    windows = a.visible_windows()
    src = subprocess.Popen([drop_source, "file://" + dropped], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           text=True)
    try:
        found = wait_for(lambda: run("xdotool", "search", "--onlyvisible", "--pid", str(src.pid)).split(), 10)
        if not check("the drag source opens", found, "no window"):
            return
        sw = found[0]
        run("xdotool", "windowmove", sw, "1050", "800")
        sg = wait_for(lambda: (lambda g: g if g["x"] > 1000 else None)(geometry(sw)), 5) or geometry(sw)
        g = geometry(w)
        x0, y0 = sg["x"] + sg["width"] // 2, sg["y"] + sg["height"] // 2
        x1, y1 = g["x"] + target[0], g["y"] + target[1]
        run("xdotool", "mousemove", str(x0), str(y0), "mousedown", "1")
        for i in range(1, 21):
            run("xdotool", "mousemove", str(x0 + (x1 - x0) * i // 20), str(y0 + (y1 - y0) * i // 20))
            time.sleep(0.05)
        time.sleep(0.5)
        run("xdotool", "mouseup", "1")
        time.sleep(1.5)
    finally:
        src.terminate()
        events = src.communicate(timeout=10)[0].split()
    img = screenshot(w)
    canvas = (0, 70, img.width, img.height)
    check("a file dropped on the page is refused, and the page stays as it was",
          "begin" in events and "refused" in events and "data-sent" not in events
          and img.pixel(600, 30) == TOOLBAR and img.count(RED, (0, 0, img.width, img.height)) == 0
          and img.count(NODE_BLUE, canvas) == 0 and prop_text(w, "_NET_WM_NAME") == TITLE
          and a.visible_windows() == windows and a.proc.poll() is None,
          "drag source saw %s; toolbar %s, %d red pixels, %d node pixels" % (
              events, hexc(img.pixel(600, 30)), img.count(RED, (0, 0, img.width, img.height)),
              img.count(NODE_BLUE, canvas)))


def check_minimum_size(w):
    run("xdotool", "windowsize", str(w), "500", "400")
    g = wait_for(lambda: (lambda g: g if (g["width"], g["height"]) != (1000, 700) else None)(geometry(w)), 3)
    g = g or geometry(w)
    check("the window cannot be made smaller than 800 x 600", (g["width"], g["height"]) == (800, 600),
          "%dx%d after asking for 500x400" % (g["width"], g["height"]))


# --- looks under a real pointer -------------------------------------------

BUTTON_DARK = (0x35, 0x7A, 0xBD)


def glide(w, start, end, steps=12):
    """Moves the pointer along a line in small steps, as a hand does: the web
    view does not always take one jump onto a node as entering it."""
    for i in range(steps + 1):
        pointer(w, start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
        time.sleep(0.02)


def steady(w, done, timeout=5):
    """The first screenshot that shows what `done` looks for and equals the
    one before it, so no transition is caught half-way; the last one taken if
    none does."""
    time.sleep(0.3)
    shots = [screenshot(w)]
    def look():
        shots.append(screenshot(w))
        before, now = shots[-2:]
        return now if now and before and now.rgb == before.rgb and done(now) else None
    return wait_for(look, timeout, step=0.1) or shots[-1]


def drawn_disc(img, cx, cy, fill, reach=30):
    """Area and centre of what is drawn around (cx, cy) on white: each pixel
    counts by how far its red goes from white towards the fill's (edges in
    part, the dark label in full)."""
    total = sx = sy = 0.0
    for y in range(cy - reach, cy + reach + 1):
        for x in range(cx - reach, cx + reach + 1):
            cover = min(1.0, max(0.0, (255 - img.pixel(x, y)[0]) / (255 - fill[0])))
            total += cover
            sx += cover * (x + 0.5)
            sy += cover * (y + 0.5)
    return total, (sx / total if total else 0), (sy / total if total else 0)


def looks_cases(app):
    a = App(app)
    try:
        w = a.find_window()
        if not check("looks: the window appears and the page is drawn", w and a.wait_drawn(),
                     "no drawn window within 20 s"):
            return
        hover_in_place(w)
        toolbar_shadow(w)
        button_states(w)
    finally:
        a.stop()


def hover_in_place(w):
    """A hovered circle grows by 5% about its own centre, under the pointer,
    wherever it lies: at the drawing area's centre and near its corners, where
    scaling about any other point would move it by many pixels."""
    rest = (300, 300)
    # Client coordinates: the drawing area begins 67 px down.
    spots = [(500, 383), (60, 127), (940, 127), (60, 640), (940, 640)]
    for x, y in spots:
        click(w, x, y)
        time.sleep(0.1)
    pointer(w, rest[0], rest[1])
    before = steady(w, lambda img: all(near(img.pixel(x, y - 13), NODE_BLUE, 3) for x, y in spots))
    for x, y in spots:
        area0, cx0, cy0 = drawn_disc(before, x, y, NODE_BLUE)
        glide(w, rest, (x, y))
        # The painted fill reaches past its resting edge (radius 19, inside
        # the white stroke) once the circle has grown.
        img = steady(w, lambda img: not near(img.pixel(x, y - 20), WHITE, 8))
        area1, cx1, cy1 = drawn_disc(img, x, y, NODE_BLUE)
        glide(w, (x, y), rest)
        ratio = area1 / area0 if area0 else 0
        check("a hovered circle at (%d, %d) grows by 5%% in place, under the pointer" % (x, y - 67),
              1.06 <= ratio <= 1.15 and abs(cx1 - cx0) < 0.5 and abs(cy1 - cy0) < 0.5
              and abs(cx1 - x) < 1 and abs(cy1 - y) < 1,
              "area %.0f -> %.0f (x %.3f), centre (%.2f, %.2f) -> (%.2f, %.2f), pointer at (%d, %d)" % (
                  area0, area1, ratio, cx0, cy0, cx1, cy1, x, y))
    steady(w, lambda img: all(near(img.pixel(x, y - 20), WHITE, 8) for x, y in spots))


def toolbar_shadow(w):
    """The toolbar paints over the drawing area: its faint shadow lies on the
    area's top rows."""
    img = screenshot(w)
    top, below, line = img.pixel(300, 67), img.pixel(300, 73), img.pixel(300, 66)
    check("the toolbar's shadow lies over the drawing area's top rows",
          line == (0xE1, 0xE4, 0xE8) and below == WHITE and top[0] == top[1] == top[2] and 242 <= top[0] <= 251,
          "bottom line %s, top row %s, 6 px lower %s" % (hexc(line), hexc(top), hexc(below)))


def button_states(w):
    """The button's colour and 1 px lift under the pointer, held down, let go."""
    spot, away = (30, 33), (300, 300)

    def top_edge(img, colour):
        return next((y for y in range(40) if near(img.pixel(spot[0], y), colour, 3)), None)

    def look(colour, lifted, label):
        img = steady(w, lambda img: near(img.pixel(*spot), colour, 3)
                     and top_edge(img, colour) == rest_top - lifted)
        got = img.pixel(*spot), top_edge(img, colour)
        check("the button %s: %s, %s" % (label, hexc(colour), "lifted by 1 px" if lifted else "in place"),
              near(got[0], colour, 3) and got[1] == rest_top - lifted,
              "colour %s, top edge at %s (resting %s)" % (hexc(got[0]), got[1], rest_top))

    pointer(w, *away)
    rest_top = top_edge(steady(w, lambda img: near(img.pixel(*spot), NODE_BLUE, 3)), NODE_BLUE)
    if not check("the resting button is #4A90E2", rest_top is not None, "no button colour at %s" % (spot,)):
        return
    glide(w, away, spot)
    look(BUTTON_DARK, 1, "under the pointer")
    run("xdotool", "mousedown", "1")
    look(BUTTON_DARK, 0, "held down")
    run("xdotool", "mouseup", "1")
    look(BUTTON_DARK, 1, "let go under the pointer")
    glide(w, spot, away)
    look(NODE_BLUE, 0, "once the pointer has left")


def argument_cases(app):
    a = App(app, args=["--help", "--display=:99", "foo"])
    try:
        w = a.find_window()
        ok = w is not None
        if ok:
            g = geometry(w)
            ok = prop_text(w, "_NET_WM_NAME") == TITLE and (g["width"], g["height"]) == (1000, 700)
        check("with the arguments --help --display=:99 foo the same window opens on this display", ok,
              "window %s, exit status %s, stderr %r" % (w, a.proc.poll(), a.stderr()[:300]))
        if ok:
            a.wait_drawn()
            a.close_with_alt_f4()
        status = a.wait_exit()
        check("with arguments too, closing ends with status 0 and no output",
              status == 0 and a.stdout() == "" and a.stderr() == "",
              "status %s, stdout %r, stderr %r" % (status, a.stdout()[:200], a.stderr()[:200]))
    finally:
        a.stop()


def no_display_case(app):
    a = App(app, display=False)
    try:
        status = a.wait_exit(30)
        err = a.stderr()
        check("without a display the process ends with status 101", status == 101, "exit status %s" % status)
        check("without a display standard error says \"error while running the application\"",
              "error while running the application" in err and a.stdout() == "", repr(err[:300]))
    finally:
        a.stop()

# --- a hostile page and an odd start ---------------------------------------

# Two calls with a wrong key, one on each channel of the call bridge. Each
# makes the shell write its line on standard error. The request's drop is
# seen as a failed fetch; the message's, through the answer to the
# unreadable message sent after it (messages are handled in order).
WRONG_KEY_CALLS = r"""
const wrongKey = "AAAAAAAAAAAAAAAAAAAA";
const request = await fetch(wire.callOrigin + "/x", { method: "POST", body: "null", headers: {
  "Content-Type": "application/json", [wire.keyHeader]: wrongKey, [wire.callbackHeader]: "1",
  [wire.errorHeader]: "2" } }).then(r => "answered with status " + r.status, () => "dropped");
const consoleError = new Promise(resolve => {
  const original = console.error;
  console.error = (...a) => { console.error = original; resolve(a.join(" ")); };
});
const handler = window.webkit.messageHandlers[wire.messageHandler];
handler.postMessage(JSON.stringify({ cmd: "x", callback: 1, error: 2, payload: null, options: {}, key: wrongKey }));
handler.postMessage("not a call");
return JSON.stringify({ request, message: await consoleError });
"""


def script_result(a, timeout=30):
    lines = a.wait_probe(lambda lines: any(l.startswith("script") for l in lines), timeout) or a.probe_lines()
    return next((l for l in lines if l.startswith("script")), None)


def closed_streams_cases(app, probe):
    """Started without standard error (or without all three standard
    descriptors), the shell's lines on standard error must go nowhere: not
    into the display connection, which the first socket would otherwise be."""
    for what, closed in (("standard error", (2,)), ("standard input, output and error", (0, 1, 2))):
        a = App(app, probe=probe, script=WRONG_KEY_CALLS, closed=closed)
        try:
            w = a.find_window()
            result = script_result(a)
            answered = result and result.startswith("script ") and json.loads(result[7:])
            check("without %s: a wrong-key call on each channel is dropped" % what,
                  answered and answered["request"] == "dropped"
                  and answered["message"].startswith("orvane call bridge: cannot read the call"),
                  "window %s, probe: %s" % (w, result))
            if w:
                a.close_with_alt_f4()
            status = a.wait_exit(10)
            check("without %s: after those calls Alt+F4 closes the window and the process ends with 0" % what,
                  status == 0 and not a.visible_windows(), "window %s, exit status %s" % (w, status))
        finally:
            a.stop()
    a = App(app, display=False, closed=(2,))
    try:
        status = a.wait_exit(30)
        check("without standard error and without a display the process still ends with 101", status == 101,
              "exit status %s" % status)
    finally:
        a.stop()


def unread_pipe(full):
    """A pipe that nobody reads: (its read end, kept open and never read;
    its write end, blocking, for the program's standard error). A full one
    takes no byte more."""
    reader, writer = os.pipe()
    if full:
        os.set_blocking(writer, False)
        try:
            while True:
                os.write(writer, b"x" * 4096)
        except BlockingIOError:
            pass
        os.set_blocking(writer, True)
    return reader, writer


# 3,000 calls with a wrong key on the message channel, each of which the
# shell drops with a line on standard error: 200 KB, three times what a
# pipe holds. The unreadable message after them is answered in the console
# once the shell has handled them all (messages are handled in order).
FORGED_CALLS = r"""
const handler = window.webkit.messageHandlers[wire.messageHandler];
const call = JSON.stringify({ cmd: "x", callback: 1, error: 2, payload: null, options: {}, key: "AAAAAAAAAAAAAAAAAAAA" });
const answered = new Promise(resolve => {
  const original = console.error;
  console.error = (...a) => { console.error = original; resolve(a.join(" ")); };
});
for (let i = 0; i < 3000; ++i) handler.postMessage(call);
handler.postMessage("not a call");
return await answered;
"""


def full_stderr_cases(app, probe):
    """Standard error a pipe that nobody reads: the shell's lines must not
    stop the window, and a start-up failure still ends the process."""
    reader, writer = unread_pipe(full=False)
    a = App(app, probe=probe, script=FORGED_CALLS, stderr=writer)
    os.close(writer)
    try:
        w = a.find_window()
        result = script_result(a)
        check("standard error unread: after 3,000 forged calls the shell still answers the page",
              result and result.startswith("script orvane call bridge: cannot read the call"),
              "window %s, probe: %s" % (w, result))
        if w:
            a.close_with_alt_f4()
        status = a.wait_exit(10)
        check("standard error unread: after 3,000 forged calls Alt+F4 closes the window and the process "
              "ends with 0 within 10 s", status == 0 and not a.visible_windows(),
              "window %s, exit status %s" % (w, status))
    finally:
        a.stop()
        os.close(reader)

    reader, writer = unread_pipe(full=True)
    a = App(app, display=False, stderr=writer)
    os.close(writer)
    try:
        status = a.wait_exit(2)
        check("without a display and with standard error a full pipe the process ends with 101 within 2 s",
              status == 101, "exit status %s" % status)
    finally:
        a.stop()
        os.close(reader)


class AttachmentServer:
    """A local web server whose one answer is a file sent as an attachment."""

    def __init__(self, name, body):
        import http.server
        import threading

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(handler):
                self.requests += 1
                handler.send_response(200)
                handler.send_header("Content-Type", "text/plain")
                handler.send_header("Content-Disposition", 'attachment; filename="%s"' % name)
                handler.send_header("Content-Length", str(len(body)))
                handler.end_headers()
                handler.wfile.write(body)

            def log_message(handler, *args):
                pass

        self.requests = 0
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d/%s" % (self.server.server_address[1], name)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def folder_bytes(folder):
    out = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            out[name] = f.read()
    return out


def download_cases(app, probe):
    """A download that the page starts writes nothing: not over the user's
    file of the same name in the download folder, nor anywhere else."""
    mine = b"the user's own report, 40 bytes long...\n"
    server = AttachmentServer("report.txt", b"sent by a web server\n")

    def download_folder(home, env):
        folder = os.path.join(home, "Downloads")
        os.makedirs(os.path.join(home, "config"))
        os.makedirs(folder)
        with open(os.path.join(folder, "report.txt"), "wb") as f:
            f.write(mine)
        with open(os.path.join(home, "config", "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        env["XDG_DOWNLOAD_DIR"] = folder

    blob = r"""
const a = document.createElement("a");
a.href = URL.createObjectURL(new Blob(["written by the page\n"], { type: "text/plain" }));
a.download = "report.txt";
document.body.append(a);
a.click();
a.remove();
return "clicked";
"""
    attachment = "location.href = %s; return 'navigated';" % json.dumps(server.url)
    try:
        for what, script in (("a link with download to a Blob", blob), ("a response sent as an attachment", attachment)):
            a = App(app, probe=probe, script=script, setup=download_folder)
            try:
                w = a.find_window()
                drawn = w and a.wait_drawn()
                lines = a.wait_probe(lambda lines: any(l.startswith("download-ended") for l in lines), 20) \
                    or a.probe_lines()
                # Failed because it was cancelled: without the shell's cancel
                # the engine fails the attachment too, as its file exists.
                check("%s: the engine starts the download and the shell cancels it" % what,
                      any(l.startswith("download-started") for l in lines)
                      and any(re.match(r"download-failed \S+ cancelled: ", l) for l in lines), lines)
                folder = os.path.join(a.home, "Downloads")
                check("%s: the download folder is byte for byte as before" % what,
                      folder_bytes(folder) == {"report.txt": mine}, folder_bytes(folder))
                # The page is still there and still answers.
                img = None
                if drawn:
                    click(w, 300, 300)
                    pointer(w, 700, 500)
                    img = settled(w, lambda img: near(img.pixel(300, 287), NODE_BLUE, 3))
                check("%s: the page is still shown and answers a click" % what,
                      img and img.pixel(600, 30) == TOOLBAR and near(img.pixel(300, 287), NODE_BLUE, 3)
                      and [l for l in lines if l.startswith("committed")] == ["committed app://localhost/"],
                      "drawn %s, probe: %s" % (bool(drawn), lines))
                a.close_with_alt_f4()
                status = a.wait_exit()
                new = sorted(home_files(a.home) - a.files_before)
                check("%s: no new file under the home outside the profile folders" % what,
                      status == 0 and not new, "exit status %s, new files %s" % (status, new))
            finally:
                a.stop()
        check("the attachment was asked for", server.requests >= 1, "%d requests" % server.requests)
    finally:
        server.close()


def kill_web_processes(a, killed, loads):
    """Kills the app's content processes once the page has loaded `loads`
    times (the engine's own launch must be over: a helper killed before it
    has told the engine its process id takes the whole program down, which
    no page can bring about); the pids killed."""
    a.wait_probe(lambda lines: "loaded %d" % loads in lines, 15)
    now = wait_for(lambda: [p for p in web_processes(a.proc.pid) if p not in killed], 10) or []
    for p in now:
        try:
            os.kill(p, 9)
        except ProcessLookupError:
            pass
    killed.update(now)
    return now


def terminations(lines):
    return [l for l in lines if l.startswith("terminated")]


def web_process_cases(app, probe):
    """A content process that dies, killed or out of memory: the shell loads
    the page again, as it is at a new start, but not for ever."""
    a = App(app, probe=probe)
    try:
        w = a.find_window()
        if not check("web process: the window appears and the page is drawn", w and a.wait_drawn(),
                     "no drawn window within 20 s"):
            return
        spot, other = (300, 300), (500, 400)
        click(w, *spot)
        pointer(w, 700, 500)
        before = settled(w, lambda img: near(img.pixel(spot[0], spot[1] - 13), NODE_BLUE, 3))
        killed = set()
        pids = kill_web_processes(a, killed, 1)
        lines = a.wait_probe(lambda lines: terminations(lines), 10) or a.probe_lines()
        check("web process: killing it makes the shell load the page again",
              pids and terminations(lines)[:1] == ["terminated loads=2"], "killed %s; probe: %s" % (pids, lines))
        # The new page has no node: the node drawn before is gone with the
        # process. Then a click draws one.
        fresh = settled(w, lambda img: img.pixel(600, 30) == TOOLBAR
                        and img.pixel(spot[0], spot[1] - 13) == WHITE, timeout=15)
        click(w, *other)
        pointer(w, 700, 500)
        after = settled(w, lambda img: near(img.pixel(other[0], other[1] - 13), NODE_BLUE, 3))
        check("web process: the page is shown again, empty, and answers a click",
              near(before.pixel(spot[0], spot[1] - 13), NODE_BLUE, 3) and fresh.pixel(600, 30) == TOOLBAR
              and fresh.pixel(spot[0], spot[1] - 13) == WHITE
              and near(after.pixel(other[0], other[1] - 13), NODE_BLUE, 3),
              "before %s, after the reload %s, after the click %s" % (
                  hexc(before.pixel(spot[0], spot[1] - 13)), hexc(fresh.pixel(spot[0], spot[1] - 13)),
                  hexc(after.pixel(other[0], other[1] - 13))))
        a.close_with_alt_f4()
        check("web process: after the reload Alt+F4 still ends the process with 0", a.wait_exit() == 0)
    finally:
        a.stop()

    # Four kills in a row: three reloads, then the window is left as it is.
    a = App(app, probe=probe)
    try:
        w = a.find_window()
        if not check("web process, four kills: the window appears", w, "no visible window within 20 s"):
            return
        killed = set()
        start = time.monotonic()
        for n in range(1, 5):
            kill_web_processes(a, killed, n)
            a.wait_probe(lambda lines: len(terminations(lines)) >= n, 10)
        took = time.monotonic() - start
        lines = a.probe_lines()
        got = terminations(lines)
        check("web process, four kills: reloads after the first three, none after the fourth",
              got == ["terminated loads=2", "terminated loads=3", "terminated loads=4", "terminated loads=4"]
              and took < 30, "%.1f s for the kills (the limit counts 30 s); probe: %s" % (took, got))
        check("web process, four kills: the process lives on", a.proc.poll() is None, "it ended")
        a.close_with_alt_f4()
        status = a.wait_exit()
        check("web process, four kills: Alt+F4 still ends the process with 0", status == 0, "exit status %s" % status)
    finally:
        a.stop()


def ending_cases(app, probe):
    """When the last window closes, nothing of the program runs on: not a
    content process busy in an endless loop, nor a stopped one. What is
    left is looked for in this process's tree, which every process that the
    program started stays in (adopt_orphans), whatever its name."""
    # The loop starts at a click, once the script's answer is out of the
    # content process.
    loop = "document.addEventListener('click', () => { for (;;) {} }); return 'armed';"
    for what, script in (("a page in an endless loop", loop), ("a stopped content process", None)):
        before = live_descendants(os.getpid())
        a = App(app, probe=probe, script=script)
        try:
            w = a.find_window()
            ready = w and a.wait_drawn() and web_processes(a.proc.pid)
            if ready and script:
                ready = a.wait_probe(lambda lines: "script armed" in lines)
                click(w, 300, 300)
                ready = ready and wait_for(lambda: any(busy(p) for p in web_processes(a.proc.pid)), 10)
            elif ready:
                for p in web_processes(a.proc.pid):
                    os.kill(p, signal.SIGSTOP)
            if not check("%s: the window is open and the content process %s" % (what, "busy" if script else "stopped"),
                         ready, "window %s, probe: %s" % (w, a.probe_lines())):
                continue
            a.close_with_alt_f4()
            status = a.wait_exit(10)
            loads = [l for l in a.probe_lines() if l.startswith("load-uri")]
            check("%s: Alt+F4 ends the process with 0, and the page is not loaded again as its process ends" % what,
                  status == 0 and len(loads) == 1, "exit status %s, probe: %s" % (status, loads))
            ended = wait_for(lambda: not live_descendants(os.getpid()) - before, 2)
            left = live_descendants(os.getpid()) - before
            check("%s: within 2 s of the end no process that the program started is left" % what, ended,
                  ", ".join("%d (%s)" % (c, n) for c, _, n in descendants(os.getpid()) if c in left))
        finally:
            a.stop()
            for p in live_descendants(os.getpid()) - before:
                os.kill(p, signal.SIGKILL)


def main():
    if len(sys.argv) != 6:
        print(__doc__, file=sys.stderr)
        return 2
    app, icon, dist, drop_source, probe = sys.argv[1:]
    adopt_orphans()
    html = open(os.path.join(dist, "index.html"), encoding="ascii").read()
    m = re.search(r"<title>([^<]*)</title>", html)
    page_title = m.group(1) if m else ""
    for case in (lambda: window_cases(app, icon, page_title, drop_source), lambda: argument_cases(app),
                 lambda: no_display_case(app), lambda: looks_cases(app), lambda: closed_streams_cases(app, probe),
                 lambda: full_stderr_cases(app, probe), lambda: ending_cases(app, probe),
                 lambda: download_cases(app, probe), lambda: web_process_cases(app, probe)):
        try:
            case()
        except Exception as e:  # a broken case must not hide the others
            check("case ran without an error", False, "%s: %s" % (type(e).__name__, e))
    passed = results.count(True)
    failed = results.count(False)
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
