#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Packs the built programs into the FreeDOS package, its repository and the Windows zip.

    assemble.py --version-file V --tandel-com C --vorkap-dos D --vorkap-exe E --tandel-exe E
                --out DIR

writes DIR/freedos/vorkap.zip, DIR/freedos/repo/{index.lst,vorkap.zip} and
DIR/vorkap-tandel-win32.zip. Every date in them is the release commit's, so the same commit
gives the same bytes. The read-mes and samples are kept in the source tree as UTF-8 with
LF line ends; the DOS and Windows files get CR LF and code page 852 here.
"""

import argparse
import datetime
import os
import shutil
import subprocess
import tempfile
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
# One line describes the package in its metadata file and in the repository's index.
DESCRIPTION = "Downloads newer versions of the installed FreeDOS packages"
# The metadata file's longer text.
SUMMARY = ("TANDEL writes the list of installed packages from their metadata files; VORKAP "
           "reads it, fetches the index of every repository named in VORKAP.CFG through Wget, "
           "and has Wget download each package that a repository holds in a newer version.")
REPOSITORY_GROUP = "vorkap"


def git(*args):
    return subprocess.run(["git", "-C", ROOT, *args], check=True, capture_output=True).stdout


def release_time():
    """The release commit's time, in UTC."""
    seconds = int(git("log", "-1", "--format=%ct", "HEAD").decode())
    return datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc)


def underlined_to_length(text):
    """Every heading's underline (a line of "=" or "-" alone) as long as the heading, which a
    filled-in value may have made shorter or longer."""
    lines = text.split("\n")
    for n in range(1, len(lines)):
        mark = lines[n][:1]
        if mark in ("=", "-") and lines[n] == mark * len(lines[n]) and lines[n - 1].strip():
            lines[n] = mark * len(lines[n - 1])
    return "\n".join(lines)


def dos_text(name, version, date=""):
    """A text of release/ as DOS and Windows read it: CR LF line ends, code page 852."""
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        text = f.read()
    for key, value in (("VERSION", version), ("DATE", date), ("DESCRIPTION", DESCRIPTION),
                       ("SUMMARY", SUMMARY)):
        text = text.replace(f"@{key}@", value)
    return underlined_to_length(text).replace("\n", "\r\n").encode("cp852")


def licence_text():
    """LICENSE, the GNU GPL version 2, with the CR LF line ends DOS and Windows read."""
    with open(os.path.join(ROOT, "LICENSE"), encoding="ascii") as f:
        return f.read().replace("\n", "\r\n").encode("ascii")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def stripped(strip, program):
    """The program's bytes without its debugging symbols."""
    with tempfile.TemporaryDirectory() as work:
        copy = os.path.join(work, os.path.basename(program))
        subprocess.run([strip, "-o", copy, program], check=True)
        with open(copy, "rb") as f:
            return f.read()


def write_zip(path, members, when):
    """members: (name, bytes) in this order, every one dated `when`."""
    stamp = when.timetuple()[:6]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for name, data in members:
            info = zipfile.ZipInfo(name, stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)


def sources_zip(version):
    """The source tree of the release commit, from git: nothing built, nothing ignored."""
    return git("archive", "--format=zip", f"--prefix=vorkap-{version}/", "HEAD")


def index_lst(version, archive, when):
    header = "\t".join([
        "FD-REPOv1",
        "Build time: " + when.strftime("%Y-%m-%d %H:%M:%S UTC"),
        REPOSITORY_GROUP,
        "1",
    ])
    crc = f"{zlib.crc32(archive) & 0xFFFFFFFF:08X}"
    row = "\t".join(["vorkap", version, DESCRIPTION, crc])
    return (header + "\r\n" + row + "\r\n").encode("ascii")


def make_freedos(out, version, when, tandel_com, vorkap_dos):
    folder = os.path.join(out, "freedos")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "repo"))
    package = os.path.join(folder, "vorkap.zip")
    write_zip(package, [
        ("APPINFO/VORKAP.LSM", dos_text("freedos/VORKAP.LSM", version, when.strftime("%Y-%m-%d"))),
        ("BIN/TANDEL.COM", read_bytes(tandel_com)),
        ("BIN/VORKAP.EXE", read_bytes(vorkap_dos)),
        ("DOC/VORKAP/LICENSE.TXT", licence_text()),
        ("DOC/VORKAP/README.TXT", dos_text("freedos/README.TXT", version)),
        ("DOC/VORKAP/VORKAP.CFG", dos_text("freedos/VORKAP.CFG", version)),
        ("SOURCE/VORKAP/SOURCES.ZIP", sources_zip(version)),
    ], when)
    shutil.copyfile(package, os.path.join(folder, "repo", "vorkap.zip"))
    index = index_lst(version, read_bytes(package), when)
    with open(os.path.join(folder, "repo", "index.lst"), "wb") as f:
        f.write(index)
    return package


def make_windows(out, version, when, vorkap_exe, tandel_exe):
    archive = os.path.join(out, "vorkap-tandel-win32.zip")
    write_zip(archive, [
        ("VORKAP.EXE", vorkap_exe),
        ("TANDEL.EXE", tandel_exe),
        ("README.TXT", dos_text("windows/README.TXT", version)),
        ("VORKAP.CFG", dos_text("windows/VORKAP.CFG", version)),
        ("LICENSE.TXT", licence_text()),
    ], when)
    return archive


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--version-file", required=True)
    parser.add_argument("--tandel-com", required=True)
    parser.add_argument("--vorkap-dos", required=True, help="VORKAP of the dos preset")
    parser.add_argument("--vorkap-exe", required=True, help="VORKAP of the mingw preset")
    parser.add_argument("--tandel-exe", required=True)
    parser.add_argument("--strip", default="i686-w64-mingw32-strip")
    parser.add_argument("--out", required=True)
    options = parser.parse_args()

    with open(options.version_file) as f:
        version = f.read().strip()
    when = release_time()
    os.makedirs(options.out, exist_ok=True)
    vorkap_exe = stripped(options.strip, options.vorkap_exe)
    tandel_exe = stripped(options.strip, options.tandel_exe)
    print("FreeDOS package:", make_freedos(options.out, version, when, options.tandel_com,
                                           options.vorkap_dos))
    print("Windows zip:", make_windows(options.out, version, when, vorkap_exe, tandel_exe))


if __name__ == "__main__":
    main()
