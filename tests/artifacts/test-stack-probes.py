#!/usr/bin/env python3
"""The stack check against short disassemblies whose verdict is known: each
way of stepping past the guard page it must name, and the inline probe loop,
the small frame and the frame pointer's restore it must let pass."""
import os
import runpy
import sys
import types

here = os.path.dirname(os.path.abspath(__file__))
# The check's file name has a dash, so it is run for its functions, not imported.
stack_probes = types.SimpleNamespace(**runpy.run_path(os.path.join(here, "stack-probes.py")))


def line(address, code, text):
    return f"  {address:x}:\t{code} \t{text}"


PROBE_LOOP = [
    line(0x401000, "53", "push   %ebx"),
    line(0x401001, "8d 9c 24 00 00 ff ff", "lea    -0x10000(%esp),%ebx"),
    line(0x401008, "81 ec 00 10 00 00", "sub    $0x1000,%esp"),
    line(0x40100e, "83 0c 24 00", "orl    $0x0,(%esp)"),
    line(0x401012, "39 dc", "cmp    %ebx,%esp"),
    line(0x401014, "75 f2", "jne    401008"),
    line(0x401016, "83 ec 0c", "sub    $0xc,%esp"),
]

CASES = [
    ("the inline probe loop", PROBE_LOOP, False),
    ("a small frame", [line(0x401000, "83 ec 20", "sub    $0x20,%esp")], False),
    ("a frame pointer's restore", [line(0x401000, "8d 65 f4", "lea    -0xc(%ebp),%esp")], False),
    ("two pages at once", [line(0x401000, "81 ec 00 20 00 00", "sub    $0x2000,%esp")], True),
    ("two pages down by an add", [line(0x401000, "81 c4 00 e0 ff ff", "add    $0xffffe000,%esp")], True),
    ("a frame freed by the sub of a negative", [line(0x401000, "83 ec 80", "sub    $0xffffff80,%esp")], False),
    ("a page not touched next", [line(0x401000, "81 ec 00 10 00 00", "sub    $0x1000,%esp"),
                                 line(0x401006, "39 dc", "cmp    %ebx,%esp")], True),
    ("an amount known at run time (___chkstk_ms)", [line(0x401000, "29 c4", "sub    %eax,%esp")], True),
    ("far below a frame pointer", [line(0x401000, "8d a5 00 e0 ff ff", "lea    -0x2000(%ebp),%esp")], True),
    ("nothing it can read", ["remover.exe:     file format pei-i386"], True),
]

failed = 0
for name, lines, fault_expected in CASES:
    found = list(stack_probes.faults(lines))
    if bool(found) != fault_expected:
        failed += 1
        print(f"{name}: {'no fault named' if fault_expected else 'named ' + '; '.join(found)}", file=sys.stderr)
sys.exit(1 if failed else 0)
