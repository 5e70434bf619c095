/*
 * Converts between a clip and MIDI file bytes by way of a temporary CSong. Going out, SongOf
 * rebuilds the clip as sequences and events in a fresh song and the exporter writes that song.
 * Coming in, the importer fills a fresh song, every sequence in it is marked selected, and the
 * song's own copy operation produces the clip. The temporary song is freed on return in both
 * directions.
 */
#include "files/clipboard_smf.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "files/smf_export.h"
#include "files/smf_import.h"
#include "model/song.h"

namespace {

// A song made of the clip alone. Built without Reset: the tracks hold none of a new song's
// default controllers, so the file holds only what was copied.
std::unique_ptr<CSong> SongOf(const ClipboardContent& clip) {
  auto song = std::unique_ptr<CSong>(new (std::nothrow) CSong());
  if (!song || !song->SetTicksPerQuarter(clip.ticksPerQuarter)) return nullptr;
  // The exporter scales volume controllers by the mixer's volume: at 100 they stay as copied.
  for (int t = 0; t < kTrackCount; ++t) song->ChangeTrackVolume(t, 100 - song->GetTrackVolume(t));
  // The loop below reads the clip's own sequences in place, or `single` when the clip holds loose
  // events; `single` is declared out here because it must outlive the block that fills it.
  const std::vector<ClipSequence>* sequences = &clip.sequences;
  std::vector<ClipSequence> single;
  if (clip.kind == ClipKind::kEvents) {
    ClipSequence whole;
    whole.events = clip.events;
    whole.end = 1;
    for (const ClipEvent& e : clip.events) {
      // The span ends one tick past the furthest event: a note from 480 to 960 gives 961. The sum
      // is made in 64 bits because adding 1 to INT32_MAX would overflow, and is then capped to fit
      // endTick.
      const int64_t reach = int64_t{std::max(e.tick, e.endTick)} + 1;
      whole.end = static_cast<int32_t>(std::max<int64_t>(whole.end, std::min<int64_t>(reach, INT32_MAX)));
    }
    single.push_back(std::move(whole));
    sequences = &single;
  }
  for (const ClipSequence& s : *sequences) {
    SequenceHeader header;
    // A sum outside the tracks lands on the nearest one: firstTrack 2 with offset -3 gives -1 and
    // so track 0.
    header.track = std::clamp(clip.firstTrack + s.trackOffset, 0, kTrackCount - 1);
    header.startTick = s.start;
    header.endTick = s.end;
    const size_t length = std::min<size_t>(s.name.size(), kMaxSequenceNameLength);
    std::memcpy(header.name, s.name.data(), length);
    CSequence* made = song->AddSequence(header);
    if (made == nullptr) return nullptr;
    for (const ClipEvent& e : s.events) {
      CObjectEvent* event = nullptr;
      switch (e.status) {
        case kStatusNote:
          if (auto* n = song->AddNote(made)) {
            n->endTick = e.endTick;
            n->note = static_cast<uint8_t>(std::clamp(e.data1, 0, 127));
            // The floor is 1 because a MIDI note-on with velocity 0 means note-off. Clamping
            // before the cast makes 300 into 127, where the cast alone would wrap it to 44.
            n->velocity = static_cast<uint8_t>(std::clamp(e.data2, 1, 127));
            n->releaseVelocity = static_cast<uint8_t>(std::clamp(e.mark, 0, 127));  // a note's mark
            event = n;
          }
          break;
        case kStatusKeyPressure:
          if (auto* k = song->AddKeyPressure(made)) {
            k->note = e.data1;
            k->pressure = e.data2;
            event = k;
          }
          break;
        case kStatusControlChange:
          if (auto* c = song->AddControlChange(made)) {
            c->controller = e.data1;
            c->value = e.data2;
            event = c;
          }
          break;
        case kStatusProgramChange:
          if (auto* p = song->AddProgramChange(made)) {
            p->program = e.data1;
            event = p;
          }
          break;
        case kStatusChannelPressure:
          if (auto* p = song->AddChannelPressure(made)) {
            p->pressure = e.data1;
            event = p;
          }
          break;
        case kStatusPitchBend:
          if (auto* b = song->AddPitchBend(made)) {
            // The low seven bits come first, as in the MIDI message: the centre, 8192, is lsb 0
            // and msb 64.
            b->lsb = e.data1;
            b->msb = e.data2;
            event = b;
          }
          break;
        // An unknown status drops just this event; `continue` also steps over the null check
        // below, which gives up the whole song when an event could not be added.
        default: continue;
      }
      if (event == nullptr) return nullptr;
      event->tick = e.tick;
    }
  }
  return song;
}

}  // namespace

bool EncodeClipboardSmf(const ClipboardContent& clip, std::vector<uint8_t>& out) {
  out.clear();
  if (clip.Empty()) return false;
  std::unique_ptr<CSong> song = SongOf(clip);
  if (!song) return false;
  return ExportMidiBytes(*song, kExportFormat1, out);
}

bool DecodeClipboardSmf(const uint8_t* data, size_t size, ClipboardContent& out, FileFailure* why) {
  out.Clear();
  auto song = std::unique_ptr<CSong>(new (std::nothrow) CSong());
  if (!song) return Refuse(why, FileFailure::OutOfMemory);
  // A file cut short keeps what came before the cut in the song: the clip is all or nothing.
  if (!ImportMidiBytes(*song, data, size, nullptr, why)) return false;
  // An import can succeed and still leave no sequence, so this is checked apart from the
  // importer's own refusals.
  const CSequence* first = song->lists.sequenceHead;
  if (first == nullptr) return Refuse(why, FileFailure::MidiFileWithoutTracks);
  // The copy of the song's own selection is how the clip is made.
  for (CSequence* s = song->lists.sequenceHead; s != nullptr; s = s->next) s->selected = 1;
  // Depends on the selection marks set just above. `out` is first filled here, so the earlier
  // refusals leave it as cleared.
  if (!CopySelectedSequences(*song, out)) return Refuse(why, FileFailure::MidiFileWithoutTracks);
  return true;
}
