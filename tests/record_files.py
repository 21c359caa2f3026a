"""Random record files that every reader of Intel HEX and S-records takes
alike, and the memory each one gives, for whole-program comparisons.

A file holds data for the 8 KB window that starts at `base` (0 when the
window is the board's own addresses), every record type of its format in
random mixtures, and the forms real writers use: CR LF or LF, upper or lower
case, blank lines anywhere, a missing last line end. It keeps inside what both emuload
and srec_cat accept: no data outside the window, one end record and nothing
after it but blank lines, no blanks at a line's end, no address given two
different bytes, right checksums and counts.
"""

import random

WINDOW = 0x2000
INTEL_MOST_DATA = 255
SREC_ADDRESS_BYTES = {0: 2, 1: 2, 2: 3, 3: 4, 5: 2, 6: 3, 7: 4, 8: 3, 9: 2}
SREC_END_TYPES = (7, 8, 9)


class RecordFile:
    """A generated file: its bytes and the window's memory after it (zeros where it gives nothing)."""

    def __init__(self, kind, text, memory, given, base):
        self.kind = kind
        self.text = text
        self.memory = bytes(memory)
        self.given = given
        self.base = base

    @property
    def data_bytes(self):
        return sum(1 for given in self.given if given)

    @property
    def lowest(self):
        return self.given.index(True)

    @property
    def highest(self):
        return WINDOW - 1 - self.given[::-1].index(True)


def intel_record(kind, offset, data=b""):
    body = bytes([len(data), offset >> 8 & 0xFF, offset & 0xFF, kind]) + bytes(data)
    return ":" + (body + bytes([-sum(body) & 0xFF])).hex().upper()


def s_record(kind, address, data=b""):
    width = SREC_ADDRESS_BYTES[kind]
    body = bytes([width + len(data) + 1]) + address.to_bytes(width, "big") + bytes(data)
    return "S%d" % kind + (body + bytes([~sum(body) & 0xFF])).hex().upper()


def _chunks(rng, largest_record):
    """Runs of data for the window: (window address, bytes), some of them
    repeating bytes that an earlier run gave (the same byte twice is no
    conflict), in random order."""
    memory = bytearray(WINDOW)
    given = [False] * WINDOW
    runs = []
    for _ in range(rng.randint(1, 12)):
        start = rng.randrange(WINDOW)
        length = min(rng.choice((1, 2, 16, 32, 100, 300, 1000)), WINDOW - start)
        length = rng.randint(1, length)
        if rng.random() < 0.15 and any(given):
            # Again a part of what the file already gives.
            start = rng.choice([a for a in range(WINDOW) if given[a]])
            length = 1
            while start + length < WINDOW and given[start + length] and length < 64:
                length += 1
            runs.append((start, bytes(memory[start:start + length])))
            continue
        data = bytearray()
        for address in range(start, start + length):
            value = memory[address] if given[address] else rng.randrange(256)
            memory[address] = value
            given[address] = True
            data.append(value)
        runs.append((start, bytes(data)))
    records = []
    for start, data in runs:
        at = 0
        while at < len(data):
            size = min(rng.choice((1, 8, 16, 16, 32, largest_record)), len(data) - at)
            records.append((start + at, data[at:at + size]))
            at += size
    if rng.random() < 0.3:
        rng.shuffle(records)
    else:
        records.sort()
    return records, memory, given


def _layout(rng, lines):
    """The lines as a file: line ends, letter case, blank lines, and
    sometimes no line end after the last."""
    end = rng.choice(("\n", "\r\n"))
    case = rng.choice(("upper", "upper", "lower", "mixed"))
    out = []
    for line in lines:
        if case == "lower" or (case == "mixed" and rng.random() < 0.5):
            line = line[0] + line[1:].lower()
        while rng.random() < 0.04:
            out.append("")
        out.append(line)
    while rng.random() < 0.1:
        out.append("")
    text = end.join(out)
    if rng.random() < 0.8:
        text += end
    return text.encode("ascii")


def _segment_for(rng, address, size):
    """A segment (02 record value) from which `size` bytes at `address` lie within one 64 KB offset range."""
    lowest = max(0, -(-(address + size - 0x10000) // 16))
    highest = min(0xFFFF, address // 16)
    return rng.randint(lowest, highest) if lowest <= highest else None


def intel_file(rng, base=0):
    """A random Intel HEX file for the window at `base`."""
    records, memory, given = _chunks(rng, INTEL_MOST_DATA)
    lines = []
    state = ("offset", 0)  # what the last 02 or 04 record set: an address base
    start_record_at = rng.randrange(len(records) + 1) if rng.random() < 0.4 else None
    for index, (window_address, data) in enumerate(records):
        if index == start_record_at:
            kind = rng.choice((0x03, 0x05))
            lines.append(intel_record(kind, 0, rng.randbytes(4)))
        address = base + window_address
        ways = []
        if state[1] <= address and address + len(data) - state[1] <= 0x10000:
            ways.append("keep")
        if address >> 16 == (address + len(data) - 1) >> 16:
            ways.append("linear")
        if _segment_for(rng, address, len(data)) is not None:
            ways.append("segment")
        if not ways:
            # Across a 64 KB boundary: in two records.
            split = 0x10000 - (address & 0xFFFF)
            records.insert(index + 1, (window_address + split, data[split:]))
            data = data[:split]
            ways = ["linear"]
        way = rng.choice(ways)
        if way == "linear":
            state = ("linear", address >> 16 << 16)
            lines.append(intel_record(0x04, 0, (address >> 16).to_bytes(2, "big")))
        elif way == "segment":
            segment = _segment_for(rng, address, len(data))
            state = ("segment", segment * 16)
            lines.append(intel_record(0x02, 0, segment.to_bytes(2, "big")))
        lines.append(intel_record(0x00, address - state[1], data))
    if start_record_at == len(records):
        lines.append(intel_record(rng.choice((0x03, 0x05)), 0, rng.randbytes(4)))
    lines.append(intel_record(0x01, 0))
    return RecordFile("intel", _layout(rng, lines), memory, given, base)


def srecord_file(rng, base=0):
    """A random S-record file for the window at `base`."""
    records, memory, given = _chunks(rng, 250)
    lines = []
    if rng.random() < 0.7:
        lines.append(s_record(0, 0, rng.choice((b"HDR", b"emuload", rng.randbytes(rng.randint(0, 20))))))
    lowest_type = 1
    for window_address, data in records:
        last = base + window_address + len(data) - 1
        lowest_type = max(lowest_type, 1 if last <= 0xFFFF else 2 if last <= 0xFFFFFF else 3)
    favourite = rng.randint(lowest_type, 3)
    count = 0
    for window_address, data in records:
        address = base + window_address
        last = address + len(data) - 1
        fits = [t for t in (1, 2, 3) if last < 1 << (8 * SREC_ADDRESS_BYTES[t])]
        kind = favourite if rng.random() < 0.8 else rng.choice(fits)
        kind = max(kind, fits[0])
        most = 255 - SREC_ADDRESS_BYTES[kind] - 1
        for at in range(0, len(data), most):
            lines.append(s_record(kind, address + at, data[at:at + most]))
            count += 1
    ending = rng.choice(("end", "end", "count and end", "count last"))
    if ending != "end":
        lines.append(s_record(rng.choice((5, 5, 6)), count))
    if ending != "count last":
        kind = rng.choice(SREC_END_TYPES) if rng.random() < 0.5 else 10 - favourite
        lines.append(s_record(kind, rng.randrange(1 << (8 * SREC_ADDRESS_BYTES[kind]))))
    return RecordFile("srecord", _layout(rng, lines), memory, given, base)


def files(seed, count, base=0):
    """`count` files of each kind from `seed`, Intel HEX and S-records in turn."""
    rng = random.Random(seed)
    for _ in range(count):
        yield intel_file(rng, base)
        yield srecord_file(rng, base)
