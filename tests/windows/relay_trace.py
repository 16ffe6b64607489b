#!/usr/bin/python3
"""Reads what the application did from wine's relay trace (WINEDEBUG=+relay
with a RelayInclude list), as run.sh saves it from the application's
standard error. Every query but the last looks only at the thread that
creates the main window:

    /usr/bin/python3 tests/windows/relay_trace.py TRACE QUERY

    main-thread       that thread's number
    dpi-order         its DPI-awareness calls with their results, up to the
                      main window's creation
    refused-destroys  the handles its DestroyWindow calls refused
    shell-executes    the verb and the address of each ShellExecuteW call
    besides-trace     every line of standard error that is not trace

Prints the answer; exits 1 when the trace has no main window, 2 on a wrong
call.
"""
import re
import sys

MAIN_WINDOW_CLASS = 'orvane-window'

# "0024:Call user32.DestroyWindow(00010052) ret=14000f569"
# "0024:Ret  user32.DestroyWindow() retval=00000001 ret=14000f569"
LINE = re.compile(r'^([0-9a-f]+):(Call|Ret ) ([a-z0-9_]+)\.([A-Za-z0-9_]+)\((.*)\)(?: retval=([0-9a-f]+))? ret=[0-9a-f]+$')
TRACE = re.compile(r'^[0-9a-f]+:(Call |Ret  |Starting thread proc |trace:relay:)')
DPI_CALLS = ('SetProcessDpiAwarenessContext', 'SetProcessDpiAwareness', 'SetProcessDPIAware')


class Call:
    def __init__(self, thread, kind, function, args, retval):
        self.thread, self.kind, self.function, self.args, self.retval = thread, kind, function, args, retval


def arguments(text):
    """A call's arguments as the trace prints them: numbers in hex, and a
    string as its address, a blank and L"..." with backslash escapes. A
    string may hold commas, so the list is split outside quotes only."""
    args, current, quoted, escaped = [], '', False, False
    for c in text:
        if quoted:
            current += c
            if escaped:
                escaped = False
            elif c == '\\':
                escaped = True
            elif c == '"':
                quoted = False
        elif c == '"':
            quoted = True
            current += c
        elif c == ',':
            args.append(current)
            current = ''
        else:
            current += c
    if text:
        args.append(current)
    return args


def string_of(arg):
    """The L"..." part of a string argument, as printed; the number alone for
    a null or a non-string argument."""
    address, _, text = arg.partition(' ')
    return text or address


def calls(lines):
    for line in lines:
        m = LINE.match(line.rstrip('\r\n'))
        if m:
            thread, kind, _dll, function, args, retval = m.groups()
            yield Call(thread, kind.strip(), function, arguments(args), retval)


def main_thread(lines):
    for c in calls(lines):
        if c.kind == 'Call' and c.function == 'CreateWindowExW' and len(c.args) > 1 and \
                string_of(c.args[1]) == f'L"{MAIN_WINDOW_CLASS}"':
            return c.thread
    return None


def on_thread(lines, thread):
    return (c for c in calls(lines) if c.thread == thread)


def dpi_order(lines, thread):
    """ "SetProcessDpiAwarenessContext(fffffffffffffffc)=0 ... CreateWindowExW(orvane-window)" """
    out, pending = [], None
    for c in on_thread(lines, thread):
        if c.function in DPI_CALLS:
            if c.kind == 'Call':
                pending = f'{c.function}({",".join(c.args)})'
            elif pending:
                out.append(f'{pending}={int(c.retval, 16):x}')
                pending = None
        elif c.kind == 'Call' and c.function == 'CreateWindowExW' and len(c.args) > 1 and \
                string_of(c.args[1]) == f'L"{MAIN_WINDOW_CLASS}"':
            out.append(f'CreateWindowExW({MAIN_WINDOW_CLASS})')
            break
    return ' '.join(out)


def refused_destroys(lines, thread):
    """The handles for which DestroyWindow returned 0; the calls nest (a
    window's destruction can destroy others from its messages)."""
    stack, refused = [], []
    for c in on_thread(lines, thread):
        if c.function != 'DestroyWindow':
            continue
        if c.kind == 'Call':
            stack.append(c.args[0] if c.args else '')
        elif stack:
            handle = stack.pop()
            if int(c.retval, 16) == 0:
                refused.append(handle)
    return ' '.join(refused)


def shell_executes(lines, thread):
    """ 'VERB L"ADDRESS"' a call, one a line; the verb as the trace prints
    it, so a null verb reads 00000000."""
    return '\n'.join(f'{c.args[1]} {string_of(c.args[2])}' for c in on_thread(lines, thread)
                     if c.kind == 'Call' and c.function == 'ShellExecuteW' and len(c.args) > 2)


def besides_trace(lines):
    return ''.join(line for line in lines if not TRACE.match(line)).rstrip('\n')


QUERIES = {
    'dpi-order': dpi_order,
    'refused-destroys': refused_destroys,
    'shell-executes': shell_executes,
}


def main(argv):
    if len(argv) != 3 or argv[2] not in ('main-thread', 'besides-trace', *QUERIES):
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], encoding='utf-8', errors='replace', newline='') as f:
        lines = [line.replace('\r\n', '\n') for line in f]
    query = argv[2]
    if query == 'besides-trace':
        print(besides_trace(lines))
        return 0
    thread = main_thread(lines)
    if thread is None:
        print(f'no CreateWindowExW call for the class {MAIN_WINDOW_CLASS} in {argv[1]}', file=sys.stderr)
        return 1
    print(thread if query == 'main-thread' else QUERIES[query](lines, thread))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
