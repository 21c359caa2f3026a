#!/usr/bin/env python3
"""Finds the tones in a WAV recording of the PC speaker: splits the sound into
5 ms windows, estimates each window's pitch from its zero crossings, and
joins neighbouring windows of like pitch into pieces. The emulator's
scheduling can cut a tone (a stretch of silence or of a garbled pitch in the
middle), so pieces of like pitch with no more than a short gap between them
are one tone, whatever lies in the gap. Prints each tone's pitch and length;
with --expect HZ:MS,HZ:MS checks them within the tolerances (emulation makes
the timing loose).

usage: analyze_wav.py FILE.wav [--expect 800:100,400:150]
"""
import array
import sys
import wave

WINDOW_S = 0.005
LOUD = 1000              # sample level above which a window sounds at all
LIKE_PITCH = 0.25        # windows and pieces within this part of a pitch are one pitch
MAX_GAP_S = 0.030        # the longest cut that still leaves one tone; a tone lasts 100 ms or more
PITCH_TOLERANCE = 0.15   # of the expected pitch
LENGTH_TOLERANCE = 0.5   # of the expected length


def window_pitches(path):
    """The pitch of each 5 ms window of the recording in Hz, 0 where silent."""
    with wave.open(path) as w:
        rate, channels, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
        assert width == 2, "16-bit samples expected"
        samples = array.array("h", w.readframes(w.getnframes()))
    mono = samples[::channels]
    centre = sum(mono) / max(len(mono), 1)
    per_window = int(rate * WINDOW_S)
    pitches = []
    for start in range(0, len(mono) - per_window + 1, per_window):
        chunk = [s - centre for s in mono[start:start + per_window]]
        loud = max(abs(s) for s in chunk) > LOUD
        crossings = sum(1 for a, b in zip(chunk, chunk[1:]) if (a < 0) != (b < 0))
        pitches.append(crossings / 2 / WINDOW_S if loud else 0.0)
    return pitches


def like(a, b):
    """Whether pitch `b` is close enough to pitch `a` to be the same."""
    return abs(a - b) < LIKE_PITCH * a


class Piece:
    """Windows `first` up to `last` (not included) of one pitch; `sounding`
    counts the windows that carried it, so the gaps of a joined tone do not
    weigh on its pitch."""

    def __init__(self, first, hz):
        self.first, self.last, self.total_hz, self.sounding = first, first + 1, hz, 1

    def hz(self):
        return self.total_hz / self.sounding

    def take(self, other):
        self.last = other.last
        self.total_hz += other.total_hz
        self.sounding += other.sounding


def pieces(pitches):
    """Runs of neighbouring windows of like pitch; single windows (a window
    across a change of tone, a click) are left out."""
    found = []
    for at, hz in enumerate(pitches):
        if hz == 0:
            continue
        if found and found[-1].last == at and like(hz, found[-1].hz()):
            found[-1].take(Piece(at, hz))
        else:
            found.append(Piece(at, hz))
    return [p for p in found if p.sounding > 1]


def joined(found):
    """Tones of the pieces `found`: a piece takes in the next piece of like
    pitch when no more than MAX_GAP_S lies between them, and with it the
    pieces of other pitches in that gap, which are shorter than the gap."""
    max_gap = round(MAX_GAP_S / WINDOW_S)
    tones = []
    for piece in found:
        match = None
        for back in range(len(tones) - 1, -1, -1):
            if tones[back].last < piece.first - max_gap:
                break
            if like(tones[back].hz(), piece.hz()):
                match = back
                break
        if match is None:
            tones.append(piece)
        else:
            tones[match].take(piece)
            del tones[match + 1:]
    return tones


def tones(path):
    """(pitch in Hz, length in ms) of each tone in the recording at `path`."""
    return [(t.hz(), (t.last - t.first) * WINDOW_S * 1000) for t in joined(pieces(window_pitches(path)))]


def check(found, want):
    """None when the tones `found` are those wanted ((Hz, ms) pairs, in order),
    else what is wrong."""
    if len(found) != len(want):
        return "%d tones, %d expected" % (len(found), len(want))
    for (hz, ms), (want_hz, want_ms) in zip(found, want):
        if abs(hz - want_hz) > PITCH_TOLERANCE * want_hz or abs(ms - want_ms) > LENGTH_TOLERANCE * want_ms:
            return "%.0f Hz for %.0f ms where %.0f Hz for %.0f ms was expected" % (hz, ms, want_hz, want_ms)
    return None


def main():
    found = tones(sys.argv[1])
    for hz, ms in found:
        print("tone: %.0f Hz for %.0f ms" % (hz, ms))
    if len(sys.argv) > 3 and sys.argv[2] == "--expect":
        want = [tuple(float(x) for x in part.split(":")) for part in sys.argv[3].split(",")]
        wrong = check(found, want)
        if wrong:
            print("FAIL: " + wrong)
            return 1
        print("tones as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
