# SPDX-License-Identifier: GPL-2.0-or-later
"""The two machines the DOS suites run their case tables on, with one set of calls: DOSBox
(DosBox), and the real FreeDOS kernel with its shell in QEMU (FreeDos). A machine boots,
runs one batch of steps and ends.

    machine = FreeDos(work)                    # or DosBox(work); a folder of its own
    machine.folder("C", host)                  # C: must be given; "W", "D" ... too
    machine.floppy("A", image, read_only=False)
    machine.config.append("BREAK=ON")          # CONFIG.SYS lines (FreeDos only)
    outcome = machine.run([Step("V00", ["LAUNCH ..."], deadline=10), ...])
    outcome.failure                            # None, or one line: what did not end, or how
    outcome.ended                              # the names of the steps that ended

Each step's lines run in one batch file after a line that tells the harness the step has
begun (MARK.COM writes its name to QEMU's debug console port; DOSBox appends it to a file
of a host folder mounted as Y:). A step that does not end within its deadline (10 s
unless it says otherwise), or a boot that does not reach the first step within 20 s, ends
the machine at once, and outcome.failure says which; the steps after it do not run. A
step's name holds no blank.

FreeDos: the boot floppy (FREEDOS_BOOT_IMAGE, else ../shared/freedos/boot.img from the
project's root; boot_image(), and missing() says in one line why there is no machine) is
copied for each boot, given a CONFIG.SYS and an AUTOEXEC.BAT, and booted from the second
floppy drive, B:, through the boot code of the machine's hard disk (freedos/boot.asm), so
that A: stays free for a test's own floppy. Host folders become drives: C: is a FAT16 hard
disk holding the folder's files (upper-case 8.3 names only; folders first, then files, in
name order, which is the order DOS lists them in), any other letter a folder of that disk
which SUBST.COM names so. After the run each folder holds exactly what DOS left on its
drive. The floppy image is used in place, a read-only one as a write-protected disk. There
is no CD-ROM drive, no HIMEM (466 KB free), and FreeCOM runs no command whose tail is
longer than 125 bytes. Software emulation (TCG): a boot takes about half a second. Tools on
B: for the steps: B:\\MARK.COM text, B:\\POWEROFF.COM, B:\\SUBST.COM L: PATH,
B:\\SWITCHAR.COM c (sets the switch character; "/" puts it back).

To act while a step runs, start the machine by hand; FreeDos's session talks to QEMU's
monitor (QMP, and its human monitor commands):

    with machine.start(steps) as session:
        session.wait_for_step("V03")           # False when the machine ended before
        session.wait_until(lambda: session.bytes_read("C") > 20000)
        session.sendkey("ctrl-c")              # keys by QEMU's names; type_text("d\\n")
        rows = session.screen()                # the text screen: 25 rows of 80 bytes
        session.cursor()                       # (row, column)
    outcome = session.outcome

bytes_read counts the hard disk's reads only (QEMU's floppy controller keeps no counts);
the substituted folders (W:) are on it. DOSBox's session has the step calls alone.

run_side_by_side([(machine, steps), ...]) boots several machines at once; a third member of
a pair, drive(session), acts on its machine while the steps run.
"""

import atexit
import concurrent.futures
import contextlib
import functools
import json
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time
from dataclasses import dataclass, field

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TOOLS = os.path.join(HERE, "freedos")

# The hard disk: 65 cylinders of 16 heads and 63 sectors (32 MiB), one FAT16 partition from
# sector 63, clusters of 4 KiB (DOS counts the free clusters at the first write: with
# clusters of one sector that costs a second).
HEADS, SECTORS, CYLINDERS = 16, 63, 65
PARTITION_START = 63
PARTITION_OFFSET = PARTITION_START * 512
BOOT_DEADLINE = 20  # seconds from QEMU's start to the first step
# Seconds a step may take unless it says otherwise: a case takes a second or less here alone,
# but several times that while the other test lanes (and other work) load every core; a step
# that waits for ever still fails long before the stage's time-out.
STEP_DEADLINE = 30
POLL = 0.05
END = "@end"  # the mark after the last step


def boot_image():
    """The FreeDOS boot floppy's path, or None when there is none."""
    path = os.environ.get("FREEDOS_BOOT_IMAGE") or os.path.join(ROOT, "..", "shared",
                                                                "freedos", "boot.img")
    return os.path.abspath(path) if os.path.isfile(path) else None


def missing():
    """Why there is no FreeDOS machine to run on, in one line; None when there is one."""
    if shutil.which("qemu-system-i386") is None:
        return "no qemu-system-i386 (Debian's qemu-system-x86)"
    if shutil.which("nasm") is None:
        return "no nasm"
    if boot_image() is None:
        given = os.environ.get("FREEDOS_BOOT_IMAGE")
        if given:
            return f"no FreeDOS boot floppy at {given} (FREEDOS_BOOT_IMAGE)"
        return ("no FreeDOS boot floppy at ../shared/freedos/boot.img beside the project "
                "(FREEDOS_BOOT_IMAGE can name one)")
    return None


@dataclass
class Step:
    name: str  # what MARK.COM writes: blanks and the batch file's special characters not
    #            allowed
    lines: list
    deadline: float = STEP_DEADLINE


@dataclass
class Outcome:
    failure: str | None = None  # one line, or None when every step ended
    ended: list = field(default_factory=list)  # the names of the steps that ended
    seconds: float = 0.0


def run(command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, **kwargs)


def read(*parts):
    """The bytes of the file at the path the parts join to; None where there is none."""
    path = os.path.join(*parts)
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


@contextlib.contextmanager
def work_folder(keep, prefix):
    """The folder a suite works in: `keep` when given (emptied first, left behind), else a
    temporary one, removed at the end whatever happens."""
    work = keep or tempfile.mkdtemp(prefix=prefix)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    try:
        yield work
    finally:
        if not keep:
            shutil.rmtree(work, ignore_errors=True)


def in_batches(items, count):
    """The items in at most count runs of consecutive items, as even as they go."""
    count = max(1, min(count, len(items)))
    size, more = divmod(len(items), count)
    runs, at = [], 0
    for n in range(count):
        end = at + size + (n < more)
        runs.append(items[at:end])
        at = end
    return [batch for batch in runs if batch]


@functools.cache
def tools():
    """The machine's tools, assembled once a process: {NAME.COM or boot.bin: path}."""
    folder = tempfile.mkdtemp(prefix="freedos-tools-")
    atexit.register(shutil.rmtree, folder, True)
    built = {}
    for source in sorted(os.listdir(TOOLS)):
        stem, extension = os.path.splitext(source)
        if extension != ".asm":
            continue
        name = "boot.bin" if stem == "boot" else stem.upper() + ".COM"
        built[name] = os.path.join(folder, name)
        run(["nasm", "-f", "bin", "-o", built[name], os.path.join(TOOLS, source)])
    return built


def chs(sector):
    cylinder = sector // (HEADS * SECTORS)
    head = sector // SECTORS % HEADS
    return bytes([head, (cylinder >> 2 & 0xC0) | (sector % SECTORS + 1), cylinder & 0xFF])


def make_hard_disk(path):
    """An empty FAT16 hard disk image whose boot code boots B:; gives its name for mtools."""
    sectors = CYLINDERS * HEADS * SECTORS
    with open(tools()["boot.bin"], "rb") as f:
        code = f.read()
    entry = (b"\x80" + chs(PARTITION_START) + b"\x06" + chs(sectors - 1) +
             struct.pack("<II", PARTITION_START, sectors - PARTITION_START))
    with open(path, "wb") as f:
        f.write(code.ljust(446, b"\0") + entry + bytes(48) + b"\x55\xaa")
        f.truncate(sectors * 512)
    target = f"{path}@@{PARTITION_OFFSET}"
    run(["mformat", "-i", target, "-T", str(sectors - PARTITION_START), "-h", str(HEADS),
         "-s", str(SECTORS), "-H", str(PARTITION_START), "-c", "8", "::"])
    return target


def short_name(name):
    """Whether the name is one DOS can hold as it is, letters' case aside (8.3, no blank)."""
    stem, _, extension = name.partition(".")
    return (1 <= len(stem) <= 8 and len(extension) <= 3 and "." not in extension
            and " " not in name)


def copy_in(folder, target, below="::"):
    """The folder's files onto the FAT drive target, folders first, then files, each in name
    order (DOS lists a folder in the order its entries were written), names in upper case
    (mtools gives others VFAT long names, which DOS does not read)."""
    entries = sorted(os.listdir(folder), key=str.upper)
    bad = [name for name in entries if not short_name(name)]
    if bad:
        raise ValueError(f"not a DOS name: {os.path.join(folder, bad[0])}")
    folders = [name for name in entries if os.path.isdir(os.path.join(folder, name))]
    files = [name for name in entries if name not in folders]
    if folders:
        run(["mmd", "-i", target] + [f"{below}/{name.upper()}" for name in folders])
    for name in files:
        run(["mcopy", "-m", "-i", target, os.path.join(folder, name),
             f"{below}/{name.upper()}"])
    for name in folders:
        copy_in(os.path.join(folder, name), target, f"{below}/{name.upper()}")


def copy_out(target, below, folder):
    """Makes folder hold exactly the files below `below` on the FAT drive target."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    listing = subprocess.run(["mdir", "-b", "-i", target, below + "/"], capture_output=True,
                             check=False)
    if listing.returncode == 0 and listing.stdout.strip():
        run(["mcopy", "-s", "-m", "-n", "-i", target, below + "/*", folder])


class Monitor:
    """QEMU's machine protocol on a unix socket; human monitor commands go through it."""

    def __init__(self, path, deadline, process):
        self.socket = socket.socket(socket.AF_UNIX)
        while True:
            try:
                self.socket.connect(path)
                break
            except (FileNotFoundError, ConnectionRefusedError):
                if time.monotonic() > deadline or process.poll() is not None:
                    raise
                time.sleep(0.01)
        self.reader = self.socket.makefile("rb")
        self.reader.readline()  # the greeting
        self.execute("qmp_capabilities")

    def execute(self, command, **arguments):
        message = {"execute": command}
        if arguments:
            message["arguments"] = arguments
        self.socket.sendall(json.dumps(message).encode() + b"\n")
        while True:
            line = self.reader.readline()
            if not line:
                raise ConnectionError("QEMU's monitor closed")
            answer = json.loads(line)
            if "return" in answer:
                return answer["return"]
            if "error" in answer:
                raise RuntimeError(f"QEMU's monitor: {command}: {answer['error']['desc']}")

    def human(self, command_line):
        return self.execute("human-monitor-command", **{"command-line": command_line})

    def close(self):
        self.reader.close()
        self.socket.close()


# The QEMU key names of the characters type_text() types; letters, digits and the rest of
# QEMU's names (ret, spc, ctrl-c, f1, ...) go to sendkey() as they are.
KEY_NAMES = {
    " ": "spc", "\n": "ret", "-": "minus", "=": "equal", "/": "slash", "\\": "backslash",
    ".": "dot", ",": "comma", ";": "semicolon", "'": "apostrophe", "[": "bracket_left",
    "]": "bracket_right", "`": "grave_accent", "\t": "tab", ":": "shift-semicolon",
    "?": "shift-slash", "_": "shift-minus", "+": "shift-equal", '"': "shift-apostrophe",
    "*": "shift-8", "!": "shift-1", "@": "shift-2", "#": "shift-3", "$": "shift-4",
    "%": "shift-5", "^": "shift-6", "&": "shift-7", "(": "shift-9", ")": "shift-0",
    "<": "shift-comma", ">": "shift-dot", "|": "shift-backslash", "~": "shift-grave_accent",
}


def key_name(character):
    if character.isascii() and character.isalnum():
        return "shift-" + character.lower() if character.isupper() else character
    return KEY_NAMES[character]


class Steps:
    """How far a machine's batch has come: the names its marks file gives, each step's
    deadline, and the one line that says what went wrong."""

    def __init__(self, steps, process, marks, status):
        self.steps = {step.name: step for step in steps}
        self.process = process
        self.marks = marks
        self.status = status  # the machine's exit status after its last step
        self.started = time.monotonic()
        self.outcome = Outcome()
        self.current = None  # the step that has begun, and since when
        self.current_since = self.started
        self.consumed = 0  # bytes of the marks file taken

    def poll(self):
        """Takes the marks written since the last look; ends the machine when a deadline has
        passed. False once the machine has ended."""
        running = self.process.poll() is None
        self.read_marks()
        if not running:
            return False
        now = time.monotonic()
        if self.current is None:
            if now - self.started > BOOT_DEADLINE:
                self.stop(f"the machine did not reach its first step within {BOOT_DEADLINE} s")
                return False
        elif self.current in self.steps:
            deadline = self.steps[self.current].deadline
            if now - self.current_since > deadline:
                self.stop(f"step {self.current} did not end within {deadline:g} s")
                return False
        return True

    def read_marks(self):
        with open(self.marks, "rb") as f:
            f.seek(self.consumed)
            data = f.read()
        complete = data[:data.rfind(b"\n") + 1]
        self.consumed += len(complete)
        for name in complete.decode("ascii", "replace").split():
            if self.current in self.steps:
                self.outcome.ended.append(self.current)
            self.current = name
            self.current_since = time.monotonic()

    def wait_for_step(self, name, timeout=None):
        """Waits until step `name` has begun; False when the machine ended first or timeout
        seconds passed (default: the deadlines)."""
        until = None if timeout is None else time.monotonic() + timeout
        while self.current != name and name not in self.outcome.ended:
            if not self.poll() or (until is not None and time.monotonic() > until):
                return False
            time.sleep(POLL)
        return True

    def wait_until(self, condition, timeout=STEP_DEADLINE):
        """Polls condition() every 0.05 s while the machine runs; False when the machine
        ended or timeout seconds passed first."""
        until = time.monotonic() + timeout
        while not condition():
            if not self.poll() or time.monotonic() > until:
                return False
            time.sleep(POLL)
        return True

    def stop(self, failure):
        if self.outcome.failure is None:
            self.outcome.failure = failure
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def finish(self):
        while self.poll():
            time.sleep(POLL)
        status = self.process.returncode
        if self.outcome.failure is None:
            if self.current != END:
                self.outcome.failure = (f"the machine ended with status {status} in step "
                                        f"{self.current}")
            elif status != self.status:
                self.outcome.failure = f"the machine ended with status {status}"
        self.outcome.seconds = time.monotonic() - self.started


class Session(Steps):
    """A running FreeDOS machine: its steps' progress, keys, the screen, the drives' reads."""

    def __init__(self, steps, process, marks, monitor):
        super().__init__(steps, process, marks, 1)  # POWEROFF.COM's 0, as QEMU reports it
        self.monitor = monitor

    # --- what a test does while a step runs --------------------------------------------

    def sendkey(self, *names, hold_ms=20):
        """Presses each key (QEMU's names: "a", "ret", "ctrl-c", "shift-slash") in turn,
        through the emulated keyboard, as typed keys go."""
        for name in names:
            self.monitor.human(f"sendkey {name} {hold_ms}")
            time.sleep(hold_ms / 1000 * 2)

    def type_text(self, text):
        """Types text ("\\n" the Enter key), waiting while the BIOS's 15-key buffer is full."""
        for character in text:
            self.wait_until(lambda: self.keys_waiting() < 14)
            self.sendkey(key_name(character))

    def keys_waiting(self):
        head, tail, start, end = self.words(0x41A, 2) + self.words(0x480, 2)
        return (tail - head) % (end - start) // 2

    def words(self, address, count):
        text = self.monitor.human(f"xp /{count}hx {address:#x}")
        return [int(word, 16) for line in text.splitlines() for word in line.split(":")[1].split()]

    def screen(self):
        """The text screen, 25 rows of 80 bytes as written (code page 852 for the programs'
        texts), blanks at the ends of the rows kept."""
        cells = self.words(0xB8000, 80 * 25)
        data = bytes(cell & 0xFF for cell in cells)
        return [data[row * 80:(row + 1) * 80] for row in range(25)]

    def cursor(self):
        """The cursor's (row, column), from the BIOS's data area."""
        position = self.words(0x450, 1)[0]
        return position >> 8, position & 0xFF

    def bytes_read(self, letter):
        """How many bytes the guest has read from the drive of that letter (A, B or C)."""
        for device in self.monitor.execute("query-blockstats"):
            if device.get("device") == letter:
                return device["stats"]["rd_bytes"]
        raise KeyError(f"no drive {letter}")


class FreeDos:
    """One boot of the FreeDOS machine; see the module's opening."""

    name = "FreeDOS"

    def __init__(self, work):
        self.work = os.path.abspath(work)
        os.makedirs(self.work, exist_ok=True)
        self.folders = {}  # letter: host folder
        self.floppies = {}  # letter: (image, read only)
        self.config = []
        self.marks = os.path.join(self.work, "marks.txt")

    def folder(self, letter, path, cdrom=False, on_fat=True):
        """on_fat is DosBox's: here every folder is on FAT."""
        if cdrom:
            raise ValueError("the FreeDOS boot floppy has no CD-ROM driver")
        self.folders[letter.upper()] = os.path.abspath(path)

    def floppy(self, letter, image, read_only=False):
        if letter.upper() != "A":
            raise ValueError("B: is the boot floppy; only A: can be a test's own floppy")
        self.floppies["A"] = (os.path.abspath(image), read_only)

    def disk(self):
        """C:'s image for mtools (valid once the machine has started)."""
        return self.disk_target

    def prepare(self, steps):
        if "C" not in self.folders:
            raise ValueError("the machine needs a folder for C:")
        image = boot_image()
        if image is None:
            raise FileNotFoundError(missing())
        boot = os.path.join(self.work, "boot.img")
        shutil.copyfile(image, boot)
        os.chmod(boot, 0o644)
        with open(boot, "r+b") as f:
            f.seek(0x24)  # the drive number: FFh makes the boot code take DL's
            f.write(b"\xff")
        others = sorted(letter for letter in self.folders if letter != "C")
        config = ["SWITCHES=/N /F", "FILES=40", "LASTDRIVE=Z",
                  "SHELL=B:\\COMMAND.COM B:\\ /E:2048 /P"] + self.config
        autoexec = (["@ECHO OFF"] + [f"B:\\SUBST {letter}: C:\\_{letter}" for letter in others] +
                    ["C:", "CD \\", "CALL B:\\RUN.BAT", f"B:\\MARK {END}", "B:\\POWEROFF"])
        batch = []
        for step in steps:
            batch += [f"B:\\MARK {step.name}"] + step.lines
        staging = os.path.join(self.work, "boot")
        shutil.rmtree(staging, ignore_errors=True)
        os.makedirs(staging)
        for name, lines in (("CONFIG.SYS", config), ("AUTOEXEC.BAT", autoexec),
                            ("RUN.BAT", batch)):
            with open(os.path.join(staging, name), "wb") as f:
                f.write("".join(line + "\r\n" for line in lines).encode("cp852"))
        for name, path in tools().items():
            if name.endswith(".COM"):
                shutil.copy(path, os.path.join(staging, name))
        run(["mcopy", "-i", boot] + [os.path.join(staging, name)
                                     for name in sorted(os.listdir(staging))] + ["::"])
        self.disk_target = make_hard_disk(os.path.join(self.work, "c.img"))
        copy_in(self.folders["C"], self.disk_target)
        for letter in others:
            run(["mmd", "-i", self.disk_target, f"::_{letter}"])
            copy_in(self.folders[letter], self.disk_target, f"::_{letter}")
        if "A" not in self.floppies:
            empty = os.path.join(self.work, "a.img")
            run(["mformat", "-C", "-i", empty, "-f", "1440", "::"])
            self.floppies["A"] = (empty, False)
        return boot

    def command(self, boot, monitor):
        floppy, read_only = self.floppies["A"]
        return ["qemu-system-i386", "-M", "pc", "-m", "16", "-accel", "tcg", "-display", "none",
                "-nodefaults", "-vga", "std",
                "-drive", f"id=A,file={floppy},if=floppy,index=0,format=raw" +
                (",readonly=on" if read_only else ""),
                "-drive", f"id=B,file={boot},if=floppy,index=1,format=raw",
                "-drive", f"id=C,file={os.path.join(self.work, 'c.img')},if=ide,index=0,format=raw",
                "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04",
                "-chardev", f"file,id=marks,path={self.marks}",
                "-device", "isa-debugcon,iobase=0xe9,chardev=marks",
                "-qmp", f"unix:{monitor},server=on,wait=off", "-boot", "c"]

    @contextlib.contextmanager
    def start(self, steps):
        """Boots the machine over the steps; yields the Session; at the end waits for the
        machine to end (or its deadlines) and copies the folders back."""
        boot = self.prepare(steps)
        # A unix socket's path holds at most 107 bytes: the work folder may be deep.
        sockets = tempfile.mkdtemp(prefix="fd-")
        monitor_path = os.path.join(sockets, "qmp")
        open(self.marks, "wb").close()
        process = subprocess.Popen(self.command(boot, monitor_path), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        monitor = None
        session = None
        try:
            monitor = Monitor(monitor_path, time.monotonic() + BOOT_DEADLINE, process)
            session = Session(steps, process, self.marks, monitor)
            yield session
            session.finish()
        finally:
            if process.poll() is None:
                process.kill()
            process.wait()
            if session is None:
                raise RuntimeError("QEMU did not start: " +
                                   process.stderr.read().decode(errors="replace").strip())
            process.stderr.close()
            if monitor is not None:
                monitor.close()
            shutil.rmtree(sockets, ignore_errors=True)
            try:
                self.copy_back()
            except subprocess.CalledProcessError as error:
                # A machine ended in the middle of a write may leave a disk mtools refuses.
                if session.outcome.failure is None:
                    session.outcome.failure = ("the hard disk could not be read back: " +
                                               error.stderr.decode(errors="replace").strip())

    def copy_back(self):
        others = sorted(letter for letter in self.folders if letter != "C")
        for letter in others:
            copy_out(self.disk_target, f"::_{letter}", self.folders[letter])
        copy_out(self.disk_target, "::", self.folders["C"])
        for letter in others:
            shutil.rmtree(os.path.join(self.folders["C"], f"_{letter}"), ignore_errors=True)

    def run(self, steps):
        """Boots the machine, runs the steps and ends; gives the Outcome."""
        with self.start(steps) as session:
            pass
        return session.outcome


class DosBox:
    """One headless DOSBox start, with FreeDos's calls. Folders are mounted as they are (DOSBox
    keeps its own notion of their names and order), or, with on_fat, copied onto a FAT floppy
    image first and back afterwards; floppy images are mounted as floppies at any letter.
    Marks go to a folder of the host mounted as Y:, where the batch file lies too. `cycles`
    is DOSBox's setting: "max", as fast as the host goes, or "fixed N", N instructions a
    millisecond."""

    name = "DOSBox"

    def __init__(self, work, cycles="max"):
        self.work = os.path.abspath(work)
        os.makedirs(self.work, exist_ok=True)
        self.cycles = cycles
        self.mounts = []  # autoexec lines
        self.on_fat = {}  # letter: (host folder, image)
        self.config = []  # DOSBox has no CONFIG.SYS: lines here are refused
        self.marks = os.path.join(self.work, "marks", "MARKS.TXT")

    def folder(self, letter, path, cdrom=False, on_fat=False):
        if on_fat:
            image = os.path.join(self.work, f"{letter.lower()}.img")
            self.on_fat[letter.upper()] = (os.path.abspath(path), image)
            self.mounts.append(f'imgmount {letter.lower()} "{image}" -t floppy')
        else:
            self.mounts.append(f'mount {letter.lower()} "{os.path.abspath(path)}"' +
                               (" -t cdrom" if cdrom else ""))

    def floppy(self, letter, image, read_only=False):
        if read_only:
            raise ValueError("DOSBox has no write-protected floppies")
        self.mounts.append(f'imgmount {letter.lower()} "{os.path.abspath(image)}" -t floppy')

    @contextlib.contextmanager
    def start(self, steps):
        if self.config:
            raise ValueError("DOSBox reads no CONFIG.SYS")
        folder = os.path.dirname(self.marks)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        open(self.marks, "wb").close()
        for path, image in self.on_fat.values():
            if os.path.exists(image):
                os.remove(image)
            run(["mformat", "-C", "-i", image, "-f", "1440", "::"])
            copy_in(path, image)
        batch = []
        for step in steps:
            batch += [f"ECHO {step.name}>>Y:\\MARKS.TXT"] + step.lines
        with open(os.path.join(folder, "RUN.BAT"), "wb") as f:
            f.write("".join(line + "\r\n" for line in batch).encode("cp852"))
        conf = os.path.join(self.work, "dosbox.conf")
        mounts = "\n".join(self.mounts)
        with open(conf, "w") as f:
            f.write(f"""[sdl]
output=surface
[dosbox]
memsize=4
[cpu]
core=normal
cputype=386
cycles={self.cycles}
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
{mounts}
mount y "{folder}"
c:
CALL Y:\\RUN.BAT
ECHO {END}>>Y:\\MARKS.TXT
exit
""")
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        process = subprocess.Popen(["dosbox", "-conf", conf, "-noconsole"], env=env,
                                   cwd=self.work, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            session = Steps(steps, process, self.marks, 0)
            yield session
            session.finish()
        finally:
            if process.poll() is None:
                process.kill()
            process.wait()
            for path, image in self.on_fat.values():
                copy_out(image, "::", path)

    def run(self, steps):
        """Starts DOSBox, runs the steps and ends; gives the Outcome."""
        with self.start(steps) as session:
            pass
        return session.outcome


MACHINES = {"dosbox": DosBox, "freedos": FreeDos}
# How many batches a suite splits its cases into, each a boot of its own, side by side:
# DOSBox starts once; FreeDOS boots in half a second and runs a batch on one core.
BATCHES = {"dosbox": 1, "freedos": 4}


def run_side_by_side(boots, workers=None):
    """Runs each (machine, steps) or (machine, steps, drive) boot, several at once; drive, where
    given, is called with the session while the steps run. Gives their Outcomes in order."""
    def boot_one(boot):
        machine, steps, *drive = boot
        with machine.start(steps) as session:
            if drive and drive[0] is not None:
                drive[0](session)
        return session.outcome

    workers = workers or max(1, min(len(boots), (os.cpu_count() or 2) // 2, 8))
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        return list(pool.map(boot_one, boots))
