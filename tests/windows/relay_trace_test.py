#!/usr/bin/python3
"""The relay trace reader on a small trace in wine's format, with what makes
reading it hard: other threads' lines in between, nested calls, strings
with commas and escapes, and lines that are no trace.

    /usr/bin/python3 tests/windows/relay_trace_test.py
"""
import unittest

import relay_trace

TRACE = r'''0024:trace:relay:load_list L"RelayInclude" = L"user32.CreateWindowExW"
0024:Call user32.SetProcessDpiAwarenessContext(fffffffffffffffc) ret=1400109eb
0030:Call user32.SetProcessDPIAware() ret=150000000
0024:Ret  user32.SetProcessDpiAwarenessContext() retval=00000000 ret=1400109eb
0030:Ret  user32.SetProcessDPIAware() retval=00000001 ret=150000000
0024:Call shcore.SetProcessDpiAwareness(00000002) ret=14000ff0f
0024:Ret  shcore.SetProcessDpiAwareness() retval=80070005 ret=14000ff0f
0030:Call user32.CreateWindowExW(00000000,31c5fa7e0 L"orvane-window, not",00000000,00000000,00000000,00000000,00000000,00000000,00000000,00000000,31c5d0000,00000000) ret=31c5d6271
0024:Call user32.CreateWindowExW(00000000,1400570c6 L"orvane-window",00b94100 L"orvane - Graph Visualization(Tech Preview)",00cf0000,80000000,80000000,000003f0,1000002d7,00000000,00000000,140000000,00b940d0) ret=14000f41e
0024:Ret  user32.CreateWindowExW() retval=00010052 ret=14000f41e
0024:Call user32.SetProcessDPIAware() ret=14000ff0f
0024:Ret  user32.SetProcessDPIAware() retval=00000001 ret=14000ff0f
0024:Call shell32.ShellExecuteW(00000000,00000000,0011c468 L"https://example.test/a,b?c=\"d\"",00000000,00000000,00000001) ret=140011c4e
0030:Call shell32.ShellExecuteW(00000000,00a0 L"open",0011c468 L"https://other.test/",00000000,00000000,00000001) ret=140011c4e
0024:Ret  shell32.ShellExecuteW() retval=00000021 ret=140011c4e
0024:Call user32.DestroyWindow(00010052) ret=14000f569
0024:Call user32.DestroyWindow(0001006c) ret=2fb444ada
0024:Ret  user32.DestroyWindow() retval=00000000 ret=2fb444ada
0030:Call user32.DestroyWindow(00020010) ret=2fb444ada
0030:Ret  user32.DestroyWindow() retval=00000000 ret=2fb444ada
0024:Ret  user32.DestroyWindow() retval=00000001 ret=14000f569
0024:Call user32.DestroyWindow(00010074) ret=2fb444ada
0024:Call user32.DestroyWindow(00010076) ret=2fb444ada
0024:Ret  user32.DestroyWindow() retval=00000001 ret=2fb444ada
0024:Ret  user32.DestroyWindow() retval=00000000 ret=2fb444ada
0024:Starting thread proc 0x140001000 (arg=0x0)
0038:trace:relay:RELAY_InitDebugLists L"RelayExclude" = L""
err:heap:validate_used_block heap 0000000000240000, block 000000000024A3B0: invalid block
0024:Call user32.DestroyWindow(00010080) ret=2fb444ada
'''.splitlines(keepends=True)


class RelayTraceTest(unittest.TestCase):
    def test_main_thread_is_the_one_that_creates_the_main_window(self):
        self.assertEqual(relay_trace.main_thread(TRACE), '0024')
        self.assertIsNone(relay_trace.main_thread(TRACE[:8]))

    def test_dpi_calls_of_that_thread_up_to_the_window_with_results_in_hex(self):
        self.assertEqual(relay_trace.dpi_order(TRACE, '0024'),
                         'SetProcessDpiAwarenessContext(fffffffffffffffc)=0 SetProcessDpiAwareness(00000002)=80070005 '
                         'CreateWindowExW(orvane-window)')

    def test_refused_destroys_pair_each_return_with_its_own_call(self):
        # An outer call that succeeds around a refused inner one, then one
        # refused around an inner one that succeeds; an unanswered call at
        # the end counts as no refusal.
        self.assertEqual(relay_trace.refused_destroys(TRACE, '0024'), '0001006c 00010074')
        self.assertEqual(relay_trace.refused_destroys(TRACE, '0030'), '00020010')

    def test_shell_executes_keep_commas_and_escapes_of_the_address(self):
        self.assertEqual(relay_trace.shell_executes(TRACE, '0024'), r'00000000 L"https://example.test/a,b?c=\"d\""')
        self.assertEqual(relay_trace.shell_executes(TRACE, '0030'), '00a0 L"open" L"https://other.test/"')

    def test_besides_trace_keeps_only_what_is_no_trace(self):
        self.assertEqual(relay_trace.besides_trace(TRACE),
                         'err:heap:validate_used_block heap 0000000000240000, block 000000000024A3B0: invalid block')


if __name__ == '__main__':
    unittest.main()
