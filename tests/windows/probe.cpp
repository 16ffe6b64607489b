// Reads the application's task dialog from another process of the same wine
// session, for run.sh: prints whether it has an owner, then the class and
// text of the dialog and of each visible control, one per line, with line
// feeds written as \n.
//   probe <dialog title>
// It prints the client size of a top-level window:
//   probe --client <window title>
// or its class name, style, extended style, menu and owner, one per line:
//   probe --window <window title>
// It sends every top-level window the message that a system setting has
// changed, naming the area that changed:
//   probe --setting-change <area>
// Registered as the handler of https addresses, it also records the address
// it was opened with:
//   probe --record <file> <address>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const std::wstring& s) {
  if (s.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// WM_GETTEXT is carried between processes; GetWindowText is not, for controls.
std::wstring text_of(HWND hwnd) {
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &len)) return {};
  std::wstring buf(len + 1, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(hwnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()), SMTO_ABORTIFHUNG, 5000, &got);
  buf.resize(got);
  return buf;
}

void print_window(const char* kind, HWND hwnd) {
  wchar_t cls[256] = {};
  GetClassNameW(hwnd, cls, 256);
  std::string esc;
  for (char c : utf8(text_of(hwnd))) {
    if (c == '\n')
      esc += "\\n";
    else if (c == '\r')
      esc += "\\r";
    else
      esc += c;
  }
  std::printf("%s\t%s\t%s\n", kind, utf8(cls).c_str(), esc.c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wstring(argv[1]) == L"--record") {
    FILE* f = _wfopen(argv[2], L"ab");
    if (!f) return 1;
    std::fprintf(f, "%s\n", utf8(argv[3]).c_str());
    std::fclose(f);
    return 0;
  }
  if (argc == 3 && std::wstring(argv[1]) == L"--client") {
    HWND hwnd = FindWindowW(nullptr, argv[2]);
    RECT rc{};
    if (!hwnd || !GetClientRect(hwnd, &rc)) {
      std::printf("no window\n");
      return 1;
    }
    std::printf("%ld %ld\n", rc.right - rc.left, rc.bottom - rc.top);
    return 0;
  }
  if (argc == 3 && std::wstring(argv[1]) == L"--window") {
    HWND hwnd = FindWindowW(nullptr, argv[2]);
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
  if (argc == 3 && std::wstring(argv[1]) == L"--setting-change") {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(argv[2]), SMTO_ABORTIFHUNG, 5000,
                        &result);
    return 0;
  }
  if (argc != 2) {
    std::fprintf(
        stderr,
        "usage: probe <dialog title> | probe --client|--window <window title> | probe --setting-change <area> | "
        "probe --record <file> <address>\n");
    return 2;
  }
  HWND dlg = FindWindowW(L"#32770", argv[1]);
  if (!dlg) {
    std::printf("no dialog\n");
    return 1;
  }
  std::printf("owner\t%s\n", GetWindow(dlg, GW_OWNER) ? "yes" : "none");
  print_window("dialog", dlg);
  EnumChildWindows(
      dlg,
      [](HWND child, LPARAM) -> BOOL {
        if (IsWindowVisible(child)) print_window("control", child);
        return TRUE;
      },
      0);
  return 0;
}
