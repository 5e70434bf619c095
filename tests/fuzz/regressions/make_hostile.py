#!/usr/bin/python3
"""Writes hand-made hostile inputs beside the fuzzers' crash inputs (crash-*): each must be
refused (refused-*) or read (accepted-*) without harm, quickly, in every build;
tests/files/fuzz_replay_test.cpp replays them all.
    /usr/bin/python3 tests/fuzz/regressions/make_hostile.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SEEDS = os.path.join(HERE, '..', 'seeds')


def write(target, name, data):
    os.makedirs(os.path.join(HERE, target), exist_ok=True)
    with open(os.path.join(HERE, target, name), 'wb') as f:
        f.write(data)


def smf(chunks, tracks=None, fmt=1):
    head = b'MThd' + struct.pack('>IHHH', 6, fmt, len(chunks) if tracks is None else tracks, 480)
    return head + b''.join(b'MTrk' + struct.pack('>I', len(c)) + c for c in chunks)


note = bytes([0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0])
write('fuzz_smf_import', 'refused-chunk-length-4g.mid',
      b'MThd' + struct.pack('>IHHH', 6, 0, 1, 96) + b'MTrk' + struct.pack('>I', 0xFFFFFFFF) + note)
write('fuzz_smf_import', 'accepted-vlq-five-bytes.mid', smf([note + bytes([0x81, 0x80, 0x80, 0x80, 0x00]) + note]))
write('fuzz_smf_import', 'accepted-tick-overflow.mid',
      smf([note + bytes([0xFF, 0xFF, 0xFF, 0x7F, 0x90, 61, 1]) * 9]))
write('fuzz_smf_import', 'accepted-sysex-unterminated.mid', smf([note + bytes([0x00, 0xF0, 0x05, 1, 2, 3])]))
write('fuzz_smf_import', 'refused-tracks-65535.mid', smf([note], tracks=0xFFFF))
write('fuzz_smf_import', 'accepted-meta-length-past-end.mid', smf([note + bytes([0x00, 0xFF, 0x01, 0x8F, 0xFF, 0x7F, 0x41])]))
write('fuzz_smf_import', 'accepted-signature-zero.mid', smf([bytes([0x00, 0xFF, 0x58, 0x04, 0, 40, 24, 8]) + note]))

with open(os.path.join(SEEDS, 'fuzz_qrl_load', 'note_pairing.qrl'), 'rb') as f:
    song = bytearray(f.read())
TEMPO_COUNT = 8 + 4 + 264 + 32 + 128


def patched(offset, value):
    data = bytearray(song)
    data[offset:offset + 4] = struct.pack('<i', value)
    return bytes(data)


write('fuzz_qrl_load', 'refused-tempo-count-huge.qrl', patched(TEMPO_COUNT, 0x7FFFFFFF))
write('fuzz_qrl_load', 'refused-ticks-per-quarter-negative.qrl', patched(12, -480))
write('fuzz_qrl_load', 'refused-truncated-after-version.qrl', bytes(song[:12]))
write('fuzz_qrl_load', 'refused-selected-track-huge.qrl', patched(12 + 4 * 11, 1 << 30))
