#!/usr/bin/env python3
"""The tone finder of the emulated PC's sound check on made-up recordings:
square waves like the PC speaker's, with the cuts that the emulator's
scheduling leaves in a tone. A cut tone counts once; a tone that is missing,
of the wrong pitch or split by a long silence fails the check."""
import array
import os
import subprocess
import sys
import tempfile
import unittest
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import analyze_wav  # noqa: E402

RATE = 44100
LEVEL = 8000
# The reset run's beep.
BEEP = [(800, 100), (400, 150)]


def write_wav(path, parts, channels=2):
    """A 16-bit recording of `parts`, each (Hz, ms); 0 Hz is silence."""
    samples = array.array("h")
    phase = 0.0
    for hz, ms in parts:
        for _ in range(int(RATE * ms / 1000)):
            level = 0 if hz == 0 else (LEVEL if phase < 0.5 else -LEVEL)
            samples.extend([level] * channels)
            phase = (phase + hz / RATE) % 1.0
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(samples.tobytes())


class ToneFinder(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def found(self, parts):
        path = os.path.join(self.dir.name, "sound.wav")
        write_wav(path, [(0, 50)] + parts + [(0, 50)])
        return analyze_wav.tones(path)

    def assert_tones(self, found, want):
        self.assertEqual(len(found), len(want), found)
        for (hz, ms), (want_hz, want_ms) in zip(found, want):
            self.assertAlmostEqual(hz, want_hz, delta=want_hz * 0.05)
            self.assertAlmostEqual(ms, want_ms, delta=10)

    def test_the_beep_is_two_tones_of_its_pitches_and_lengths(self):
        found = self.found(BEEP)
        self.assert_tones(found, BEEP)
        self.assertIsNone(analyze_wav.check(found, BEEP))

    def test_a_tone_cut_by_scheduling_counts_once(self):
        # The 400 Hz tone in pieces of 75, 15 and 45 ms, as seen under load:
        # cut by silence, and by a stretch of garbled pitch.
        for cut in ([(0, 10)], [(0, 5), (1300, 10), (0, 5)], [(650, 15)]):
            with self.subTest(cut=cut):
                found = self.found([(800, 100), (400, 75)] + cut + [(400, 15)] + cut + [(400, 45)])
                self.assertEqual(len(found), 2, found)
                self.assertIsNone(analyze_wav.check(found, BEEP))
                self.assertAlmostEqual(found[1][0], 400, delta=20)
                self.assertGreaterEqual(found[1][1], 135)

    def test_a_missing_tone_fails(self):
        for parts in ([(800, 100)], [(400, 150)], []):
            with self.subTest(parts=parts):
                wrong = analyze_wav.check(self.found(parts), BEEP)
                self.assertIsNotNone(wrong)
                self.assertIn("2 expected", wrong)

    def test_a_tone_of_the_wrong_pitch_fails(self):
        for parts in ([(800, 100), (300, 150)], [(800, 100), (600, 150)], [(400, 150), (800, 100)],
                      [(1000, 100), (400, 150)]):
            with self.subTest(parts=parts):
                self.assertIsNotNone(analyze_wav.check(self.found(parts), BEEP))

    def test_two_tones_of_one_pitch_are_not_joined_into_the_beep(self):
        # 800 Hz twice with no gap is one tone, not the beep's two.
        self.assertIsNotNone(analyze_wav.check(self.found([(800, 100), (800, 150)]), BEEP))
        # A long silence is not a cut: the pieces stay apart.
        found = self.found([(800, 100), (400, 75), (0, 100), (400, 75)])
        self.assertEqual(len(found), 3, found)
        self.assertIsNotNone(analyze_wav.check(found, BEEP))

    def test_a_tone_too_short_or_too_long_fails(self):
        for parts in ([(800, 100), (400, 40)], [(800, 100), (400, 400)]):
            with self.subTest(parts=parts):
                self.assertIsNotNone(analyze_wav.check(self.found(parts), BEEP))

    def test_the_command_prints_the_tones_and_says_how_the_check_went(self):
        path = os.path.join(self.dir.name, "sound.wav")
        write_wav(path, [(800, 100), (400, 70), (0, 10), (400, 70)], channels=1)
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "analyze_wav.py")
        good = subprocess.run([sys.executable, script, path, "--expect", "800:100,400:150"],
                              capture_output=True, text=True)
        self.assertEqual(good.returncode, 0, good.stdout)
        self.assertIn("tone: 400 Hz for 150 ms", good.stdout)
        self.assertIn("tones as expected", good.stdout)
        bad = subprocess.run([sys.executable, script, path, "--expect", "800:100,400:150,800:100"],
                             capture_output=True, text=True)
        self.assertEqual(bad.returncode, 1)
        self.assertIn("FAIL: 2 tones, 3 expected", bad.stdout)


if __name__ == "__main__":
    unittest.main()
