#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""VORKAP's DOS suite: one table of cases, run in DOSBox or on the real FreeDOS kernel in
QEMU (dos_machines.py), each case a step of the machine's batch.

Neither machine has a network, so VORKAP's vorkap.cfg names WGET.COM, the project's
stand-in for Wget (testsupport/dos/wget.cpp): it copies the document a URL names from
drive W: (a host folder: W:\\R1\\INDEX.LST for http://repo.test/R1/index.lst) and ends
with the status the folder's WGET.CTL gives it. Each case's folder (vorkap.cfg, the list,
the download folder, TEMP) lies on a FAT image made with mtools, A:, so that names, renames
and deletes are DOS's own; VORKAP runs through LAUNCH.COM, which catches its standard error
and exit status in files on C:. Afterwards the image is copied back and each case's
standard output, standard error, status, files left behind and Wget's command lines are
compared with the bytes the Win32 build writes: code page 852, CR LF, from VORKAP's table of
texts, the same bytes on both machines. A case one machine cannot run says why in its
not_on. On FreeDOS the cases are split into batches, each a boot of its own, side by side.

    dos_suite.py --wget wget.com --launcher launch.com [--vorkap vorkap.exe]
                 [--machine dosbox|freedos] [--keep DIR]

Without --vorkap only the stand-in's own cases run.
"""

import argparse
import io
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import zipfile
import zlib
from dataclasses import dataclass, field

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "testsupport"))
from dos_machines import (BATCHES, MACHINES, STEP_DEADLINE, Step, in_batches, read,  # noqa: E402
                          run, run_side_by_side, work_folder)
from messages import (PLATFORMS, platform_bytes, project_version, table,  # noqa: E402
                      vorkap_line_bytes, vorkap_message)

HOST = "repo.test"


DOS = PLATFORMS["dos"]


def text(utf8):
    """A text as the DOS build writes it (messages.py's platform table)."""
    return platform_bytes(utf8, "dos")


def line(name, rest=""):
    return vorkap_line_bytes(vorkap_message(name) + rest, "dos")


def cause(name, rest=""):
    """The line under a failure's that says why, indented by two blanks."""
    return vorkap_line_bytes("  " + vorkap_message(name) + rest, "dos")


WGET_WORDS = ["wget_generic_error", "wget_parse_error", "wget_file_error",
              "wget_network_failure", "wget_ssl_failure", "wget_authentication_failure",
              "wget_protocol_error", "wget_server_error"]


def wget_failed(status, url):
    """The cause line of a download that Wget ended with `status`."""
    words = WGET_WORDS[status - 1] if 1 <= status <= len(WGET_WORDS) else "wget_status_unnamed"
    return cause("wget_status", str(status) + vorkap_message(words) + url)


# --- the stand-in itself ------------------------------------------------------------------

@dataclass
class WgetCase:
    label: str
    tail: str  # {out} stands for the output file's path, {case} for the case's folder
    status: int
    out: bytes | None  # the output file left behind; None: none
    web: dict = field(default_factory=dict)  # the files of the case's folder on W:
    response: str | None = None  # the response file C:\Snn\ARGS.RSP
    looks: list = field(default_factory=list)  # the lines LOOK lines add to the log


# Every byte value, Ctrl-Z and CR LF among them, over more than one read of its buffer.
DOC = bytes(range(256)) * 100
LONG_HOST = "h" * 120 + ".test"
# One byte beyond the longest download folder DOS takes (3 + 64 bytes), and short enough for
# LAUNCH's command tail.
LONG_FOLDER = "A:\\" + "FOLDER\\" * 9 + "A\\"
# Below A:\Vnn, the deepest download folder DOS takes: with "A:\Vnn\" before it and VORKAP's
# separator after it, 67 bytes.
DEEPEST = "DL/" + "/".join(["FOLDER12"] * 6 + ["AB"])
assert len("A:\\V00\\" + DEEPEST + "\\") == 67
# A relative folder that DOS would take as typed (64 bytes with VORKAP's separator), but not
# below A:\Vnn.
RELATIVE_FOLDER = "DL\\" + "FOLDER12\\" * 6 + "ABCDEF"
assert len(RELATIVE_FOLDER + "\\") == 64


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
        WgetCase("quoted words, and a response file without a line end", "@{case}\\ARGS.RSP",
                 0, DOC, {"DOC.BIN": DOC}, response='"{url}/DOC.BIN" -q "-O{out}"'),
        WgetCase("words it does not know", plain + " -c", 2, None, {"DOC.BIN": DOC}),
        WgetCase("no -q", "{url}/DOC.BIN -O{out}", 2, None, {"DOC.BIN": DOC}),
        WgetCase("the memory a MEMORY line asks for is there", plain, 0, DOC,
                 {"DOC.BIN": DOC, "WGET.CTL": b"MEMORY 64\r\n"}),
        WgetCase("more memory than DOS has: status 1, no file", plain, 1, None,
                 {"DOC.BIN": DOC, "WGET.CTL": b"MEMORY 700\r\n"}),
        WgetCase("LOOK lines log whether a file is there", plain, 0, DOC,
                 {"DOC.BIN": DOC, "WGET.CTL": b"LOOK WGET.COM\r\nLOOK NONE.TXT\r\n"},
                 looks=["WGET.COM there", "NONE.TXT missing"]),
    ]


# --- VORKAP -------------------------------------------------------------------------------

def crc(data):
    return f"{zlib.crc32(data) & 0xFFFFFFFF:08X}"


def zip_of(members, method=zipfile.ZIP_DEFLATED, comment=b""):
    """A zip archive of the members ({name: bytes}), deflated as real packages are."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        archive.comment = comment
        for name, content in members.items():
            info = zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0))
            info.compress_type = method
            archive.writestr(info, content)
    return buffer.getvalue()


def archive(name):
    return zip_of({name.upper() + ".TXT": f"{name} {'x' * 300}\r\n".encode()})


def package_archive(name, size, members=40):
    """A package as FreeDOS ships one: its metadata file, programs, documents and sources,
    deflated, about `size` bytes in all. The programs' bytes take 64 values, so that they
    deflate with Huffman codes of their own, to about three quarters."""
    rng = random.Random(name)
    upper = name.upper()
    files = {f"APPINFO/{upper}.LSM": f"Begin3\r\nTitle: {name}\r\nVersion: 2.0\r\nEnd\r\n".encode()}
    text = b"".join(f"Line {n} of the documentation of {name}.\r\n".encode() for n in range(40))
    programs = len([n for n in range(members - 1) if n % 3 != 0])
    program_size = max(1, (size * 4 // 3) // programs)
    for n in range(members - 1):
        if n % 3 == 0:
            files[f"DOC/{upper}/PART{n:03d}.TXT"] = text
        else:
            files[f"BIN/{upper}{n:03d}.EXE"] = rng.randbytes(program_size).translate(SIX_BITS)
    return zip_of(files)


SIX_BITS = bytes(range(64)) * 4


def damaged(data):
    """One bit flipped in the middle of the first member's bytes: the structure holds, the
    member's CRC-32 (or its deflate stream) does not."""
    first = zipfile.ZipFile(io.BytesIO(data)).infolist()[0]
    at = 30 + len(first.filename) + first.compress_size // 2  # past its local header
    return data[:at] + bytes([data[at] ^ 0x10]) + data[at + 1:]


def index(rows, header="FD-REPOv1"):
    return (header + "\r\n" + "".join(row + "\r\n" for row in rows)).encode("cp852")


def usage_screen():
    return (line("usage_title") + line("usage_attribution", DOS.readme) +
            line("usage_version", project_version()) + line("usage_notice", DOS.licence) +
            DOS.line_end +
            line("usage_command") + line("usage_list_argument") + line("usage_folder_argument"))


def fetching(name):
    return line("fetching_package", name)


def unavailable(name):
    return line("package_unavailable", name)


def warning(key, line_number):
    return line("unknown_setting", key) + cause("setting_line", str(line_number))


def encrypted(data):
    """The one member of the archive marked encrypted, in its local header and its directory
    entry alike."""
    data = bytearray(data)
    directory = int.from_bytes(data[-6:-2], "little")
    data[6] |= 1
    data[directory + 8] |= 1
    return bytes(data)


def one_entry_fewer(data):
    """The end record counting one entry fewer on its disk than in all: no directory it
    describes holds together."""
    data = bytearray(data)
    data[-12] -= 1
    return bytes(data)


def not_found(name):
    return text(vorkap_message("package_not_found_start") + name +
                vorkap_message("package_not_found_end")) + DOS.line_end


def question(name, offered, installed):
    return text(name + vorkap_message("question_is") + offered +
                vorkap_message("question_newer_than") + installed +
                vorkap_message("question_choice"))


def repo_url(case, repo, host=HOST):
    return f"http://{host}/{case}/{repo}/"


@dataclass
class Run:
    """One VORKAP run in its own folder A:\\Vnn of the image. The repositories are folders
    of W:\\Vnn, reached as http://repo.test/Vnn/NAME/; {case} in texts stands for Vnn."""
    label: str
    out: bytes  # standard output; {url:NAME} stands for repository NAME's URL
    status: int
    repos: list = field(default_factory=lambda: ["R1"])
    web: dict = field(default_factory=dict)  # "R1/INDEX.LST": bytes
    listed: bytes | None = b""  # LIST.LST; None: no list
    config: bytes | None = None  # VORKAP.CFG; None: REPO lines of repos, WGET=C:\WGET.COM
    tail: str = "LIST.LST DL"
    answers: bytes = b""  # standard input, from ANSWERS.TXT
    stdin: str = "ANSWERS.TXT"  # where standard input comes from, when nothing is typed
    read_only: list = field(default_factory=list)  # files below A:\Vnn made read-only
    held: str | None = None  # HOLD.COM refuses the opens of paths that end so, as SHARE
    #                          refuses those of a file another run holds
    temp: bool = True  # TEMP=A:\TMP
    earlier: dict = field(default_factory=dict)  # DL\ before the run
    dl: dict | None = None  # DL\ afterwards (names as DOS keeps them); None: as earlier
    left: list = field(default_factory=list)  # files left in A:\Vnn besides the inputs
    kept: dict = field(default_factory=dict)  # the bytes of files left in A:\Vnn: NAME: bytes,
    #                                           or {machine name: bytes} where they differ
    host: str = HOST
    memory: int | None = None  # /M: paragraphs for LAUNCH
    wget_tails: str | None = None  # "short": every tail as it is; "response": every one @FILE
    environment: str = ""  # SET lines' NAME=VALUE before the run, blank-separated
    typed: str | None = None  # keys typed at the console (KEYS.COM, "~" for Enter) instead of
    #                           answers from ANSWERS.TXT
    screen: list | None = None  # on FreeDOS: the keys typed at the machine's keyboard once
    #                             the question shows, the standard output left on the screen,
    #                             and the rows the screen then shows from the output's first on
    current: dict = field(default_factory=dict)  # more files in A:\Vnn before the run
    looks: list = field(default_factory=list)  # the lines WGET.CTL's LOOK lines log, in order
    handles: int | None = None  # /F: file handles left free for VORKAP by LAUNCH
    cd: bool = False  # the folder is D:\Vnn on a CD-ROM drive, which DOS writes nothing to
    download: str = "DL"  # the download folder below A:\Vnn, made before the run; {case} in
    #                       tail stands for Vnn
    switch: str = "/"  # the switch character DOS reports during the run
    not_on: dict = field(default_factory=dict)  # machine name: why it cannot run the case
    deadline: float = STEP_DEADLINE  # seconds the case may take


# FreeCOM runs no command whose tail, blanks around redirections counted, holds more bytes.
COMMAND_TAIL = 125

# DOSBox always reports "/"; FreeDOS takes another (B:\\SWITCHAR.COM sets it).
SWITCH_FIXED = {"DOSBox": "DOSBox's switch character is always /"}

# What each download's Wget needs, as a DJGPP Wget with its DPMI host.
WGET_KIB = 400


def installation_web(archive_size, wget_kib):
    """A real installation's size: 500 listed packages against 10 repositories of 2,000 rows
    each, with descriptions and CRC-32. Every 25th package has a newer row in its own
    repository, the first to list it, and a deflated archive of `archive_size(n)` bytes for
    the n-th of them; later repositories list it again, newer still, and are not taken. Each
    download's Wget needs `wget_kib` KiB. Gives the listed names, the newer ones, their
    archives, and the web folder's files by path."""
    listed = [f"p{n:05d}" for n in range(500)]
    newer = listed[::25]
    archives = {name: package_archive(name, archive_size(n)) for n, name in enumerate(newer)}
    web = {}
    for r in range(10):
        home = listed[r * 50:(r + 1) * 50]
        rows = [f"{name}\t{'2.0' if name in newer else '1.0'}\tA package of the installation\t"
                + crc(archives.get(name, b"")) for name in home]
        rows += [f"{name}\t9.0\tListed again, later\t" + crc(archives.get(name, b""))
                 for name in listed[:r * 50][::7]]
        rows += [f"q{r}{n:05d}\t1.0\tA package nobody installed\t0000ABCD"
                 for n in range(2000 - len(rows))]
        web[f"R{r}/INDEX.LST"] = index(rows, "FD-REPOv1\tR\t1\t2000")
        web[f"R{r}/WGET.CTL"] = f"MEMORY {wget_kib}\r\n".encode()
        web.update({f"R{r}/{name.upper()}.ZIP": archives[name] for name in home if name in newer})
    return listed, newer, archives, web


def installation(archive_size):
    """The installation of installation_web, each archive of about `archive_size` bytes and
    each Wget needing WGET_KIB, with VORKAP in a block of that and the memory the FreeDOS
    read-me says it needs."""
    listed, newer, archives, web = installation_web(lambda n: archive_size, WGET_KIB)
    out = line("fetching_indexes") + b"".join(fetching(name) for name in newer)
    return Run("500 listed packages, 10 repositories of 2,000 rows, Wget's room for each",
               out, 0, repos=[f"R{r}" for r in range(10)], web=web,
               listed="".join(f"{name.upper()},1.0\r\n" for name in listed).encode(),
               dl={f"{name.upper()}.ZIP": archives[name] for name in newer},
               memory=(read_me_memory_kib() + WGET_KIB) * 64,
               # The heaviest case: 3 s in DOSBox at a load of 22, over 10 s beside the other
               # stages at a load of 35.
               deadline=2 * STEP_DEADLINE,
               not_on={"FreeDOS": f"the machine leaves 466 KB free, less than the read-me's "
                                  f"{read_me_memory_kib()} KB and Wget's {WGET_KIB} KB"})


def resident_paragraphs(vorkap):
    """The memory DOS gives the .EXE when it loads it, from its MZ header: the image, the
    least it asks for beyond it, and the program segment prefix."""
    with open(vorkap, "rb") as f:
        header = f.read(28)
    last_page, pages, _, header_paragraphs, least = struct.unpack_from("<5H", header, 2)
    image = (pages - 1) * 512 + (last_page or 512) - header_paragraphs * 16
    return (image + 15) // 16 + least + 16


def url_words(case_name, run):
    return {f"url:{repo}": repo_url(case_name, repo, run.host) for repo in run.repos}


def read_me_memory_kib():
    """The memory the FreeDOS read-me says VORKAP needs for 500 packages and 10 repositories of
    2,000 rows: the suite holds it to that."""
    with open(os.path.join(ROOT, "release", "freedos", "README.TXT"), encoding="utf-8") as f:
        found = re.search(r"it needs about (\d+) KB of its own", f.read().replace("\n", " "))
    return int(found.group(1))


def runs(vorkap=os.path.join(ROOT, "build", "dos", "updater", "vorkap.exe")):
    """The cases of the Win32 suite that DOS meets too, each with the bytes the Win32 build
    writes for it; `vorkap`, the .EXE under test, for the memory it takes."""
    foo, bar, big = archive("foo"), archive("bar"), archive("big")
    many = zip_of({f"F{n:04d}": b"" for n in range(2500)}, zipfile.ZIP_STORED)
    long_comment = [zip_of({"FOO.TXT": b"foo " * 100}, comment=b"c" * size)
                    for size in (2027, 65535)]
    return [
        Run("no arguments: the usage screen", usage_screen(), 0, tail="", temp=False,
            config=b"", listed=None),
        Run("/? first: the usage screen", usage_screen(), 0, tail="/? DL"),
        # "/?" is the usage request whatever the switch character DOS reports.
        Run("/? first where the switch character is -: the usage screen", usage_screen(), 0,
            tail="/? DL", switch="-", not_on=SWITCH_FIXED),
        Run("-? first where the switch character is -: a list's path",
            line("package_list_unopenable", "-?"), 1, tail="-? DL", listed=None, switch="-",
            not_on=SWITCH_FIXED),
        Run("TEMP not set", line("temp_not_set"), 1, temp=False),
        Run("no VORKAP.CFG", line("configuration_missing"), 1, config=b"-"),
        Run("a list that cannot be opened", line("package_list_unopenable", "NONE.LST"), 1,
            tail="NONE.LST DL", listed=None),
        Run("eleven repositories", line("too_many_repositories"), 1,
            config=b"REPO=http://repo.test/x/\r\n" * 11 + b"WGET=C:\\WGET.COM\r\n"),
        # A DOS command tail ends at its first CR: a URL holding one would reach Wget cut,
        # without -q and -O. The line is refused; the next REPO line serves.
        Run("a CR inside a REPO value", warning("REPO", 1) +
            line("fetching_indexes") + fetching("foo"), 0,
            config=b"REPO={url:R1}\rX\r\nREPO={url:R1}\r\nWGET=C:\\WGET.COM\r\n",
            web={"R1/INDEX.LST": index(["foo\t2.0"]), "R1/FOO.ZIP": foo},
            listed=b"FOO,1.0\r\n", dl={"FOO.ZIP": foo}, wget_tails="short"),
        Run("no Wget there", warning("MIRROR", 1) + line("download_tool_invalid"),
            1, config=b"mirror=x\r\nWGET=C:\\NOWHERE\\WGET.EXE\r\n"),
        Run("several repositories: the first row of a name wins, warnings, not found",
            warning("X", 1) + line("fetching_indexes") + fetching("foo") +
            fetching("bar") + not_found("missing"), 0, repos=["R1", "R2"],
            config=b"x\r\nREPO={url:R1}\r\nREPO={url:R2}\r\nWGET=C:\\WGET.COM\r\n",
            web={"R1/INDEX.LST": index(["foo\t1.1\tFoo", "foo\t3.0"]), "R1/FOO.ZIP": foo,
                 "R2/INDEX.LST": index(["foo\t2.0", "bar\t2.0\tBar\t" + crc(bar)]),
                 "R2/BAR.ZIP": bar},
            listed=b"FOO,1.0\r\nBAR,1.9\r\nMISSING,1.0\r\n",
            dl={"FOO.ZIP": foo, "BAR.ZIP": bar}, wget_tails="short"),
        Run("an index that cannot be fetched is skipped",
            line("fetching_indexes") + line("index_unavailable", "{url:R1}") +
            wget_failed(4, "{url:R1}index.lst") + fetching("foo"), 2, repos=["R1", "R2"],
            web={"R1/INDEX.LST": index(["foo\t9.0"]), "R1/WGET.CTL": b"INDEX.LST 4\r\n",
                 "R2/INDEX.LST": index(["foo\t2.0"]), "R2/FOO.ZIP": foo},
            listed=b"FOO,1.0\r\n", dl={"FOO.ZIP": foo}),
        Run("an index cut before its header's count", line("fetching_indexes") +
            line("index_unavailable", "{url:R1}") +
            cause("index_rows_counted", "3" + vorkap_message("index_rows_held") + "2") +
            not_found("foo"), 2,
            web={"R1/INDEX.LST": index(["foo\t2.0", "bar\t2.0"],
                                       "FD-REPOv1\tBuild time: x\tgroup\t3")},
            listed=b"FOO,1.0\r\n"),
        Run("an index without its header", line("fetching_indexes") +
            text(vorkap_message("index_malformed_start") + "{url:R1}" +
                 vorkap_message("index_malformed_end")) + DOS.line_end +
            cause("index_header_wrong"), 1,
            web={"R1/INDEX.LST": index(["foo\t2.0"], "fd-repov1")},
            listed=b"FOO,1.0\r\n", left=["VORKAP.TMP"]),
        Run("archives that fail, arrive cut or damaged keep the earlier ones",
            line("fetching_indexes") + fetching("gone") + unavailable("gone") +
            wget_failed(8, "{url:R1}gone.zip") + fetching("cut") + unavailable("cut") +
            cause("archive_cut_short") + fetching("bad") + unavailable("bad") +
            cause("archive_member_damaged", "BIG.TXT") + fetching("foo"), 2,
            web={"R1/INDEX.LST": index(["gone\t2.0", "cut\t2.0", "bad\t2.0", "foo\t2.0"]),
                 "R1/GONE.ZIP": big, "R1/CUT.ZIP": big, "R1/BAD.ZIP": damaged(big),
                 "R1/FOO.ZIP": foo, "R1/WGET.CTL": b"GONE.ZIP 8 20\r\nCUT.ZIP 0 100\r\n"},
            listed=b"GONE,1.0\r\nCUT,1.0\r\nBAD,1.0\r\nFOO,1.0\r\n",
            earlier={"GONE.ZIP": b"earlier gone", "CUT.ZIP": b"earlier cut",
                     "FOO.ZIP": b"earlier foo", "FOO.TMP": b"left by a power cut"},
            dl={"GONE.ZIP": b"earlier gone", "CUT.ZIP": b"earlier cut", "FOO.ZIP": foo}),
        # The end record is looked for over the file's last 65,557 bytes, in pieces of the
        # 2 KiB buffer: the longest comment zip holds passes, as on every build.
        Run("archive comments of 2,027 and 65,535 bytes", line("fetching_indexes") +
            fetching("foo") + fetching("bar"), 0,
            web={"R1/INDEX.LST": index(["foo\t2.0", "bar\t2.0"]), "R1/FOO.ZIP": long_comment[0],
                 "R1/BAR.ZIP": long_comment[1]},
            listed=b"FOO,1.0\r\nBAR,1.0\r\n",
            dl={"FOO.ZIP": long_comment[0], "BAR.ZIP": long_comment[1]}),
        Run("CRC-32 rows", line("fetching_indexes") + fetching("good") + fetching("upper") +
            fetching("wrong") + unavailable("wrong") +
            cause("archive_crc_start", crc(bar) + vorkap_message("archive_crc_index") + crc(foo)) +
            fetching("odd"), 2,
            web={"R1/INDEX.LST": index([
                "good\t2.0\tGood\t" + crc(foo).lower(), "upper\t2.0\tUpper\t" + crc(bar),
                "wrong\t2.0\tWrong\t" + crc(foo), "odd\t2.0\tOdd\tnot-a-crc"]),
                "R1/GOOD.ZIP": foo, "R1/UPPER.ZIP": bar, "R1/WRONG.ZIP": bar, "R1/ODD.ZIP": big},
            listed=b"GOOD,1.0\r\nUPPER,1.0\r\nWRONG,1.0\r\nODD,1.0\r\n",
            earlier={"WRONG.ZIP": b"earlier wrong"},
            dl={"GOOD.ZIP": foo, "UPPER.ZIP": bar, "WRONG.ZIP": b"earlier wrong", "ODD.ZIP": big}),
        # x is no answer, so the question is asked again and takes the next item, D; the
        # end of the input answers N, with a line end.
        Run("the question, answered from redirected input",
            line("fetching_indexes") + question("foo", "1.0a", "1.0") * 2 + fetching("foo") +
            question("bar", "2013-06-15", "1.0") + question("baz", "1.0b", "1.0") + DOS.line_end,
            0, web={"R1/INDEX.LST": index(["foo\t1.0a", "bar\t2013-06-15", "baz\t1.0b"]),
                    "R1/FOO.ZIP": foo, "R1/BAR.ZIP": bar, "R1/BAZ.ZIP": bar},
            listed=b"FOO,1.0\r\nBAR,1.0\r\nBAZ,1.0\r\n", answers=b"x,D\r\n\t N\r\n",
            dl={"FOO.ZIP": foo}),
        Run("names DOS refuses", line("fetching_indexes") + line("package_name_invalid", "aux") +
            line("package_name_invalid", "ninechars") + line("package_name_invalid", "a+b") +
            line("package_name_invalid", "a.b") + fetching("eightchr"), 2,
            web={"R1/INDEX.LST": index(["aux\t2.0", "ninechars\t2.0", "a+b\t2.0", "a.b\t2.0",
                                        "eightchr\t2.0"]), "R1/EIGHTCHR.ZIP": foo},
            listed=b"AUX,1.0\r\nNINECHARS,1.0\r\nA+B,1.0\r\nA.B,1.0\r\nEIGHTCHR,1.0\r\n",
            dl={"EIGHTCHR.ZIP": foo}),
        Run("URLs too long for a command tail go through a response file",
            line("fetching_indexes") + fetching("foo"), 0, host=LONG_HOST,
            web={"R1/INDEX.LST": index(["foo\t2.0"]), "R1/FOO.ZIP": foo},
            listed=b"FOO,1.0\r\n", dl={"FOO.ZIP": foo}, wget_tails="response"),
        # DOS takes 64 bytes of folders after the drive: no NAME.TMP fits in this one, so the
        # run stops before any download.
        Run("a download folder too long for DOS", line("download_folder_too_long", LONG_FOLDER),
            1, tail="LIST.LST " + LONG_FOLDER, web={"R1/INDEX.LST": index(["foo\t2.0"])},
            listed=b"FOO,1.0\r\n"),
        # A download folder that is a file, or is not there, ends the run before any download;
        # the file stays as it was (DOSBox's FAT drives would open "FILE\NAME.TMP" as FILE
        # itself, and Wget would write the archive over it).
        Run("a download folder that is a file", line("download_folder_missing", "X.DAT"), 1,
            tail="LIST.LST X.DAT", web={"R1/INDEX.LST": index(["foo\t2.0"]),
            "R1/FOO.ZIP": foo}, listed=b"FOO,1.0\r\n", current={"X.DAT": b"kept"},
            left=["X.DAT"], kept={"X.DAT": b"kept"}),
        Run("a download folder that is not there", line("download_folder_missing", "NODIR"), 1,
            tail="LIST.LST NODIR", web={"R1/INDEX.LST": index(["foo\t2.0"])},
            listed=b"FOO,1.0\r\n"),
        # DOS counts the full path: 64 bytes as typed, 71 below A:\Vnn.
        Run("a relative download folder too long for DOS in its full path",
            line("download_folder_too_long", RELATIVE_FOLDER), 1,
            tail="LIST.LST " + RELATIVE_FOLDER, web={"R1/INDEX.LST": index(["foo\t2.0"])},
            listed=b"FOO,1.0\r\n"),
        # A KB beside VORKAP, its environment included: no room for WGET.COM, which DOS then
        # does not start.
        Run("no memory left to start Wget", line("fetching_indexes") +
            line("index_unavailable", "{url:R1}") + cause("wget_not_started", "{url:R1}index.lst") +
            not_found("foo"), 2, web={"R1/INDEX.LST": index(["foo\t2.0"])},
            listed=b"FOO,1.0\r\n", memory=resident_paragraphs(vorkap) + 64),
        Run("an index whose last line has no line end", line("fetching_indexes") +
            line("index_unavailable", "{url:R1}") + cause("index_no_final_line_end") +
            not_found("foo"), 2,
            web={"R1/INDEX.LST": index(["foo\t2.0"], "FD-REPOv1\tBuild time: x\tgroup\t1")[:-2]},
            listed=b"FOO,1.0\r\n"),
        # Each status WGET.CTL gives, in words where Wget documents it; then each verdict of
        # the archive check on an archive Wget fetched whole.
        Run("the cause of each failed download", line("fetching_indexes") + b"".join(
            fetching(f"s{n}") + unavailable(f"s{n}") + wget_failed(n, "{url:R1}" + f"s{n}.zip")
            for n in (1, 2, 3, 5, 6, 7, 9)) +
            fetching("page") + unavailable("page") + cause("archive_not_zip") +
            fetching("tail") + unavailable("tail") + cause("archive_bytes_after") +
            fetching("fewer") + unavailable("fewer") + cause("archive_damaged") +
            fetching("lock") + unavailable("lock") + cause("archive_member_encrypted", "LOCK.TXT") +
            fetching("bz") + unavailable("bz") + cause("archive_member_unreadable", "BZ.TXT"), 2,
            web={"R1/INDEX.LST": index([f"s{n}\t2.0" for n in (1, 2, 3, 5, 6, 7, 9)] +
                                       [f"{name}\t2.0" for name in
                                        ("page", "tail", "fewer", "lock", "bz")]),
                 "R1/WGET.CTL": b"".join(f"S{n}.ZIP {n}\r\n".encode()
                                         for n in (1, 2, 3, 5, 6, 7, 9)),
                 "R1/PAGE.ZIP": b"<html>Moved</html>\r\n", "R1/TAIL.ZIP": foo + b"\r\n",
                 "R1/FEWER.ZIP": one_entry_fewer(zip_of({"A.TXT": b"a", "B.TXT": b"b"})),
                 "R1/LOCK.ZIP": encrypted(zip_of({"LOCK.TXT": b"secret"}, zipfile.ZIP_STORED)),
                 "R1/BZ.ZIP": zip_of({"BZ.TXT": b"b" * 100}, zipfile.ZIP_BZIP2)},
            listed=b"".join(f"{name},1.0\r\n".encode() for name in
                            [f"S{n}" for n in (1, 2, 3, 5, 6, 7, 9)] +
                            ["PAGE", "TAIL", "FEWER", "LOCK", "BZ"])),
        # The longest that DOS takes: 67 bytes with the separator VORKAP adds.
        Run("the longest download folder DOS takes", line("fetching_indexes") + fetching("foo"),
            0, tail="LIST.LST A:\\{case}\\" + DEEPEST.replace("/", "\\"), download=DEEPEST,
            web={"R1/INDEX.LST": index(["foo\t2.0"]), "R1/FOO.ZIP": foo},
            listed=b"FOO,1.0\r\n", dl={"FOO.ZIP": foo}),
        # Twenty archives of 20 KB fit the floppy beside every other case.
        installation(20000),
        # Wget, like every getopt program, reads no option after the URL with POSIXLY_CORRECT
        # set; the child's environment is VORKAP's without it.
        Run("POSIXLY_CORRECT is not handed to Wget", line("fetching_indexes") + fetching("foo"),
            0, web={"R1/INDEX.LST": index(["foo\t2.0"]), "R1/FOO.ZIP": foo},
            listed=b"FOO,1.0\r\n", dl={"FOO.ZIP": foo}, environment="POSIXLY_CORRECT=1"),
        # Beyond what fits in the data segment: one line and status 1, and the archives of
        # earlier runs stay as they were.
        Run("a list larger than DOS memory holds", line("fetching_indexes") +
            line("out_of_memory"), 1, web={"R1/INDEX.LST": index(["p00000\t2.0"])},
            listed="".join(f"P{n:05d},1.0\r\n" for n in range(3000)).encode(),
            earlier={"P00000.ZIP": b"earlier p00000"}),
        # A version too long for the question to be built in DOS's memory (24 KB): the line
        # is refused in one line before anything is made of it, and the run goes on.
        Run("a list line whose version is 24 KB", line("fetching_indexes") + fetching("foo") +
            line("version_too_long", "big") + fetching("bar"), 2,
            web={"R1/INDEX.LST": index(["foo\t2.0", "big\t2.0a", "bar\t2.0"]),
                 "R1/FOO.ZIP": foo, "R1/BAR.ZIP": bar},
            listed=b"FOO,1.0\r\nBIG,1." + b"0" * 24000 + b"\r\nBAR,1.0\r\n",
            earlier={"BIG.ZIP": b"earlier big"},
            dl={"FOO.ZIP": foo, "BIG.ZIP": b"earlier big", "BAR.ZIP": bar}),
        # Memory that runs out after the list was read (an archive whose directory holds more
        # entries than DOS's 64 KiB of data) ends the run in one line, every archive as it
        # was, the later packages not handled.
        Run("memory running out at an archive's check", line("fetching_indexes") +
            fetching("many") + line("out_of_memory"), 1,
            web={"R1/INDEX.LST": index(["many\t2.0", "bar\t2.0"]), "R1/MANY.ZIP": many,
                 "R1/BAR.ZIP": bar},
            listed=b"MANY,1.0\r\nBAR,1.0\r\n", earlier={"MANY.ZIP": b"earlier many"},
            dl={"MANY.ZIP": b"earlier many", "MANY.TMP": many},
            deadline=30),  # its 210 KB go onto the emulated floppy, slow on a busy machine
        # Typed at the console, the answers are read with DOS's line input: "x" is asked again,
        # "d" fetches. DOS echoes typed keys to the standard output, a file here: what is
        # typed stays on the screen, and the file holds the Windows build's bytes, each
        # question's line ended.
        Run("the question, answered at the console", line("fetching_indexes") +
            (question("foo", "1.0a", "1.0") + b"\r\n") * 2 + fetching("foo") +
            question("bar", "1.0b", "1.0") + b"\r\n",
            0, web={"R1/INDEX.LST": index(["foo\t1.0a", "bar\t1.0b"]), "R1/FOO.ZIP": foo},
            listed=b"FOO,1.0\r\nBAR,1.0\r\n", typed="x~d~n~", dl={"FOO.ZIP": foo}),
        # As the user sees it: DOS's echo of the Enter key only goes back to the line's start,
        # and the run ends the line before it writes on.
        Run("the question answered at the keyboard, the output on the screen", b"", 0,
            web={"R1/INDEX.LST": index(["foo\t1.0a"]), "R1/FOO.ZIP": foo},
            listed=b"FOO,1.0\r\n", typed="d~", dl={"FOO.ZIP": foo},
            screen=[line("fetching_indexes")[:-2], question("foo", "1.0a", "1.0") + b"d",
                    fetching("foo")[:-2]],
            not_on={"DOSBox": "DOSBox takes no keys from outside and shows its screen to no one"}),
        # An interrupted run leaves its lock files; the next run takes them over and deletes
        # them at its end, in both folders.
        Run("lock files an interrupted run left do no harm and go", line("fetching_indexes") +
            fetching("foo"), 0, web={"R1/INDEX.LST": index(["foo\t2.0"]), "R1/FOO.ZIP": foo},
            listed=b"FOO,1.0\r\n", current={"VORKAP.LCK": b"left"},
            earlier={"VORKAP.LCK": b"left"}, dl={"FOO.ZIP": foo}),
        # While each Wget runs, both folders hold their lock file, and the earlier archive is
        # still there: it goes only after the new one has passed its checks.
        Run("the locks are held while Wget runs, the earlier archive kept",
            line("fetching_indexes") + fetching("foo"), 0,
            web={"R1/INDEX.LST": index(["foo\t2.0"]), "R1/FOO.ZIP": foo,
                 "R1/WGET.CTL": b"LOOK VORKAP.LCK\r\nLOOK DL\\VORKAP.LCK\r\nLOOK DL\\FOO.ZIP\r\n"},
            listed=b"FOO,1.0\r\n", earlier={"FOO.ZIP": b"earlier foo"}, dl={"FOO.ZIP": foo},
            looks=["VORKAP.LCK there", "DL\\VORKAP.LCK there", "DL\\FOO.ZIP there"] * 2),
        # Two handles left: the list takes one, the current folder's lock the other, and the
        # download folder's cannot be opened. Nothing would keep a second run out of it: the
        # run stops before any download, and the lock it took is deleted.
        Run("a folder whose lock cannot be opened stops the run",
            line("folder_not_lockable", "DL\\"), 1, web={"R1/INDEX.LST": index(["foo\t2.0"])},
            listed=b"FOO,1.0\r\n", handles=2),
        # Another run holds the download folder's lock (SHARE refuses its open): this run stops
        # before it fetches anything, deletes its own lock and leaves the other's alone.
        Run("a download folder another run holds", line("folder_in_use", "DL\\"), 1,
            web={"R1/INDEX.LST": index(["foo\t2.0"])}, listed=b"FOO,1.0\r\n",
            earlier={"VORKAP.LCK": b"another run's"}, held="DL\\VORKAP.LCK"),
        # A read-only VORKAP.LCK takes no lock (DOSBox would open it for writing all the same).
        Run("a read-only lock file in the download folder",
            line("folder_not_lockable", "DL\\"), 1, web={"R1/INDEX.LST": index(["foo\t2.0"])},
            listed=b"FOO,1.0\r\n", earlier={"VORKAP.LCK": b"kept"}, read_only=["DL/VORKAP.LCK"]),
        # An earlier archive that cannot be replaced (read-only): the checked NAME.TMP goes,
        # the earlier archive stays, and the cause says which archive could not be kept.
        Run("an earlier archive that cannot be replaced",
            line("fetching_indexes") + fetching("foo") + line("package_unavailable", "foo") +
            cause("archive_not_kept", "foo.zip"), 2,
            web={"R1/INDEX.LST": index(["foo\t2.0"]), "R1/FOO.ZIP": foo},
            listed=b"FOO,1.0\r\n", earlier={"FOO.ZIP": b"earlier foo"}, read_only=["DL/FOO.ZIP"],
            not_on={"DOSBox": "DOSBox's drives replace a read-only file all the same"}),
        # The current folder on a CD-ROM: no lock file can be made there, and a run that
        # stops for that says so, not that another run holds the folder.
        Run("a current folder on a CD-ROM", line("folder_not_lockable", "."), 1, cd=True,
            web={"R1/INDEX.LST": index(["foo\t2.0"])}, listed=b"FOO,1.0\r\n",
            not_on={"FreeDOS": "the boot floppy has no CD-ROM driver"}),
        # Ctrl-C ends only Wget on DOS (WGET.CTL's INTERRUPT makes DOS report so): the run
        # ends at once with a POSIX shell's status, leaving what Wget wrote and the earlier
        # archive as they were; the lock files go, as at every end of the run.
        Run("Ctrl-C while an archive is fetched", line("fetching_indexes") + fetching("foo"), 130,
            web={"R1/INDEX.LST": index(["foo\t2.0", "bar\t2.0"]), "R1/FOO.ZIP": foo,
                 "R1/BAR.ZIP": bar, "R1/WGET.CTL": b"INTERRUPT FOO.ZIP\r\nFOO.ZIP 0 100\r\n"},
            listed=b"FOO,1.0\r\nBAR,1.0\r\n", earlier={"FOO.ZIP": b"earlier foo"},
            dl={"FOO.ZIP": b"earlier foo", "FOO.TMP": foo[:100]}, wget_tails="short"),
        # With a URL too long for the tail: the response file goes, what Wget wrote stays.
        Run("Ctrl-C while the indexes are fetched", line("fetching_indexes"), 130,
            repos=["R1", "R2"], host=LONG_HOST,
            web={"R1/INDEX.LST": index(["foo\t2.0"]), "R1/WGET.CTL": b"INTERRUPT INDEX.LST\r\n"},
            listed=b"FOO,1.0\r\n", left=["VORKAP.TMP"], wget_tails="response"),
        # NUL is a device but not the console: it is read as a file, whose end answers N.
        Run("the question, answered from NUL", line("fetching_indexes") +
            question("foo", "1.0a", "1.0") + DOS.line_end, 0,
            web={"R1/INDEX.LST": index(["foo\t1.0a"]), "R1/FOO.ZIP": foo},
            listed=b"FOO,1.0\r\n", stdin="NUL"),
        # The list as standard input too: its lines are no answers (its "D" would answer the
        # first question), so every question is answered N, as with no terminal elsewhere.
        Run("the list given as standard input too", line("fetching_indexes") +
            question("foo", "1.0a", "1.0") + DOS.line_end + question("d", "1.0b", "1.0") +
            DOS.line_end, 0, web={"R1/INDEX.LST": index(["foo\t1.0a", "d\t1.0b"]),
                                  "R1/FOO.ZIP": foo, "R1/D.ZIP": foo},
            listed=b"FOO,1.0\r\nD,1.0\r\n", stdin="LIST.LST"),
        # DOS's line input holds 254 bytes and the Enter: the "d" after 253 blanks is read.
        # (DOSBox 0.74 takes no Enter after a 255th key, so a longer line has no case.)
        Run("a typed line of 254 bytes, the most DOS takes", line("fetching_indexes") +
            question("foo", "1.0a", "1.0") + b"\r\n" + fetching("foo"), 0,
            web={"R1/INDEX.LST": index(["foo\t1.0a"]), "R1/FOO.ZIP": foo},
            listed=b"FOO,1.0\r\n", typed=" *253d~", dl={"FOO.ZIP": foo}),
        # Ctrl-Z at the start of a typed line ends the input: N to this question; the next
        # reads a line again. In the file each question's line is ended.
        Run("Ctrl-Z typed at the console answers N", line("fetching_indexes") +
            question("foo", "1.0a", "1.0") + b"\r\n" + question("bar", "1.0b", "1.0") + b"\r\n",
            0,
            web={"R1/INDEX.LST": index(["foo\t1.0a", "bar\t1.0b"]), "R1/FOO.ZIP": foo},
            listed=b"FOO,1.0\r\nBAR,1.0\r\n", typed="^~n~"),
    ]


# The messages that DOS never meets: the POSIX options' (DOS takes none) and the one for a
# failure the C++ library reports (no input reaches one before the heap runs out).
NOT_ON_DOS = {"version_name", "unknown_option_start", "unknown_option_end", "internal_error"}


def messages_without_a_case(table_of_runs):
    """The names of the messages that can occur on DOS and that no case's output holds."""
    outputs = b"".join(case.out for case in table_of_runs)
    return [name for name, utf8 in table("vorkap").items()
            if name not in NOT_ON_DOS and text(utf8.strip()) not in outputs]


def expand(data, words):
    for key, value in words.items():
        data = data.replace(("{" + key + "}").encode(), value.encode())
    return data


def stage_runs(host, web, cd, staging, image, cases):
    """The case folders of the (index, case) pairs on the image (or the CD-ROM drive's folder
    cd) and on W:, and the cases as steps."""
    steps = []
    for index, case in cases:
        name = f"V{index:02d}"
        words = url_words(name, case)
        os.makedirs(os.path.join(host, name))
        for path, data in case.web.items():
            target = os.path.join(web, name, *path.split("/"))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as f:
                f.write(data)
        files = {"ANSWERS.TXT": case.answers}
        if case.listed is not None:
            files["LIST.LST"] = case.listed
        if case.config is None:
            files["VORKAP.CFG"] = b"".join(f"REPO={{url:{repo}}}\r\n".encode()
                                           for repo in case.repos) + b"WGET=C:\\WGET.COM\r\n"
        elif case.config != b"-":
            files["VORKAP.CFG"] = case.config
        run(["mmd", "-i", image, f"::{name}", f"::{name}/DL", f"::{name}/T"])
        below = case.download.split("/")
        for depth in range(2, len(below) + 1):
            run(["mmd", "-i", image, f"::{name}/" + "/".join(below[:depth])])
        if case.cd:
            for folder in ("DL", "T"):
                os.makedirs(os.path.join(cd, name, folder))
        for file_name, data in (list(files.items()) + list(case.current.items()) +
                                [(f"{case.download}/{n}", d) for n, d in case.earlier.items()]):
            path = os.path.join(cd, name, *file_name.split("/")) if case.cd else os.path.join(
                staging, "file")
            with open(path, "wb") as f:
                f.write(expand(data, words))
            if not case.cd:
                run(["mcopy", "-i", image, path, f"::{name}/{file_name}"])
        for file_name in case.read_only:
            run(["mattrib", "-i", image, "+r", f"::{name}/{file_name}"])
        memory = "" if case.memory is None else f"/M:{case.memory:X} "
        memory += "" if case.handles is None else f"/F:{case.handles:X} "
        answers = f"< {case.stdin} " if case.typed is None else ""
        output = "" if case.screen is not None else f"> C:\\{name}\\STDOUT.TXT"
        batch = ["D:" if case.cd else "A:", f"CD \\{name}",
                  f"SET TEMP=A:\\{name}\\T" if case.temp else "SET TEMP="]
        batch += [f"SET {setting}" for setting in case.environment.split()]
        if case.typed is not None and case.screen is None:
            batch.append(f"C:\\KEYS {case.typed}")
        if case.held is not None:
            batch.append(f"C:\\HOLD {case.held}")
        if case.switch != "/":
            batch.append(f"B:\\SWITCHAR {case.switch}")
        tail = case.tail.replace("{case}", name)
        launch = (f"C:\\LAUNCH {memory}C:\\{name}\\ERR.TXT C:\\{name}\\STATUS.TXT C:\\VORKAP.EXE "
                  f"{tail} {answers}{output}")
        if len(launch) - len("C:\\LAUNCH") > COMMAND_TAIL:
            # VORKAP's tail from the environment, where LAUNCH's own has no room for it.
            batch += [f"SET VORKAP_TAIL={tail}",
                      f"C:\\LAUNCH {memory}/T:VORKAP_TAIL C:\\{name}\\ERR.TXT "
                      f"C:\\{name}\\STATUS.TXT C:\\VORKAP.EXE {answers}{output}",
                      "SET VORKAP_TAIL="]
        else:
            batch.append(launch)
        batch += [f"COPY W:\\WGET.LOG C:\\{name}\\WGET.LOG > NUL", "DEL W:\\WGET.LOG", "C:"]
        if case.held is not None:
            batch.append("C:\\HOLD")
        if case.switch != "/":
            batch.append("B:\\SWITCHAR /")
        if case.typed is not None and case.screen is None:
            batch.append("C:\\KEYS")  # a resident copy, if it made one, goes
        batch += [f"SET {setting.split('=')[0]}=" for setting in case.environment.split()]
        steps.append(Step(name, batch, case.deadline))
        if case.screen is not None:
            steps.append(Step(name + "-SCREEN", ["PAUSE > NUL"]))  # while the screen is read
    return steps


def screen_driver(cases, screens):
    """What a user does at the machine in the (index, case) pairs with a screen: types the keys
    once the question shows, and the screen is kept in screens[index] once the run has ended."""
    def drive(session):
        for index, case in cases:
            name = f"V{index:02d}"
            if not session.wait_for_step(name):
                return
            echoed = case.typed.replace("~", "")
            asked = case.screen[1][:len(case.screen[1]) - len(echoed)]
            if not session.wait_until(lambda: any(asked in row for row in session.screen())):
                return
            session.type_text(case.typed.replace("~", "\n"))
            if not session.wait_for_step(name + "-SCREEN"):
                return
            screens[index] = [row.rstrip() for row in session.screen()]
            session.sendkey("ret")
    return drive


def check_screen(failures, label, rows, want):
    """The screen's rows from the last that shows want's first row on."""
    if rows is None:
        failures.append(f"{label}: the screen was not read")
        return
    starts = [at for at, row in enumerate(rows) if row == want[0]]
    shown = rows[starts[-1]:starts[-1] + len(want) + 1] if starts else rows
    check(failures, label, "the screen", shown, want + [b""])


def folder_files(folder):
    """{NAME: bytes} of a folder copied off the image, names as DOS shows them."""
    if not os.path.isdir(folder):
        return None
    found = {}
    for entry in sorted(os.listdir(folder)):
        path = os.path.join(folder, entry)
        found[entry.upper()] = read(path) if os.path.isfile(path) else "folder"
    return found


def check_wget_tails(failures, label, kind, log):
    """How VORKAP passed its arguments: each tail as it is when it fits, @FILE when not. The
    log holds a line for each tail, and after an @FILE tail the file's words on a line."""
    lines = (log or b"").split(b"\r\n")[:-1]
    passed = []
    at = 0
    while at < len(lines):
        words = lines[at].split()
        if words[:1] and words[0].startswith(b"@"):
            given = lines[at + 1].split() if at + 1 < len(lines) else []
            passed.append(("@FILE", len(given), given[1:2]))
            at += 2
        else:
            passed.append(("tail", len(words), words[1:2]))
            at += 1
    want = "tail" if kind == "short" else "@FILE"
    check(failures, label, f"every Wget run is given URL -q -OFILE as {want}", passed,
          [(want, 3, [b"-q"])] * max(1, len(passed)))


def check_runs(host, copied, cd, cases, machine, screens):
    """The results of the (index, case) pairs on the machine named ("DOSBox", "FreeDOS"), and
    the screens kept of those with a screen."""
    failures = []
    for index, case in cases:
        name = f"V{index:02d}"
        label = f"{name} VORKAP: {case.label}"
        words = url_words(name, case)
        result = os.path.join(host, name)
        folder = os.path.join(cd if case.cd else copied, name)
        check(failures, label, "exit status", read(os.path.join(result, "STATUS.TXT")),
              str(case.status).encode())
        check(failures, label, "standard error", read(os.path.join(result, "ERR.TXT")), b"")
        check(failures, label, "standard output", read(os.path.join(result, "STDOUT.TXT")),
              None if case.screen is not None else expand(case.out, words))
        if case.screen is not None:
            check_screen(failures, label, screens.get(index), case.screen)
        want_dl = case.earlier if case.dl is None else case.dl
        check(failures, label, "download folder",
              folder_files(os.path.join(folder, *case.download.split("/"))), want_dl)
        check(failures, label, "TEMP folder", folder_files(os.path.join(copied, name, "T")), {})
        inputs = ["ANSWERS.TXT", "DL", "T"] + (["LIST.LST"] if case.listed is not None else [])
        if case.config != b"-":
            inputs.append("VORKAP.CFG")
        check(failures, label, "files in the current folder",
              sorted(folder_files(folder) or {}), sorted(inputs + case.left))
        for file_name, kept in case.kept.items():
            check(failures, label, f"{file_name} afterwards", read(folder, file_name),
                  kept[machine] if isinstance(kept, dict) else kept)
        if case.wget_tails:
            check_wget_tails(failures, label, case.wget_tails,
                             read(os.path.join(result, "WGET.LOG")))
        if case.looks:
            # Tails start with their blank; LOOK lines do not.
            log = (read(os.path.join(result, "WGET.LOG")) or b"").split(b"\r\n")[:-1]
            check(failures, label, "what Wget found while it ran",
                  [entry for entry in log if not entry.startswith(b" ")],
                  [look.encode() for look in case.looks])
    return failures


def shown(data):
    """Bytes for a failure line: short ones whole, long ones by size and CRC-32."""
    if isinstance(data, dict):
        return "{" + ", ".join(f"{name}: {shown(value)}" for name, value in data.items()) + "}"
    if not isinstance(data, bytes) or len(data) <= 40:
        return repr(data)
    return f"{len(data)} bytes, CRC-32 {crc(data)}"


def check(failures, label, what, got, want):
    if got != want:
        failures.append(f"{label}: {what}: got {shown(got)}, want {shown(want)}")


def stage_wget_cases(host, web, cases):
    """The case folders of the (index, case) pairs of the stand-in's own cases, and the cases
    as steps."""
    steps = []
    for index, case in cases:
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
        steps.append(Step(name, [
            f"LAUNCH {name}\\ERR.TXT {name}\\STATUS.TXT WGET.COM {case.tail}",
            f"COPY W:\\WGET.LOG {name}\\WGET.LOG > NUL", "DEL W:\\WGET.LOG"]))
    return steps


def check_wget_cases(host, cases):
    failures = []
    for index, case in cases:
        folder = os.path.join(host, f"S{index:02d}")
        label = f"S{index:02d} stand-in: {case.label}"
        check(failures, label, "exit status", read(os.path.join(folder, "STATUS.TXT")),
              str(case.status).encode())
        check(failures, label, "output file", read(os.path.join(folder, "OUT.BIN")), case.out)
        # The tail as DOS hands it over, its leading blank included; then a response file's
        # bytes as they are, with a line end.
        log = b" " + case.tail.encode() + b"\r\n"
        if case.response is not None:
            log += case.response.encode()
            if not log.endswith(b"\n"):
                log += b"\r\n"
        log += b"".join(look.encode() + b"\r\n" for look in case.looks)
        check(failures, label, "log", read(os.path.join(folder, "WGET.LOG")), log)
        error = read(os.path.join(folder, "ERR.TXT"))
        check(failures, label, "lines on standard error",
              error.count(b"\r\n") if error is not None else None, int(case.status in (1, 2)))
    return failures


def prepare_batch(work, options, wget_cases_here, runs_here, machine_name):
    """A machine over a host folder (C:), the stand-in's web folder (W:), a CD-ROM folder (D:,
    where the machine has one) and a floppy (A:) of their own for the batch's (index, case)
    pairs; gives the machine and its steps."""
    host, web, cd = (os.path.join(work, folder) for folder in ("host", "web", "cd"))
    image = os.path.join(work, "a.img")
    for path in (host, web, cd):
        os.makedirs(path)
    shutil.copy(options.wget, os.path.join(host, "WGET.COM"))
    shutil.copy(options.launcher, os.path.join(host, "LAUNCH.COM"))
    for tool, given in (("keys", options.keys), ("hold", options.hold)):
        shutil.copy(given or os.path.join(os.path.dirname(options.launcher), tool + ".com"),
                    os.path.join(host, tool.upper() + ".COM"))
    if options.vorkap:
        shutil.copy(options.vorkap, os.path.join(host, "VORKAP.EXE"))
    run(["mformat", "-C", "-i", image, "-f", "1440", "::"])
    steps = stage_wget_cases(host, web, wget_cases_here)
    staging = os.path.join(work, "staging")
    os.makedirs(staging)
    steps += stage_runs(host, web, cd, staging, image, runs_here)
    machine = MACHINES[machine_name](os.path.join(work, "machine"))
    machine.folder("C", host)
    machine.floppy("A", image)
    machine.folder("W", web)
    if any(case.cd for _, case in runs_here):
        machine.folder("D", cd, cdrom=True)
    return machine, steps


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wget", required=True)
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--keys", help="KEYS.COM (default: beside the launcher)")
    parser.add_argument("--hold", help="HOLD.COM (default: beside the launcher)")
    parser.add_argument("--vorkap")
    parser.add_argument("--machine", choices=sorted(MACHINES), default="dosbox")
    parser.add_argument("--keep", help="work in this folder and leave it behind")
    options = parser.parse_args()

    with work_folder(options.keep, "vorkap-dos-") as work:
        name = MACHINES[options.machine].name
        wget_table = wget_cases()
        vorkap_table = runs(options.vorkap) if options.vorkap else []
        items = ([("S", index, case) for index, case in enumerate(wget_table)] +
                 [("V", index, case) for index, case in enumerate(vorkap_table)
                  if name not in case.not_on])
        batches, boots, screens = [], [], {}
        for number, batch in enumerate(in_batches(items, BATCHES[options.machine])):
            here = {kind: [(index, case) for k, index, case in batch if k == kind]
                    for kind in "SV"}
            folder = os.path.join(work, f"batch{number}")
            machine, steps = prepare_batch(folder, options, here["S"], here["V"],
                                           options.machine)
            batches.append((folder, here))
            boots.append((machine, steps, screen_driver(
                [(index, case) for index, case in here["V"] if case.screen is not None],
                screens)))

        failures = []
        for number, outcome in enumerate(run_side_by_side(boots)):
            if outcome.failure:
                print(f"FAILED on {name}, batch {number}: {outcome.failure}")
        if vorkap_table:
            failures += [f"no case: the message {message} that DOS can show"
                         for message in messages_without_a_case(vorkap_table)]
        for folder, here in batches:
            host = os.path.join(folder, "host")
            failures += check_wget_cases(host, here["S"])
            if here["V"]:
                copied = os.path.join(folder, "copied")
                os.makedirs(copied)
                run(["mcopy", "-s", "-i", os.path.join(folder, "a.img"), "::*", copied])
                failures += check_runs(host, copied, os.path.join(folder, "cd"), here["V"],
                                       name, screens)
        for index, case in enumerate(vorkap_table):
            if name in case.not_on:
                print(f"not on {name}: V{index:02d} {case.label}: {case.not_on[name]}")
        for failure in failures:
            print("FAILED", failure)
        failed = len({failure.split(":")[0] for failure in failures})
        total = len(items)
        skipped = len(wget_table) + len(vorkap_table) - total
        print(f"{name}: {total - failed} passed, {failed} failed" +
              (f", {skipped} skipped" if skipped else ""))
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
