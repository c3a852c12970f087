#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""What only the real FreeDOS kernel shows of the DOS programs, on its machine in QEMU
(testsupport/dos_machines.py): Ctrl-C at each moment of a VORKAP run, with BREAK off (DOS's
default, under which DOS looks for Ctrl-C only during console I/O) and on; a write-protected
floppy wherever VORKAP and TANDEL write, which DOS reports as a critical error; and the
read-me's installation in the memory a plain boot of the floppy leaves.

    freedos_faults.py --vorkap vorkap.exe --tandel tandel.com --wget wget.com \\
        --launcher launch.com [--keep DIR]

Each case boots a machine of its own, several at once. WGET.COM is the DOS suites' stand-in
for Wget (it copies a URL's document from drive W:); LAUNCH.COM catches a program's standard
error and exit status in files.
"""

import argparse
import concurrent.futures
import importlib.util
import os
import shutil
import subprocess
import sys
import time
from dataclasses import dataclass, field

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "testsupport"))
import dos_machines  # noqa: E402
from dos_machines import FreeDos, Step  # noqa: E402
from messages import tandel_message_bytes  # noqa: E402

# The DOS suite's fixtures: the texts as the DOS build writes them, indexes, archives.
_spec = importlib.util.spec_from_file_location("vorkap_dos_suite",
                                               os.path.join(HERE, "dos_suite.py"))
fixtures = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(fixtures)
line, fetching, index, crc = fixtures.line, fixtures.fetching, fixtures.index, fixtures.crc
package_archive = fixtures.package_archive

URL = "http://repo.test/R1/"
CONFIG = f"REPO={URL}\r\nWGET=C:\\WGET.COM\r\n".encode()
EARLIER = b"earlier foo"
# Large enough that a key pressed at the middle of its copy, or of its check, meets it.
FOO = package_archive("foo", 3_000_000)
BAR = package_archive("bar", 20_000)


def launch(case, program, tail):
    return (f"C:\\LAUNCH C:\\{case}\\ERR.TXT C:\\{case}\\STATUS.TXT {program} {tail}")


def programs(c, options):
    os.makedirs(c, exist_ok=True)
    for given, name in ((options.vorkap, "VORKAP.EXE"), (options.tandel, "TANDEL.COM"),
                        (options.wget, "WGET.COM"), (options.launcher, "LAUNCH.COM")):
        shutil.copy(given, os.path.join(c, name))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def files_below(folder):
    """{relative path with backslashes: bytes} of every file below the folder."""
    found = {}
    for where, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(where, name)
            found[os.path.relpath(path, folder).replace(os.sep, "\\")] = read(path)
    return found


def shown(data):
    if data is None:
        return "none"
    return repr(data) if len(data) <= 80 else f"{len(data)} bytes"


def compare(failures, label, what, got, want):
    if got != want:
        failures.append(f"{label}: {what}: got {shown(got)}, want {shown(want)}")


# --- Ctrl-C ---------------------------------------------------------------------------------

@dataclass
class Interrupt:
    """Ctrl-C pressed once while VORKAP runs over FOO (newer) and BAR (newer): `moment` is
    "fetch" (halfway through Wget's copy of FOO.ZIP), "after" (the moment Wget has ended,
    whole: the stand-in leaves the key in the keyboard's buffer), "check" (halfway through
    VORKAP's check of the FOO.TMP Wget wrote, before BAR) or "question" (at FOO's D/N
    question, typed at the console)."""
    moment: str
    break_on: bool
    output_on_screen: bool = False

    @property
    def label(self):
        where = "on the screen" if self.output_on_screen else "in a file"
        return (f"Ctrl-C {self.moment}, BREAK={'ON' if self.break_on else 'OFF'}, "
                f"output {where}")


# Bytes C: gives up to the middle of each moment: Wget's copy reads FOO.ZIP from W:, which
# lies on C:, the check reads FOO.TMP back.
HALFWAY = {"fetch": len(FOO) // 2, "check": len(FOO) + len(FOO) // 2}
# How long a moment may take to come: the emulation slows down on a machine under load (a
# check case took over 40 s while every other stage ran beside it); it ends as soon as it comes.
MOMENT_DEADLINE = 90


def interrupt_steps(case):
    out = "" if case.output_on_screen else "> C:\\V\\STDOUT.TXT"
    return [Step("V", ["CD \\V", "SET TEMP=C:\\V\\T", "B:\\VECTORS > C:\\V\\BEFORE.TXT",
                       "BREAK > C:\\V\\BREAK1.TXT",
                       launch("V", "C:\\VORKAP.EXE", f"LIST.LST DL {out}"),
                       "B:\\VECTORS > C:\\V\\AFTER.TXT", "BREAK > C:\\V\\BREAK2.TXT", "CD \\"],
                 deadline=MOMENT_DEADLINE + 20)]


def run_interrupt(case, work, options):
    c, w = os.path.join(work, "c"), os.path.join(work, "w")
    programs(c, options)
    offered = "1.0a" if case.moment == "question" else "2.0"
    write(os.path.join(w, "R1", "INDEX.LST"), index([f"foo\t{offered}", "bar\t2.0"]))
    write(os.path.join(w, "R1", "FOO.ZIP"), FOO)
    write(os.path.join(w, "R1", "BAR.ZIP"), BAR)
    if case.moment == "after":
        write(os.path.join(w, "R1", "WGET.CTL"), b"CTRL-C FOO.ZIP\r\n")
    write(os.path.join(c, "V", "VORKAP.CFG"), CONFIG)
    write(os.path.join(c, "V", "LIST.LST"), b"FOO,1.0\r\nBAR,1.0\r\n")
    write(os.path.join(c, "V", "DL", "FOO.ZIP"), EARLIER)
    os.makedirs(os.path.join(c, "V", "T"))
    machine = FreeDos(os.path.join(work, "machine"))
    machine.folder("C", c)
    machine.folder("W", w)
    machine.config.append("BREAK=ON" if case.break_on else "BREAK=OFF")
    came = False
    with machine.start(interrupt_steps(case)) as session:
        if session.wait_for_step("V"):
            if case.moment == "after":
                came = True
            elif case.moment == "question":
                came = session.wait_until(
                    lambda: any(b"(D/N)" in row for row in session.screen()), MOMENT_DEADLINE)
            else:
                start = session.bytes_read("C")
                came = session.wait_until(
                    lambda: session.bytes_read("C") - start > HALFWAY[case.moment],
                    MOMENT_DEADLINE)
            if case.moment != "after":
                session.sendkey("ctrl-c")
    failures = []
    if session.outcome.failure:
        return [f"{case.label}: {session.outcome.failure}"]
    if not came:
        return [f"{case.label}: the moment did not come within {MOMENT_DEADLINE} s"]
    folder = os.path.join(c, "V")
    compare(failures, case.label, "exit status", read(os.path.join(folder, "STATUS.TXT")),
            b"130")
    if not case.output_on_screen:
        compare(failures, case.label, "standard output", read(os.path.join(folder, "STDOUT.TXT")),
                line("fetching_indexes") + (fixtures.question("foo", "1.0a", "1.0")
                                            if case.moment == "question" else fetching("foo")))
    left = files_below(os.path.join(folder, "DL"))
    compare(failures, case.label, "DL\\FOO.ZIP", left.pop("FOO.ZIP", None), EARLIER)
    # What Wget wrote stays as it was: cut, or whole and checked halfway.
    written = left.pop("FOO.TMP", None)
    if case.moment == "question":
        compare(failures, case.label, "DL\\FOO.TMP", written, None)
    elif case.moment in ("check", "after"):
        compare(failures, case.label, "DL\\FOO.TMP", written, FOO)
    elif written is None or not FOO.startswith(written) or written == FOO:
        failures.append(f"{case.label}: DL\\FOO.TMP: got {shown(written)}, want a part of FOO")
    compare(failures, case.label, "the rest of DL", left, {})
    others = {name for name in files_below(folder) if not name.startswith("DL\\")}
    compare(failures, case.label, "the files in the current folder", others,
            {"VORKAP.CFG", "LIST.LST", "ERR.TXT", "STATUS.TXT", "BEFORE.TXT", "AFTER.TXT",
             "BREAK1.TXT", "BREAK2.TXT"} | (set() if case.output_on_screen else {"STDOUT.TXT"}))
    compare(failures, case.label, "BREAK after the run", read(os.path.join(folder, "BREAK2.TXT")),
            read(os.path.join(folder, "BREAK1.TXT")))
    compare(failures, case.label, "INT 23h and 24h after the run",
            read(os.path.join(folder, "AFTER.TXT")), read(os.path.join(folder, "BEFORE.TXT")))
    return failures


def interrupt_cases():
    cases = []
    for break_on in (False, True):
        cases += [Interrupt("fetch", break_on), Interrupt("fetch", break_on, True),
                  Interrupt("after", break_on), Interrupt("check", break_on),
                  Interrupt("question", break_on),
                  Interrupt("question", break_on, True)]
    return cases


# --- critical errors ------------------------------------------------------------------------

# Each step: (name, its lines, the files whose bytes it leaves on C:, as wanted).
def critical_error_steps():
    fetched = line("fetching_indexes") + fetching("foo")
    return [
        ("download folder", ["CD \\V1", "SET TEMP=C:\\V1\\T",
                             launch("V1", "C:\\VORKAP.EXE", "LIST.LST A:\\DL > C:\\V1\\OUT.TXT")],
         {"V1\\OUT.TXT": line("folder_not_lockable", "A:\\DL\\"), "V1\\STATUS.TXT": b"1",
          "V1\\ERR.TXT": b""}),
        ("current folder", ["A:", "CD \\V2", "SET TEMP=C:\\V2\\T",
                            launch("V2", "C:\\VORKAP.EXE", "LIST.LST C:\\V2\\DL > C:\\V2\\OUT.TXT"),
                            "C:"],
         {"V2\\OUT.TXT": line("folder_not_lockable", "."), "V2\\STATUS.TXT": b"1",
          "V2\\ERR.TXT": b""}),
        # VORKAP writes nothing into TEMP: the run goes on as ever.
        ("TEMP", ["CD \\V3", "SET TEMP=A:\\T",
                  launch("V3", "C:\\VORKAP.EXE", "LIST.LST DL > C:\\V3\\OUT.TXT")],
         {"V3\\OUT.TXT": fetched, "V3\\STATUS.TXT": b"0", "V3\\ERR.TXT": b"",
          "V3\\DL\\FOO.ZIP": BAR}),
        # The critical error failed, DOS tells TANDEL why (function 59h): the cause line.
        ("TANDEL's list", ["CD \\", "SET DOSDIR=C:\\FDOS",
                           launch("V4", "C:\\TANDEL.COM", "A:\\LIST.LST > C:\\V4\\OUT.TXT")],
         {"V4\\OUT.TXT": b"", "V4\\STATUS.TXT": b"1",
          "V4\\ERR.TXT": tandel_message_bytes("cannot_open_output", "dos") + b"\r\n  " +
                         tandel_message_bytes("write_protected", "dos")}),
    ]


def run_critical_errors(work, options):
    """A write-protected floppy as A:, and each program made to write there."""
    label = "a write-protected floppy"
    c, w = os.path.join(work, "c"), os.path.join(work, "w")
    programs(c, options)
    write(os.path.join(w, "R1", "INDEX.LST"), index(["foo\t2.0\tFoo\t" + crc(BAR)]))
    write(os.path.join(w, "R1", "FOO.ZIP"), BAR)
    write(os.path.join(c, "FDOS", "APPINFO", "FOO.LSM"), b"Begin3\r\nVersion: 1.0\r\nEnd\r\n")
    staging = os.path.join(work, "floppy")
    for case in ("V1", "V2", "V3", "V4"):
        for name, data in (("VORKAP.CFG", CONFIG), ("LIST.LST", b"FOO,1.0\r\n")):
            write(os.path.join(c, case, name), data)
            write(os.path.join(staging, "V2", name), data)
        os.makedirs(os.path.join(c, case, "DL"))
        os.makedirs(os.path.join(c, case, "T"))
    for folder in ("DL", "T"):
        os.makedirs(os.path.join(staging, folder))
    image = os.path.join(work, "a.img")
    subprocess.run(["mformat", "-C", "-i", image, "-f", "1440", "::"], check=True)
    dos_machines.copy_in(staging, image)
    before = files_below(staging)
    machine = FreeDos(os.path.join(work, "machine"))
    machine.folder("C", c)
    machine.folder("W", w)
    machine.floppy("A", image, read_only=True)
    steps = critical_error_steps()
    # INT 23h and 24h before the runs and after each, as the shell has them.
    outcome = machine.run([Step("BEFORE", ["B:\\VECTORS > C:\\VECTORS.TXT"])] + [
        Step(name.replace(" ", "_").replace("'", ""),
             lines + [f"B:\\VECTORS > C:\\V{n + 1}\\VECTORS.TXT"])
        for n, (name, lines, _) in enumerate(steps)])
    failures = [f"{label}: {outcome.failure}"] if outcome.failure else []
    after = files_below(c)
    for n, (name, _, wanted) in enumerate(steps):
        for path, data in wanted.items():
            compare(failures, f"{label} as {name}", path, after.get(path), data)
        compare(failures, f"{label} as {name}", "INT 23h and 24h after the run",
                after.get(f"V{n + 1}\\VECTORS.TXT"), after.get("VECTORS.TXT"))
    shutil.rmtree(staging)
    os.makedirs(staging)
    dos_machines.copy_out(image, "::", staging)
    compare(failures, label, "the floppy's files", files_below(staging), before)
    return failures


# --- memory ---------------------------------------------------------------------------------

# What the read-me promises each Wget: at least this much of the memory a plain boot leaves.
WGET_KIB = 300


def run_installation(work, options):
    """The read-me's installation (500 listed packages, 10 repositories of 2,000 rows with
    descriptions and CRC-32), every 25th package newer, its archive deflated, of 20 KB to
    2 MB; each Wget, of the indexes and of the archives, needs WGET_KIB KiB."""
    label = "the read-me's installation in a plain boot's memory"
    c, w = os.path.join(work, "c"), os.path.join(work, "w")
    programs(c, options)
    # The 20 newer packages' archives grow from 20 KB to 2 MB.
    listed, newer, archives, web = fixtures.installation_web(
        lambda n: int(20_000 * 100 ** (n / 19)), WGET_KIB)
    for path, data in web.items():
        write(os.path.join(w, *path.split("/")), data)
    write(os.path.join(c, "V", "VORKAP.CFG"), b"".join(
        f"REPO=http://repo.test/R{r}/\r\n".encode() for r in range(10)) + b"WGET=C:\\WGET.COM\r\n")
    write(os.path.join(c, "V", "LIST.LST"),
          "".join(f"{name.upper()},1.0\r\n" for name in listed).encode())
    os.makedirs(os.path.join(c, "V", "DL"))
    os.makedirs(os.path.join(c, "V", "T"))
    machine = FreeDos(os.path.join(work, "machine"))
    machine.folder("C", c)
    machine.folder("W", w)
    # Started by the shell itself, as a user starts it: LAUNCH would keep 64 KiB. FreeCOM
    # makes the redirection's file whether or not the IF holds.
    outcome = machine.run([Step("V", ["CD \\V", "SET TEMP=C:\\V\\T",
                                      "C:\\VORKAP.EXE LIST.LST DL > C:\\V\\OUT.TXT",
                                      "IF ERRORLEVEL 1 ECHO not 0 > C:\\V\\STATUS.TXT"],
                                deadline=240)])
    if outcome.failure:
        return [f"{label}: {outcome.failure}"]
    failures = []
    folder = os.path.join(c, "V")
    compare(failures, label, "exit status 0", read(os.path.join(folder, "STATUS.TXT")), b"")
    compare(failures, label, "standard output", read(os.path.join(folder, "OUT.TXT")),
            line("fetching_indexes") + b"".join(fetching(name) for name in newer))
    compare(failures, label, "the download folder", files_below(os.path.join(folder, "DL")),
            {name.upper() + ".ZIP": data for name, data in archives.items()})
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for tool in ("vorkap", "tandel", "wget", "launcher"):
        parser.add_argument("--" + tool, required=True)
    parser.add_argument("--keep", help="work in this folder and leave it behind")
    options = parser.parse_args()
    why = dos_machines.missing()
    if why:
        print(f"FAILED no FreeDOS machine: {why}")
        return 1
    work = options.keep or os.path.join(ROOT, "build", "freedos-faults")
    shutil.rmtree(work, ignore_errors=True)
    jobs = [(case.label, run_interrupt, (case,)) for case in interrupt_cases()]
    jobs += [("critical errors", run_critical_errors, ()),
             ("installation", run_installation, ())]
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(min(len(jobs), os.cpu_count() or 2, 8)) as pool:
        results = list(pool.map(
            lambda job: job[1](*job[2], os.path.join(work, f"J{jobs.index(job):02d}"), options),
            jobs))
    failed = 0
    for (label, _, _), failures in zip(jobs, results):
        for failure in failures:
            print("FAILED", failure)
        failed += 1 if failures else 0
    if not options.keep:
        shutil.rmtree(work, ignore_errors=True)
    print(f"({time.monotonic() - started:.0f} s)")
    print(f"{len(jobs) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
