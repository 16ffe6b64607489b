#!/usr/bin/env bash
# Builds the Windows executable and the programs this suite runs beside it
# (host generators first when they are missing), checks the file with
# pefile, and runs it under wine inside Xvfb: the embedded page files decode
# with this build's brotli decoder; with no web view runtime installed the
# window opens at its size (96 and 144 DPI) with the dialog that asks for the
# runtime, exactly as runtime_dialog.expected lists it, the dialog's link
# opens the download page, the window keeps its minimum size, and closing the
# dialog ends the process with status 0; what an uninstalled runtime leaves
# behind gives the same dialog; with the runtime's stand-in installed
# (runtime.sh) the web view is set up, the page is served and the call bridge
# answers as the stand-in records it, and a failing runtime ends the process
# with one line on standard error; in a Windows 10 prefix the window's styles, class
# and icons, the order of the DPI-awareness calls, the title bar following
# the colour setting, the link's verb, and closing the window under the
# dialog. Prints PASS/FAIL lines and exits 1 when any check failed.
# Screenshots and logs stay in build/windows-test/.
#
# Nothing here waits a fixed time: each step waits for what it needs (a
# window, the dialog's thread ready for input, the window in the foreground,
# a file written whole, the process ended), up to a limit that only a fault
# reaches. What a run leaves running is ended before the next one starts.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
here=$root/tests/windows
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
expected_dialog=$here/runtime_dialog.expected
# The address the dialog's link leads to, as the expected dialog gives it.
url=$(sed -n 's/^control\tSysLink\t.*<a href="\([^"]*\)">.*/\1/p' "$expected_dialog")
[ -n "$url" ] || { echo "FAIL $expected_dialog: no link"; exit 1; }

# --- build ------------------------------------------------------------------
echo "--- build"
if [ ! -x build/linux/tools/orvane_gen_definition ] || [ ! -x build/linux/tools/orvane_gen_assets ]; then
  { cmake --preset linux >/dev/null && cmake --build --preset linux -j "$jobs" --target orvane_gen_definition orvane_gen_assets; } ||
    { echo "FAIL build: host generators"; exit 1; }
fi
tools/build/fetch-brotli.sh || { echo "FAIL build: brotli source"; exit 1; }
{ cmake --preset windows >"$out/configure.log" 2>&1 && cmake --build --preset windows -j "$jobs" >"$out/build.log" 2>&1 &&
  cmake --build --preset windows -j "$jobs" --target orvane-windows-test-programs >>"$out/build.log" 2>&1; } ||
  { tail -n 30 "$out/configure.log" "$out/build.log" 2>/dev/null; echo "FAIL build: windows"; exit 1; }
exe=$root/build/windows/src/orvane-tech-preview.exe
programs=$root/build/windows/tests/windows
probe_exe=$programs/probe.exe
stand_in=$programs/dwmapi.dll
pass "build: $exe"

# --- the readers ---------------------------------------------------------------
echo "--- relay trace reader"
if tests=$(/usr/bin/python3 "$here/relay_trace_test.py" 2>&1); then pass "relay trace reader: $(echo "$tests" | grep -m1 '^Ran ')"
else echo "$tests"; fail "relay trace reader: its tests"; fi

# --- the file ---------------------------------------------------------------
echo "--- pefile"
/usr/bin/python3 "$here/check_pe.py" "$exe" "$root" build/windows/src/app/generated/definition_data.cpp ||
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

# The Windows path of a file under build/ (drive Z: is /).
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

probe() {  # prefix, probe arguments...: what the probe prints, and its status
  WINEPREFIX=$1 timeout 300 "$wine" "$probe_exe" "${@:2}" 2>/dev/null | tr -d '\r'
  return "${PIPESTATUS[0]}"
}

# The application's run: one at a time, its prefix, name and subshell.
app_prefix='' app_label='' app_pid=''
start_app() {  # prefix, run name: starts the app in the background
  rm -f "$out/$2.rc"
  (WINEPREFIX=$1 timeout 300 "$wine" "$exe" >"$out/$2.stdout" 2>"$out/$2.stderr"; echo $? >"$out/$2.rc") &
  app_prefix=$1 app_label=$2 app_pid=$!
}

# Polls until a command succeeds; fails when the seconds have passed.
wait_until() {  # seconds, command...
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

find_window() { xdotool search --name "$1" 2>/dev/null | head -n 1 | grep .; }
no_app_window() { ! xdotool search --name '^(Error|orvane - Graph)' >/dev/null 2>&1; }

wait_for_window() {  # name pattern, seconds -> window id
  wait_until "$2" find_window "$1" >/dev/null && find_window "$1"
}

wait_for_exit() {  # run name, seconds -> exit status
  if wait_until "$2" test -s "$out/$1.rc"; then cat "$out/$1.rc"; else echo timeout; return 1; fi
}

# A file that the probe writes whole (by renaming), or nothing on timeout.
wait_for_file() {  # path, seconds
  wait_until "$2" test -s "$1" && tr -d '\r' <"$1"
}

# Ends whatever the run left: the application still running after a failed
# check, with every process of its prefix and so its windows; then no window
# of it may be left for the next run to find.
end_app() {
  [ -n "$app_pid" ] || return 0
  if kill -0 "$app_pid" 2>/dev/null; then
    echo "note $app_label: the application still runs; ending its prefix's processes"
    WINEPREFIX=$app_prefix wineserver -k 2>/dev/null
  fi
  wait "$app_pid" 2>/dev/null
  wait_until 30 no_app_window || fail "$app_label: windows left after its processes ended"
  app_pid=''
}

# A key for a window: the window manager makes it the active window, and the
# key is sent once wine has it in the foreground and its thread waits for
# input. An unmanaged window the caller activates itself (unmanaged).
ready_for_key() {  # label, window id, window title[, unmanaged]
  local state
  if [ "${4:-}" != unmanaged ] && ! timeout 60 xdotool windowactivate --sync "$2" 2>/dev/null; then
    fail "$1: the window manager did not activate \"$3\""
    return 1
  fi
  if ! state=$(probe "$app_prefix" --foreground "$3" 60); then
    fail "$1: \"$3\" is not ready for a key: $state"
    return 1
  fi
}

client_size() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }

# The dialog as the probe reads it back from another process: owner, icon
# and every visible control, compared whole with the expected list.
check_dialog() {  # prefix, label
  local got
  got=$(probe "$1" Error)
  echo "$got" >"$out/$2-dialog.txt"
  if [ "$got" = "$(cat "$expected_dialog")" ]; then
    pass "$2: dialog: no owner, the error icon, and the controls of $(basename "$expected_dialog")"
  else
    fail "$2: dialog differs from $(basename "$expected_dialog") (< shown, > expected):"
    diff <(echo "$got") "$expected_dialog" | sed 's/^/    /'
  fi
}

# Waits until the dialog is up and ready and leaves its window id in $dlg;
# false, with a FAIL line, if it does not come.
dialog_up() {  # label
  local state
  if ! dlg=$(wait_for_window '^Error$' 180); then
    fail "$1: no dialog titled \"Error\" appeared"
    tail -n 20 "$out/$1.stderr"
    return 1
  fi
  if ! state=$(probe "$app_prefix" --shown Error 120); then
    fail "$1: the dialog is there but not ready: $state"
    return 1
  fi
}

# The link, reached with Tab, opens the download page with the handler
# registered for https addresses, and the dialog stays.
check_link() {  # label, dialog id
  local label=$1 dlg=$2 state
  rm -f "$out/opened-$label.txt"
  ready_for_key "$label" "$dlg" Error || return 1
  xdotool key Tab Return
  check_eq "$label: address opened by the link" "$(wait_for_file "$out/opened-$label.txt" 60)" "$url"
  if state=$(probe "$app_prefix" --shown Error 60); then pass "$label: dialog still open after the link"
  else fail "$label: dialog after the link: $state"; fi
}

# Missing runtime, one DPI: window and dialog, then the way the dialog is left.
run_missing() {  # prefix, label, wanted client size, how to close: ok | close-box
  local prefix=$1 label=$2 size=$3 how=$4
  start_app "$prefix" "$label"
  local dlg win
  dialog_up "$label" || { end_app; return; }
  pass "$label: dialog \"Error\" is up"
  if win=$(wait_for_window '^orvane - Graph' 5); then
    check_eq "$label: window title" "$(xdotool getwindowname "$win")" "$title"
    check_eq "$label: client area while the dialog is up" "$(client_size "$win")" "$size"
  else
    fail "$label: the window is not there while the dialog is up"
  fi
  # For a person to look at; not a check.
  import -window root "$out/$label.png" && echo "info $label: screenshot $out/$label.png"
  check_dialog "$prefix" "$label"

  if [ "$how" = close-box ]; then
    check_link "$label" "$dlg"
    # The close box, as the window manager passes it on. (Wine's task
    # dialog takes no Escape without a Cancel button.)
    ready_for_key "$label" "$dlg" Error && xdotool key alt+F4
  else
    ready_for_key "$label" "$dlg" Error && xdotool key Return
  fi
  local status
  status=$(wait_for_exit "$label" 60)
  if [ "$status" = 0 ]; then pass "$label: process ended after the dialog with status 0 (not 101)"
  else fail "$label: exit status after the dialog: $status"; fi
  if wait_until 10 no_app_window; then pass "$label: no window left"
  else fail "$label: a window is left"; fi
  check_eq "$label: standard error" "$(cat "$out/$label.stderr")" ""
  end_app
}

# Without a window manager wine sizes the window itself, asking the window
# for its limits: dragging the corner far inwards stops at the minimum. The
# drag is one sizing loop of the window's thread, from the press to the
# release.
run_min_size() {  # prefix, label, wanted minimum client size
  local prefix=$1 label=$2 size=$3
  reg_add "$prefix" 'HKCU\Software\Wine\X11 Driver' Managed REG_SZ N
  start_app "$prefix" "$label"
  local dlg win state
  if ! dialog_up "$label" || ! win=$(wait_for_window '^orvane - Graph' 5); then
    fail "$label: window or dialog missing"
    end_app
    reg_add "$prefix" 'HKCU\Software\Wine\X11 Driver' Managed REG_SZ Y
    return
  fi
  eval "$(xdotool getwindowgeometry --shell "$win")"
  xdotool mousemove $((X + WIDTH - 2)) $((Y + HEIGHT - 2)) mousedown 1
  if state=$(probe "$prefix" --sizing "$title" on 60); then
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) mousemove $((X + 100)) $((Y + 80)) mouseup 1
    state=$(probe "$prefix" --sizing "$title" off 60) || fail "$label: the sizing loop did not end: $state"
    check_eq "$label: client area after dragging the corner inwards" "$(probe "$prefix" --client "$title" | tr ' ' x)" "$size"
  else
    xdotool mouseup 1
    fail "$label: pressing the corner started no sizing: $state"
  fi
  eval "$(xdotool getwindowgeometry --shell "$dlg")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + 8)) click 1  # the caption: activates the dialog
  ready_for_key "$label" "$dlg" Error unmanaged && xdotool key Return
  check_eq "$label: exit status" "$(wait_for_exit "$label" 60)" 0
  end_app
  reg_add "$prefix" 'HKCU\Software\Wine\X11 Driver' Managed REG_SZ Y
}

# The runtime's stand-in: its installation and the runs against it.
. "$here/runtime.sh"

handler_reg() {  # prefix, label: https addresses go to the probe, which records them
  local reg=$out/handler-$2.reg
  local probe_w file_w
  probe_w=$(winpath "$probe_exe")
  file_w=$(winpath "$out/opened-$2.txt")
  printf 'REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\https\\shell\\open\\command]\r\n@="\\"%s\\" --record \\"%s\\" \\"%%1\\""\r\n' \
    "${probe_w//\\/\\\\}" "${file_w//\\/\\\\}" >"$reg"
  WINEPREFIX=$1 "$wine" regedit /S "$(winpath "$reg")" >/dev/null 2>&1
}

echo "making wine prefixes (slow on the first run)"
new_prefix 96dpi
p96=$prefix
# The page files, decoded by this build's brotli decoder, as the shell would serve them.
WINEPREFIX=$p96 "$wine" "$programs/orvane-asset-check.exe" "$(winpath "$root/dist")" | tr -d '\r' ||
  failures=$((failures + 1))
run_missing "$p96" dialog-96dpi 1000x700 ok
run_min_size "$p96" minsize-96dpi 800x600
run_leftovers "$p96"

new_prefix 144dpi
p144=$prefix
reg_add "$p144" 'HKCU\Control Panel\Desktop' LogPixels REG_DWORD 144
WINEPREFIX=$p144 wineserver -w
handler_reg "$p144" dialog-144dpi
run_missing "$p144" dialog-144dpi 1500x1050 close-box
run_min_size "$p144" minsize-144dpi 1200x900

# --- the web view runtime, played by the stand-in ------------------------------
new_prefix runtime
prt=$prefix
install_runtime "$prt" machine && {
  run_runtime "$prt" runtime-machine
  run_runtime_failing "$prt"
  install_runtime "$prt" user && run_runtime_found "$prt" runtime-both machine user
}
uninstall_runtime "$prt"
install_runtime "$prt" user && run_runtime_found "$prt" runtime-user user none

# --- the window at run time, in a Windows 10 prefix ---------------------------
# What the process does is read from outside: the window's styles by the
# probe, the calls the shell makes from wine's relay trace (only
# the calls named below; relay_trace.py reads it), the title bar's look from
# a stand-in for dwmapi.dll that logs every DwmSetWindowAttribute call and,
# from inside the process, the window's class and icons. The
# shell loads that DLL from the system folder only, so the stand-in replaces
# wine's file there.
relayed='user32.SetProcessDpiAwarenessContext;shcore.SetProcessDpiAwareness;user32.SetProcessDPIAware'
relayed+=';user32.CreateWindowExW;user32.DestroyWindow;shell32.ShellExecuteW'
personalize='HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize'

trace() { /usr/bin/python3 "$here/relay_trace.py" "$out/$1.stderr" "$2"; }  # run name, query

new_prefix win10
p10=$prefix
WINEPREFIX=$p10 "$wine" winecfg -v win10 >/dev/null 2>&1
reg_add "$p10" 'HKCU\Software\Wine\Debug' RelayInclude REG_SZ "$relayed"
reg_add "$p10" "$personalize" AppsUseLightTheme REG_DWORD 0
WINEPREFIX=$p10 wineserver -w
system_dwmapi=$p10/drive_c/windows/system32/dwmapi.dll
cp "$stand_in" "$system_dwmapi" || fail "set-up: the dwmapi stand-in could not be copied to $system_dwmapi"
handler_reg "$p10" window-win10
dwm_log_file=$p10/drive_c/windows/system32/dwmapi.log
rm -f "$dwm_log_file" "$out/opened-window-win10.txt"
# Each line of the log is written and closed within the call it records, so
# once the call has returned its line is there whole.
dwm_log() { tr -d '\r' <"$dwm_log_file" 2>/dev/null; }

# A setting change, handled by the window before the probe returns.
setting_change() {  # label, area
  local state
  state=$(probe "$p10" --setting-change "$title" "$2") || fail "$1: the window did not take the change of $2: $state"
}

# The window, its class, icons and title bar; the link; the dialog's close box.
# (Wine 8's task dialog takes no Escape, cancellation allowed or not.)
run_window() {  # label
  local label=$1
  WINEDEBUG=-all,+relay,+loaddll WINEDLLOVERRIDES="$WINEDLLOVERRIDES;dwmapi=n,b" start_app "$p10" "$label"
  local dlg
  # The shell sets the icons and the title bar before it shows the dialog.
  if ! dialog_up "$label" || ! wait_for_window '^orvane - Graph' 5 >/dev/null; then
    fail "$label: window or dialog missing"
    end_app
    return
  fi
  if grep -qiE 'loaddll:.*Loaded L"C:\\\\windows\\\\system32\\\\dwmapi.dll" at [0-9a-f]+: native' "$out/$label.stderr"; then
    pass "$label: the application loaded the stand-in"
  else
    fail "$label: the application did not load the stand-in: $(grep -i 'loaddll:.*dwmapi' "$out/$label.stderr")"
  fi
  local props
  props=$(probe "$p10" --window "$title" | tr '\t' = | paste -sd' ')
  # Caption, system menu, sizing border, both boxes; visible. The system adds
  # the sibling clipping and the raised edge to every framed top-level window.
  check_eq "$label: window class, styles, menu, owner" "$props" \
    "class=orvane-window style=0x14cf0000 exstyle=0x00000100 menu=none owner=none"
  check_eq "$label: window class icons, cursor, brush" "$(dwm_log | grep -m1 '^class ')" \
    "class icon=0000000000000000 small-icon=0000000000000000 cursor=0000000000000000 brush=0000000000000000"
  check_eq "$label: the window's small icon is alive and has the picture's size" \
    "$(dwm_log | grep -m1 '^window small-icon ')" "window small-icon 32x32x32"
  # The large icon is left to the system.
  check_eq "$label: the window's large icon is none" "$(dwm_log | grep -m1 '^window big-icon ')" "window big-icon none"

  # Wine 8 refuses per-monitor v2; the shell then asks for v1 and, since the
  # call exists, goes no further. All of it before the window.
  check_eq "$label: DPI awareness calls before the window" "$(trace "$label" dpi-order)" \
    "SetProcessDpiAwarenessContext(fffffffffffffffc)=0 SetProcessDpiAwarenessContext(fffffffffffffffd)=0 CreateWindowExW(orvane-window)"

  # Build 18362: the attribute before build 18985 (19); dark while the
  # applications' setting is 0, light after it changes to 1.
  check_eq "$label: title bar at start (dark applications)" "$(dwm_log | grep '^set ')" "set attribute=19 size=4 value=1"
  reg_add "$p10" "$personalize" AppsUseLightTheme REG_DWORD 1
  setting_change "$label" ImmersiveColorSet
  check_eq "$label: title bar after the colour setting changed to light" "$(dwm_log | grep '^set ' | tail -n +2 | paste -sd,)" \
    "set attribute=19 size=4 value=0"
  reg_add "$p10" "$personalize" AppsUseLightTheme REG_DWORD 0
  setting_change "$label" Policy
  setting_change "$label" intl
  check_eq "$label: other setting changes leave the title bar" "$(dwm_log | grep -c '^set ')" 2
  setting_change "$label" ImmersiveColorSet
  check_eq "$label: title bar after the colour setting changed back to dark" "$(dwm_log | grep '^set ' | tail -n +3 | paste -sd,)" \
    "set attribute=19 size=4 value=1"

  check_link "$label" "$dlg"
  # Wine opens an address with "open" whatever the verb; Windows takes the
  # handler's default verb for a null one, which need not be "open".
  check_eq "$label: link opened with the default (null) verb" "$(trace "$label" shell-executes)" "00000000 L\"$url\""
  ready_for_key "$label" "$dlg" Error && xdotool key alt+F4
  check_eq "$label: exit status" "$(wait_for_exit "$label" 60)" 0
  end_app
}

# The main window closed while the dialog is up, with wine's heap checks
# (freed blocks are filled, so a freed record shows in what is read from it).
run_close_under_dialog() {  # label
  local label=$1
  WINEDEBUG=-all,+relay,warn+heap start_app "$p10" "$label"
  local dlg win
  if ! dialog_up "$label" || ! win=$(wait_for_window '^orvane - Graph' 5); then
    fail "$label: window or dialog missing"
    end_app
    return
  fi
  ready_for_key "$label" "$win" "$title" && xdotool key alt+F4
  check_eq "$label: exit status" "$(wait_for_exit "$label" 60)" 0
  if wait_until 10 no_app_window; then pass "$label: no window left"
  else fail "$label: a window is left"; fi
  check_eq "$label: standard error besides the call trace" "$(trace "$label" besides-trace)" ""
  check_eq "$label: windows the shell could not destroy" "$(trace "$label" refused-destroys)" ""
  end_app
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
