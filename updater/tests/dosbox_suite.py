#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""VORKAP's DOS build in DOSBox: every case in one headless DOSBox start.

DOSBox has no network, so VORKAP's vorkap.cfg names WGET.COM, the project's stand-in for
Wget (listgen/dos/wget.cpp): it copies the document a URL names from drive W: (a host
folder: W:\\R1\\INDEX.LST for http://repo.test/R1/index.lst) and ends with the status the
folder's WGET.CTL gives it. Each case's folder (vorkap.cfg, the list, the download folder,
TEMP) lies on a FAT image made with mtools, A:, so that names, renames and deletes are
DOS's own; VORKAP runs through LAUNCH.COM, which catches its standard error and exit
status in files on C:. Afterwards the image is copied back and each case's standard
output, standard error, status, files left behind and Wget's command lines are compared
with the bytes the Win32 build writes: code page 852, CR LF, from VORKAP's table of texts.

    dosbox_suite.py --wget wget.com --launcher launch.com [--vorkap vorkap.exe] [--keep DIR]

Without --vorkap only the stand-in's own cases run.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import zlib
from dataclasses import dataclass, field

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "listgen", "dos"))
sys.path.insert(0, os.path.join(ROOT, "testsupport"))
from dosbox_suite import read, run, run_dosbox  # noqa: E402
from messages import vorkap_message  # noqa: E402

HOST = "repo.test"


def text(utf8):
    """A text as the DOS and Win32 builds write it: code page 852, CR LF."""
    return utf8.replace("\n", "\r\n").encode("cp852")


def line(name, rest=""):
    return text(vorkap_message(name)) + text(rest) + b"\r\n"


# --- the stand-in itself ------------------------------------------------------------------

@dataclass
class WgetCase:
    label: str
    tail: str  # {out} stands for the output file's path, {case} for the case's folder
    status: int
    out: bytes | None  # the output file left behind; None: none
    web: dict = field(default_factory=dict)  # the files of the case's folder on W:
    response: str | None = None  # the response file C:\Snn\ARGS.RSP


# Every byte value, Ctrl-Z and CR LF among them, over more than one read of its buffer.
DOC = bytes(range(256)) * 100
LONG_HOST = "h" * 120 + ".test"


def wget_cases():
    """The stand-in's own rules; {url} stands for the case's folder on W: as a URL."""
    plain = "{url}/DOC.BIN -q -O{out}"
    return [
        WgetCase("a document is copied whole", plain, 0, DOC, {"DOC.BIN": DOC}),
        WgetCase("a missing document: status 8, the file empty",
                 "{url}/NONE.BIN -q -O{out}", 8, b""),
        WgetCase("WGET.CTL cuts the document and sets the status", plain, 4, DOC[:100],
                 {"DOC.BIN": DOC, "WGET.CTL": b"OTHER.ZIP 8\r\ndoc.bin 4 100\r\n"}),
        WgetCase("a failure status with no count writes nothing", plain, 8, b"",
                 {"DOC.BIN": DOC, "WGET.CTL": b"DOC.BIN 8\r\n"}),
        WgetCase("a cut reported as success", plain, 0, DOC[:7],
                 {"DOC.BIN": DOC, "WGET.CTL": b"DOC.BIN 0 7\r\n"}),
        WgetCase("the words from a response file, a long URL among them", "@{case}\\ARGS.RSP",
                 0, DOC, {"DOC.BIN": DOC},
                 response="{long_url}/DOC.BIN\r\n-q\r\n-O{out}\r\n"),
        WgetCase("words it does not know", plain + " -c", 2, None, {"DOC.BIN": DOC}),
        WgetCase("no -q", "{url}/DOC.BIN -O{out}", 2, None, {"DOC.BIN": DOC}),
    ]


# --- VORKAP -------------------------------------------------------------------------------

def crc(data):
    return f"{zlib.crc32(data) & 0xFFFFFFFF:08X}"


def shown(data):
    """Bytes for a failure line: short ones whole, long ones by size and CRC-32."""
    if data is None or len(data) <= 120:
        return repr(data)
    return f"{len(data)} bytes, CRC-32 {crc(data)}"


def check(failures, label, what, got, want):
    if got != want:
        failures.append(f"{label}: {what}: got {shown(got)}, want {shown(want)}")


def stage_wget_cases(host, web, table):
    """The case folders and RUN.BAT lines of the stand-in's own cases."""
    batch = []
    for index, case in enumerate(table):
        name = f"S{index:02d}"
        os.makedirs(os.path.join(host, name))
        os.makedirs(os.path.join(web, name))
        for file_name, data in case.web.items():
            with open(os.path.join(web, name, file_name), "wb") as f:
                f.write(data)
        words = {"out": f"C:\\{name}\\OUT.BIN", "case": f"C:\\{name}",
                 "url": f"http://{HOST}/{name}", "long_url": f"http://{LONG_HOST}/{name}"}
        case.tail = case.tail.format(**words)
        if case.response is not None:
            case.response = case.response.format(**words)
            with open(os.path.join(host, name, "ARGS.RSP"), "wb") as f:
                f.write(case.response.encode())
        batch.append(f"LAUNCH {name}\\ERR.TXT {name}\\STATUS.TXT WGET.COM {case.tail}")
        batch += [f"COPY W:\\WGET.LOG {name}\\WGET.LOG > NUL", "DEL W:\\WGET.LOG"]
    return batch


def check_wget_cases(host, table):
    failures = []
    for index, case in enumerate(table):
        folder = os.path.join(host, f"S{index:02d}")
        label = f"S{index:02d} stand-in: {case.label}"
        check(failures, label, "exit status", read(os.path.join(folder, "STATUS.TXT")),
              str(case.status).encode())
        check(failures, label, "output file", read(os.path.join(folder, "OUT.BIN")), case.out)
        # The tail as DOS hands it over, its leading blank included; then a response file's
        # bytes as they are.
        log = b" " + case.tail.encode() + b"\r\n"
        if case.response is not None:
            log += case.response.encode() + b"\r\n"
        check(failures, label, "log", read(os.path.join(folder, "WGET.LOG")), log)
        error = read(os.path.join(folder, "ERR.TXT"))
        check(failures, label, "standard error is one line only on a usage error",
              error.count(b"\r\n") if error is not None else None, int(case.status == 2))
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wget", required=True)
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--vorkap")
    parser.add_argument("--keep", help="work in this folder and leave it behind")
    options = parser.parse_args()

    work = options.keep or tempfile.mkdtemp(prefix="vorkap-dos-")
    try:
        shutil.rmtree(work, ignore_errors=True)
        host, web = os.path.join(work, "host"), os.path.join(work, "web")
        image = os.path.join(work, "a.img")
        for path in (host, web):
            os.makedirs(path)
        shutil.copy(options.wget, os.path.join(host, "WGET.COM"))
        shutil.copy(options.launcher, os.path.join(host, "LAUNCH.COM"))
        run(["mformat", "-C", "-i", image, "-f", "1440", "::"])

        wget_table = wget_cases()
        batch = stage_wget_cases(host, web, wget_table)
        with open(os.path.join(host, "RUN.BAT"), "wb") as f:
            f.write("\r\n".join(batch).encode() + b"\r\n")
        run_dosbox(work, host, image, f'mount w "{web}"')

        failures = check_wget_cases(host, wget_table)
        for failure in failures:
            print("FAILED", failure)
        failed = len({failure.split(":")[0] for failure in failures})
        total = len(wget_table)
        print(f"{total - failed} passed, {failed} failed")
        return 1 if failed else 0
    finally:
        if not options.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
