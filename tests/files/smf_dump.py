#!/usr/bin/python3
"""Prints what a Standard MIDI File holds, as read by mido, in an order that does not depend on
how the file spreads it over chunks: one line per event, sorted,
    TIME_US channel KIND CHANNEL DATA...      (note_off, and note_on velocity 0, as "note_off CH NOTE VELOCITY",
                                               the release velocity of a note_on velocity 0 being 0)
    TIME_US sysex HEXBYTES
    TIME_US meta TYPE HEXBYTES
TIME_US is the event's time in microseconds through the file's tempo map (every chunk's tempo
events, exact to the microsecond). End-of-track is left out. With --counts, prints the number
of lines per kind instead. Used by the round-trip tests and to compare a file with its export.
"""
import sys
from fractions import Fraction

import mido


def events(path):
    midi = mido.MidiFile(path)
    timed = []  # (tick, order, msg)
    order = 0
    for track in midi.tracks:
        tick = 0
        for msg in track:
            tick += msg.time
            timed.append((tick, order, msg))
            order += 1
    timed.sort(key=lambda t: (t[0], t[1]))
    tempo, last_tick, last_us = 500000, 0, Fraction(0)
    q = midi.ticks_per_beat
    lines = []
    for tick, _, msg in timed:
        us = last_us + Fraction((tick - last_tick) * tempo, q)
        last_tick, last_us = tick, us
        t = round(us)
        if msg.is_meta:
            if msg.type == 'end_of_track':
                continue
            raw = msg.bytes()
            pos = 2
            while raw[pos] & 0x80:
                pos += 1
            lines.append('%d meta %d %s' % (t, raw[1], bytes(raw[pos + 1:]).hex() or '-'))
            if msg.type == 'set_tempo':
                tempo = msg.tempo
        elif msg.type == 'sysex':
            lines.append('%d sysex %s' % (t, bytes(msg.data).hex()))
        elif msg.type == 'note_off' or (msg.type == 'note_on' and msg.velocity == 0):
            release = msg.velocity if msg.type == 'note_off' else 0
            lines.append('%d channel note_off %d %d %d' % (t, msg.channel, msg.note, release))
        elif hasattr(msg, 'channel'):
            raw = msg.bytes()
            lines.append('%d channel %s %d %s' % (t, msg.type, msg.channel, ' '.join(str(b) for b in raw[1:])))
        else:
            lines.append('%d other %s' % (t, msg.hex()))
    lines.sort(key=lambda l: (int(l.split(' ', 1)[0]), l))
    return lines


def main(argv):
    counts = '--counts' in argv
    path = [a for a in argv[1:] if a != '--counts'][0]
    lines = events(path)
    if counts:
        kinds = {}
        for line in lines:
            parts = line.split()
            key = parts[1] if parts[1] != 'meta' else 'meta%s' % parts[2]
            if parts[1] == 'channel':
                key = parts[2]
            kinds[key] = kinds.get(key, 0) + 1
        for key in sorted(kinds):
            print(key, kinds[key])
    else:
        for line in lines:
            print(line)


if __name__ == '__main__':
    main(sys.argv)
