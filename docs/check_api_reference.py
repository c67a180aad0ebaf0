#!/usr/bin/env python3
"""Checks the API reference Doxygen made: check_api_reference.py HTML_DIR. The main page shows the README's
pictures, no text shows a backslash that Markdown meant as an escape, every public member has a brief line,
and each component's class page has an example."""
import glob
import html
import os
import re
import sys

root = sys.argv[1]
failures = []
main = open(os.path.join(root, "index.html"), encoding="utf-8").read()
pictures = re.findall(r'<img src="([^"]+)"[^>]*class="inline"', main)
if len(pictures) < 4:
    failures.append(f"the main page shows {len(pictures)} pictures")
failures += [f"picture {p} is not beside the page" for p in pictures if not os.path.exists(os.path.join(root, p))]
for page in glob.glob(os.path.join(root, "*.html")):
    text = html.unescape(re.sub(r"<[^>]+>", "", open(page, encoding="utf-8").read()))
    for escape in re.findall(r"\\[|*_`#\[\]]", text):
        failures.append(f"{os.path.basename(page)} shows {escape!r}")
    if os.path.basename(page).startswith("class") and not page.endswith("-members.html"):
        rows = re.findall(r'<tr class="memitem:[^"]*"[^>]*>(.*?)</tr>\s*(<tr class="memdesc:)?',
                          open(page, encoding="utf-8").read(), re.S)
        for row, brief in rows:
            # A template's parameters stand in a row of their own, above the member they belong to.
            if not brief and 'class="memTemplParams"' not in row:
                failures.append(f"{os.path.basename(page)}: no brief for {' '.join(re.sub('<[^>]+>', '', row).split())}")
for component in ("SortX", "FFTX", "LeastSqX", "RootX", "KalmanFtX", "SigProcX", "EncryptX", "StandaloneContainer",
                  "PropertyBag"):
    page = open(os.path.join(root, f"classorvalisx_1_1{component}.html"), encoding="utf-8").read()
    if '<dt>Example</dt><dd><div class="fragment">' not in page:
        failures.append(f"{component}'s page has no example")
print("\n".join(failures) if failures else "the API reference is complete")
sys.exit(1 if failures else 0)
