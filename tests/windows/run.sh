#!/usr/bin/env bash
# Builds the Windows executable (host generators first when they are
# missing), checks the file with pefile, and runs it under wine inside Xvfb:
# the embedded page files decode with this build's brotli decoder; with no
# web view runtime installed the window opens at its size (96 and
# 144 DPI) with the dialog that asks for the runtime, the dialog's link
# opens the download page, the window keeps its minimum size, and closing
# the dialog ends the process with status 0; with a runtime registered the
# start fails with status 101; in a Windows 10 prefix the window's styles
# and class, the order of the DPI-awareness calls, the title bar following
# the colour setting, the link's verb, and closing the window under the
# dialog. Prints PASS/FAIL lines and exits 1 when any check failed. Screenshots and logs stay in build/windows-test/.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
out=$root/build/windows-test
mkdir -p "$out"
jobs=$(nproc)
failures=0
pass() { echo "PASS $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
check_eq() {  # what, actual, wanted
  if [ "$2" = "$3" ]; then pass "$1: $2"; else fail "$1: got '$2', want '$3'"; fi
}

title='orvane - Graph Visualization(Tech Preview)'
url='https://developer.microsoft.com/en-us/microsoft-edge/webview2/#download-section'
content="Could not find the WebView2 Runtime.\\n\\nMake sure it is installed or download it from <a href=\"$url\">$url</a>\\n\\nYou may have it installed on another user account, but it is not available for this one.\\n"

# --- build ------------------------------------------------------------------
echo "--- build"
if [ ! -x build/linux/tools/orvane_gen_definition ] || [ ! -x build/linux/tools/orvane_gen_assets ]; then
  { cmake --preset linux >/dev/null && cmake --build --preset linux -j "$jobs" --target orvane_gen_definition orvane_gen_assets; } ||
    { echo "FAIL build: host generators"; exit 1; }
fi
tools/build/fetch-brotli.sh || { echo "FAIL build: brotli source"; exit 1; }
{ cmake --preset windows >"$out/configure.log" 2>&1 && cmake --build --preset windows -j "$jobs" >"$out/build.log" 2>&1 &&
  cmake --build --preset windows -j "$jobs" --target orvane-asset-check >>"$out/build.log" 2>&1; } ||
  { tail -n 30 "$out/configure.log" "$out/build.log" 2>/dev/null; echo "FAIL build: windows"; exit 1; }
exe=$root/build/windows/src/orvane-tech-preview.exe
pass "build: $exe"
x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -Wall -municode -static -o "$out/probe.exe" tests/windows/probe.cpp ||
  { echo "FAIL build: probe"; exit 1; }
x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -Wall -shared -static -I src -o "$out/dwmapi.dll" tests/windows/dwmapi_log.cpp -lgdi32 ||
  { echo "FAIL build: dwmapi stand-in"; exit 1; }

# --- the file ---------------------------------------------------------------
echo "--- pefile"
/usr/bin/python3 tests/windows/check_pe.py "$exe" "$root" build/windows/src/app/generated/definition_data.cpp ||
  failures=$((failures + 1))

# --- wine -------------------------------------------------------------------
echo "--- wine"
wine=wine  # the wine package's launcher; it picks wine64 when wine32 is not there
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
. "$root/tests/support/xsession.sh"
prefixes=()
cleanup() {
  for p in "${prefixes[@]}"; do WINEPREFIX=$p wineserver -k 2>/dev/null; done
  xsession_stop
}
trap cleanup EXIT
xsession_start --screen 2560x1600x24 --wm --no-bus --logs "$out" || { echo "FAIL wine: the X session did not start"; exit 1; }

# The Windows path of a file under build/windows-test (drive Z: is /).
winpath() { echo "Z:${1//\//\\}"; }

new_prefix() {  # name: makes a fresh prefix and leaves its path in $prefix
  prefix=$out/prefix-$1
  WINEPREFIX=$prefix wineserver -k 2>/dev/null
  rm -rf "$prefix"
  prefixes+=("$prefix")
  WINEPREFIX=$prefix timeout 600 "$wine" wineboot --init >"$out/wineboot-$1.log" 2>&1
  WINEPREFIX=$prefix timeout 300 wineserver -w
}

reg_add() { WINEPREFIX=$1 "$wine" reg add "$2" /v "$3" /t "$4" /d "$5" /f >/dev/null 2>&1; }

start_app() {  # prefix, run name: starts the app in the background
  rm -f "$out/$2.rc"
  (WINEPREFIX=$1 timeout 300 "$wine" "$exe" >"$out/$2.stdout" 2>"$out/$2.stderr"; echo $? >"$out/$2.rc") &
}

wait_for_window() {  # name pattern, seconds -> window id
  local i
  for i in $(seq $(($2 * 5))); do
    local w
    w=$(xdotool search --name "$1" 2>/dev/null | head -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.2
  done
  return 1
}

wait_for_exit() {  # run name, seconds -> exit status
  local i
  for i in $(seq $(($2 * 5))); do
    [ -s "$out/$1.rc" ] && { cat "$out/$1.rc"; return 0; }
    sleep 0.2
  done
  echo timeout
  return 1
}

client_size() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }

# The dialog's texts as the probe reads them back from another process.
check_dialog_text() {  # prefix, label
  local lines
  lines=$(WINEPREFIX=$1 "$wine" "$out/probe.exe" Error 2>/dev/null | tr -d '\r')
  echo "$lines" >"$out/$2-dialog.txt"
  check_eq "$2: dialog owner" "$(echo "$lines" | awk -F'\t' '$1 == "owner" {print $2}')" none
  check_eq "$2: dialog content (link markup)" "$(echo "$lines" | awk -F'\t' '$2 == "SysLink" {print $3}')" "$content"
  check_eq "$2: dialog buttons" "$(echo "$lines" | awk -F'\t' '$2 == "Button" {print $3}' | paste -sd,)" OK
}

# Missing runtime, one DPI: window and dialog, then the way the dialog is left.
run_missing() {  # prefix, label, wanted client size, how to close: ok | close-box
  local prefix=$1 label=$2 size=$3 how=$4
  start_app "$prefix" "$label"
  local dlg win
  if ! dlg=$(wait_for_window '^Error$' 180); then
    fail "$label: no dialog titled \"Error\" appeared"
    tail -n 20 "$out/$label.stderr"
    return
  fi
  pass "$label: dialog \"Error\" is up"
  if win=$(wait_for_window '^orvane - Graph' 5); then
    check_eq "$label: window title" "$(xdotool getwindowname "$win")" "$title"
    check_eq "$label: client area while the dialog is up" "$(client_size "$win")" "$size"
  else
    fail "$label: the window is not there while the dialog is up"
  fi
  sleep 1
  import -window root "$out/$label.png" && pass "$label: screenshot $out/$label.png"
  check_dialog_text "$prefix" "$label"

  if [ "$how" = close-box ]; then
    # The link, reached with Tab, opens the download page with the handler
    # registered for https addresses, and the dialog stays.
    rm -f "$out/opened-$label.txt"
    xdotool windowactivate --sync "$dlg" key Tab
    sleep 0.5
    xdotool key Return
    for _ in $(seq 50); do [ -s "$out/opened-$label.txt" ] && break; sleep 0.2; done
    check_eq "$label: address opened by the link" "$(tr -d '\r' <"$out/opened-$label.txt" 2>/dev/null)" "$url"
    if xdotool search --name '^Error$' >/dev/null 2>&1; then pass "$label: dialog still open after the link"
    else fail "$label: dialog closed by the link"; fi
    # The close box, as the window manager passes it on. (Wine's task
    # dialog takes no Escape without a Cancel button.)
    xdotool windowactivate --sync "$dlg" key alt+F4
  else
    xdotool windowactivate --sync "$dlg" key Return
  fi
  local status
  status=$(wait_for_exit "$label" 30)
  if [ "$status" = 0 ]; then pass "$label: process ended after the dialog with status 0 (not 101)"
  else fail "$label: exit status after the dialog: $status"; fi
  if xdotool search --name '^(Error|orvane - Graph)' >/dev/null 2>&1; then fail "$label: a window is left"
  else pass "$label: no window left"; fi
  check_eq "$label: standard error" "$(cat "$out/$label.stderr")" ""
}

# Without a window manager wine sizes the window itself, asking the window
# for its limits: dragging the corner far inwards stops at the minimum.
run_min_size() {  # prefix, label, wanted minimum client size
  local prefix=$1 label=$2 size=$3
  reg_add "$prefix" 'HKCU\Software\Wine\X11 Driver' Managed REG_SZ N
  start_app "$prefix" "$label"
  local dlg win
  if ! dlg=$(wait_for_window '^Error$' 180) || ! win=$(wait_for_window '^orvane - Graph' 5); then
    fail "$label: window or dialog missing"
    reg_add "$prefix" 'HKCU\Software\Wine\X11 Driver' Managed REG_SZ Y
    return
  fi
  eval "$(xdotool getwindowgeometry --shell "$win")"
  xdotool mousemove $((X + WIDTH - 2)) $((Y + HEIGHT - 2)) mousedown 1
  sleep 0.5
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  sleep 0.3
  xdotool mousemove $((X + 100)) $((Y + 80))
  sleep 0.5
  xdotool mouseup 1
  sleep 1
  local got
  got=$(WINEPREFIX=$prefix "$wine" "$out/probe.exe" --client "$title" 2>/dev/null | tr -d '\r' | tr ' ' x)
  check_eq "$label: client area after dragging the corner inwards" "$got" "$size"
  eval "$(xdotool getwindowgeometry --shell "$dlg")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + 8)) click 1  # the caption: activates the dialog
  sleep 0.5
  xdotool key Return
  local status
  status=$(wait_for_exit "$label" 30)
  check_eq "$label: exit status" "$status" 0
  reg_add "$prefix" 'HKCU\Software\Wine\X11 Driver' Managed REG_SZ Y
}

# A registered runtime: this build cannot embed it, so the start fails.
run_present() {  # prefix, label
  local prefix=$1 label=$2
  reg_add "$prefix" 'HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}' pv REG_SZ 120.0.2210.91
  start_app "$prefix" "$label"
  local status
  status=$(wait_for_exit "$label" 120)
  check_eq "$label: exit status" "$status" 101
  if grep -q 'error while running the application: .*WebView2 Runtime 120.0.2210.91 is installed, but this build cannot embed it' "$out/$label.stderr"; then
    pass "$label: standard error names the reason"
  else
    fail "$label: standard error: $(cat "$out/$label.stderr")"
  fi
  if xdotool search --name '^(Error|orvane - Graph)' >/dev/null 2>&1; then fail "$label: a window was shown"
  else pass "$label: no window shown"; fi
}

handler_reg() {  # prefix, label: https addresses go to the probe, which records them
  local reg=$out/handler-$2.reg
  local probe_w file_w
  probe_w=$(winpath "$out/probe.exe")
  file_w=$(winpath "$out/opened-$2.txt")
  printf 'REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\https\\shell\\open\\command]\r\n@="\\"%s\\" --record \\"%s\\" \\"%%1\\""\r\n' \
    "${probe_w//\\/\\\\}" "${file_w//\\/\\\\}" >"$reg"
  WINEPREFIX=$1 "$wine" regedit /S "$(winpath "$reg")" >/dev/null 2>&1
}

echo "making wine prefixes (slow on the first run)"
new_prefix 96dpi
p96=$prefix
# The page files, decoded by this build's brotli decoder, as the shell would serve them.
WINEPREFIX=$p96 "$wine" build/windows/src/orvane-asset-check.exe "$(winpath "$root/dist")" | tr -d '\r' ||
  failures=$((failures + 1))
run_missing "$p96" dialog-96dpi 1000x700 ok
run_min_size "$p96" minsize-96dpi 800x600
run_present "$p96" runtime-present

new_prefix 144dpi
p144=$prefix
reg_add "$p144" 'HKCU\Control Panel\Desktop' LogPixels REG_DWORD 144
WINEPREFIX=$p144 wineserver -w
handler_reg "$p144" dialog-144dpi
run_missing "$p144" dialog-144dpi 1500x1050 close-box
run_min_size "$p144" minsize-144dpi 1200x900

# --- the window at run time, in a Windows 10 prefix ---------------------------
# What the process does is read from outside: the window's styles by the
# probe, the calls the shell makes from wine's relay trace (only the calls
# named below), the title bar's look from a stand-in for dwmapi.dll that logs
# every DwmSetWindowAttribute call. The shell loads that DLL from the system
# folder only, so the stand-in replaces wine's file there.
relayed='user32.SetProcessDpiAwarenessContext;shcore.SetProcessDpiAwareness;user32.SetProcessDPIAware'
relayed+=';user32.CreateWindowExW;user32.DestroyWindow;shell32.ShellExecuteW'
personalize='HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize'

# The thread that creates the main window, as the relay trace numbers it.
main_thread() { grep -m1 -oE '^[0-9a-f]+:Call user32\.CreateWindowExW\([^,]*,[^,]* L"orvane-window"' "$1" | cut -d: -f1; }

# The DPI calls of that thread with their results, up to the main window.
dpi_order() {  # relay trace, thread
  awk -v t="$2:" 'index($0, t) != 1 { next }
    match($0, /Call (user32|shcore)\.SetProcess(DpiAwarenessContext|DpiAwareness|DPIAware)\([^)]*\)/) {
      call = substr($0, RSTART + 5, RLENGTH - 5); sub(/^[a-z0-9]+\./, "", call); next }
    call != "" && match($0, /Ret  [a-z0-9]+\.SetProcess[A-Za-z]+\(\) retval=[0-9a-f]+/) {
      r = substr($0, RSTART, RLENGTH); sub(/.*retval=/, "", r); out = out call "=" r + 0 " "; call = ""; next }
    /Call user32\.CreateWindowExW\([^,]*,[^,]* L"orvane-window"/ { out = out "CreateWindowExW(orvane-window)"; exit }
    END { print out }' "$1"
}

# The handles that DestroyWindow refused on that thread (calls nest).
refused_destroys() {  # relay trace, thread
  awk -v t="$2:" 'index($0, t) != 1 { next }
    match($0, /Call user32\.DestroyWindow\([0-9a-f]+\)/) { s[++n] = substr($0, RSTART + 26, RLENGTH - 27); next }
    /Ret  user32\.DestroyWindow\(\) retval=/ { if ($0 ~ /retval=0+ /) printf "%s ", s[n]; n-- }' "$1"
}

# Standard error without the relay trace that the run asked for.
stderr_besides_trace() { grep -vE '^[0-9a-f]+:(Call |Ret  |Starting thread proc |trace:relay:)' "$1"; }

dwm_log() { tr -d '\r' <"$p10/drive_c/windows/system32/dwmapi.log" 2>/dev/null; }

# The verb of each ShellExecuteW call on that thread, and the address.
shell_executes() {  # relay trace, thread
  awk -v t="$2:" 'index($0, t) == 1 && match($0, /Call shell32\.ShellExecuteW\([^,]*,[^,]*,[^,]*/) {
    split(substr($0, RSTART + 26, RLENGTH - 26), a, ","); sub(/^[0-9a-f]+ /, "", a[3]); print a[2] " " a[3] }' "$1"
}

new_prefix win10
p10=$prefix
WINEPREFIX=$p10 "$wine" winecfg -v win10 >/dev/null 2>&1
reg_add "$p10" 'HKCU\Software\Wine\Debug' RelayInclude REG_SZ "$relayed"
reg_add "$p10" "$personalize" AppsUseLightTheme REG_DWORD 0
WINEPREFIX=$p10 wineserver -w
cp "$out/dwmapi.dll" "$p10/drive_c/windows/system32/dwmapi.dll"
handler_reg "$p10" window-win10
rm -f "$p10/drive_c/windows/system32/dwmapi.log" "$out/opened-window-win10.txt"

# The window, its class and its title bar; the link; the dialog's close box.
# (Wine 8's task dialog takes no Escape, cancellation allowed or not.)
run_window() {  # label
  local label=$1
  WINEDEBUG=-all,+relay WINEDLLOVERRIDES="$WINEDLLOVERRIDES;dwmapi=n,b" start_app "$p10" "$label"
  local dlg
  if ! dlg=$(wait_for_window '^Error$' 180) || ! wait_for_window '^orvane - Graph' 5 >/dev/null; then
    fail "$label: window or dialog missing"
    return
  fi
  local props
  props=$(WINEPREFIX=$p10 "$wine" "$out/probe.exe" --window "$title" 2>/dev/null | tr -d '\r' | tr '\t' = | paste -sd' ')
  # Caption, system menu, sizing border, both boxes; visible. The system adds
  # the sibling clipping and the raised edge to every framed top-level window.
  check_eq "$label: window class, styles, menu, owner" "$props" \
    "class=orvane-window style=0x14cf0000 exstyle=0x00000100 menu=none owner=none"
  check_eq "$label: window class icons, cursor, brush" "$(dwm_log | grep -m1 '^class ')" \
    "class icon=0000000000000000 small-icon=0000000000000000 cursor=0000000000000000 brush=0000000000000000"
  check_eq "$label: the window's small icon is alive and has the picture's size" \
    "$(dwm_log | grep -m1 '^window small-icon ')" "window small-icon 32x32x32"

  # Wine 8 refuses per-monitor v2; the shell then asks for v1 and, since the
  # call exists, goes no further. All of it before the window.
  local tid
  tid=$(main_thread "$out/$label.stderr")
  check_eq "$label: DPI awareness calls before the window" "$(dpi_order "$out/$label.stderr" "$tid")" \
    "SetProcessDpiAwarenessContext(fffffffffffffffc)=0 SetProcessDpiAwarenessContext(fffffffffffffffd)=0 CreateWindowExW(orvane-window)"

  # Build 18362: the attribute before build 18985 (19); dark while the
  # applications' setting is 0, light after it changes to 1.
  check_eq "$label: title bar at start (dark applications)" "$(dwm_log | grep '^set ')" "set attribute=19 size=4 value=1"
  reg_add "$p10" "$personalize" AppsUseLightTheme REG_DWORD 1
  WINEPREFIX=$p10 "$wine" "$out/probe.exe" --setting-change ImmersiveColorSet
  sleep 1
  check_eq "$label: title bar after the colour setting changed to light" "$(dwm_log | grep '^set ' | tail -n +2 | paste -sd,)" \
    "set attribute=19 size=4 value=0"
  reg_add "$p10" "$personalize" AppsUseLightTheme REG_DWORD 0
  WINEPREFIX=$p10 "$wine" "$out/probe.exe" --setting-change Policy
  WINEPREFIX=$p10 "$wine" "$out/probe.exe" --setting-change intl
  sleep 1
  check_eq "$label: other setting changes leave the title bar" "$(dwm_log | grep -c '^set ')" 2
  WINEPREFIX=$p10 "$wine" "$out/probe.exe" --setting-change ImmersiveColorSet
  sleep 1
  check_eq "$label: title bar after the colour setting changed back to dark" "$(dwm_log | grep '^set ' | tail -n +3 | paste -sd,)" \
    "set attribute=19 size=4 value=1"

  xdotool windowactivate --sync "$dlg" key Tab
  sleep 0.5
  xdotool key Return
  for _ in $(seq 50); do [ -s "$out/opened-$label.txt" ] && break; sleep 0.2; done
  check_eq "$label: address opened by the link" "$(tr -d '\r' <"$out/opened-$label.txt" 2>/dev/null)" "$url"
  # Wine opens an address with "open" whatever the verb; Windows takes the
  # handler's default verb for a null one, which need not be "open".
  check_eq "$label: link opened with the default (null) verb" "$(shell_executes "$out/$label.stderr" "$tid")" \
    "00000000 L\"$url\""
  xdotool windowactivate --sync "$dlg" key alt+F4
  check_eq "$label: exit status" "$(wait_for_exit "$label" 30)" 0
}

# The main window closed while the dialog is up, with wine's heap checks
# (freed blocks are filled, so a freed record shows in what is read from it).
run_close_under_dialog() {  # label
  local label=$1
  WINEDEBUG=-all,+relay,warn+heap start_app "$p10" "$label"
  local win
  if ! wait_for_window '^Error$' 180 >/dev/null || ! win=$(wait_for_window '^orvane - Graph' 5); then
    fail "$label: window or dialog missing"
    return
  fi
  sleep 0.5
  xdotool windowactivate --sync "$win" key alt+F4
  check_eq "$label: exit status" "$(wait_for_exit "$label" 30)" 0
  if xdotool search --name '^(Error|orvane - Graph)' >/dev/null 2>&1; then fail "$label: a window is left"
  else pass "$label: no window left"; fi
  check_eq "$label: standard error besides the call trace" "$(stderr_besides_trace "$out/$label.stderr")" ""
  local tid
  tid=$(main_thread "$out/$label.stderr")
  check_eq "$label: windows the shell could not destroy" "$(refused_destroys "$out/$label.stderr" "$tid")" ""
}

run_window window-win10
run_close_under_dialog close-under-dialog

echo
if [ "$failures" -eq 0 ]; then
  echo "PASS windows: all checks"
else
  echo "FAIL windows: $failures check(s) failed"
fi
[ "$failures" -eq 0 ]
