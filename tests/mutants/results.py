#!/usr/bin/env python3
"""results.py JUNIT LOG REGEX: what became of the tests a patch names.
results.py --presets REGEX: which build trees hold the tests REGEX names.

JUNIT is the file CTest wrote with --output-junit, LOG its console output,
REGEX the patch's '# tests:' expression. Only the tests that expression names
count (CTest also runs the fixtures they need); how each ended is read from
CTest's own line for it, since its JUnit file writes a timeout or a crash as
a plain failure. Prints one line a named test, and exits with:
  0   every named test passed
  1   a named test failed: its own check failed on the patched build
  97  none failed, but one timed out, crashed or did not run
  98  the Wine prefix did not start
  99  no named test ran

With --presets, prints a line "PRESET EXPRESSION" for each preset the tests
are in: the expression's alternatives at its top level (a '|' outside
parentheses and brackets) that begin with "native" (or "^native") name the
native preset's tests, the others the windows preset's.
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

# The prefix fixtures: run with the tests, never named by a patch.
FIXTURE = re.compile(r'^wine(32)?\.prefix\.(start|stop)$')
PREFIX_START = re.compile(r'^wine(32)?\.prefix\.start$')


def endings(log):
    """How CTest says each test ended: 'Passed', 'Failed', 'Timeout', 'Exception' or 'Not Run'
    (what may follow, such as the kind of exception or a required expression not found, aside)."""
    ended = {}
    line = re.compile(r'^\s*\d+/\d+ Test +#\d+: (\S+) \.*\s*(?:\*\*\*)?(Passed|Failed|Timeout|Exception|Not Run)\b')
    for text in log.splitlines():
        match = line.match(text)
        if match:
            ended[match.group(1)] = match.group(2)
    return ended


def verdict(junit_text, log, regex):
    named = re.compile(regex)
    ended = endings(log)
    cases = ElementTree.fromstring(junit_text).iter('testcase')
    results = []
    for case in cases:
        name = case.get('name')
        status = case.get('status')
        if PREFIX_START.match(name) and status != 'run':
            return 98, [f'{name}: the prefix did not start']
        if FIXTURE.match(name) or not named.search(name):
            continue
        if status == 'run':
            results.append((name, 'passed'))
        elif status == 'fail' and ended.get(name) == 'Failed':
            results.append((name, 'failed'))
        elif status == 'fail':
            results.append((name, (ended.get(name) or 'ended unreadably').lower()))
        else:
            results.append((name, 'not run'))
    lines = [f'{name}: {result}' for name, result in results]
    if any(result == 'failed' for _, result in results):
        return 1, lines
    if any(result != 'passed' for _, result in results):
        return 97, lines
    if not results:
        return 99, lines
    return 0, lines


def presets(regex):
    """The expression split into the part each preset's tests answer, as (preset, expression)."""
    alternatives, current, depth, escaped, in_class = [], '', 0, False, False
    for char in regex:
        if escaped:
            escaped = False
        elif char == '\\':
            escaped = True
        elif in_class:
            in_class = char != ']'
        elif char == '[':
            in_class = True
        elif char == '(':
            depth += 1
        elif char == ')':
            depth -= 1
        elif char == '|' and depth == 0:
            alternatives.append(current)
            current = ''
            continue
        current += char
    alternatives.append(current)
    parts = {}
    for alternative in alternatives:
        preset = 'native' if re.match(r'\^?native', alternative) else 'windows'
        parts.setdefault(preset, []).append(alternative)
    return [(preset, '|'.join(parts[preset])) for preset in ('native', 'windows') if preset in parts]


def main():
    if sys.argv[1:2] == ['--presets']:
        for preset, part in presets(sys.argv[2]):
            print(preset, part)
        return 0
    junit, log, regex = sys.argv[1:]
    try:
        with open(junit, encoding='utf-8') as file:
            junit_text = file.read()
    except OSError:
        print('mutants: CTest wrote no results')
        return 99
    with open(log, encoding='utf-8', errors='replace') as file:
        code, lines = verdict(junit_text, file.read(), regex)
    for line in lines:
        print(line)
    return code


if __name__ == '__main__':
    sys.exit(main())
