// quorla-cli dump FILE: the song after import or load as plain text, one line per item, in a
// fixed order (parameters, mixer, metronome, tempo map, signatures, information texts, track
// events, then each sequence with its events in list order), so two dumps can be diffed.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/refusal.h"
#include "cli/song_files.h"
#include "model/song.h"

namespace {

// Texts are Windows-1252 bytes: printable ASCII as is, everything else as \xHH.
std::string Quoted(const char* text, int length) {
  std::string out = "\"";
  for (int i = 0; i < length; ++i) {
    // Where char is signed, the byte 0xE9 would be negative: it would fail the range test and
    // print as ffffffe9 instead of e9.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Escaping the backslash too keeps the output unambiguous: a text that really holds the four
    // characters \x41 comes out as \\x41, unlike an escaped byte. A quote inside the text cannot
    // be mistaken for the closing one.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out + "\"";
}

// Writes the rest of a line that the caller may have begun, and ends it. The status alone decides
// which class the event is cast to, so a status must belong to the class named in its case.
void PrintEvent(std::FILE* out, const CObjectEvent* e) {
  std::fprintf(out, "tick=%d ", e->tick);
  switch (e->GetStatus()) {
    case kStatusNote: {
      const auto* n = static_cast<const CObjectEventNote*>(e);
      std::fprintf(out, "note key=%d velocity=%d end=%d selected=%d\n", n->note, n->velocity, n->endTick,
                   n->selected);
      break;
    }
    case kStatusKeyPressure: {
      const auto* k = static_cast<const CObjectEventKeyAfterTouch*>(e);
      std::fprintf(out, "keypressure key=%d pressure=%d mark=%d\n", k->note, k->pressure, k->mark);
      break;
    }
    case kStatusControlChange: {
      const auto* c = static_cast<const CObjectEventControlChange*>(e);
      std::fprintf(out, "control controller=%d value=%d mark=%d\n", c->controller, c->value, c->mark);
      break;
    }
    case kStatusProgramChange: {
      const auto* p = static_cast<const CObjectEventProgramChange*>(e);
      std::fprintf(out, "program program=%d mark=%d\n", p->program, p->mark);
      break;
    }
    case kStatusChannelPressure: {
      const auto* c = static_cast<const CObjectEventChannelPressure*>(e);
      std::fprintf(out, "channelpressure pressure=%d mark=%d\n", c->pressure, c->mark);
      break;
    }
    case kStatusPitchBend: {
      const auto* p = static_cast<const CObjectEventPitchBend*>(e);
      std::fprintf(out, "pitchbend lsb=%d msb=%d mark=%d\n", p->lsb, p->msb, p->mark);
      break;
    }
    // An event of another status still gets its line, without a cast, so the dump shows that it is
    // there.
    default:
      std::fprintf(out, "status=%d\n", e->GetStatus());
      break;
  }
}

// Walks the song without changing it. An empty list prints nothing, while the parameter, track and
// metronome lines are always there. In the long formats the arguments match the names by position
// only, so a new field has to be added at the same place in both.
void Dump(std::FILE* out, const CSong& song) {
  const SongParameters& p = song.params;
  std::fprintf(out,
               "parameters ticksPerQuarter=%d zoom=%d trackHeight=%d scrollX=%d scrollY=%d noteGrid=%d "
               "locatorStart=%d locatorEnd=%d startPosition=%d songEnd=%d trackCount=%d selectedTrack=%d "
               "transportOption=%d metronomeOn=%d gridVisible=%d whiteBackground=%d childrenMaximized=%d "
               "includeInfo=%d\n",
               p.ticksPerQuarter, p.zoom, p.trackHeight, p.scrollX, p.scrollY, p.noteGrid, p.locatorStart,
               p.locatorEnd, p.startPosition, p.songEnd, p.trackCount, p.selectedTrack, p.transportOption,
               p.metronomeOn, p.gridVisible, p.whiteBackground, p.childrenMaximized, p.includeInfo);
  // Runs over all kTrackCount tracks, not just the trackCount printed above.
  for (int t = 0; t < kTrackCount; ++t) {
    std::fprintf(out, "track %d channel=%d mute=%d volume=%d balance=%d balanceOn=%d", t, song.tracks[t].channel,
                 song.tracks[t].mute, p.trackVolume[t], p.trackBalance[t], p.trackBalanceOn[t]);
    // A track's own name, when it has one.
    const std::string& name = song.GetTrackName(t);
    if (!name.empty()) std::fprintf(out, " name=%s", Quoted(name.data(), static_cast<int>(name.size())).c_str());
    std::fputc('\n', out);
  }
  const MetronomeSettings& m = song.metronome;
  std::fprintf(out,
               "metronome barClickOn=%d beatClickOn=%d barNote=%d beatNote=%d barChannel=%d beatChannel=%d "
               "barVelocity=%d beatVelocity=%d\n",
               m.barClickOn, m.beatClickOn, m.barNote, m.beatNote, m.barChannel, m.beatChannel, m.barVelocity,
               m.beatVelocity);
  const SongLists& lists = song.lists;
  // The cast relies on this list holding tempo events only; no status is checked here, nor in the
  // signature and information text lists below.
  for (const CObjectEvent* e = lists.tempoHead; e; e = e->next) {
    std::fprintf(out, "tempo tick=%d bpm=%d\n", e->tick, static_cast<const CObjectMetaEventTempo*>(e)->bpm);
  }
  for (const CObjectEvent* e = lists.signatureHead; e; e = e->next) {
    const auto* s = static_cast<const CObjectMetaEventTimeSignature*>(e);
    // Zeroed first, so the line prints defined values for any byte GetSignature leaves alone.
    uint8_t b[4] = {0, 0, 0, 0};
    s->GetSignature(b);
    std::fprintf(out, "signature tick=%d bar=%d numerator=%d denominatorPower=%d clocksPerClick=%d thirtySeconds=%d\n",
                 s->tick, s->bar, b[0], b[1], b[2], b[3]);
  }
  for (const CObjectEvent* e = lists.infoTextHead; e; e = e->next) {
    const auto* t = static_cast<const CObjectMetaEventText*>(e);
    // A null data pointer goes with length 0, so Quoted never reads through it and the line shows
    // an empty pair of quotes.
    std::fprintf(out, "info kind=%d tick=%d text=%s\n", t->kind, t->tick,
                 Quoted(reinterpret_cast<const char*>(t->data), t->data ? t->length : 0).c_str());
  }
  for (int t = 0; t < kTrackCount; ++t) {
    for (const CObjectEvent* e = lists.trackEventHead[t]; e; e = e->next) {
      std::fprintf(out, "trackevent track=%d ", t);
      PrintEvent(out, e);
    }
  }
  // Numbers the sequences from 0 in list order across all tracks, not within each track.
  int index = 0;
  for (const CSequence* s = lists.sequenceHead; s; s = s->next, ++index) {
    // The events are counted in a pass of their own because the sequence line, which shows the
    // count, comes before them.
    int events = 0;
    for (const CObjectEvent* e = s->firstEvent; e; e = e->next) ++events;
    // The length is measured by hand because the name is not assumed to end with a zero: the scan
    // stops at kMaxSequenceNameLength, and that bound is tested before the character is read.
    int nameLength = 0;
    while (nameLength < kMaxSequenceNameLength && s->name[nameLength]) ++nameLength;
    std::fprintf(out, "sequence %d track=%d start=%d end=%d selected=%d take=%d events=%d name=%s\n", index, s->track,
                 s->startTick, s->endTick, s->selected, s->takeFlag, events, Quoted(s->name, nameLength).c_str());
    for (const CObjectEvent* e = s->firstEvent; e; e = e->next) {
      std::fprintf(out, "  event ");
      PrintEvent(out, e);
    }
  }
}

}  // namespace

int RunDumpCommand(int argc, char** argv) {
  // argv[0] is the command's name, so 2 means exactly one file.
  if (argc != 2) {
    std::fprintf(stderr, "Utilisation : quorla-cli dump FICHIER\n");
    return kExitUsage;
  }
  const SongFileKind kind = KindOfPath(argv[1]);
  if (kind == SongFileKind::kUnknown) {
    Refuse("quorla-cli dump", "le fichier doit finir par .mid, .midi, .kar, .rmi ou .qrl");
    return kExitUsage;
  }
  auto song = std::make_unique<CSong>();
  FileFailure why = FileFailure::None;
  if (!ReadSongFile(*song, argv[1], kind, &why)) {
    Refuse("quorla-cli", "on ne peut pas ouvrir le fichier « %s » : %s", argv[1], FileFailureText(why));
    return kExitFileError;
  }
  Dump(stdout, *song);
  // Pushes out what stdio still holds, so that a failure of this last write gives exit code 1
  // instead of 0.
  return std::fflush(stdout) == 0 ? kExitOk : kExitFileError;
}
