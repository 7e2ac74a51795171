#!/usr/bin/env python3
"""stack-probes.py < DISASSEMBLY   (i686 objdump -d of a program)

Windows commits a thread's stack a page at a time, as each access reaches
the guard page below what is committed; an access past the guard page is a
crash, or lands in whatever lies below the stack. So the stack pointer may
go down by at most a page before that page is touched. Fails, naming the
instruction, on any move of %esp downward by more than a page, on a page's
move not followed at once by a touch of the new top, and on a move by an
amount only known at run time. The programs probe inline, a page at a time
(-fstack-clash-protection); ___chkstk_ms, which probes for the size in
%eax, is not used and would fail here.
"""
import re
import sys

PAGE = 0x1000
instruction = re.compile(r"^\s*([0-9a-f]+):\s+(?:[0-9a-f]{2} )+\s*(\S+)\s*(.*)$")


def faults(lines):
    decoded = [m.groups() for m in map(instruction.match, lines) if m]
    if not decoded:
        # Output it cannot read would otherwise pass as a program that never moves its stack.
        yield "no instruction read: not objdump -d output"
        return
    for i, (address, mnemonic, operands) in enumerate(decoded):
        operands = operands.split("#")[0].strip()
        if not operands.endswith(",%esp") or mnemonic not in ("sub", "add", "lea"):
            continue
        source = operands[: -len(",%esp")]
        if mnemonic == "lea":
            step = re.fullmatch(r"(-?)(?:0x([0-9a-f]+))?\((%e[a-z]{2})\)", source)
            if not step:
                yield f"{address}: {mnemonic} {operands}: %esp set from elsewhere"
                continue
            down = int(step.group(2) or "0", 16) if step.group(1) else 0
            # From a frame pointer (a function that aligns its stack): the
            # restore before the return, within what the frame touched.
            if step.group(3) != "%esp" and down <= PAGE:
                continue
            if step.group(3) != "%esp":
                yield f"{address}: {mnemonic} {operands}: more than a page below a frame pointer"
                continue
        elif source.startswith("$0x"):
            # An immediate of 2**31 or more is negative: "sub $0xffffff80" (the
            # short form of "add $0x80") moves %esp up, "add $0xffffe000" down.
            amount = int(source[3:], 16)
            signed = amount - 2**32 if amount >= 2**31 else amount
            down = max(signed if mnemonic == "sub" else -signed, 0)
        else:
            yield f"{address}: {mnemonic} {operands}: by an amount known only at run time"
            continue
        if down > PAGE:
            yield f"{address}: {mnemonic} {operands}: more than a page at once"
        elif down == PAGE:
            touch = decoded[i + 1] if i + 1 < len(decoded) else None
            if touch is None or not re.search(r"(^|,)\(%esp\)", touch[2]):
                yield f"{address}: {mnemonic} {operands}: a page down, not touched next"


def main():
    found = list(faults(sys.stdin.read().splitlines()))
    for fault in found:
        print(fault, file=sys.stderr)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
