#!/usr/bin/env python3
"""Makes small fuzz seeds from 31-sample modules: the header and order list as they are, the
patterns cut down to the first few (the order list folded onto them), and every sample's data cut
to a few words, its loop kept inside what is left. What the loader and the sequencer branch on
stays; the bulk a fuzzer would spend its time mutating goes.

usage: trim_seeds.py OUT_DIR MODULE...
"""
import os
import struct
import sys

HEADER = 20 + 31 * 30 + 2 + 128 + 4
KEEP_PATTERNS = 4
KEEP_SAMPLE_WORDS = 8
CHANNELS = {b"M.K.": 4, b"FLT4": 4, b"M!K!": 4, b"4CHN": 4, b"8CHN": 8, b"FLT8": 8}


def trim(data):
    if len(data) < HEADER or data[1080:1084] not in CHANNELS:
        return None
    channels = CHANNELS[data[1080:1084]]
    pattern_bytes = 64 * channels * 4
    header = bytearray(data[:HEADER])
    orders = header[952:1080]
    used = max(orders) + 1
    keep = min(used, KEEP_PATTERNS)
    for i in range(128):
        orders[i] %= keep
    header[952:1080] = orders
    patterns = data[HEADER:HEADER + used * pattern_bytes]
    samples_at = HEADER + used * pattern_bytes
    out_samples = b""
    for n in range(31):
        at = 20 + n * 30
        length, finetune, volume, loop_start, loop_length = struct.unpack(">HBBHH", header[at + 22:at + 30])
        data_bytes = data[samples_at:samples_at + 2 * length]
        samples_at += 2 * length
        words = min(length, KEEP_SAMPLE_WORDS)
        loop_start = min(loop_start, max(words - 1, 0))
        loop_length = min(loop_length, words - loop_start) if loop_length > 1 else loop_length
        header[at + 22:at + 30] = struct.pack(">HBBHH", words, finetune, volume, loop_start, loop_length)
        out_samples += data_bytes[:2 * words].ljust(2 * words, b"\0")
    return bytes(header) + patterns[:keep * pattern_bytes] + out_samples


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for path in sys.argv[2:]:
        with open(path, "rb") as f:
            seed = trim(f.read())
        if seed is None:
            print(f"{path}: not a 31-sample module, left out", file=sys.stderr)
            continue
        name = os.path.splitext(os.path.basename(path))[0] + ".seed"
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(seed)


if __name__ == "__main__":
    main()
