#!/usr/bin/env python3
"""minify-manifest.py IN OUT: the manifest without comments and the blanks
between and inside its tags, so that the resource costs no more than it says."""
import re
import sys

text = open(sys.argv[1], encoding="utf-8").read()
text = re.sub(r"<!--.*?-->", "", text, flags=re.S)
text = re.sub(r">\s+<", "><", text)
text = re.sub(r"\s+", " ", text).strip()
open(sys.argv[2], "w", encoding="utf-8", newline="").write(text)
