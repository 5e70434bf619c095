#!/usr/bin/python3
"""Writes the Standard MIDI File fixtures of the import tests into this folder.

Run with Debian's interpreter (/usr/bin/python3, which sees python3-mido):
    /usr/bin/python3 tests/files/data/make_fixtures.py
The files are committed; the tests do not need Python. mido writes running status for
consecutive channel messages of one status, and text metas as Latin-1.
"""
import os
import struct

import mido

HERE = os.path.dirname(os.path.abspath(__file__))


def absolute(track_events):
    """Turns (tick, message) pairs into a MidiTrack with delta times."""
    track = mido.MidiTrack()
    last = 0
    for tick, msg in sorted(track_events, key=lambda e: e[0]):
        track.append(msg.copy(time=tick - last))
        last = tick
    return track


def save(name, midi):
    midi.save(os.path.join(HERE, name))


def format0_channels():
    """Format 0, 96 ticks per quarter: notes on channels 1, 2 and 10 (0, 1, 9), every kind
    of channel message, running status, tempos 500000/333333/0, SysEx, information texts."""
    m = mido.MetaMessage
    c = mido.Message
    events = [
        (0, m('track_name', name='Demo')),
        (0, m('set_tempo', tempo=500000)),
        (0, m('time_signature', numerator=3, denominator=4,
              clocks_per_click=24, notated_32nd_notes_per_beat=8)),
        (0, m('copyright', text='(c) Quorla')),
        (0, c('program_change', channel=1, program=5)),
        (0, c('note_on', channel=0, note=60, velocity=100)),
        (0, c('note_on', channel=0, note=64, velocity=90)),   # running status
        (0, c('note_on', channel=0, note=67, velocity=80)),   # running status
        (10, c('control_change', channel=0, control=7, value=90)),
        (12, c('control_change', channel=0, control=10, value=30)),  # running status
        (20, c('pitchwheel', channel=0, pitch=-8192 + 0x1234)),
        (24, m('lyrics', text='la')),
        (30, c('sysex', data=[0x7E, 0x7F, 0x09, 0x01])),
        (40, c('polytouch', channel=0, note=60, value=33)),
        (48, c('note_on', channel=1, note=64, velocity=70)),
        (50, c('aftertouch', channel=1, value=44)),
        (60, c('program_change', channel=1, program=9)),
        (96, c('note_off', channel=0, note=60, velocity=0)),
        (96, c('note_off', channel=0, note=64, velocity=0)),  # running status on 0x80
        (96, c('note_off', channel=0, note=67, velocity=0)),
        (96, c('note_on', channel=9, note=36, velocity=127)),
        (96, m('marker', text='Refrain')),
        (100, m('text', text='Bonjour \u00e9t\u00e9')),        # Latin-1 bytes E9
        (120, c('note_on', channel=9, note=36, velocity=0)),  # note-on velocity 0 ends it
        (144, c('note_on', channel=1, note=64, velocity=0)),
        (192, m('set_tempo', tempo=333333)),
        (288, m('set_tempo', tempo=0)),
        (300, m('cue_marker', text='Fin')),
    ]
    midi = mido.MidiFile(type=0, ticks_per_beat=96)
    midi.tracks.append(absolute(events))
    save('format0_channels.mid', midi)


def format1_tracks():
    """Format 1, 480 ticks per quarter: a conductor track, then two tracks that both play
    channel 1 and one on channel 3; they demix into sequences on tracks 0 and 2."""
    m = mido.MetaMessage
    c = mido.Message
    midi = mido.MidiFile(type=1, ticks_per_beat=480)
    midi.tracks.append(absolute([
        (0, m('track_name', name='Conducteur')),
        (0, m('set_tempo', tempo=600000)),       # 100 BPM
        (0, m('time_signature', numerator=6, denominator=8,
              clocks_per_click=36, notated_32nd_notes_per_beat=8)),
        (2880, m('set_tempo', tempo=400000)),    # 150 BPM
        (2880, m('time_signature', numerator=2, denominator=4,
                 clocks_per_click=24, notated_32nd_notes_per_beat=8)),
    ]))
    midi.tracks.append(absolute([
        (0, m('track_name', name='Piano main droite')),
        (0, c('note_on', channel=0, note=72, velocity=100)),
        (480, c('note_off', channel=0, note=72, velocity=64)),
        (480, c('note_on', channel=0, note=74, velocity=101)),
        (960, c('note_off', channel=0, note=74, velocity=64)),
    ]))
    midi.tracks.append(absolute([
        (0, m('track_name', name='Piano main gauche')),
        (0, c('control_change', channel=0, control=64, value=127)),
        (240, c('note_on', channel=0, note=48, velocity=60)),
        (1440, c('note_off', channel=0, note=48, velocity=0)),
        (1440, c('control_change', channel=0, control=64, value=0)),
    ]))
    midi.tracks.append(absolute([
        (0, m('track_name', name='Basse')),
        (0, c('program_change', channel=2, program=33)),
        (960, c('note_on', channel=2, note=40, velocity=90)),
        (1920, c('note_off', channel=2, note=40, velocity=0)),
        (1920, c('pitchwheel', channel=2, pitch=0)),
    ]))
    save('format1_tracks.mid', midi)


def chunk(tag, body):
    return tag + struct.pack('>I', len(body)) + body


def header(fmt, tracks, division, length=6):
    return chunk(b'MThd', struct.pack('>HHH', fmt, tracks, division) + b'\0' * (length - 6)) \
        if length >= 6 else b'MThd' + struct.pack('>I', length) + struct.pack('>HHH', fmt, tracks, division)


def note_pairing():
    """Format 0, 480 ticks per quarter, written byte by byte because it holds what no writer
    produces: two note-ons of key 60 before their note-offs, a note-off at its note-on's tick,
    a note that is never closed, a stray data byte after a meta event before any channel
    message, a note-off without a note-on, and running status carried over a SysEx-free
    stretch of note-offs."""
    body = bytes([
        0x00, 0xFF, 0x06, 0x01, ord('M'),  # marker "M"
        0x00, 0x45,                 # delta 0, then a stray data byte: no channel status yet, skipped
        0x00, 0x90, 60, 100,        # tick 0: key 60 (first)
        0x0A, 60, 90,               # tick 10: key 60 again, running status
        0x0A, 0x80, 60, 0,          # tick 20: closes the later note (tick 10)
        0x0A, 60, 0,                # tick 30: running status 0x80, closes the first
        0x0A, 0x90, 62, 80,         # tick 40: key 62
        0x00, 0x80, 62, 0,          # tick 40: ends at its own tick -> length 1
        0x0A, 0x80, 70, 0,          # tick 50: note-off with no note-on: nothing
        0x0A, 0x90, 64, 50,         # tick 60: never closed -> 480 / 24 = 20 ticks
        0x00, 0xFF, 0x2F, 0x00,
    ])
    data = header(0, 1, 480) + chunk(b'MTrk', body)
    with open(os.path.join(HERE, 'note_pairing.mid'), 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    format0_channels()
    format1_tracks()
    note_pairing()
