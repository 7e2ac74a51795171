#!/usr/bin/env python3
"""texts-from-docs.py translations.md header.h

The expected texts of the language tests, from the reviewed tables of
docs/translations.md: under each heading "### `TEXT_...`" (or `SETUP_...`), a row
"| Language `tag` | text | back-translation |" a language. A literal \\r\\n
is a line break. Writes a C++ table of (text, tag, pattern). Fails on a
text longer than the programs leave room for (kLongestPattern, 1,024 units)."""
import re
import sys

HEADING = re.compile(r"^### `((?:TEXT|SETUP)_[A-Z_]+)`")
LONGEST_PATTERN = 1024
ROW = re.compile(r"^\| [^|`]*`([A-Za-z-]+)` \|([^|]*)\|[^|]*\|$")


def escaped(text):
    out = []
    for unit in text.encode("utf-16-le").decode("utf-16-le"):
        code = ord(unit)
        if unit == "\r":
            out.append("\\r")
        elif unit == "\n":
            out.append("\\n")
        elif unit in '"\\':
            out.append("\\" + unit)
        elif 0x20 <= code < 0x7F:
            out.append(unit)
        elif code > 0xFFFF:
            out.append("\\U%08X" % code)
        else:
            out.append("\\u%04X" % code)
    return "".join(out)


def main(source, target):
    rows = []
    text = None
    for line in open(source, encoding="utf-8"):
        line = line.rstrip("\n")
        heading = HEADING.match(line)
        if heading:
            text = heading.group(1)
            continue
        row = ROW.match(line)
        if text and row:
            pattern = row.group(2).strip(" ").replace("\\r\\n", "\r\n")
            if len(pattern.encode("utf-16-le")) // 2 > LONGEST_PATTERN:
                sys.exit(f"{source}: {text} in {row.group(1)} is longer than {LONGEST_PATTERN} units")
            rows.append((text, row.group(1), pattern))
    if not rows:
        sys.exit(f"{source}: no texts found")
    with open(target, "w", encoding="utf-8") as out:
        out.write("// Made by texts-from-docs.py from docs/translations.md.\n#pragma once\n\n")
        out.write("struct DocumentedText {\n    const char* text;\n    const char* language;\n"
                  "    const wchar_t* pattern;\n};\n\n")
        out.write("const DocumentedText kDocumentedTexts[] = {\n")
        for text, language, pattern in rows:
            out.write(f'    {{"{text}", "{language}", L"{escaped(pattern)}"}},\n')
        out.write("};\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
