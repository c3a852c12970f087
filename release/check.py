#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Checks the three releases tools/release left in out/, each the way its users meet it.

    check.py --out out --launcher launch.com --wget wget.com --bridge wget_bridge.exe
             [--keep DIR]

- The FreeDOS package: its layout and 8.3 names, the metadata file, the read-me and the
  sample configuration, the sources (the release commit's files, nothing else), and its
  repository folder (the index's header, row and CRC-32).
- The Windows zip: its five files, and CR LF line ends in its texts.
- The licence in each: LICENSE.TXT (LICENSE with CR LF) in the FreeDOS package and the
  Windows zip, the LSM's Copying-policy, and GPL-2+ in the Debian copyright file.
- The install from the sources (the default preset's build) into a throwaway root: the
  usage screens name files it put there.
- The Debian package: lintian, its dependencies and files, then installed with dpkg into a
  throwaway root whose database holds this machine's packages it depends on: the programs'
  usage screens, --version and the demo run with the installed programs; at the end, removed as apt
  removes it, leaving nothing but dpkg's database.
- End to end, with nothing but the release: the package unpacked into a FreeDOS tree on a
  FAT drive in which an older VORKAP is installed, and the FreeDOS read-me's first run
  followed step by step in DOSBox and on the real FreeDOS kernel in QEMU (where the FreeDOS
  boot floppy is there; CI fails without it): TANDEL.COM writes the list, and the package's
  VORKAP, with WGET.COM (the stand-in Wget) over the release's repository folder, fetches
  vorkap.zip, byte for byte, CRC-32 as the index says. Then the Debian package's vorkap and
  the Windows zip's VORKAP.EXE under Wine fetch it from the same folder served on
  127.0.0.1, fed that list.
"""

import argparse
import concurrent.futures
import contextlib
import glob
import hashlib
import io
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import zipfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The read-me is followed on the machines the DOS suites run on: DOSBox, and the real FreeDOS
# kernel in QEMU.
sys.path.insert(0, os.path.join(ROOT, "testsupport"))
from dos_machines import MACHINES, Step, missing, read, work_folder  # noqa: E402
from messages import PLATFORMS, table, vorkap_line_bytes, vorkap_message  # noqa: E402

FREEDOS_FILES = [
    "APPINFO/VORKAP.LSM",
    "BIN/TANDEL.COM",
    "BIN/VORKAP.EXE",
    "DOC/VORKAP/LICENSE.TXT",
    "DOC/VORKAP/README.TXT",
    "DOC/VORKAP/VORKAP.CFG",
    "SOURCE/VORKAP/SOURCES.ZIP",
]
WINDOWS_FILES = ["VORKAP.EXE", "TANDEL.EXE", "README.TXT", "VORKAP.CFG", "LICENSE.TXT"]
LSM_KEYS = ["Title", "Version", "Entered-date", "Description", "Summary", "Keywords", "Author",
            "Maintained-by", "Primary-site", "Alternate-site", "Original-site", "Platforms",
            "Copying-policy"]
# A site is an address or nothing; an author a name, with an address in <> if there is one.
LSM_SITE = re.compile(r"((https?|ftp)://\S+)?")
LSM_PERSON = re.compile(r"[^<>@,;]+( <[^<>@\s]+@[^<>@\s]+>)?")
LSM_VALUE_COLUMN = 16  # values start after "Copying-policy: ", as in FreeDOS's own files
DOS_NAME = re.compile(r"^[A-Z0-9!#$%&'()@^_`{}~-]{1,8}(\.[A-Z0-9!#$%&'()@^_`{}~-]{1,3})?$")

# Other packages' metadata files beside VORKAP's in the FreeDOS tree.
OTHER_PACKAGES = {
    "FDISK.LSM": b"Begin3\r\nTitle:          FDISK\r\nVersion:        1.3.4\r\nEnd\r\n",
    "MEM.LSM": b"Begin3\r\nTitle:          MEM\r\nVersion:        1.11\r\nEnd\r\n",
}

failures = []


def fail(what):
    failures.append(what)
    print("FAILED", what)


def expect(label, got, want):
    if got == want:
        return
    if isinstance(got, list) and isinstance(want, list):
        fail(f"{label}: missing {[w for w in want if w not in got]!r}, "
             f"unexpected {[g for g in got if g not in want]!r}")
    else:
        fail(f"{label}: got {got!r}, want {want!r}")


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, stdin=subprocess.DEVNULL,
                          timeout=kwargs.pop("timeout", 120), **kwargs)


def check_licence(label, data):
    """The GNU GPL version 2 as LICENSE holds it, with CR LF line ends."""
    with open(os.path.join(ROOT, "LICENSE"), "rb") as f:
        licence = f.read()
    expect(f"{label} is LICENSE with CR LF", data == licence.replace(b"\n", b"\r\n"), True)


def copyright_years():
    """From the project's first year to the release commit's."""
    seconds = int(subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%ct", "HEAD"],
                                 capture_output=True, check=True, text=True).stdout)
    year = time.gmtime(seconds).tm_year
    return "2026" if year == 2026 else f"2026-{year}"


def check_debian_copyright(path):
    """Debian's form: every file under GPL-2+, the licence named by its common-licenses path,
    the years up to the release's."""
    with open(path, encoding="utf-8") as f:
        copyright_text = f.read()
    paragraphs = copyright_text.split("\n\n")
    files = [p for p in paragraphs if p.startswith("Files: *\n")]
    expect("copyright Files: * licence", [p.splitlines()[-1] for p in files], ["License: GPL-2+"])
    expect("copyright Files: * years",
           [line for p in files for line in p.splitlines() if line.startswith("Copyright:")],
           [f"Copyright: {copyright_years()} VORKAP team"])
    for text in ("License: GPL-2+\n", "either version 2 of the License, or\n (at your option)",
                 "`/usr/share/common-licenses/GPL-2'"):
        expect(f"copyright holds {text!r}", text in copyright_text, True)


def has_only_crlf_line_ends(data):
    return b"\n" in data and data.count(b"\n") == data.count(b"\r\n") == data.count(b"\r")


def check_headings(label, readme):
    """Every heading underlined to its own length, the title with its version too."""
    lines = readme.decode("cp852").split("\r\n")
    for n in range(1, len(lines)):
        if re.fullmatch(r"=+|-+", lines[n]) and lines[n - 1].strip():
            expect(f"{label} underline of {lines[n - 1]!r}", len(lines[n]), len(lines[n - 1]))


def git_blob_name(data):
    return hashlib.sha1(b"blob %d\0" % len(data) + data).hexdigest()


def is_pe_image(data):
    """An MZ header that points at a PE header, as every Windows program's does."""
    if data[:2] != b"MZ" or len(data) < 0x40:
        return False
    pe = int.from_bytes(data[0x3C:0x40], "little")
    return data[pe:pe + 4] == b"PE\0\0"


def is_win32_program(data):
    """A PE image for i386 (machine 0x14C) with the console subsystem (3)."""
    if data[:2] != b"MZ" or len(data) < 0x40:
        return False
    pe = int.from_bytes(data[0x3C:0x40], "little")
    optional = pe + 24
    return (data[pe:pe + 4] == b"PE\0\0" and data[pe + 4:pe + 6] == b"\x4c\x01"
            and data[optional + 68:optional + 70] == b"\x03\x00")


def windows_resources(data, work):
    """The resources of a PE image, written out as a .rc text by windres."""
    path = os.path.join(work, "resources.exe")
    with open(path, "wb") as f:
        f.write(data)
    done = run(["i686-w64-mingw32-windres", "-i", path, "-O", "rc"], text=True)
    return done.stdout if done.returncode == 0 else ""


def check_windows_resources(label, data, version, work):
    """The version resource (the project's version, a description, the copyright and the
    licence) and the manifest (asInvoker, supported Windows versions) of a program."""
    rc = windows_resources(data, work)
    four = ", ".join((version.split(".") + ["0"] * 4)[:4])
    for line in (f"FILEVERSION {four}", f"PRODUCTVERSION {four}",
                 f'VALUE "FileVersion", "{version}"', f'VALUE "ProductVersion", "{version}"',
                 f'VALUE "OriginalFilename", "{label}"', 'VALUE "FileDescription", "'):
        expect(f"{label} version resource has {line!r}", line in rc, True)
    expect(f"{label} copyright and licence",
           re.search(rf'VALUE "LegalCopyright", "Copyright \(C\) {copyright_years()} .*'
                     r'GPL-2\.0-or-later', rc) is not None,
           True)
    expect(f"{label} manifest runs as invoker",
           'level=""asInvoker"" uiAccess=""false""' in rc, True)
    expect(f"{label} manifest names the supported Windows versions",
           rc.count("<supportedOS Id=") >= 5, True)


def check_lsm(data, version):
    expect("VORKAP.LSM line ends", has_only_crlf_line_ends(data), True)
    lines = data.decode("ascii").split("\r\n")
    expect("VORKAP.LSM last line end", lines[-1], "")
    expect("VORKAP.LSM first and last line", (lines[0], lines[-2]), ("Begin3", "End"))
    fields = {}
    for line in lines[1:-2]:
        key, _, _ = line.partition(":")
        value = line[LSM_VALUE_COLUMN:]
        if line == f"{key}:":  # no value: the key alone, with no blanks after it
            value = ""
        else:
            expect(f"VORKAP.LSM {key}: padding", line[:LSM_VALUE_COLUMN], f"{key}:".ljust(16))
            if not value or value[0] == " ":
                fail(f"VORKAP.LSM {key}: value not in column {LSM_VALUE_COLUMN + 1}")
        fields[key] = value
    expect("VORKAP.LSM keys", list(fields), LSM_KEYS)
    expect("VORKAP.LSM Version", fields.get("Version"), version)
    if not re.fullmatch(r"\d{4}-\d{2}-\d{2}", fields.get("Entered-date", "")):
        fail(f"VORKAP.LSM Entered-date: {fields.get('Entered-date')!r}")
    for key in ("Title", "Description", "Summary", "Keywords", "Platforms"):
        if not fields.get(key):
            fail(f"VORKAP.LSM {key}: empty")
    for key in ("Primary-site", "Alternate-site", "Original-site"):
        if not LSM_SITE.fullmatch(fields.get(key, "")):
            fail(f"VORKAP.LSM {key}: not an address: {fields.get(key)!r}")
    for key in ("Author", "Maintained-by"):
        if not LSM_PERSON.fullmatch(fields.get(key, "")):
            fail(f"VORKAP.LSM {key}: not a name and address: {fields.get(key)!r}")
    return fields


# The FreeDOS project's repositories for FreeDOS 1.3, one a group, that every sample
# configuration names in this order.
FREEDOS_REPOSITORIES = "www.ibiblio.org/pub/micro/pc-stuff/freedos/files/repositories/1.3/"
FREEDOS_GROUPS = ["base", "util", "apps", "archiver", "drivers", "edit", "net", "devel", "sound",
                  "games"]


def check_sample_configuration(label, data, scheme, program_suffix, line_end=b"\r\n"):
    """The ten REPO lines of FreeDOS 1.3's groups over `scheme`, then one WGET line naming a
    program."""
    if line_end == b"\r\n":
        expect(f"{label} line ends", has_only_crlf_line_ends(data), True)
    lines = data.split(line_end)
    expect(f"{label} ends with a line end", lines[-1], b"")
    repos = [line for line in lines if line.startswith(b"REPO=")]
    expect(f"{label} repositories", repos,
           [f"REPO={scheme}://{FREEDOS_REPOSITORIES}{group}/".encode() for group in FREEDOS_GROUPS])
    wget = lines[len(repos):-1]
    expect(f"{label} WGET line after the repositories", [w[:5] for w in wget], [b"WGET="])
    expect(f"{label} WGET names a program", b"".join(wget).lower().endswith(program_suffix), True)


def check_freedos_package(out, version):
    package = os.path.join(out, "freedos", "vorkap.zip")
    with zipfile.ZipFile(package) as archive:
        expect("vorkap.zip test", archive.testzip(), None)
        names = archive.namelist()
        expect("vorkap.zip files", sorted(names), sorted(FREEDOS_FILES))
        for name in names:
            parts = name.split("/")
            if len(parts) < 2:
                fail(f"vorkap.zip: {name} at the root")
            bad = [part for part in parts if not DOS_NAME.match(part)]
            if bad:
                fail(f"vorkap.zip: {name} is not an 8.3 name ({bad})")
        member = {name: archive.read(name) for name in names}
    fields = check_lsm(member.get("APPINFO/VORKAP.LSM", b""), version)
    expect("VORKAP.LSM Copying-policy", fields.get("Copying-policy"),
           "GNU General Public License, Version 2 or later")
    check_licence("DOC/VORKAP/LICENSE.TXT", member.get("DOC/VORKAP/LICENSE.TXT", b""))

    readme = member.get("DOC/VORKAP/README.TXT", b"")
    expect("DOS README.TXT line ends", has_only_crlf_line_ends(readme), True)
    check_headings("DOS README.TXT", readme)
    expect("DOS README.TXT in code page 852", "novejša".encode("cp852") in readme, True)
    expect("DOS README.TXT without UTF-8", "š".encode("utf-8") in readme, False)
    # FreeDOS's Wget may have no TLS: its sample takes plain http, as its read-me says.
    check_sample_configuration("DOS VORKAP.CFG", member.get("DOC/VORKAP/VORKAP.CFG", b""),
                               "http", b".exe")
    # BIN\ holds DOS programs alone: an MZ .EXE whose header names no PE image, and a .COM.
    vorkap = member.get("BIN/VORKAP.EXE", b"")
    expect("BIN/VORKAP.EXE is a DOS program", (vorkap[:2], is_pe_image(vorkap)), (b"MZ", False))
    expect("BIN/TANDEL.COM fits a .COM", 0 < len(member.get("BIN/TANDEL.COM", b"")) < 65280, True)

    # Each file by its git blob name: the commit's files with the commit's contents.
    tree = subprocess.run(["git", "-C", ROOT, "ls-tree", "-r", "HEAD"], capture_output=True,
                          check=True, text=True).stdout.splitlines()
    committed = sorted(line.split("\t", 1)[1] + " " + line.split()[2] for line in tree)
    with zipfile.ZipFile(io.BytesIO(member.get("SOURCE/VORKAP/SOURCES.ZIP", b""))) as sources:
        packed = sorted(
            name.split("/", 1)[1] + " " + git_blob_name(sources.read(name))
            for name in sources.namelist() if not name.endswith("/"))
    expect("SOURCES.ZIP holds the release commit's files", packed, committed)

    repo = os.path.join(out, "freedos", "repo")
    expect("repository files", sorted(os.listdir(repo)), ["index.lst", "vorkap.zip"])
    with open(package, "rb") as f:
        package_bytes = f.read()
    with open(os.path.join(repo, "vorkap.zip"), "rb") as f:
        expect("repository's vorkap.zip is the package", f.read() == package_bytes, True)
    with open(os.path.join(repo, "index.lst"), "rb") as f:
        index = f.read()
    expect("index.lst line ends", has_only_crlf_line_ends(index), True)
    lines = index.decode("ascii").split("\r\n")
    header = lines[0].split("\t")
    rows = lines[1:-1]
    expect("index.lst header fields", len(header), 4)
    if len(header) == 4:
        expect("index.lst header", header[0], "FD-REPOv1")
        if not re.fullmatch(r"Build time: \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} UTC", header[1]):
            fail(f"index.lst build time: {header[1]!r}")
        expect("index.lst package count", header[3], str(len(rows)))
    crc = f"{zlib.crc32(package_bytes) & 0xFFFFFFFF:08X}"
    expect("index.lst rows", rows,
           ["\t".join(["vorkap", version, fields.get("Description", ""), crc])])
    return crc


def check_windows_zip(out, version, work):
    with zipfile.ZipFile(os.path.join(out, "vorkap-tandel-win32.zip")) as archive:
        expect("Windows zip files", archive.namelist(), WINDOWS_FILES)
        member = {name: archive.read(name) for name in archive.namelist()}
    for program in ("VORKAP.EXE", "TANDEL.EXE"):
        expect(f"Windows {program} is a Win32 console program",
               is_win32_program(member.get(program, b"")), True)
        check_windows_resources(program, member.get(program, b""), version, work)
    readme = member.get("README.TXT", b"")
    expect("Windows README.TXT line ends", has_only_crlf_line_ends(readme), True)
    check_headings("Windows README.TXT", readme)
    for text in (b'TANDEL "%TEMP%\\INSTALLED.LST"', b"WGET=", b"\\\\\"", b"batch file", b"WGETRC",
                 b"show_progress = on"):
        expect(f"Windows README.TXT tells {text!r}", text in readme, True)
    check_sample_configuration("Windows VORKAP.CFG", member.get("VORKAP.CFG", b""), "https",
                               b".exe")
    check_licence("Windows LICENSE.TXT", member.get("LICENSE.TXT", b""))


def usage_version_line(version):
    return vorkap_message("usage_version") + version


PACKAGE = "vorkap-tandel"
LINUX_SAMPLE = "usr/share/doc/vorkap-tandel/examples/vorkap.cfg"


def dpkg_in(root, *args):
    """dpkg acting on the throwaway root, its log beside the root rather than the machine's."""
    return run(["dpkg", f"--root={root}", f"--log={root}.log", *args], text=True)


def install_into_throwaway_root(deb, root):
    """dpkg -i into an empty root. Its database holds the status of the packages the .deb
    depends on as this machine has them, so dpkg checks the dependencies (versions
    included) as it would here, with no --force."""
    admin = os.path.join(root, "var", "lib", "dpkg")
    for folder in ("info", "updates"):
        os.makedirs(os.path.join(admin, folder))
    depends = run(["dpkg-deb", "-f", deb, "Depends"], text=True).stdout
    names = sorted({d.split()[0].split(":")[0] for d in depends.replace("|", ",").split(",")
                    if d.strip()})
    arch = run(["dpkg", "--print-architecture"], text=True).stdout.strip()
    stanzas = []
    for name in names:
        stanza = run(["dpkg-query", "-s", f"{name}:{arch}"], text=True).stdout
        stanzas.append(stanza)
        # An empty list of its files, as if its files were installed elsewhere.
        listed = f"{name}:{arch}" if "\nMulti-Arch: same\n" in stanza else name
        open(os.path.join(admin, "info", listed + ".list"), "w").close()
    with open(os.path.join(admin, "status"), "w") as f:
        f.write("\n".join(s for s in stanzas if s))
    result = dpkg_in(root, "-i", deb)
    expect("dpkg -i into a throwaway root", (result.returncode, result.stderr), (0, ""))


def check_removal(root):
    """What apt remove does (dpkg --remove): the package gone from the database and every
    file and folder it brought gone from the root."""
    result = dpkg_in(root, "--remove", PACKAGE)
    expect("dpkg --remove", (result.returncode, result.stderr), (0, ""))
    known = run(["dpkg-query", f"--root={root}", "-W", PACKAGE], text=True)
    expect("package known after removal", (known.returncode, known.stdout), (1, ""))
    admin = os.path.join("var", "lib", "dpkg")
    left = sorted(os.path.relpath(os.path.join(folder, name), root)
                  for folder, folders, files in os.walk(root) for name in folders + files)
    expect("left in the root after removal",
           [path for path in left if not (path + os.sep).startswith(admin + os.sep)
            and path not in ("var", os.path.join("var", "lib"))], [])


def check_debian_package(out, version, unpacked):
    debs = glob.glob(os.path.join(out, "vorkap-tandel_*.deb"))
    arch = run(["dpkg", "--print-architecture"], text=True).stdout.strip()
    expect("Debian package", [os.path.basename(d) for d in debs],
           [f"vorkap-tandel_{version}_{arch}.deb"])
    if not debs:
        return
    deb = debs[0]
    lintian = run(["lintian", "--pedantic", deb], timeout=300, text=True)
    complaints = [line for line in lintian.stdout.splitlines() if line[:2] in ("E:", "W:")]
    expect("lintian errors and warnings", complaints, [])
    depends = run(["dpkg-deb", "-f", deb, "Depends"], text=True).stdout
    expect("Depends names wget", "wget" in [d.split()[0] for d in depends.split(", ")], True)
    install_into_throwaway_root(deb, unpacked)
    for path in ("usr/bin/vorkap", "usr/bin/tandel", "usr/share/man/man1/vorkap.1.gz",
                 "usr/share/man/man1/tandel.1.gz", "usr/share/doc/vorkap-tandel/README.md",
                 "usr/share/doc/vorkap-tandel/copyright", LINUX_SAMPLE):
        expect(f"{path} in the package", os.path.isfile(os.path.join(unpacked, path)), True)
    check_installed_readme("the Debian package's README.md",
                           os.path.join(unpacked, "usr/share/doc/vorkap-tandel/README.md"))
    libc = re.search(r"\blibc6 \(>= ([\d.]+)\)", depends)
    with open(os.path.join(unpacked, "usr/share/doc/vorkap-tandel/README.md"),
              encoding="utf-8") as f:
        expect("README.md names the libc6 that Depends names",
               bool(libc) and f"libc6 {libc.group(1)} or later" in f.read(), True)
    with open(os.path.join(unpacked, LINUX_SAMPLE), "rb") as f:
        check_sample_configuration("the Debian package's vorkap.cfg", f.read(), "https",
                                   b"/usr/bin/wget", line_end=b"\n")
    check_debian_copyright(os.path.join(unpacked, "usr/share/doc/vorkap-tandel/copyright"))
    bin_dir = os.path.join(unpacked, "usr", "bin")
    # VORKAP's usage screen goes to the standard output with status 0; TANDEL's is an error.
    for program, stream, status in (("vorkap", "stdout", 0), ("tandel", "stderr", 1)):
        result = run([os.path.join(bin_dir, program), "/?"])
        expect(f"installed {program} /? status", result.returncode, status)
        screen = getattr(result, stream)
        expect(f"installed {program} /? shows the version",
               vorkap_line_bytes(usage_version_line(version), "posix") in screen, True)
        # The read-me and the licence the screen names are where the package put them.
        for path in (PLATFORMS["posix"].readme, PLATFORMS["posix"].licence):
            expect(f"installed {program} /? names {path}", path.encode() in screen, True)
            expect(f"{path} in the installed package",
                   os.path.isfile(os.path.join(unpacked, path.lstrip("/"))), True)
        answer = run([os.path.join(bin_dir, program), "--version"])
        expect(f"installed {program} --version",
               (answer.returncode, answer.stdout, answer.stderr),
               (0, vorkap_line_bytes(table(program)["version_name"] + version, "posix"), b""))
    demo = run(["bash", "tools/stages/20-updater-demo.sh"], cwd=ROOT, text=True, timeout=300,
               env=dict(os.environ, ROOT=ROOT, DEMO_PROGRAMS=bin_dir))
    expect("demo with the installed programs", (demo.returncode, demo.stderr), (0, ""))


def check_installed_readme(label, path):
    """The guide as an install gives it: nothing that only a source tree has, neither a
    command of tools/ nor a link into docs/."""
    with open(path, encoding="utf-8") as f:
        guide = f.read()
    expect(f"{label} without the source tree's parts",
           re.findall(r".*(?:tools/|\]\(docs/|<!--).*", guide), [])
    expect(f"{label} keeps the guide", "## Messages\n" in guide, True)


def check_source_install(build, work):
    """README's install from the sources (cmake --install with the prefix /usr/local) into a
    throwaway root: each usage screen names a read-me and a licence that the install put where
    it says."""
    root = os.path.join(work, "source-install")
    done = run(["cmake", "--install", build, "--prefix", "/usr/local"],
               env=dict(os.environ, DESTDIR=root))
    expect("cmake --install of the sources", (done.returncode, done.stderr), (0, b""))
    check_installed_readme("the installed README.md",
                           os.path.join(root, "usr/local/share/doc/vorkap-tandel/README.md"))
    for program in ("vorkap", "tandel"):
        screen = run([os.path.join(root, "usr", "local", "bin", program), "--help"]).stdout
        named = re.findall(r" (/\S+)$", screen.decode("utf-8", "replace"), re.M)
        expect(f"source-installed {program} --help names two files", len(named), 2)
        for path in named:
            expect(f"source-installed {program} names {path}, which the install put there",
                   os.path.isfile(root + path), True)


# --- end to end --------------------------------------------------------------------------

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


@contextlib.contextmanager
def served(folder):
    port = free_port()
    server = subprocess.Popen([sys.executable, "-m", "http.server", "--bind", "127.0.0.1",
                               "--directory", folder, str(port)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            with contextlib.suppress(OSError), socket.create_connection(("127.0.0.1", port)):
                break
            time.sleep(0.05)
        yield f"http://127.0.0.1:{port}/"
    finally:
        server.terminate()
        server.wait()


def freedos_tree(work, package, version):
    """The package unpacked into a FreeDOS tree beside other packages' metadata files; the
    installed VORKAP.LSM names version 0, so that the release is newer."""
    tree = os.path.join(work, "FDOS")
    os.makedirs(os.path.join(tree, "APPINFO"))
    for name, data in OTHER_PACKAGES.items():
        with open(os.path.join(tree, "APPINFO", name), "wb") as f:
            f.write(data)
    with zipfile.ZipFile(package) as archive:
        archive.extractall(tree)
    lsm = os.path.join(tree, "APPINFO", "VORKAP.LSM")
    with open(lsm, "rb") as f:
        data = f.read()
    with open(lsm, "wb") as f:
        f.write(data.replace(f"Version:        {version}\r\n".encode(),
                             b"Version:        0\r\n"))
    return tree


def first_run(readme, heading):
    """A read-me's first run: its section, from the heading to the configuration file's, and
    the command lines of its steps, each as the user types it (indented by five blanks)."""
    text = readme.decode("cp852").replace("\r\n", "\n")
    section = text.split(heading + "\n", 1)[1].split("\nThe configuration file", 1)[0]
    return section, [line[5:] for line in section.split("\n") if re.match(r" {5}\S", line)]


def read_me_steps(readme):
    """The commands of the FreeDOS read-me's first run, as a user types them."""
    return first_run(readme, "A first run")[1]


def as_run_on_dos(step):
    """A read-me step as the batch runs it: EDIT is the user's edit, a copy of D:\\MY.CFG;
    TANDEL and VORKAP, which FreeDOS finds on its PATH, run from %DOSDIR%\\BIN through
    LAUNCH.COM, which keeps their standard error and exit status on D:."""
    word, _, rest = step.partition(" ")
    if word == "EDIT":
        return f"COPY D:\\MY.CFG {rest}"
    if word in ("TANDEL", "VORKAP"):
        program = "TANDEL.COM" if word == "TANDEL" else "VORKAP.EXE"
        return (f"D:\\LAUNCH D:\\{word}.ERR D:\\{word}.ST %DOSDIR%\\BIN\\{program} {rest}"
                f" > D:\\{word}.OUT")
    return step


def follow_read_me(machine_name, work, tree, readme, launcher, wget, repository):
    """The read-me's first run on the machine named, over a FreeDOS tree on drive C: (on FAT),
    with the release's repository folder as drive W: for the stand-in Wget. Gives the host
    folder (D:) and C:'s folder as DOS left it."""
    work = os.path.join(work, machine_name)
    drive_c = os.path.join(work, "c")
    shutil.copytree(tree, os.path.join(drive_c, "FDOS"))
    host = os.path.join(work, "host")
    os.makedirs(host)
    shutil.copy(launcher, os.path.join(host, "LAUNCH.COM"))
    shutil.copy(wget, os.path.join(host, "WGET.COM"))
    web = os.path.join(work, "web")  # a copy: the stand-in writes its log there
    shutil.copytree(repository, web)
    with open(os.path.join(host, "MY.CFG"), "wb") as f:
        f.write(b"REPO=http://repo.test/\r\nWGET=D:\\WGET.COM\r\n")
    steps = read_me_steps(readme)
    expect("the read-me's steps", [step.split()[0] for step in steps],
           ["SET", "MD", "MD", "COPY", "C:", "CD", "EDIT", "TANDEL", "SET", "VORKAP"])
    machine = MACHINES[machine_name](os.path.join(work, "machine"))
    machine.folder("C", drive_c, on_fat=True)
    machine.folder("D", host)
    machine.folder("W", web)
    outcome = machine.run([Step("READ-ME", [as_run_on_dos(step) for step in steps], 60)])
    expect(f"the read-me's steps on {machine.name}", outcome.failure, None)
    return host, drive_c


def vorkap_output(platform):
    """What VORKAP prints when it fetches vorkap.zip alone: the other packages of the tree
    are in no repository, which it tells on its standard output."""
    lines = [vorkap_message("fetching_indexes")]
    for name in ("fdisk", "mem"):
        lines.append(vorkap_message("package_not_found_start") + name +
                     vorkap_message("package_not_found_end"))
    lines.append(vorkap_message("fetching_package") + "vorkap")
    return sorted(vorkap_line_bytes(line, platform) for line in lines)


def check_vorkap_fetch(label, command, work, list_path, repository, wget, package_bytes, crc,
                       platform, to_path=lambda path: path, env=None):
    run_dir = os.path.join(work, re.sub(r"\W+", "-", label))
    downloads = os.path.join(run_dir, "dl")
    os.makedirs(downloads)
    with open(os.path.join(run_dir, "vorkap.cfg"), "wb") as f:
        f.write(f"REPO={repository}\r\nWGET={wget}\r\n".encode())
    env = dict(env or os.environ, TEMP=tempfile.gettempdir(), no_proxy="127.0.0.1")
    env.pop("http_proxy", None)
    result = run(command + [to_path(list_path), to_path(downloads)], cwd=run_dir, env=env,
                 timeout=120)
    expect(f"{label}: status", result.returncode, 0)
    line_end = PLATFORMS[platform].line_end
    expect(f"{label}: output",
           sorted(line + line_end for line in result.stdout.split(line_end)[:-1]),
           vorkap_output(platform))
    check_fetched(label, downloads, package_bytes, crc)


def check_fetched(label, downloads, package_bytes, crc):
    """The download folder holds vorkap.zip alone, the release's bytes."""
    listed = os.listdir(downloads) if os.path.isdir(downloads) else []
    expect(f"{label}: download folder", [name.lower() for name in listed], ["vorkap.zip"])
    if len(listed) == 1:
        with open(os.path.join(downloads, listed[0]), "rb") as f:
            data = f.read()
        expect(f"{label}: vorkap.zip is the release's", data == package_bytes, True)
        expect(f"{label}: CRC-32", f"{zlib.crc32(data) & 0xFFFFFFFF:08X}", crc)


def wine_environment(work):
    """The one Wine prefix of the test command's run, which stage 40 makes afresh: making a
    prefix takes seconds. Where there is none yet, the check makes it."""
    prefix = os.path.join(ROOT, "build", "wineprefix")
    # Stage 40 takes TEMP out of the prefix's registry; Wine passes WINETEMP on as TEMP.
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
               WINETEMP=windows_path(tempfile.gettempdir()))
    if not os.path.isdir(prefix):
        os.makedirs(os.path.dirname(prefix), exist_ok=True)
        run(["wineboot", "--init"], env=env, timeout=300)
        run(["wineserver", "--wait"], env=env, timeout=300)
    return env


@contextlib.contextmanager
def persistent_wineserver(env):
    """One Wine server for all the check's Wine runs, so that none waits for one to start or
    to go, as stage 40 keeps it. Wine's background services start with the first program and
    keep its output open: started here, they hold /dev/null instead of a check's pipes. On
    the way out the server writes the prefix's registry and ends."""
    subprocess.run(["wineserver", "--persistent"], env=env, check=True, timeout=60)
    try:
        subprocess.run(["wine", "cmd.exe", "/c", "exit"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        yield
    finally:
        run(["wineserver", "--kill"], env=env, timeout=60)
        run(["wineserver", "--wait"], env=env, timeout=60)


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def check_read_me_on_dos(machine_name, work, tree, readme, launcher, wget, repository,
                         package_bytes, crc):
    """The read-me's first run on the machine named: TANDEL's list and VORKAP's fetch. Gives
    the list."""
    host, drive_c = follow_read_me(machine_name, work, tree, readme, launcher, wget,
                                   repository)
    on = f"on {MACHINES[machine_name].name}"
    expect(f"TANDEL.COM status {on}", read(host, "TANDEL.ST"), b"0")
    expect(f"TANDEL.COM standard error {on}", read(host, "TANDEL.ERR"), b"")
    listed = read(drive_c, "VORKAP", "PACKAGES.LST") or b""
    expect(f"TANDEL.COM's list {on}", sorted(listed.split(b"\r\n")),
           sorted([b"", b"FDISK,1.3.4", b"MEM,1.11", b"VORKAP,0"]))
    expect(f"the package's VORKAP: status {on}", read(host, "VORKAP.ST"), b"0")
    expect(f"the package's VORKAP: standard error {on}", read(host, "VORKAP.ERR"), b"")
    printed = (read(host, "VORKAP.OUT") or b"").split(b"\r\n")[:-1]
    expect(f"the package's VORKAP: output {on}", sorted(line + b"\r\n" for line in printed),
           vorkap_output("dos"))
    check_fetched(f"the package's VORKAP {on}", os.path.join(drive_c, "VORKAP", "DL"),
                  package_bytes, crc)
    return listed


def check_end_to_end(out, version, crc, unpacked, launcher, bridge, wget, work):
    package = os.path.join(out, "freedos", "vorkap.zip")
    with open(package, "rb") as f:
        package_bytes = f.read()
    tree = freedos_tree(work, package, version)
    with open(os.path.join(tree, "DOC", "VORKAP", "README.TXT"), "rb") as f:
        readme = f.read()
    repository = os.path.join(out, "freedos", "repo")
    with zipfile.ZipFile(os.path.join(out, "vorkap-tandel-win32.zip")) as archive:
        windows = os.path.join(work, "windows")
        archive.extract("VORKAP.EXE", windows)
    env = wine_environment(work)
    bridge_copy = os.path.join(work, "bridge")
    os.makedirs(bridge_copy)
    for name in ("wget_bridge.exe", "wget_bridge.sh"):
        shutil.copy(os.path.join(os.path.dirname(bridge), name), bridge_copy)
    bridge_wget = windows_path(os.path.join(bridge_copy, "wget_bridge.exe"))
    why = missing()
    if why is not None and os.environ.get("CI") == "true":
        expect("the FreeDOS machine for the read-me's steps", why, None)
    elif why is not None:
        print(f"the read-me's steps on FreeDOS did not run: {why}")
    # The read-me's first run on each DOS machine and README.TXT's steps under Wine share no
    # file and no folder: they run side by side. DOSBox's list then feeds the Linux and the
    # Windows VORKAP.
    with served(repository) as served_repository, persistent_wineserver(env), \
            concurrent.futures.ThreadPoolExecutor() as side:
        beside = [side.submit(check_windows_readme_steps, out, work, served_repository,
                              bridge_wget, package_bytes, env)]
        if why is None:
            beside.append(side.submit(check_read_me_on_dos, "freedos", work, tree, readme,
                                      launcher, wget, repository, package_bytes, crc))
        listed = check_read_me_on_dos("dosbox", work, tree, readme, launcher, wget, repository,
                                      package_bytes, crc)
        list_path = os.path.join(work, "OLDER.LST")
        with open(list_path, "wb") as f:
            f.write(listed)
        check_vorkap_fetch("Linux vorkap", [os.path.join(unpacked, "usr", "bin", "vorkap")],
                           work, list_path, served_repository, "/usr/bin/wget", package_bytes,
                           crc, "posix")
        check_vorkap_fetch("the Windows zip's VORKAP.EXE under Wine",
                           ["wine", os.path.join(windows, "VORKAP.EXE")], work, list_path,
                           served_repository, bridge_wget, package_bytes, crc, "win32",
                           windows_path, env)
        for run_beside in beside:
            run_beside.result()  # raises what the run raised


def readme_steps(readme):
    """README.TXT's first run: the folder step 1 unzips into, and the command lines of the
    steps."""
    steps, commands = first_run(readme, "A first run, step by step")
    folder = re.search(r"for instance (C:\\\S+?)\.\n", steps)
    return (folder.group(1) if folder else ""), commands


def drive_folder(env, windows):
    """The Linux folder of a path on the Wine prefix's drive C:."""
    return os.path.join(env["WINEPREFIX"], "drive_c", *windows[3:].split("\\"))


def check_windows_readme_steps(out, work, repository, wget, package_bytes, env):
    """README.TXT's steps typed into cmd.exe under Wine as they stand, with a TEMP that
    holds a blank, as a user profile's often does. Only the editing of VORKAP.CFG (notepad)
    is done by the check: the sample's REPO= lines give way to one, the test's repository
    (the sample's reach the network), and its WGET= line gets the test's Wget. D: holds the
    FreeDOS installation, with VORKAP at an older version."""
    label = "README.TXT's steps under Wine"
    with zipfile.ZipFile(os.path.join(out, "vorkap-tandel-win32.zip")) as archive:
        folder, commands = readme_steps(archive.read("README.TXT"))
        expect(f"{label}: a folder to unzip into", folder.startswith("C:\\"), True)
        unzipped = drive_folder(env, folder)
        shutil.rmtree(unzipped, ignore_errors=True)
        archive.extractall(unzipped)
    expect(f"{label}: notepad VORKAP.CFG among them", "notepad VORKAP.CFG" in commands, True)
    config = os.path.join(unzipped, "VORKAP.CFG")
    with open(config, "rb") as f:
        sample = f.read()
    with open(config, "wb") as f:
        with_repository = re.sub(rb"(?m)^(REPO=[^\r]*\r\n)+",
                                 lambda _: f"REPO={repository}\r\n".encode(), sample)
        edited = re.sub(rb"(?m)^WGET=[^\r]*", lambda _: f"WGET={wget}".encode(), with_repository)
        f.write(edited)
    expect(f"{label}: the edited VORKAP.CFG", edited,
           f"REPO={repository}\r\nWGET={wget}\r\n".encode())

    drive_d = os.path.join(work, "drive-d")
    shutil.copytree(os.path.join(work, "FDOS"), os.path.join(drive_d, "FDOS"))
    lsm = os.path.join(drive_d, "FDOS", "APPINFO", "VORKAP.LSM")
    with open(lsm, "rb") as f:
        older = re.sub(rb"(?m)^(Version: *)[^\r]*", rb"\g<1>0", f.read())
    with open(lsm, "wb") as f:
        f.write(older)
    link = os.path.join(env["WINEPREFIX"], "dosdevices", "d:")
    drive_d_before = os.readlink(link) if os.path.islink(link) else None
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(drive_d, link)
    temp = "C:\\users\\Jan Novak\\Temp"
    os.makedirs(drive_folder(env, temp), exist_ok=True)
    # Wine takes TEMP from WINETEMP where the prefix's registry has none (stage 40 takes it
    # out), and from the registry otherwise: both say the same.
    env = dict(env, WINETEMP=temp, WINETMP=temp)
    for name in ("TEMP", "TMP"):
        run(["wine", "reg", "add", "HKCU\\Environment", "/v", name, "/t", "REG_SZ", "/d", temp,
             "/f"], env=env, timeout=120)
    downloads = drive_folder(env, "C:\\DL")
    shutil.rmtree(downloads, ignore_errors=True)

    batch = os.path.join(work, "STEPS.BAT")
    typed = [line for line in commands if not line.startswith("notepad ")]
    with open(batch, "wb") as f:
        f.write("\r\n".join(["@echo off"] + typed + [""]).encode("cp852"))
    result = run(["wine", "cmd", "/c", windows_path(batch)], env=env, timeout=300)
    for name in ("TEMP", "TMP"):
        run(["wine", "reg", "delete", "HKCU\\Environment", "/v", name, "/f"], env=env, timeout=120)
    os.remove(link)
    if drive_d_before is not None:
        os.symlink(drive_d_before, link)
    expect(f"{label}: status", result.returncode, 0)
    line_end = PLATFORMS["win32"].line_end
    expect(f"{label}: output",
           sorted(line + line_end for line in result.stdout.split(line_end)[:-1]),
           vorkap_output("win32"))
    listed = os.path.join(drive_folder(env, temp), "INSTALLED.LST")
    with open(listed, "rb") as f:
        expect(f"{label}: the list in %TEMP%", sorted(f.read().split(b"\r\n")),
               sorted([b"", b"FDISK,1.3.4", b"MEM,1.11", b"VORKAP,0"]))
    expect(f"{label}: the download folder", sorted(os.listdir(downloads)), ["vorkap.zip"])
    with open(os.path.join(downloads, "vorkap.zip"), "rb") as f:
        expect(f"{label}: vorkap.zip is the release's", f.read() == package_bytes, True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(ROOT, "out"))
    parser.add_argument("--version-file", default=os.path.join(ROOT, "build", "deb",
                                                               "version.txt"))
    parser.add_argument("--launcher", required=True, help="LAUNCH.COM of the dos preset")
    parser.add_argument("--bridge", required=True, help="wget_bridge.exe of the mingw preset")
    parser.add_argument("--wget", required=True, help="WGET.COM, the stand-in, of the dos preset")
    parser.add_argument("--source-build", default=os.path.join(ROOT, "build", "default"),
                        help="the default preset's build, installed as README.md tells")
    parser.add_argument("--keep", help="work in this folder and leave it behind")
    options = parser.parse_args()
    with open(options.version_file) as f:
        version = f.read().strip()

    with work_folder(options.keep, "vorkap-release-") as work:
        crc = check_freedos_package(options.out, version)
        check_windows_zip(options.out, version, work)
        unpacked = os.path.join(work, "deb-root")
        check_debian_package(options.out, version, unpacked)
        check_source_install(options.source_build, work)
        check_end_to_end(options.out, version, crc, unpacked, options.launcher,
                         options.bridge, options.wget, work)
        check_removal(unpacked)
    if failures:
        print(f"release check: {len(failures)} failed")
        sys.exit(1)
    print("release check: FreeDOS package, repository, Debian package and Windows zip hold")


if __name__ == "__main__":
    main()
