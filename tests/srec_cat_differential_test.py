#!/usr/bin/env python3
"""emuload against srec_cat (Debian's srecord): random valid Intel HEX and
S-record files from a fixed seed, each programmed on the simulated board,
must leave exactly the memory of srec_cat's raw image of the same file
(unused bytes 0x00), and the "read N bytes" line must count and place the
bytes the file gives. Where the two rightly differ, the table DIFFERENCES
says how and why, and each of its rows is run to show it still holds.

The half with a window base: the same kind of files made for the window
at a base B (their data in B to B+0x1FFF), programmed with -base=0xB and
compared with srec_cat's image after -offset -0xB, which moves address B
to 0.

usage: srec_cat_differential_test.py EMULOAD [--seed N] [--files N] [--jobs N]
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import record_files  # noqa: E402

SKIPPED = 77
SREC_FORMAT = {"intel": "-intel", "srecord": "-motorola"}
FORMAT_NAME = {"intel": "Intel HEX", "srecord": "S-record"}
# Window bases for the half with -base=: above the board's own addresses,
# at 64 KB and 1 MB boundaries, and one that only 32-bit addresses reach.
BASES = (0x2000, 0x8000, 0xE000, 0x10000, 0x1F000, 0xFF000, 0x100000, 0x12340000)


class Difference:
    """A file on which emuload rightly does other than srec_cat, and why."""

    def __init__(self, what, kind, text, emuload, srec_cat, reason, base=0):
        self.what = what
        self.kind = kind
        self.text = text.encode("ascii")
        self.emuload = emuload  # ACCEPTS, or a part of its refusal's message
        self.srec_cat = srec_cat  # ACCEPTS, REFUSES or LARGER
        self.reason = reason
        self.base = base  # the window base, -base= for emuload and -offset for srec_cat


ACCEPTS = "accepts"
REFUSES = "refuses"
LARGER = "gives an image larger than the window"


DIFFERENCES = [
    Difference("data outside the window", "intel", ":0300300002337A1E\n:01200000AA35\n:00000001FF\n",
               emuload="line 2: data at address 0x2000, outside 0x0000-0x1FFF",
               srec_cat=LARGER,
               reason="The board holds 0x0000-0x1FFF. srec_cat's image keeps the byte past it (8193 bytes); "
                      "emuload refuses to program a board that cannot hold the whole file."),
    Difference("data above the window at a base", "intel", ":020000040001F9\n:01000000AA55\n:00000001FF\n",
               base=0xE000,
               emuload="line 2: data at address 0x10000, outside 0xE000-0xFFFF",
               srec_cat=LARGER,
               reason="As at the board's own addresses: with -base=0xE000 the window is 0xE000-0xFFFF, and srec_cat's "
                      "image after -offset -0xE000 keeps the byte past it."),
    Difference("Intel HEX without its end-of-file record", "intel", ":0300300002337A1E\n",
               emuload="no end-of-file record", srec_cat=ACCEPTS,
               reason="A file without its end record may be cut short (a copy or a build still writing it): "
                      "srec_cat warns and goes on, emuload programs no part of it."),
    Difference("S-records without an end record", "srecord", "S106003002337A1A\n",
               emuload="no end record", srec_cat=ACCEPTS,
               reason="As for Intel HEX: the end record (S7, S8, S9, or a count record last) shows the file is whole."),
    Difference("an Intel HEX record after the end-of-file record", "intel",
               ":0300300002337A1E\n:00000001FF\n:01004000AA15\n",
               emuload="line 3: a record after the end-of-file record", srec_cat=ACCEPTS,
               reason="Records after the end are most likely a second file appended; srec_cat drops them without "
                      "a word, emuload says so instead of programming a part of what the file holds."),
    Difference("an S-record after the end record", "srecord", "S9030000FC\nS106003002337A1A\n",
               emuload="line 2: a record after the end record", srec_cat=ACCEPTS,
               reason="As for Intel HEX; srec_cat even loads the data after the end, with a warning."),
    Difference("blanks at the end of a line", "intel", ":0300300002337A1E \n:00000001FF\t\n",
               emuload=ACCEPTS, srec_cat=REFUSES,
               reason="Blanks after a record carry nothing, and editors leave them: emuload reads the file as "
                      "written, srec_cat refuses it (\"end-of-line expected\")."),
]


def run(command, cwd, env=None):
    return subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def srec_cat_image(path, kind, base, out):
    """srec_cat's raw image of the window of `path`: the exit code and the bytes."""
    offset = ["-offset", "-0x%X" % base] if base else []
    done = run(["srec_cat", path, SREC_FORMAT[kind]] + offset +
               ["-fill", "0x00", "0x0000", "0x2000", "-o", out, "-binary"], cwd=os.path.dirname(out))
    image = open(out, "rb").read() if done.returncode == 0 else b""
    return done.returncode, image, done.stderr.decode(errors="replace")


class Board:
    """Whole-program runs of emuload on the simulated board, one board file each."""

    def __init__(self, emuload, work):
        self.emuload = emuload
        self.work = work
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("EMULOAD_")}

    def program(self, path, base=0):
        board = path + ".board"
        env = dict(self.env, EMULOAD_PORT="sim:" + board)
        words = [path, "-nosound"] + (["-base=0x%X" % base] if base else [])
        done = run([self.emuload] + words, cwd=self.work, env=env)
        memory = open(board, "rb").read() if os.path.exists(board) else b""
        return done.returncode, done.stdout.decode("latin-1"), memory


def first_difference(a, b):
    for address in range(min(len(a), len(b))):
        if a[address] != b[address]:
            return "at 0x%04X: 0x%02X against 0x%02X" % (address, a[address], b[address])
    return "in length: %d bytes against %d" % (len(a), len(b))


def compare(board, index, made, work):
    """The faults found for one generated file, as text lines (none when all agree)."""
    path = os.path.join(work, "f%04d.%s" % (index, "hex" if made.kind == "intel" else "s19"))
    with open(path, "wb") as out:
        out.write(made.text)
    faults = []
    code, image, complaint = srec_cat_image(path, made.kind, made.base, path + ".bin")
    if code != 0:
        faults.append("srec_cat refuses it: " + complaint.strip())
    elif image != made.memory:
        faults.append("srec_cat's image differs from the generator's memory " + first_difference(image, made.memory))
    code, out, memory = board.program(path, made.base)
    if code != 0:
        faults.append("emuload exits with %d: %s" % (code, out.strip().splitlines()[-3:]))
    elif memory != made.memory:
        faults.append("board memory differs from srec_cat's image " + first_difference(memory, made.memory))
    else:
        read = re.search(r"read \d+ bytes \([^)]*\)", out)
        # The range is in the file's own addresses: the window's base onwards.
        expected = "read %d bytes (%s, 0x%04X-0x%04X)" % (made.data_bytes, FORMAT_NAME[made.kind],
                                                         made.base + made.lowest, made.base + made.highest)
        if not read or read.group(0) != expected:
            faults.append("the read line is %r, not %r" % (read.group(0) if read else out, expected))
    if faults:
        return ["%s (file %d, base 0x%X):" % (os.path.basename(path), index, made.base)] + ["  " + f for f in faults]
    return []


def check_differences(board, work):
    """Runs each row of DIFFERENCES; gives the rows that no longer hold."""
    broken = []
    for number, row in enumerate(DIFFERENCES):
        path = os.path.join(work, "difference%d.%s" % (number, "hex" if row.kind == "intel" else "s19"))
        with open(path, "wb") as out:
            out.write(row.text)
        code, out, memory = board.program(path, row.base)
        if row.emuload == ACCEPTS:
            emuload_holds = code == 0
        else:
            emuload_holds = code == 2 and row.emuload in out
        srec_code, image, _ = srec_cat_image(path, row.kind, row.base, path + ".bin")
        srec_holds = {ACCEPTS: srec_code == 0 and len(image) == record_files.WINDOW,
                      REFUSES: srec_code != 0,
                      LARGER: srec_code == 0 and len(image) > record_files.WINDOW}[row.srec_cat]
        if not (emuload_holds and srec_holds):
            broken.append("difference '%s' no longer holds: emuload exit %d (%s), srec_cat exit %d; the table says "
                          "emuload %s and srec_cat %s" %
                          (row.what, code, out.strip().splitlines()[-3:], srec_code,
                           row.emuload if row.emuload == ACCEPTS else "refuses with '%s'" % row.emuload,
                           row.srec_cat))
    return broken


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("emuload")
    parser.add_argument("--seed", type=int, default=20240611)
    parser.add_argument("--files", type=int, default=150, help="files of each kind in each half")
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    if shutil.which("srec_cat") is None:
        print("srec_cat differential test skipped: srec_cat is not installed (apt-get install srecord)")
        return 1 if os.environ.get("CI") == "true" else SKIPPED
    work = tempfile.mkdtemp(prefix="emuload-srec-")
    try:
        board = Board(os.path.abspath(args.emuload), work)
        made = list(record_files.files(args.seed, args.files))
        made += [f for number, base in enumerate(BASES)
                 for f in record_files.files(args.seed + 1 + number, max(1, args.files // len(BASES)), base)]
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            results = list(pool.map(lambda item: compare(board, item[0], item[1], work), enumerate(made)))
        faults = [line for result in results for line in result]
        mismatches = sum(1 for result in results if result)
        broken = check_differences(board, work)
        for line in faults + broken:
            print(line)
        counts = {kind: sum(1 for f in made if f.kind == kind) for kind in ("intel", "srecord")}
        based = sum(1 for f in made if f.base)
        based_mismatches = sum(1 for f, result in zip(made, results) if result and f.base)
        print("srec_cat differential: %d files (%d Intel HEX, %d S-records), %d mismatches; of them %d with a "
              "window base, %d mismatches; %d of %d deliberate differences hold" %
              (len(made), counts["intel"], counts["srecord"], mismatches, based, based_mismatches,
               len(DIFFERENCES) - len(broken), len(DIFFERENCES)))
        return 1 if faults or broken else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
