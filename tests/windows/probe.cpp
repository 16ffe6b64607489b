// Reads the application's windows from another process of the same wine
// session, for run.sh. A program without a console: started as the https
// handler it opens no window that could take the focus from the dialog.
//
//   probe <dialog title>
//     whether the dialog has an owner, then the class and text of the dialog
//     and of each visible control, one per line, line feeds written as \n;
//     an icon control is named by the system icon its pixels show
//   probe --client <window title>
//     the client size of a top-level window
//   probe --window <window title>
//     its class name, style, extended style, menu and owner
//   probe --shown <window title> <seconds>
//     waits until the window is visible and its thread waits for input
//   probe --foreground <window title> <seconds>
//     the same, and the window is the one that keyboard input goes to
//   probe --sizing <window title> on|off <seconds>
//     waits until the window's thread is in (on) or out of (off) the loop
//     that moves or sizes a window with the mouse
//   probe --setting-change <window title> <area>
//     sends the window the message that a system setting has changed, and
//     returns once its window procedure has handled it
//   probe --record <file> <address>
//     as the handler of https addresses: adds the address to the file; the
//     file only ever holds whole lines
//
// Each prints what it found and exits 1 when the window is not there or the
// wait ran out.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& s) {
  if (s.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// A reply from the window's thread takes long when the machine is busy and
// the application writes a call trace; only a thread that never answers
// should fail a check.
constexpr UINT kReplyMs = 60000;

// Sends a message to another process's window and waits for the answer.
// Wine's SendMessageTimeout returns 0, with no error code set, for an answer
// of 0; only an error code tells a failure.
bool send(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, DWORD_PTR& result) {
  SetLastError(0);
  result = 0;
  return SendMessageTimeoutW(hwnd, message, wparam, lparam, SMTO_NORMAL, kReplyMs, &result) || GetLastError() == 0;
}

// WM_GETTEXT is carried between processes; GetWindowText is not, for controls.
std::wstring text_of(HWND hwnd) {
  DWORD_PTR len = 0;
  if (!send(hwnd, WM_GETTEXTLENGTH, 0, 0, len)) return {};
  std::wstring buf(len + 1, L'\0');
  DWORD_PTR got = 0;
  send(hwnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()), got);
  buf.resize(got);
  return buf;
}

std::string escaped(const std::string& s) {
  std::string esc;
  for (char c : s) {
    if (c == '\n')
      esc += "\\n";
    else if (c == '\r')
      esc += "\\r";
    else
      esc += c;
  }
  return esc;
}

std::string class_of(HWND hwnd) {
  wchar_t cls[256] = {};
  GetClassNameW(hwnd, cls, 256);
  return utf8(cls);
}

// 32-bit top-down pixels of a w x h picture, drawn by `draw` into a bitmap
// first filled with `background`.
template <class Draw> std::vector<std::uint32_t> pixels(int w, int h, std::uint32_t background, Draw draw) {
  std::vector<std::uint32_t> out;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (mem && bmp && bits) {
    HGDIOBJ old = SelectObject(mem, bmp);
    auto* p = static_cast<std::uint32_t*>(bits);
    std::fill(p, p + static_cast<std::size_t>(w) * static_cast<std::size_t>(h), background);
    draw(mem, screen);
    GdiFlush();
    out.assign(p, p + static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (auto& px : out) px &= 0x00ffffff;
    SelectObject(mem, old);
  }
  if (bmp) DeleteObject(bmp);
  if (mem) DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return out;
}

// Which system icon an icon control shows: its pixels on the screen against
// each system icon drawn at the control's size. Only the pixels that an icon
// covers fully are compared (those that come out the same on black and on
// white), so the dialog's background does not count.
std::string shown_icon(HWND control) {
  RECT rc{};
  if (!GetClientRect(control, &rc) || rc.right <= 0 || rc.bottom <= 0) return "no size";
  const int w = rc.right, h = rc.bottom;
  POINT origin{0, 0};
  ClientToScreen(control, &origin);
  const auto shown =
      pixels(w, h, 0, [&](HDC mem, HDC screen) { BitBlt(mem, 0, 0, w, h, screen, origin.x, origin.y, SRCCOPY); });
  const std::array<std::pair<const char*, LPCWSTR>, 6> system_icons = {{
      {"error", IDI_ERROR},
      {"warning", IDI_WARNING},
      {"information", IDI_INFORMATION},
      {"question", IDI_QUESTION},
      {"shield", IDI_SHIELD},
      {"application", IDI_APPLICATION},
  }};
  std::string nearest = "none";
  std::size_t nearest_diff = SIZE_MAX, nearest_opaque = 0;
  for (const auto& [name, id] : system_icons) {
    auto icon = static_cast<HICON>(LoadImageW(nullptr, id, IMAGE_ICON, w, h, LR_SHARED));
    if (!icon) continue;
    auto draw = [&](HDC mem, HDC) { DrawIconEx(mem, 0, 0, icon, w, h, 0, nullptr, DI_NORMAL); };
    const auto on_black = pixels(w, h, 0x000000, draw), on_white = pixels(w, h, 0xffffff, draw);
    if (shown.empty() || on_black.size() != shown.size() || on_white.size() != shown.size()) continue;
    std::size_t opaque = 0, diff = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (on_black[i] != on_white[i]) continue;
      ++opaque;
      if (on_black[i] != shown[i]) ++diff;
    }
    if (opaque == 0) continue;
    if (diff == 0) return name;
    if (diff < nearest_diff) nearest = name, nearest_diff = diff, nearest_opaque = opaque;
  }
  if (nearest_diff == SIZE_MAX) return "unknown";
  return "unknown (nearest: " + nearest + ", " + std::to_string(nearest_diff) + " of " +
         std::to_string(nearest_opaque) + " pixels differ)";
}

bool is_icon_control(HWND hwnd) {
  return class_of(hwnd) == "Static" && (GetWindowLongPtrW(hwnd, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
}

void print_window(const char* kind, HWND hwnd) {
  std::printf("%s\t%s\t%s\n", kind, class_of(hwnd).c_str(), escaped(utf8(text_of(hwnd))).c_str());
}

int list_dialog(const wchar_t* title) {
  HWND dlg = FindWindowW(L"#32770", title);
  if (!dlg) {
    std::printf("no dialog\n");
    return 1;
  }
  std::printf("owner\t%s\n", GetWindow(dlg, GW_OWNER) ? "yes" : "none");
  print_window("dialog", dlg);
  EnumChildWindows(
      dlg,
      [](HWND child, LPARAM) -> BOOL {
        if (!IsWindowVisible(child)) return TRUE;
        if (is_icon_control(child))
          std::printf("icon\t%s\t%s\n", class_of(child).c_str(), shown_icon(child).c_str());
        else
          print_window("control", child);
        return TRUE;
      },
      0);
  return 0;
}

int print_window_facts(const wchar_t* title) {
  HWND hwnd = FindWindowW(nullptr, title);
  wchar_t cls[256] = {};
  if (!hwnd || !GetClassNameW(hwnd, cls, 256)) {
    std::printf("no window\n");
    return 1;
  }
  std::printf("class\t%s\n", utf8(cls).c_str());
  std::printf("style\t0x%08lx\n", static_cast<unsigned long>(GetWindowLongPtrW(hwnd, GWL_STYLE)));
  std::printf("exstyle\t0x%08lx\n", static_cast<unsigned long>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
  std::printf("menu\t%s\n", GetMenu(hwnd) ? "yes" : "none");
  std::printf("owner\t%s\n", GetWindow(hwnd, GW_OWNER) ? "yes" : "none");
  return 0;
}

// Polls `ready` every 50 ms until it holds or the seconds have passed; the
// last state it reported is printed either way.
template <class Ready> int wait_until(const wchar_t* seconds, Ready ready) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(_wtoi(seconds)) * 1000;
  std::string state;
  for (;;) {
    if (ready(state)) {
      std::printf("%s\n", state.c_str());
      return 0;
    }
    if (GetTickCount64() >= deadline) {
      std::printf("%s\n", state.c_str());
      return 1;
    }
    Sleep(50);
  }
}

// The window is up and its thread waits in its message loop with nothing
// queued: a key sent now is the next thing it handles.
bool window_shown(const wchar_t* title, bool foreground, std::string& state) {
  HWND hwnd = FindWindowW(nullptr, title);
  if (!hwnd) return state = "no window", false;
  if (!IsWindowVisible(hwnd)) return state = "window not visible", false;
  if (foreground && GetForegroundWindow() != hwnd) return state = "window not in the foreground", false;
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
  if (!process) return state = "window's process not found", false;
  const DWORD idle = WaitForInputIdle(process, kReplyMs);
  const DWORD error = GetLastError();
  CloseHandle(process);
  if (idle == WAIT_TIMEOUT) return state = "window's thread busy", false;
  if (idle != 0) return state = "cannot wait for the window's thread: error " + std::to_string(error), false;
  // A sent message is answered from the thread's message loop only.
  DWORD_PTR r = 0;
  if (!send(hwnd, WM_NULL, 0, 0, r)) return state = "window does not answer", false;
  state = foreground ? "in the foreground" : "shown";
  return true;
}

bool sizing(const wchar_t* title, bool want, std::string& state) {
  HWND hwnd = FindWindowW(nullptr, title);
  if (!hwnd) return state = "no window", false;
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(hwnd, nullptr), &info)) return state = "no thread state", false;
  const bool in_loop = (info.flags & GUI_INMOVESIZE) != 0;
  state = in_loop ? "sizing" : "not sizing";
  return in_loop == want;
}

int send_setting_change(const wchar_t* title, const wchar_t* area) {
  HWND hwnd = FindWindowW(nullptr, title);
  if (!hwnd) {
    std::printf("no window\n");
    return 1;
  }
  DWORD_PTR result = 0;
  if (!send(hwnd, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(area), result)) {
    std::printf("not handled\n");
    return 1;
  }
  return 0;
}

// The file is replaced by a complete copy with the line added, so that a
// reader never sees half a line.
int record(const wchar_t* file, const wchar_t* address) {
  std::string content;
  if (FILE* in = _wfopen(file, L"rb")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) content.append(buf, n);
    std::fclose(in);
  }
  content += utf8(address) + "\n";
  const std::wstring part = std::wstring(file) + L".part";
  FILE* out = _wfopen(part.c_str(), L"wb");
  if (!out) return 1;
  const bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size();
  if (std::fclose(out) != 0 || !written) return 1;
  return MoveFileExW(part.c_str(), file, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Positions and sizes in the screen's own pixels, as the application sees them.
  SetProcessDPIAware();
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (argc == 4 && command == L"--record") return record(argv[2], argv[3]);
  if (argc == 3 && command == L"--client") {
    HWND hwnd = FindWindowW(nullptr, argv[2]);
    RECT rc{};
    if (!hwnd || !GetClientRect(hwnd, &rc)) {
      std::printf("no window\n");
      return 1;
    }
    std::printf("%ld %ld\n", rc.right - rc.left, rc.bottom - rc.top);
    return 0;
  }
  if (argc == 3 && command == L"--window") return print_window_facts(argv[2]);
  if (argc == 4 && (command == L"--shown" || command == L"--foreground")) {
    const bool foreground = command == L"--foreground";
    return wait_until(argv[3], [&](std::string& state) { return window_shown(argv[2], foreground, state); });
  }
  if (argc == 5 && command == L"--sizing" && (std::wstring(argv[3]) == L"on" || std::wstring(argv[3]) == L"off")) {
    const bool want = std::wstring(argv[3]) == L"on";
    return wait_until(argv[4], [&](std::string& state) { return sizing(argv[2], want, state); });
  }
  if (argc == 4 && command == L"--setting-change") return send_setting_change(argv[2], argv[3]);
  if (argc == 2 && command.rfind(L"--", 0) != 0) return list_dialog(argv[1]);
  std::fprintf(stderr,
               "usage: probe <dialog title> | probe --client|--window <window title> | "
               "probe --shown|--foreground <window title> <seconds> | "
               "probe --sizing <window title> on|off <seconds> | probe --setting-change <window title> <area> | "
               "probe --record <file> <address>\n");
  return 2;
}
