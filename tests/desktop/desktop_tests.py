#!/usr/bin/python3
"""Desktop tests of the real application binary on an X display with a
window manager: the window as the window manager sees it, the page as the
user sees it and drives it with the pointer and keyboard, and how the
process ends.

    desktop_tests.py APP ICON DIST DROP_SOURCE

APP is the built binary, ICON the application's .ico, DIST the page folder,
DROP_SOURCE the drag-source helper (drop_source.cpp).
DISPLAY must name a display with a window manager (run.sh makes one).
Prints PASS/FAIL per case and "N passed, M failed"; exit status 1 when a
case failed.
"""

import os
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

class App:
    """One run of the product with a home and XDG folders of its own."""

    def __init__(self, app, args=(), display=True):
        self.home = tempfile.mkdtemp(prefix="orvane-desktop-")
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env.update(HOME=self.home, XDG_DATA_HOME=os.path.join(self.home, "data"),
                   XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                   XDG_CONFIG_HOME=os.path.join(self.home, "config"))
        env.pop("WAYLAND_DISPLAY", None)
        if not display:
            env.pop("DISPLAY", None)
        self.out = open(os.path.join(self.home, "stdout"), "w+b")
        self.err = open(os.path.join(self.home, "stderr"), "w+b")
        self.proc = subprocess.Popen([app, *args], env=env, stdout=self.out, stderr=self.err,
                                     stdin=subprocess.DEVNULL)
        self.window = None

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
    same = wait_for(lambda: (lambda img: img and img.rgb == base.rgb)(screenshot(w))
                    and a.visible_windows() == windows, 8, step=0.2)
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


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    app, icon, dist, drop_source = sys.argv[1:]
    html = open(os.path.join(dist, "index.html"), encoding="ascii").read()
    m = re.search(r"<title>([^<]*)</title>", html)
    page_title = m.group(1) if m else ""
    for case in (lambda: window_cases(app, icon, page_title, drop_source), lambda: argument_cases(app),
                 lambda: no_display_case(app), lambda: looks_cases(app)):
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
