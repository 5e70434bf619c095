#!/usr/bin/python3
"""Prints every event of a Standard MIDI File as read by mido, one line each:
    header FORMAT TRACKS DIVISION
    CHUNK TICK channel STATUS CHANNEL DATA1 DATA2   (DATA2 is -1 for one-byte messages)
    CHUNK TICK meta TYPE HEXBYTES                   (HEXBYTES is - when empty)
TICK is absolute within its chunk; STATUS is the status without channel (0x80..0xE0, decimal).
The end-of-track meta is printed too. Used by the export tests as an independent reader.
"""
import sys

import mido

KINDS = {'note_off': 0x80, 'note_on': 0x90, 'polytouch': 0xA0, 'control_change': 0xB0,
         'program_change': 0xC0, 'aftertouch': 0xD0, 'pitchwheel': 0xE0}


def main(path):
    midi = mido.MidiFile(path)
    print('header', midi.type, len(midi.tracks), midi.ticks_per_beat)
    for index, track in enumerate(midi.tracks):
        tick = 0
        for msg in track:
            tick += msg.time
            if msg.is_meta:
                raw = msg.bytes()  # FF type length data
                # Skip FF, type and the variable-length quantity.
                pos = 2
                while raw[pos] & 0x80:
                    pos += 1
                data = bytes(raw[pos + 1:])
                print(index, tick, 'meta', raw[1], data.hex() or '-')
            elif msg.type in KINDS:
                raw = msg.bytes()
                d2 = raw[2] if len(raw) > 2 else -1
                print(index, tick, 'channel', raw[0] & 0xF0, raw[0] & 0x0F, raw[1], d2)
            else:
                print(index, tick, 'other', msg.type)


if __name__ == '__main__':
    main(sys.argv[1])
