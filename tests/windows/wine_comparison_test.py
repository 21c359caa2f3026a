#!/usr/bin/env python3
"""Runs on the simulated board, made by emuload.exe under Wine and by the
Linux build's emuload side by side, each in a folder of its own: a fast
pass, a slow pass, -reset, -test with keys from a pipe, -info, a record file
with -base=, an image from standard input, a refused image and a break in
the middle of a pass (SIGINT, which Wine raises as the console's Ctrl-C).
Their console bytes (standard output and error), exit codes and memory files
must be the same, and so must the port writes of their traces.

    wine_comparison_test.py SOURCE_DIR EMULOAD_EXE

The Linux build is $EMULOAD_LINUX_EMULOAD, else the first of build-sanitize/,
build-dev/ and build/ in SOURCE_DIR that holds src/emuload; without one the
test is skipped (exit code 77). Wine runs in the prefix of $WINEPREFIX."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading

SKIPPED = 77
RUN_TIMEOUT_S = 240
# The break comes once this many progress dots of the slow pass are shown.
DOTS_BEFORE_BREAK = 3


def linux_emuload(source_dir):
    given = os.environ.get("EMULOAD_LINUX_EMULOAD")
    if given:
        return given if os.access(given, os.X_OK) else None
    for tree in ("build-sanitize", "build-dev", "build"):
        path = os.path.join(source_dir, tree, "src", "emuload")
        if os.access(path, os.X_OK):
            return path
    return None


class Case:
    def __init__(self, name, args, stdin=None, trace=False, break_after_dots=None):
        self.name = name
        self.args = args
        self.stdin = stdin
        self.trace = trace
        self.break_after_dots = break_after_dots


def port_writes(vcd):
    """The trace's value changes in order, without their times."""
    return [line for line in vcd.splitlines() if line and not line.startswith(b"#")]


def run(command, folder, case):
    env = dict(os.environ)
    env.pop("EMULOAD_PORT", None)
    env.pop("EMULOAD_TRACE", None)
    if case.trace:
        env["EMULOAD_TRACE"] = "trace.vcd"
    stdin = subprocess.PIPE if case.stdin is not None else subprocess.DEVNULL
    process = subprocess.Popen(command + case.args, cwd=folder, env=env, stdin=stdin,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    errors = []
    reader = threading.Thread(target=lambda: errors.append(process.stderr.read()))
    reader.start()
    if case.stdin is not None:
        process.stdin.write(case.stdin)
        process.stdin.close()
    out = b""
    if case.break_after_dots is not None:
        # The dots after "8K programming"; the break is taken at the next.
        while True:
            chunk = os.read(process.stdout.fileno(), 1)
            if not chunk:
                break
            out += chunk
            marker = out.find(b"programming")
            if marker >= 0 and out[marker:].count(b".") >= case.break_after_dots:
                process.send_signal(signal.SIGINT)
                break
    out += process.stdout.read()
    code = process.wait(timeout=RUN_TIMEOUT_S)
    reader.join()
    memory = None
    board = os.path.join(folder, "board.bin")
    if os.path.exists(board):
        with open(board, "rb") as f:
            memory = f.read()
    writes = None
    trace = os.path.join(folder, "trace.vcd")
    if case.trace and os.path.exists(trace):
        with open(trace, "rb") as f:
            writes = port_writes(f.read())
    return {"exit code": code, "standard output": out, "standard error": without_scheduling_notice(errors[0]),
            "memory file": memory,
            "trace's port writes": writes}


# The notice that a slow pass's scheduling was refused is each system's own,
# in its words and in when it comes: Linux refuses real-time scheduling to a
# user without the rtprio limit, while Wine grants the raised priority.
SCHEDULING_NOTICES = (b"emuload: real-time scheduling refused: ",
                      b"emuload: the pass's raised thread priority was refused: ")


def without_scheduling_notice(err):
    return b"".join(line for line in err.splitlines(keepends=True) if not line.startswith(SCHEDULING_NOTICES))


def main():
    source_dir, exe = sys.argv[1], os.path.abspath(sys.argv[2])
    linux = linux_emuload(source_dir)
    if linux is None:
        print("skipped: no Linux build of emuload (set EMULOAD_LINUX_EMULOAD, or build the sanitize, dev or "
              "default preset)")
        return SKIPPED
    examples = os.path.join(source_dir, "examples")
    with open(os.path.join(examples, "counting.bin"), "rb") as f:
        counting = f.read()
    sim = "-port=sim:board.bin"
    cases = [
        Case("fast pass", ["counting.bin", sim, "-nosound"], trace=True),
        Case("slow pass", ["walking-ones.bin", sim, "-slow", "-nosound"], trace=True),
        Case("reset", ["-reset", sim, "-nosound"], trace=True),
        Case("line test, keys from a pipe", ["-test", sim, "-nosound"], stdin=b"0" * 24, trace=True),
        Case("info", ["-info", "high-rom.hex", "-base=0xE000"]),
        Case("record file with a base", ["high-rom.hex", "-base=0xE000", sim, "-nosound"], trace=True),
        Case("standard input", ["-", sim, "-nosound"], stdin=counting),
        Case("refused image", ["broken.hex", sim, "-nosound"]),
        Case("break mid-pass", ["page-number.bin", sim, "-slow", "-nosound"], trace=True,
             break_after_dots=DOTS_BEFORE_BREAK),
    ]
    wine = ["wine", exe]
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        def folder_for(side, case):
            folder = os.path.join(work, side, case.name.replace(" ", "_").replace(",", ""))
            os.makedirs(folder)
            for name in ("counting.bin", "walking-ones.bin", "page-number.bin", "high-rom.hex"):
                shutil.copy(os.path.join(examples, name), folder)
            with open(os.path.join(folder, "broken.hex"), "w") as f:
                f.write(":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF01\n:00000001FF\n")
            return folder

        results = {}

        def side_run(key, command, case):
            results[key] = run(command, folder_for(key[0], case), case)

        for case in cases:
            # The two sides at once: a slow pass takes about a minute.
            threads = [threading.Thread(target=side_run, args=(("linux", case.name), [linux], case)),
                       threading.Thread(target=side_run, args=(("wine", case.name), wine, case))]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            linux_result, wine_result = results[("linux", case.name)], results[("wine", case.name)]
            differs = [what for what in linux_result if linux_result[what] != wine_result[what]]
            if differs:
                failures += 1
                print(f"FAIL {case.name}: differs in {', '.join(differs)}")
                for what in differs:
                    print(f"  Linux {what}: {linux_result[what]!r:.600}")
                    print(f"  Wine  {what}: {wine_result[what]!r:.600}")
            else:
                print(f"same: {case.name} (exit code {linux_result['exit code']})")
            if case.break_after_dots is not None and linux_result["exit code"] == 0:
                failures += 1
                print(f"FAIL {case.name}: the break did not end the run")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
