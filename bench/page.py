# SPDX-License-Identifier: GPL-2.0-or-later
"""docs/performance.md, which two benchmarks write: bench/run the page, bench/dosbox its
section on the DOS build. Each keeps the other's figures as the page holds them."""

import os
import time

PAGE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "docs",
                    "performance.md")
DOS_HEADING = "## The DOS build in DOSBox"
# The section that the DOS build's goes before, when the page has none yet.
BEFORE_DOS = "## What is timed"


def moment():
    """When, and under what load, figures are taken: the date and the load average."""
    return {"date": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()),
            "load": os.getloadavg()[0]}


def read_lines():
    if not os.path.exists(PAGE):
        return []
    with open(PAGE, encoding="utf-8") as page:
        return page.read().splitlines()


def section(lines, heading):
    """The lines of the section under the heading, the heading included, up to the next
    section; [] when the page has none."""
    if heading not in lines:
        return []
    start = lines.index(heading)
    end = next((n for n in range(start + 1, len(lines)) if lines[n].startswith("## ")),
               len(lines))
    return lines[start:end]


def dos_section():
    return section(read_lines(), DOS_HEADING)


def with_dos_section(lines, dos):
    """The page's lines with `dos` in place of its DOS section, or before BEFORE_DOS (else at
    the end) when it has none."""
    old = section(lines, DOS_HEADING)
    if old:
        start = lines.index(DOS_HEADING)
        return lines[:start] + dos + lines[start + len(old):]
    at = lines.index(BEFORE_DOS) if BEFORE_DOS in lines else len(lines)
    return lines[:at] + dos + lines[at:]


def write_lines(lines):
    with open(PAGE, "w", encoding="utf-8") as page:
        page.write("\n".join(lines) + "\n")
