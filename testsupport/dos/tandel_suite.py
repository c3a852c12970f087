#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""TANDEL.COM's DOS suite: one table of cases, run in DOSBox or on the real FreeDOS kernel
in QEMU (dos_machines.py), each case a step of the machine's batch.

The metadata files live on a FAT floppy image made with mtools, so that DOS's directory
search returns them in raw directory order and leaves hidden and system files out. DOSBox's
shell neither redirects standard error nor gives exit statuses, so every case runs through
LAUNCH.COM, which writes both to files on C:. Each case checks the exact bytes of standard
error, standard output and the list, and the exit status, the same bytes on both machines;
then the Linux build of TANDEL runs over the files copied back off the image and must
write the same records. A case one machine cannot run says why in its not_on. On FreeDOS
the cases are split into batches, each a boot of its own, side by side.

    tandel_suite.py --tandel tandel.com --launcher launch.com [--linux tandel]
                    [--machine dosbox|freedos] [--keep DIR]
"""

import argparse
import os
import shutil
import subprocess
import sys
from dataclasses import dataclass, field

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from dos_machines import (BATCHES, MACHINES, Step, in_batches, read, run,  # noqa: E402
                          run_side_by_side, work_folder)
from messages import table, tandel_message_bytes  # noqa: E402


def tandel_messages():
    """TANDEL's messages as the DOS build writes them."""
    return {name: tandel_message_bytes(name, "dos") for name in table("tandel")}


MESSAGES = tandel_messages()
USAGE = MESSAGES["usage"]
NO_DOSDIR = MESSAGES["dosdir_not_set"]
DOSDIR_BACKSLASH = MESSAGES["dosdir_ends_with_backslash"]
NO_OUTPUT = MESSAGES["cannot_open_output"]
NO_MEMORY = MESSAGES["out_of_memory"]
CANNOT_OPEN = MESSAGES["cannot_open"]
CANNOT_READ_FOLDER = MESSAGES["cannot_read_folder"]


def with_cause(message, cause):
    """A failure and, on the line under it, indented by two blanks, its cause."""
    return message + b"\r\n  " + MESSAGES[cause]

# The first line of six characters puts byte 7 on its line feed, which reads as an empty
# line, so the lines after it are scanned from their start.
HEAD = b"Title:\r\n"


@dataclass
class Metadata:
    name: str  # as stored: upper case 8.3, so that mtools writes no long name
    data: bytes
    attributes: str = ""  # for mattrib: "+h", "+s", "+r"


@dataclass
class Case:
    label: str
    tail: str  # TANDEL's command tail; {out} stands for the case's output path
    dosdir: str | None  # None: unset; {case} stands for the case's folder on the image
    status: int
    err: bytes = b""
    out: bytes | None = None  # the list left behind; None: no file at all
    files: list = field(default_factory=list)
    old_out: bytes | None = None  # an output file there before the run
    memory: int | None = None  # bytes of memory beyond the image; None: all DOS has
    free_handles: int | None = None  # file handles left to TANDEL; None: all
    lower_case_names: bool = False  # the environment's names in lower case
    switch: str = "/"  # the switch character DOS reports during the run
    not_on: dict = field(default_factory=dict)  # machine name: why it cannot run the case


def version_files(rows):
    return [Metadata(name, HEAD + body) for name, body, _ in rows]


def version_records(rows):
    return b"".join(
        name.split(".")[0].encode() + b"," + record + b"\r\n"
        for name, _, record in rows
        if record is not None
    )


# The key and the version text: one file per row, one directory for all of them, so the
# list also shows that each file gives at most one record, in directory order.
VERSION_ROWS = [
    ("PLAIN.LSM", b"Version:  1.2a\r\n", b"1.2a"),
    ("NOBLANK.LSM", b"Version:1.0\r\n", b"1.0"),
    ("TAB.LSM", b"Version:\t1.0\r\n", b"1.0"),
    ("TRAIL.LSM", b"Version: 1.0 beta  \r\n", b"1.0 beta  "),
    ("COMMA.LSM", b"Version: 1,2\r\n", b"1,2"),
    ("HIGH.LSM", b"Version: 1.0\xe7\x9f\r\n", b"1.0\xe7\x9f"),
    ("LOWER.LSM", b"version: 1.0\r\n", None),
    ("BLANKED.LSM", b" Version: 1.0\r\n", None),
    ("CONTROL.LSM", b"\x01Version: 1.0\r\n", None),
    ("NEXTLINE.LSM", b"Version:   \r\n\r\n  2.0\r\n", b"2.0"),
    ("PARTIAL.LSM", b"Ver\r\nVersion: 3.0\r\n", b"3.0"),
    ("TWICE.LSM", b"Version: 1\r\nVersion: 2\r\n", b"1"),
    ("LFONLY.LSM", b"x\nVersion: 4.0\nx\n", b"4.0"),
    ("CRCR.LSM", b"Version: 1.0\r\r\n", b"1.0\r"),
    ("NOKEY.LSM", b"Name: x\r\nVersionx 1\r\n", None),
    ("BLANKEND.LSM", b"Version:   \r\n", None),
]

# Where the version text is cut: the end of the file or a Ctrl-Z, with or without a
# carriage return dropped before it; the record is still finished, and the next file is read.
CUT_ROWS = [
    ("EOF.LSM", b"Version: 1.0", b"1.0"),
    ("CTRLZ.LSM", b"Version: 2.0\x1arest\r\n", b"2.0"),
    ("CRZ.LSM", b"Version: 3.0\r\x1a\r\n", b"3.0"),
    ("ZFIRST.LSM", b"\x1a\r\nVersion: 4.0\r\n", None),
    ("AFTER.LSM", b"Version: 5.0\r\n", b"5.0"),
]


# DOSBox always reports "/"; FreeDOS takes another (B:\\SWITCHAR.COM sets it).
SWITCH_FIXED = {"DOSBox": "DOSBox's switch character is always /"}

# Nine folders of eight letters: 84 bytes before APPINFO, more than DOS takes in a path.
LONG_DOSDIR = "A:\\" + "\\".join(["ABCDEFGH"] * 9)


def cases():
    listed = [Metadata("FOO.LSM", HEAD + b"Version: 1.0\r\n")]
    return [
        Case("no argument, even without DOSDIR", "", None, 1, USAGE),
        Case("two arguments", "{out} X", "{case}", 1, USAGE),
        Case("two words, as the blank outside quotes makes them", "A B", None, 1, USAGE),
        Case("one word, as the quotes group it", '"A B"', None, 1, NO_DOSDIR),
        Case("an empty word in quotes is an argument", '""', "{case}", 1,
             with_cause(NO_OUTPUT, "path_not_found"), files=listed),
        Case("the quotes are not part of the path", '"{out}"', "{case}", 0, out=b"FOO,1.0\r\n",
             files=listed),
        Case("/?", "/?", "{case}", 1, USAGE),
        Case("a path beginning with /?", "/?OUT.LST", "{case}", 1, USAGE),
        # The usage switch follows the switch character DOS reports.
        Case("-? where the switch character is -", "-?", "{case}", 1, USAGE, switch="-",
             not_on=SWITCH_FIXED),
        Case("a path beginning with -? where the switch character is -", "-?OUT.LST",
             "{case}", 1, USAGE, switch="-", not_on=SWITCH_FIXED),
        # A path then, and a question mark stands in no DOS file name.
        Case("/? where the switch character is -", "/?", "{case}", 1,
             with_cause(NO_OUTPUT, "path_not_found"), files=listed, switch="-",
             not_on=SWITCH_FIXED),
        Case("DOSDIR unset", "{out}", None, 1, NO_DOSDIR),
        Case("the name dosdir in lower case", "{out}", "{case}", 0, out=b"FOO,1.0\r\n",
             files=listed, lower_case_names=True),
        Case("DOSDIR ending in a backslash", "{out}", "{case}\\", 1, DOSDIR_BACKSLASH),
        Case("DOSDIR of a bare drive: C:\\APPINFO", "{out}", "C:", 0, out=b"DRIVE,7\r\n"),
        Case("an output file that cannot be opened", "C:\\NODIR\\OUT.LST", "{case}", 1,
             with_cause(NO_OUTPUT, "path_not_found"), files=listed),
        Case("an existing output file is emptied; an APPINFO without metadata is no error",
             "{out}", "{case}", 0, out=b"", old_out=b"OLD,1\r\n",
             files=[Metadata("README.TXT", HEAD)]),
        # DOS's search says "path not found" here, not "no more files": files may be missed.
        Case("a DOSDIR that does not exist", "{out}", "{case}", 1,
             CANNOT_READ_FOLDER + b"A:\\{case}\\APPINFO", out=b"OLD,1\r\n",
             old_out=b"OLD,1\r\n"),
        Case("a DOSDIR without APPINFO", "{out}", "A:", 1, CANNOT_READ_FOLDER + b"A:\\APPINFO",
             out=b"OLD,1\r\n", old_out=b"OLD,1\r\n"),
        Case("a DOSDIR longer than DOS's path limit", "{out}", LONG_DOSDIR, 1,
             CANNOT_READ_FOLDER + LONG_DOSDIR.encode() + b"\\APPINFO", out=b"OLD,1\r\n",
             old_out=b"OLD,1\r\n"),
        Case("the scan starts at byte 7", "{out}", "{case}", 0,
             out=b"CRLF,1.0\r\nLF,1.0\r\n",
             files=[
                 Metadata("CRLF.LSM", b"ABCDEF\r\nTitle: x\r\nVersion: 1.0\r\n"),
                 Metadata("LF.LSM", b"ABCDEF\nTitle: x\nVersion: 1.0\n"),
                 Metadata("FIRST.LSM", b"Version: 9\r\n"),
                 Metadata("SEVEN.LSM", b"Version"),
                 Metadata("EMPTY.LSM", b""),
             ]),
        Case("the Version line", "{out}", "{case}", 0, out=version_records(VERSION_ROWS),
             files=version_files(VERSION_ROWS)),
        Case("the cut record and Ctrl-Z", "{out}", "{case}", 0, out=version_records(CUT_ROWS),
             files=version_files(CUT_ROWS)),
        Case("raw directory order", "{out}", "{case}", 0, out=b"ZED,1\r\nABC,2\r\nMID,3\r\n",
             files=[
                 Metadata("ZED.LSM", HEAD + b"Version: 1\r\n"),
                 Metadata("ABC.LSM", HEAD + b"Version: 2\r\n"),
                 Metadata("MID.LSM", HEAD + b"Version: 3\r\n"),
             ]),
        Case("hidden and system files are left out, read-only ones kept", "{out}", "{case}", 0,
             out=b"SHOWN,1\r\nLOCKED,4\r\n",
             files=[
                 Metadata("SHOWN.LSM", HEAD + b"Version: 1\r\n"),
                 Metadata("HIDDEN.LSM", HEAD + b"Version: 2\r\n", "+h"),
                 Metadata("SYSTEM.LSM", HEAD + b"Version: 3\r\n", "+s"),
                 Metadata("LOCKED.LSM", HEAD + b"Version: 4\r\n", "+r"),
             ]),
        # The heap ends 4 KiB below the top of the program's block.
        Case("too little memory for the heap", "{out}", "{case}", 1, NO_MEMORY, memory=2048,
             files=listed),
        Case("a block smaller than a segment is enough", "{out}", "{case}", 0,
             out=b"FOO,1.0\r\n", memory=6144, files=listed),
        # One handle: the list takes it, so the first metadata file cannot be opened.
        Case("a metadata file that cannot be opened", "{out}", "{case}", 1,
             CANNOT_OPEN + b"A:\\{case}\\APPINFO\\FOO.LSM", out=b"", free_handles=1,
             files=listed),
        Case("only *.LSM files", "{out}", "{case}", 0, out=b"REAL,1\r\n",
             files=[
                 Metadata("REAL.LSM", HEAD + b"Version: 1\r\n"),
                 Metadata("README.TXT", HEAD + b"Version: 2\r\n"),
                 Metadata("NOEXT", HEAD + b"Version: 3\r\n"),
             ]),
    ]


# The C:\APPINFO that DOSDIR=C: points at, in the host folder mounted as C:.
DRIVE_FILES = [Metadata("DRIVE.LSM", HEAD + b"Version: 7\r\n")]


def folder(index):
    return f"C{index:02d}"


def make_image(image, staging, cases):
    """The floppy A: with the metadata files of the (index, case) pairs."""
    run(["mformat", "-C", "-i", image, "-f", "1440", "::"])
    for index, case in cases:
        if not case.files:
            continue
        appinfo = f"::{folder(index)}/APPINFO"
        run(["mmd", "-i", image, f"::{folder(index)}", appinfo])
        for meta in case.files:  # one copy at a time: the entries take this order
            path = os.path.join(staging, meta.name)
            with open(path, "wb") as f:
                f.write(meta.data)
            run(["mcopy", "-i", image, path, f"{appinfo}/{meta.name}"])
            if meta.attributes:
                run(["mattrib", "-i", image, meta.attributes, f"{appinfo}/{meta.name}"])


def image_end(tandel):
    """Where the loaded image ends, from the link map beside the .COM."""
    with open(os.path.splitext(tandel)[0] + ".map") as f:
        for line in f:
            words = line.split()
            if len(words) >= 2 and words[1] == "dos_image_end":
                return int(words[0], 16)
    raise SystemExit("FAILED: no dos_image_end in the link map")


def case_step(index, case, end):
    """The case as a step of the batch: DOSDIR set, then TANDEL through LAUNCH."""
    name = folder(index)
    if case.dosdir is None:
        lines = ["SET DOSDIR="]
    else:
        lines = ["SET DOSDIR=" + case.dosdir.replace("{case}", f"A:\\{name}")]
    tail = case.tail.replace("{out}", f"C:\\{name}\\OUT.LST")
    options = "" if case.memory is None else f"/M:{(end + case.memory) // 16:X} "
    if case.lower_case_names:
        options += "/L: "
    if case.free_handles is not None:
        options += f"/F:{case.free_handles:X} "
    if case.switch != "/":
        lines.append(f"B:\\SWITCHAR {case.switch}")
    lines.append(f"LAUNCH {options}{name}\\ERR.TXT {name}\\STATUS.TXT TANDEL.COM {tail}"
                 f" > {name}\\STDOUT.TXT")
    if case.switch != "/":
        lines.append("B:\\SWITCHAR /")
    return Step(name, lines)


def prepare_batch(work, options, cases, machine_name):
    """A machine over a host folder (C:) and a floppy (A:) of its own for the (index, case)
    pairs; gives the machine, its steps and the host folder."""
    host = os.path.join(work, "host")
    staging = os.path.join(work, "staging")
    image = os.path.join(work, "a.img")
    for path in (host, staging):
        os.makedirs(path)
    shutil.copy(options.tandel, os.path.join(host, "TANDEL.COM"))
    shutil.copy(options.launcher, os.path.join(host, "LAUNCH.COM"))
    os.makedirs(os.path.join(host, "APPINFO"))
    for meta in DRIVE_FILES:
        with open(os.path.join(host, "APPINFO", meta.name), "wb") as f:
            f.write(meta.data)
    make_image(image, staging, cases)
    for index, case in cases:
        os.makedirs(os.path.join(host, folder(index)))
        if case.old_out is not None:
            with open(os.path.join(host, folder(index), "OUT.LST"), "wb") as f:
                f.write(case.old_out)
    machine = MACHINES[machine_name](os.path.join(work, "machine"))
    machine.folder("C", host)
    machine.floppy("A", image)
    end = image_end(options.tandel)
    return machine, [case_step(index, case, end) for index, case in cases], host


def compare(failures, label, what, got, want):
    if got != want:
        failures.append(f"{label}: {what}: got {got!r}, want {want!r}")


def check_case(case, case_dir, name):
    failures = []
    case.err = case.err.replace(b"{case}", name.encode())
    status = read(os.path.join(case_dir, "STATUS.TXT"))
    compare(failures, case.label, "exit status", status, str(case.status).encode())
    compare(failures, case.label, "standard error", read(os.path.join(case_dir, "ERR.TXT")),
            case.err)
    compare(failures, case.label, "standard output",
            read(os.path.join(case_dir, "STDOUT.TXT")), b"")
    compare(failures, case.label, "list", read(os.path.join(case_dir, "OUT.LST")), case.out)
    left = ["ERR.TXT", "STATUS.TXT", "STDOUT.TXT"] + (["OUT.LST"] if case.out is not None else [])
    compare(failures, case.label, "files left", sorted(os.listdir(case_dir)), sorted(left))
    return failures


def sorted_records(data):
    return sorted(data.split(b"\r\n")) if data is not None else None


def check_linux_build(linux, work, batches):
    """The Linux build over the same files: the same records, and for a folder of one file
    the same bytes. Linux does not keep the FAT directory order, so records are compared
    as a set; nor has it hidden or system files, so those are left out of the copy.
    batches: (the (index, case) pairs, their host folder, their floppy image)."""
    if not os.access(linux, os.X_OK):
        return [f"no Linux build of tandel at {linux}"], 0
    failures = []
    compared = 0
    for number, (cases, host, image) in enumerate(batches):
        copy = os.path.join(work, f"copied{number}")
        os.mkdir(copy)
        if any(case.files for _, case in cases):
            run(["mcopy", "-s", "-i", image, "::*", copy])
        for index, case in cases:
            if case.status != 0 or not case.files:
                continue
            label = f"{case.label} (Linux build)"
            visible = []
            for meta in case.files:
                if "+h" in meta.attributes or "+s" in meta.attributes:
                    os.remove(os.path.join(copy, folder(index), "APPINFO", meta.name))
                else:
                    visible.append(meta)
            out = os.path.join(work, f"linux-{folder(index)}.lst")
            env = dict(os.environ, DOSDIR=os.path.join(copy, folder(index)))
            result = subprocess.run([linux, out], env=env, capture_output=True, timeout=30,
                                    stdin=subprocess.DEVNULL, check=False)
            compare(failures, label, "exit status", result.returncode, 0)
            compare(failures, label, "standard error", result.stderr, b"")
            dos = read(os.path.join(host, folder(index), "OUT.LST"))
            if len(visible) == 1:
                compare(failures, label, "list", read(out), dos)
            else:
                compare(failures, label, "records", sorted_records(read(out)),
                        sorted_records(dos))
            compared += 1
    return failures, compared


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tandel", required=True)
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--linux", help="the Linux build of tandel, to compare lists with")
    parser.add_argument("--machine", choices=sorted(MACHINES), default="dosbox")
    parser.add_argument("--keep", help="work in this folder and leave it behind")
    options = parser.parse_args()

    with work_folder(options.keep, "tandel-dos-") as work:
        table = cases()
        name = MACHINES[options.machine].name
        runnable = [(index, case) for index, case in enumerate(table) if name not in case.not_on]
        batches, boots = [], []
        for number, batch in enumerate(in_batches(runnable, BATCHES[options.machine])):
            machine, steps, host = prepare_batch(os.path.join(work, f"batch{number}"), options,
                                                 batch, options.machine)
            batches.append((batch, host, machine))
            boots.append((machine, steps))

        passed = failed = 0
        for number, outcome in enumerate(run_side_by_side(boots)):
            if outcome.failure:
                print(f"FAILED on {name}, batch {number}: {outcome.failure}")
        for batch, host, _ in batches:
            for index, case in batch:
                failures = check_case(case, os.path.join(host, folder(index)), folder(index))
                for failure in failures:
                    print(f"FAILED {folder(index)} {failure}")
                passed += not failures
                failed += bool(failures)
        for index, case in enumerate(table):
            if name in case.not_on:
                print(f"not on {name}: {folder(index)} {case.label}: {case.not_on[name]}")
        if options.linux:
            failures, compared = check_linux_build(
                options.linux, work,
                [(batch, host, os.path.join(os.path.dirname(host), "a.img"))
                 for batch, host, _ in batches])
            for failure in failures:
                print(f"FAILED {failure}")
            passed += not failures
            failed += bool(failures)
            print(f"compared the Linux build's lists over {compared} folders of the images")
        skipped = len(table) - len(runnable)
        print(f"{name}: {passed} passed, {failed} failed" +
              (f", {skipped} skipped" if skipped else ""))
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
