# SPDX-License-Identifier: GPL-2.0-or-later
"""Benchmark data of realistic shapes, made from a fixed seed so every run sees the same bytes.

- an installation: DOSDIR/APPINFO/NAME.LSM metadata files (Begin3, Title, Version on line 3,
  a few hundred bytes, mostly CR LF line ends),
- repository indexes: a "FD-REPOv1" header that counts the rows, then name TAB version TAB
  description TAB CRC-32 rows (or bare name TAB version rows), sorted by name as
  repositories publish them,
- installed-package lists: "NAME,VERSION" CR LF records, in no particular order,
- zip archives whose CRC-32 the index gives: small ones of three members, or larger ones
  of many members (text and program-like bytes) between two sizes.

Run as a script to write one data set by hand:
    python3 bench/generate.py installation DIR COUNT
    python3 bench/generate.py catalogue DIR ROWS_PER_REPO REPOS INSTALLED [bare]
    python3 bench/generate.py archives DIR COUNT [SMALLEST LARGEST]   (sizes in bytes)
    python3 bench/generate.py growth DIR ROWS [bare]
"""

import io
import os
import random
import sys
import zipfile
import zlib

SEED = 1998
DEVICE_NAMES = ("con", "prn", "aux", "nul", *(f"{port}{n}" for port in ("com", "lpt")
                                              for n in range(1, 10)))

SYLLABLES = ("ar", "be", "co", "da", "ed", "fi", "go", "ha", "in", "ju", "ka", "li", "mo",
             "nu", "os", "pa", "qu", "re", "si", "to", "un", "vi", "wa", "xe", "yo", "ze",
             "fd", "dos", "com", "zip", "sys", "cd", "mem", "net", "vga", "key")
WORDS = ("a", "the", "small", "fast", "DOS", "FreeDOS", "utility", "for", "and", "file",
         "disk", "memory", "driver", "editor", "archive", "network", "viewer", "game",
         "compiler", "shell", "tool", "with", "support", "of", "manager", "packet", "image",
         "sound", "text", "mouse", "keyboard", "cache", "boot", "backup", "clone", "player")
SITES = ("files.example.org", "mirror.example.net", "dos.example.com")
LICENCES = ("GNU General Public License, Version 2", "GPL", "BSD", "Freeware", "MIT",
            "Public domain")


def rng_for(label):
    return random.Random(f"{SEED}-{label}")


def distinct_names(count, taken, draw_batch):
    """count names from draw_batch(n), which gives n candidates at a time, none in taken."""
    names = []
    while len(names) < count:
        for name in draw_batch(count - len(names) + 64):
            if name in taken:
                continue
            taken.add(name)
            names.append(name)
            if len(names) == count:
                break
    return names


def package_names(rng, count, taken=None):
    """Distinct lower-case DOS names of 2 to 8 letters and digits, none of them in taken."""
    def draw(batch):
        # Drawn in bulk: a million names one random call at a time took a quarter minute.
        parts = rng.choices(SYLLABLES, k=4 * batch)
        sizes = rng.choices((1, 2, 3, 4), k=batch)
        numbers = rng.choices(range(2500), k=batch)
        for i in range(batch):
            name = "".join(parts[4 * i:4 * i + sizes[i]])
            if numbers[i] < 1000:
                name += str(numbers[i])
            name = name[:8]
            if len(name) >= 2:
                yield name
    return distinct_names(count, set() if taken is None else taken, draw)


ALPHABET_OF_BYTE = bytes(b"abcdefghijklmnopqrstuvwxyz0123456789"[i % 36] for i in range(256))


def many_package_names(rng, count, taken):
    """Distinct names of 5 to 8 letters and digits: the syllables above run out of names of
    at most 8 bytes at a few million."""
    def draw(batch):
        raw = rng.randbytes(8 * batch).translate(ALPHABET_OF_BYTE).decode("ascii")
        lengths = rng.choices((5, 6, 7, 8), weights=(1, 2, 3, 4), k=batch)
        return (raw[8 * i:8 * i + lengths[i]] for i in range(batch))
    return distinct_names(count, taken, draw)


def version_text(rng):
    """Mostly dotted versions, some dated ones, a few with a letter as real packages have."""
    kind = rng.random()
    if kind < 0.70:
        parts = [str(rng.randint(0, 12)) for _ in range(rng.randint(2, 3))]
        return ".".join(parts)
    if kind < 0.90:
        return f"{rng.randint(1995, 2026)}-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}"
    return f"{rng.randint(0, 9)}.{rng.randint(0, 99)}{rng.choice('abc')}"


def newer_version(rng, version):
    """A dotted version that the updater's rules find newer than the dotted text given."""
    return version + "." + str(rng.randint(1, 9))


def description(rng):
    words = [rng.choice(WORDS) for _ in range(rng.randint(3, 9))]
    return " ".join(words).capitalize()


class RowMaker:
    """Versions, descriptions and CRC texts for index rows, drawn from pools so that a
    million rows take seconds; repositories repeat such texts anyway."""

    def __init__(self, rng, pool=4096):
        self.pick = rng.random
        self.versions = [version_text(rng) for _ in range(pool)]
        self.descriptions = [description(rng) for _ in range(pool)]
        self.getrandbits = rng.getrandbits

    def version(self):
        return self.versions[int(self.pick() * len(self.versions))]

    def description(self):
        return self.descriptions[int(self.pick() * len(self.descriptions))]

    def crc(self):
        return f"{self.getrandbits(32):08x}"


def write_bytes(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


# --- installation -------------------------------------------------------------------------

def metadata_text(rng, name, version):
    lines = [
        "Begin3",
        f"Title:          {name.capitalize()}",
        f"Version:        {version}",
        f"Entered-date:   {rng.randint(1995, 2026)}-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}",
        f"Description:    {description(rng)}",
        f"Keywords:       {', '.join(rng.choice(WORDS).lower() for _ in range(3))}",
        f"Author:         Developer {rng.randint(1, 500)}",
        f"Maintained-by:  Maintainer {rng.randint(1, 50)}",
        f"Primary-site:   http://{rng.choice(SITES)}/pub/{name}/",
        "Platforms:      DOS",
        f"Copying-policy: {rng.choice(LICENCES)}",
        "End",
    ]
    line_end = "\r\n" if rng.random() < 0.9 else "\n"
    return (line_end.join(lines) + line_end).encode("ascii")


def write_installation(dosdir, count):
    """DOSDIR/APPINFO with count metadata files; returns the records a list must hold, sorted."""
    rng = rng_for("installation")
    appinfo = os.path.join(dosdir, "APPINFO")
    os.makedirs(appinfo, exist_ok=True)
    records = []
    for name in package_names(rng, count):
        version = version_text(rng)
        upper = name.upper()
        write_bytes(os.path.join(appinfo, upper + ".LSM"), metadata_text(rng, name, version))
        records.append(f"{upper},{version}\r\n")
    records.sort()
    return records


# --- indexes and lists --------------------------------------------------------------------

def write_index(path, rows):
    """rows: (name, version, description, crc) or (name, version) tuples; written sorted by
    name, under a header that counts them as a real one does."""
    lines = [f"FD-REPOv1\tBuild time: 1766000000\tbench\t{len(rows)}"]
    lines.extend("\t".join(row) for row in sorted(rows, key=lambda row: row[0]))
    lines.append("")
    write_bytes(path, "\n".join(lines).encode("ascii"))


def write_list(path, records):
    """records: (name, version) pairs, written in the order given as NAME,VERSION CR LF."""
    data = "".join(f"{name.upper()},{version}\r\n" for name, version in records)
    write_bytes(path, data.encode("ascii"))


def write_catalogue(root, rows_per_repo, repos, installed, bare=False):
    """root/repoN/index.lst for N = 1..repos and root/installed.lst, every package up to date.
    Bare rows hold only name TAB version.

    Each later repository lists a third of the names of the earlier ones again, with newer
    versions: only the first repository's row may count, so a run that took a later row
    would ask or download and the harness would notice. Returns the index sizes in bytes.
    """
    rng = rng_for(f"catalogue-{rows_per_repo}-{repos}")
    make = RowMaker(rng)
    names_for = package_names if rows_per_repo * repos <= 2_000_000 else many_package_names
    taken = set()
    first_rows = {}  # name -> version of the first repository that lists it
    sizes = []
    for repo in range(1, repos + 1):
        shared = []
        if first_rows:
            shared = rng.sample(sorted(first_rows), min(len(first_rows), rows_per_repo // 3))
        fresh = names_for(rng, rows_per_repo - len(shared), taken)
        rows = []
        for name in shared:
            # Newer by the numbers, and with a letter so that taking it would draw a question.
            rows.append((name, first_rows[name] + ".1z", make.description(), make.crc()))
        for name in fresh:
            version = make.version()
            first_rows[name] = version
            rows.append((name, version, make.description(), make.crc()))
        if bare:
            rows = [row[:2] for row in rows]
        path = os.path.join(root, f"repo{repo}", "index.lst")
        write_index(path, rows)
        sizes.append(os.path.getsize(path))
    chosen = rng.sample(sorted(first_rows), installed)
    write_list(os.path.join(root, "installed.lst"), [(n, first_rows[n]) for n in chosen])
    return sizes


def archive_bytes(rng, name, version):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr(f"APPINFO/{name.upper()}.LSM", metadata_text(rng, name, version))
        archive.writestr(f"BIN/{name.upper()[:8]}.EXE", rng.randbytes(rng.randint(500, 3000)))
        archive.writestr(f"DOC/{name.upper()[:8]}.TXT",
                         (description(rng) + "\r\n").encode("ascii") * rng.randint(5, 40))
    return buffer.getvalue()


class MemberPools:
    """Bytes for the members of large archives, drawn as slices of two pools: text of the
    benchmark's words and program-like bytes (random bytes with runs of zeros), which deflate
    compresses about as it does a package's documents and executables."""

    def __init__(self, rng, size=1 << 22):
        words = [w.encode("ascii") for w in WORDS]
        text = bytearray()
        while len(text) < size:
            line = b" ".join(rng.choices(words, k=rng.randint(4, 14)))
            text += line + b"\r\n"
        self.text = bytes(text)
        binary = bytearray()
        while len(binary) < size:
            binary += rng.randbytes(rng.randint(16, 512)) + bytes(rng.randint(0, 256))
        self.binary = bytes(binary)

    def member(self, rng, size):
        pool = self.text if rng.random() < 0.5 else self.binary
        start = rng.randrange(len(pool) - size)
        return pool[start:start + size]


def large_archive_bytes(rng, pools, name, version, target):
    """An archive of at least `target` bytes: the metadata file, then members of 2 KB to
    2 MB until the archive reaches that size."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr(f"APPINFO/{name.upper()}.LSM", metadata_text(rng, name, version))
        while buffer.tell() < target:
            size = int(2 ** rng.uniform(11, 21))
            archive.writestr(f"SOURCE/{name.upper()}/F{rng.getrandbits(24):06X}.DAT",
                             pools.member(rng, size))
    return buffer.getvalue()


def write_archives(root, count, smallest=None, largest=None):
    """root/repo/index.lst and root/repo/NAME.zip for count packages, root/installed.lst with
    an older version of each, so that every one of them is fetched. Small archives of three
    members, or, given sizes, archives of many members between them. Returns the names."""
    rng = rng_for(f"archives-{count}" + (f"-{smallest}-{largest}" if smallest else ""))
    pools = MemberPools(rng) if smallest else None
    # VORKAP refuses a device's name (COM8.zip), as Windows and DOS take it for the device.
    names = package_names(rng, count, taken=set(DEVICE_NAMES))
    rows, installed = [], []
    for name in names:
        old = ".".join(str(rng.randint(0, 9)) for _ in range(2))
        new = newer_version(rng, old)
        if pools:
            data = large_archive_bytes(rng, pools, name, new, rng.randint(smallest, largest))
        else:
            data = archive_bytes(rng, name, new)
        write_bytes(os.path.join(root, "repo", name + ".zip"), data)
        rows.append((name, new, description(rng), f"{zlib.crc32(data):08x}"))
        installed.append((name, old))
    write_index(os.path.join(root, "repo", "index.lst"), rows)
    rng.shuffle(installed)
    write_list(os.path.join(root, "installed.lst"), installed)
    return names


def write_growth(root, rows, bare=False, installed=None):
    """One repository of rows packages and a list of `installed` of them (a tenth when not
    given), all up to date. Returns the size of the index in bytes."""
    return write_catalogue(root, rows, 1, rows // 10 if installed is None else installed,
                           bare)[0]


def main(argv):
    usage = __doc__.split("Run as a script")[1]
    if len(argv) < 3:
        sys.exit("Usage:" + usage.split(":", 1)[1])
    bare = argv[-1] == "bare"
    kind, root = argv[1], argv[2]
    numbers = [int(a) for a in argv[3:len(argv) - bare]]
    if kind == "installation":
        write_installation(root, *numbers)
    elif kind == "catalogue":
        write_catalogue(root, *numbers, bare=bare)
    elif kind == "archives":
        write_archives(root, *numbers)
    elif kind == "growth":
        write_growth(root, *numbers, bare=bare)
    else:
        sys.exit(f"unknown data set {kind}")


if __name__ == "__main__":
    main(sys.argv)
