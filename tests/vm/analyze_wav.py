#!/usr/bin/env python3
"""Finds the tones in a WAV recording of the PC speaker: splits the sound into
5 ms windows, estimates each window's pitch from its zero crossings, and
joins neighbouring windows of like pitch into tones. Prints each tone's pitch
and length; with --expect HZ:MS,HZ:MS checks them within the tolerances
(emulation makes the timing loose).

usage: analyze_wav.py FILE.wav [--expect 800:100,400:150]
"""
import array
import sys
import wave

WINDOW_S = 0.005
PITCH_TOLERANCE = 0.15   # of the expected pitch
LENGTH_TOLERANCE = 0.5   # of the expected length


def tones(path):
    with wave.open(path) as w:
        rate, channels, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
        assert width == 2, "16-bit samples expected"
        samples = array.array("h", w.readframes(w.getnframes()))
    mono = samples[::channels]
    centre = sum(mono) / max(len(mono), 1)
    per_window = int(rate * WINDOW_S)
    windows = []
    for start in range(0, len(mono) - per_window + 1, per_window):
        chunk = [s - centre for s in mono[start:start + per_window]]
        loud = max(abs(s) for s in chunk) > 1000
        crossings = sum(1 for a, b in zip(chunk, chunk[1:]) if (a < 0) != (b < 0))
        windows.append(crossings / 2 / WINDOW_S if loud else 0.0)
    found = []  # [pitch sum, windows]
    for hz in windows:
        if hz == 0:
            if found and found[-1][1] > 0 and found[-1][0] != 0:
                found.append([0, 0])
            continue
        if found and found[-1][1] > 0 and abs(hz - found[-1][0] / found[-1][1]) < 0.25 * hz:
            found[-1][0] += hz
            found[-1][1] += 1
        else:
            found.append([hz, 1])
    return [(total / n, n * WINDOW_S * 1000) for total, n in found if n > 1 and total > 0]


def main():
    found = tones(sys.argv[1])
    for hz, ms in found:
        print("tone: %.0f Hz for %.0f ms" % (hz, ms))
    if len(sys.argv) > 3 and sys.argv[2] == "--expect":
        want = [tuple(float(x) for x in part.split(":")) for part in sys.argv[3].split(",")]
        if len(found) != len(want):
            print("FAIL: %d tones, %d expected" % (len(found), len(want)))
            return 1
        for (hz, ms), (want_hz, want_ms) in zip(found, want):
            if abs(hz - want_hz) > PITCH_TOLERANCE * want_hz or abs(ms - want_ms) > LENGTH_TOLERANCE * want_ms:
                print("FAIL: %.0f Hz for %.0f ms where %.0f Hz for %.0f ms was expected" % (hz, ms, want_hz, want_ms))
                return 1
        print("tones as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
