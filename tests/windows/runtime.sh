# The web view runtime under wine, played by the stand-in client library
# (runtime_standin.cpp), for run.sh, which sources this file after its own
# helpers. The stand-in is installed as the evergreen runtime's installer
# installs it: per machine, the version folder under
# C:\Program Files (x86)\Microsoft\EdgeWebView\Application, registered in
# the registry's 32-bit view (the installer is a 32-bit program); per user,
# under %LOCALAPPDATA%\Microsoft\EdgeWebView\Application, registered under
# HKCU. In both, the Clients key holds the version ("pv"), the ClientState
# key the version folder ("EBWebView"), and the client library is
# EBWebView\x64\EmbeddedBrowserWebView.dll in that folder. (Facts from
# MicrosoftEdge/WebView2Feedback issues 573, 2331, 3338 and 5052,
# jchv/OpenWebView2Loader and wailsapp/go-webview2 webviewloader/.)
#
# Every check reads what the stand-in recorded (EmbeddedBrowserWebView.log
# and the folder "record" beside it) or what the application wrote.

runtime_dll=$programs/EmbeddedBrowserWebView.dll
runtime_version=120.0.2210.91
runtime_guid='{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
clients_key="Software\\Microsoft\\EdgeUpdate\\Clients\\$runtime_guid"
state_key="Software\\Microsoft\\EdgeUpdate\\ClientState\\$runtime_guid"
machine_root='HKLM'
user_root='HKCU'

runtime_args='--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required'
app_origin='http://app.localhost'
wrong_key_line='orvane: dropped a page-to-native call with a wrong invocation key'

reg_32() {  # prefix, root, key, value, data: a string value in the 32-bit view, as the installer writes it
  WINEPREFIX=$1 "$wine" reg add "$2\\$3" /v "$4" /t REG_SZ /d "$5" /f /reg:32 >/dev/null 2>&1
}
reg_gone() {  # prefix, root, key
  WINEPREFIX=$1 "$wine" reg delete "$2\\$3" /f /reg:32 >/dev/null 2>&1
  return 0
}

win_env() {  # prefix, variable: its value in the prefix
  WINEPREFIX=$1 "$wine" cmd /c "echo %$2%" 2>/dev/null | tr -d '\r'
}

# The Application folder of a machine or a user installation, as Windows
# and as Unix paths.
runtime_application() {  # prefix, machine|user
  if [ "$2" = machine ]; then echo 'C:\Program Files (x86)\Microsoft\EdgeWebView\Application'
  else echo "$(win_env "$1" LOCALAPPDATA)\\Microsoft\\EdgeWebView\\Application"; fi
}
unix_path() { WINEPREFIX=$1 "$wine" winepath -u "$2" 2>/dev/null | tr -d '\r'; }

# The folder the stand-in of an installation records in.
runtime_record_dir() {  # prefix, machine|user
  echo "$(unix_path "$1" "$(runtime_application "$1" "$2")\\$runtime_version")/EBWebView/x64"
}

install_runtime() {  # prefix, machine|user
  local app hive dir
  app=$(runtime_application "$1" "$2")
  hive=$machine_root
  [ "$2" = user ] && hive=$user_root
  dir=$(runtime_record_dir "$1" "$2")
  mkdir -p "$dir" && cp "$runtime_dll" "$dir/" || { fail "set-up: the stand-in could not be installed in $dir"; return 1; }
  reg_32 "$1" "$hive" "$clients_key" pv "$runtime_version"
  reg_32 "$1" "$hive" "$clients_key" name 'Microsoft Edge WebView2 Runtime'
  reg_32 "$1" "$hive" "$clients_key" location "$app"
  reg_32 "$1" "$hive" "$state_key" pv "$runtime_version"
  reg_32 "$1" "$hive" "$state_key" EBWebView "$app\\$runtime_version"
  WINEPREFIX=$1 wineserver -w
}

uninstall_runtime() {  # prefix: every installation, files and entries
  local scope hive
  for scope in machine user; do
    rm -rf "$(unix_path "$1" "$(runtime_application "$1" "$scope")")"
  done
  for hive in "$machine_root" "$user_root"; do
    reg_gone "$1" "$hive" "$clients_key"
    reg_gone "$1" "$hive" "$state_key"
  done
  WINEPREFIX=$1 wineserver -w
}

# What an uninstalled runtime can leave behind; each gives the dialog that
# asks for the runtime.
leftover() {  # prefix, case
  case $2 in
    version-entry)  # the version stays in both keys, the folder entry and the files are gone
      reg_32 "$1" "$machine_root" "$clients_key" pv "$runtime_version"
      reg_32 "$1" "$machine_root" "$state_key" pv "$runtime_version" ;;
    folder-entry)  # the entries stay, per user, naming a folder without the library
      local app
      app=$(runtime_application "$1" user)
      mkdir -p "$(unix_path "$1" "$app\\$runtime_version")/EBWebView/x64"
      reg_32 "$1" "$user_root" "$clients_key" pv "$runtime_version"
      reg_32 "$1" "$user_root" "$state_key" EBWebView "$app\\$runtime_version" ;;
  esac
  WINEPREFIX=$1 wineserver -w
}

run_leftovers() {  # prefix
  local case
  for case in version-entry folder-entry; do
    leftover "$1" "$case"
    run_missing "$1" "leftover-$case" 1000x700 ok
    uninstall_runtime "$1"
  done
}

# --- the record ---------------------------------------------------------------

rec() { cat "$record_dir/EmbeddedBrowserWebView.log" 2>/dev/null; }
rec_line() { rec | grep -m1 -- "$1"; }  # the first line with the text
page_played() { rec | grep -qx 'page played'; }
fresh_record() { rm -rf "$record_dir/EmbeddedBrowserWebView.log" "$record_dir/record" "$record_dir/EmbeddedBrowserWebView.fail"; }

# A value of the record's "at navigation" line: name=value.
at_navigation() { rec_line '^at navigation: ' | tr ' ' '\n' | sed -n "s/^$1=//p"; }

# A text as the stand-in quotes it: backslashes and quotes escaped.
rec_quoted() { local s=${1//\\/\\\\}; echo "\"${s//\"/\\\"}\""; }

# The answers: address, the file of dist/ the body must be byte for byte,
# its content type. A path that names no file, and an address on another
# host that the filter takes, get the page.
answers='http://app.localhost/ index.html text/html
http://app.localhost/styles.css styles.css text/css
http://app.localhost/app.js app.js text/javascript
http://app.localhost/missing index.html text/html
http://app.localhost/styles.css?v=2#top styles.css text/css
http://app.example.com/styles.css index.html text/html'

check_answers() {  # label
  local label=$1 uri file type line body want
  while read -r uri file type; do
    line=$(rec | grep -F -m1 "response \"$uri\" ")
    want="status=200 reason=\"OK\" headers=\"Access-Control-Allow-Origin: $app_origin\\r\\ncontent-type: $type\""
    body=$(echo "$line" | sed -n 's/.* body=\([^ ]*\) bytes=.*/\1/p')
    if [ -z "$line" ]; then
      fail "$label: no answer to $uri"
    elif [ "$(echo "$line" | sed 's/^response "[^"]*" //; s/ body=.*//')" != "$want" ]; then
      fail "$label: answer to $uri: got '$line', want '$want'"
    elif ! cmp -s "$record_dir/record/$body" "$root/dist/$file"; then
      fail "$label: answer to $uri: the body differs from dist/$file ($(cmp "$record_dir/record/$body" "$root/dist/$file" 2>&1))"
    else
      pass "$label: answer to $uri: 200 OK, $type, the bytes of dist/$file"
    fi
  done <<<"$answers"
  check_eq "$label: an address that no filter takes does not reach the application" \
    "$(rec | grep -F 'example.com/app.js' | paste -sd'|')" 'request "http://example.com/app.js" not routed: no filter takes it'
}

# The three calls on the message channel: a wrong key, a message without
# its key, a built-in command with the key of the start script.
check_bridge() {  # label
  local label=$1 key wrong
  key=$(sed -n 's/.*var invokeKey = "\([^"]*\)";.*/\1/p' "$record_dir/record/script-1.js" 2>/dev/null)
  wrong=$(sed -n 's/.*"key":"\([^"]*\)".*/\1/p' "$record_dir/record/message-1.txt" 2>/dev/null)
  check_eq "$label: the start script holds a key of 20 characters, the wrong key differs" \
    "${#key} ${#wrong} $([ "$key" != "$wrong" ] && echo differ)" "20 20 differ"
  check_eq "$label: a wrong key: no answer" "$(rec | grep -c 'ExecuteScript during=message-1 ')" 0
  check_eq "$label: a wrong key: standard error" "$(tr -d '\r' <"$out/$label.stderr")" "$wrong_key_line"
  if [ -n "$key" ] && grep -qF -e "$key" -e "$wrong" "$out/$label.stderr"; then
    fail "$label: standard error holds a key"
  else
    pass "$label: standard error holds neither key"
  fi
  local unreadable
  unreadable=$(rec | grep 'ExecuteScript during=message-2 ' | sed 's/^call [^ ]* ExecuteScript during=message-2 //; s/ handler=.*//')
  case $unreadable in
    '"console.error(\"orvane call bridge: '*'\");"') pass "$label: a message without its key: its reading error in the console: $unreadable" ;;
    *) fail "$label: a message without its key: got '$unreadable', want one console.error with the reading error" ;;
  esac
  check_eq "$label: a built-in command with the key: the failure callback with the refusal" \
    "$(rec | grep 'ExecuteScript during=message-3 ' | sed 's/^call [^ ]* ExecuteScript during=message-3 //; s/ handler=.*//')" \
    '"window.__ORVANE_INTERNALS__.runCallback(32, \"Command plugin:window|toggle_maximize not allowed by ACL\");"'
}

# The exit status, and when it is not 0 what the record and standard error
# end with, to tell where the run stopped.
check_exit() {  # label, what, seconds
  local status
  status=$(wait_for_exit "$1" "$3")
  if [ "$status" = 0 ]; then pass "$1: $2: 0"; return; fi
  fail "$1: $2: got '$status', want '0'; the record ends: $(rec | tail -n 4 | paste -sd'|'); standard error: $(tail -n 3 "$out/$1.stderr" | tr -d '\r' | paste -sd'|')"
}

# A put_Bounds with these bounds, which are also the client area then.
bounds_set() { rec | grep -q " put_Bounds $1 client=$1\$"; }
move_focus_count() { rec | grep -c ' MoveFocus '; }
focus_moved_since() { [ "$(move_focus_count)" -gt "$1" ]; }

# The runtime installed per machine: the whole run.
run_runtime() {  # prefix, label
  local prefix=$1 label=$2 win lad
  record_dir=$(runtime_record_dir "$prefix" machine)
  fresh_record
  lad=$(win_env "$prefix" LOCALAPPDATA)
  start_app "$prefix" "$label"
  if ! win=$(wait_for_window '^orvane - Graph' 120) || ! wait_until 120 page_played; then
    fail "$label: the page was not played; the record ends: $(rec | tail -n 3 | paste -sd'|')"
    tail -n 20 "$out/$label.stderr"
    end_app
    return
  fi
  pass "$label: the application found the stand-in, and the stand-in played the page"

  check_eq "$label: environment: entry point, user data folder, options" "$(rec_line '^entry ')" \
    "entry CreateWebViewEnvironmentWithOptionsInternal check-running-instance=1 runtime-type=0 user-data-folder=$(rec_quoted "$lad\\com.orvane.tech-preview") options=yes handler=yes"
  check_eq "$label: the start arguments" "$(rec_line '^options AdditionalBrowserArguments ')" \
    "options AdditionalBrowserArguments 0x00000000 $(rec_quoted "$runtime_args")"
  check_eq "$label: the controller's parent" "$(rec_line ' CreateCoreWebView2Controller ' | sed 's/^call [^ ]* //')" \
    'CreateCoreWebView2Controller parent-class="orvane-window" handler=yes'
  check_eq "$label: bounds at creation: the client area" "$(rec_line ' put_Bounds ' | sed 's/.* put_Bounds //')" \
    "0,0,1000,700 client=0,0,1000,700"
  check_eq "$label: settings at navigation: scripts, web messages, status bar, developer tools, zoom control; external drops" \
    "$(for s in script web-message status-bar dev-tools zoom-control external-drop; do echo -n "$s=$(at_navigation "$s") "; done)" \
    "script=1 web-message=1 status-bar=0 dev-tools=0 zoom-control=0 external-drop=0 "
  check_eq "$label: before navigation: filters, start scripts, request and message handlers" \
    "$(for s in filters scripts resource-handlers message-handlers; do echo -n "$s=$(at_navigation "$s") "; done)" \
    "filters=2 scripts=1 resource-handlers=1 message-handlers=1 "
  check_eq "$label: the filters" "$(rec | grep 'WebResourceRequestedFilter' | sed 's/^call [^ ]* //' | sort | paste -sd'|')" \
    'AddWebResourceRequestedFilterWithRequestSourceKinds "http://app.*" context=0 kinds=0xffffffff|AddWebResourceRequestedFilterWithRequestSourceKinds "http://bridge.*" context=0 kinds=0xffffffff'
  check_eq "$label: the navigation" "$(rec | grep ' Navigate ' | sed 's/^call [^ ]* //' | paste -sd'|')" \
    "Navigate \"$app_origin/\""
  check_answers "$label"
  check_bridge "$label"

  # The page's button answers the keyboard once the window is active again.
  local focused
  focused=$(move_focus_count)
  xdotool windowminimize --sync "$win" 2>/dev/null
  if timeout 60 xdotool windowactivate --sync "$win" 2>/dev/null && wait_until 30 focus_moved_since "$focused"; then
    pass "$label: the web view takes the focus when the window is activated: $(rec | grep ' MoveFocus ' | tail -n 1 | sed 's/^call [^ ]* //')"
  else
    fail "$label: no MoveFocus after the window was activated again"
  fi
  if xdotool windowsize "$win" 1100 800 2>/dev/null && wait_until 30 bounds_set 0,0,1100,800; then
    pass "$label: bounds after a resize: the client area 1100x800"
  else
    fail "$label: bounds after a resize to 1100x800: $(rec | grep ' put_Bounds ' | tail -n 1)"
  fi
  check_eq "$label: no dialog" "$(xdotool search --name '^Error$' 2>/dev/null | head -n 1)" ""

  ready_for_key "$label" "$win" "$title" && xdotool key alt+F4
  check_exit "$label" "exit status" 60
  check_eq "$label: the controller closed" "$(rec | grep -c ' Close$')" 1
  check_eq "$label: what the process still held at its end" "$(rec_line '^end ')" "end (process exit) held: none"
  check_eq "$label: calls the stand-in does not implement, after the close, on another thread; released too often" \
    "$(rec | grep -E 'unexpected slot|after-close|on another thread|over-release|no invocation key' | paste -sd'|')" ""
  end_app
}

# Per user, and both: the machine's installation comes first.
run_runtime_found() {  # prefix, label, wanted scope, other scope or "none"
  local prefix=$1 label=$2 want=$3 other=$4 win
  record_dir=$(runtime_record_dir "$prefix" "$want")
  fresh_record
  [ "$other" = none ] || rm -f "$(runtime_record_dir "$prefix" "$other")/EmbeddedBrowserWebView.log"
  start_app "$prefix" "$label"
  if ! win=$(wait_for_window '^orvane - Graph' 120) || ! wait_until 120 page_played; then
    fail "$label: the $want installation's stand-in did not play the page; its record ends: $(rec | tail -n 3 | paste -sd'|')"
    end_app
    return
  fi
  pass "$label: the application took the $want installation"
  ready_for_key "$label" "$win" "$title" && xdotool key alt+F4
  check_exit "$label" "exit status" 60
  # Read once the process has ended: a library loaded and not used says so
  # as it is loaded and as it is unloaded.
  if [ "$other" != none ]; then
    check_eq "$label: the $other installation was not loaded" \
      "$(paste -sd'|' "$(runtime_record_dir "$prefix" "$other")/EmbeddedBrowserWebView.log" 2>/dev/null)" ""
  fi
  end_app
}

# A step of the runtime fails: one line with the HRESULT on standard error,
# the window closes, the process ends by itself with 0 and no dialog.
failures_table='entry 0x80070002
environment 0x80070005
controller 0x8007139f'

run_runtime_failing() {  # prefix
  local prefix=$1 mode hr label
  record_dir=$(runtime_record_dir "$prefix" machine)
  while read -r mode hr; do
    label=failing-$mode
    fresh_record
    echo "$mode" >"$record_dir/EmbeddedBrowserWebView.fail"
    start_app "$prefix" "$label"
    check_exit "$label" "exit status, without a hang" 120
    check_eq "$label: the stand-in failed the step" "$(rec | grep -c "fails with $hr\$")" 1
    if [ "$(wc -l <"$out/$label.stderr")" = 1 ] && grep -qi "${hr#0x}" "$out/$label.stderr"; then
      pass "$label: one line on standard error with the HRESULT: $(tr -d '\r' <"$out/$label.stderr")"
    else
      fail "$label: standard error, wanted one line with $hr: $(paste -sd'|' "$out/$label.stderr")"
    fi
    if wait_until 10 no_app_window; then pass "$label: no window left"; else fail "$label: a window is left"; fi
    end_app
    rm -f "$record_dir/EmbeddedBrowserWebView.fail"
  done <<<"$failures_table"
}
