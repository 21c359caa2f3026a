#!/usr/bin/env python3
"""Takes one result out of the emulated PC's serial console log.

usage: serial_result.py SERIAL NAME OUT-FILE ERR-FILE [INDEX]
Writes the run's standard output and error (sent base64-encoded) to the
files and prints its exit code. INDEX picks among results of the same name
(0 for the first).
"""
import base64
import sys


def results(serial, name):
    found, current = [], None
    with open(serial, "rb") as f:
        for raw in f:
            line = raw.decode("latin-1").strip("\r\n").split("\x1b")[0].strip()
            words = line.split(" ", 2)
            if words[0] == "EMULOAD-RESULT" and len(words) == 3 and words[1] == name:
                current = {"code": int(words[2]), "out": [], "err": []}
            elif current is not None and words[0] in ("EMULOAD-OUT", "EMULOAD-ERR") and len(words) > 1:
                current["out" if words[0] == "EMULOAD-OUT" else "err"].append(words[1])
            elif current is not None and words[0] == "EMULOAD-DONE":
                # Joined once at the end: a long log comes in many lines.
                current["out"] = "".join(current["out"])
                current["err"] = "".join(current["err"])
                found.append(current)
                current = None
    return found


def main():
    serial, name, out_file, err_file = sys.argv[1:5]
    index = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    found = results(serial, name)
    if len(found) <= index:
        print("missing")
        return 1
    result = found[index]
    with open(out_file, "wb") as f:
        f.write(base64.b64decode(result["out"]))
    with open(err_file, "wb") as f:
        f.write(base64.b64decode(result["err"]))
    print(result["code"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
