# SPDX-License-Identifier: GPL-2.0-or-later
"""The programs' messages as their users read them, for the Python harnesses (the DOSBox
suite, the release check, the benchmark): read from the same tables as the C++ suites,
vorkap_messages.txt and tandel_messages.txt beside this file.

Each table line is a name, a blank and the text in double quotes, in UTF-8; \\n stands for
a line end, \\" and \\\\ for themselves, @VERSION@ for the project's version."""

import ast
import functools
import os
import re
from dataclasses import dataclass

HERE = os.path.dirname(os.path.abspath(__file__))


@functools.cache
def project_version():
    """The version of project() in the root CMakeLists.txt, which the usage screens show."""
    with open(os.path.join(HERE, "..", "CMakeLists.txt"), encoding="utf-8") as cmake:
        found = re.search(r"^project\([^)]*\bVERSION\s+([^\s)]+)", cmake.read(), re.M)
    return found.group(1)


@functools.cache
def table(program):
    """Every message of the program ("vorkap" or "tandel") by name, as UTF-8 text."""
    messages = {}
    with open(os.path.join(HERE, f"{program}_messages.txt"), encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            name, quoted = line.split(" ", 1)
            text, i = "", 1
            while i < len(quoted) - 1:
                if quoted[i] == "\\" and i + 2 < len(quoted):
                    i += 1
                    text += "\n" if quoted[i] == "n" else quoted[i]
                else:
                    text += quoted[i]
                i += 1
            messages[name] = text.replace("@VERSION@", project_version())
    return messages


def vorkap_message(name):
    return table("vorkap")[name]


def tandel_message(name):
    return table("tandel")[name]


@dataclass(frozen=True)
class Platform:
    """What a platform's builds write: the facts of cmake/platform_facts.txt, the table the
    programs and testsupport/platform.h take theirs from."""
    encoding: str  # of the messages
    line_end: bytes
    tandel_messages_end_lines: bool  # a line end after TANDEL's message, the last line too
    problems_on_standard_error: bool  # VORKAP's failure lines, apart from its progress
    readme: str  # where the release puts the read-me the usage screens name
    licence: str  # and the licence


# Where the Debian package, which the harnesses check, puts the Linux programs' documents.
DEBIAN_DOCS = "/usr/share/doc/vorkap-tandel/"
PLATFORM_NAMES = ("posix", "win32", "dos")
BOOLS = {"true": True, "false": False}  # the C++ literals; the texts read as Python's do


def read_platform_facts():
    """Each platform's facts by name, from the table's lines of a fact and three literals."""
    facts = {name: {} for name in PLATFORM_NAMES}
    path = os.path.join(HERE, "..", "cmake", "platform_facts.txt")
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            if not line[:1].isalpha():
                continue
            fact, *values = line.split()
            for name, value in zip(PLATFORM_NAMES, values, strict=True):
                value = value.replace("@DOC_FOLDER@", DEBIAN_DOCS)
                facts[name][fact] = BOOLS[value] if value in BOOLS else ast.literal_eval(value)
    return {name: Platform("utf-8" if f["messages_in_utf8"] else "cp852",
                           f["line_end"].encode(), f["tandel_messages_end_lines"],
                           f["problems_on_standard_error"], f["readme_path"], f["licence_path"])
            for name, f in facts.items()}


PLATFORMS = read_platform_facts()


def platform_bytes(text, platform):
    """A text of the tables as the platform's programs write it."""
    return text.encode(PLATFORMS[platform].encoding).replace(b"\n", PLATFORMS[platform].line_end)


def tandel_message_bytes(name, platform):
    """TANDEL's message as it writes it on the platform, its line end (if any) included."""
    facts = PLATFORMS[platform]
    text = tandel_message(name).replace("@README@", facts.readme).replace("@LICENCE@",
                                                                           facts.licence)
    return platform_bytes(text, platform) + (
        facts.line_end if facts.tandel_messages_end_lines else b"")


def vorkap_line_bytes(text, platform):
    """One line of VORKAP's output on the platform."""
    return platform_bytes(text, platform) + PLATFORMS[platform].line_end
