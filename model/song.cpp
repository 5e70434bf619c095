/*
 * Holds the song's state outside its sequences' editing: parameters, mixer values, information
 * texts, tempo and signature lists, and the notes sounding on each track. Reset empties everything
 * through Clear and then builds a new song with the same setters that edits use, clearing the
 * history and the modified flag last. Edits to the lists go through SetModified, which drops the
 * lookups derived from them and tells the history and the observer. Words shared with playback are
 * read and written through the shared-word helpers, one word at a time.
 */
#include "model/song.h"

#include <cstring>
#include <new>

#include "model/intrusive_list.h"
#include "model/name_tables.h"
#include "model/shared_word.h"

namespace {

// The kind-1 text of every new song (Windows-1252).
constexpr char kMadeWith[] =
    "R\xE9"
    "alis\xE9 avec QUORLA 1.0";

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

// Adds a delta without overflowing an int32.
int AddSaturated(int value, int delta) {
  // The sum of two int32 values fits in 64 bits, so it can be compared with the limits before it
  // is narrowed.
  const int64_t sum = static_cast<int64_t>(value) + delta;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<int>(sum);
}

// The destination must have room for kMaxPathLength bytes. strncpy writes no terminator when the
// source fills the space, hence the explicit one; a longer path is cut short.
void CopyPath(char* destination, const char* source) {
  if (source == nullptr) {
    destination[0] = '\0';
    return;
  }
  std::strncpy(destination, source, kMaxPathLength - 1);
  destination[kMaxPathLength - 1] = '\0';
}

}  // namespace

// ---- Life cycle -----------------------------------------------------------------

CSong::CSong() : CSong(nullptr) {}

// Sets parameters and track channels only. The first tempo, signature, controllers and programs
// come from Reset.
CSong::CSong(Settings* settings) : settings_(settings) {
  SetNewSongParameters();
  params.childrenMaximized = 0;
  for (int t = 0; t < kTrackCount; ++t) {
    tracks[t].channel = t;
    tracks[t].mute = 0;
  }
}

CSong::~CSong() {
  observer_ = nullptr;  // the shell may already be gone at exit
  Clear();
}

void CSong::SetObserver(SongObserver* observer) { observer_ = observer; }

// The settings are borrowed: the song does not delete them, and Reset reads through the pointer,
// so they must live as long as it is set.
void CSong::SetSettings(Settings* settings) { settings_ = settings; }

void CSong::NotifyMenuState() {
  if (observer_ != nullptr) observer_->UpdateMenuState();
}

// The parameters of a new song; childrenMaximized is the frame's and survives a reset.
void CSong::SetNewSongParameters() {
  params.ticksPerQuarter = 480;
  params.zoom = 10;
  params.trackHeight = 25;
  params.scrollX = 0;
  params.scrollY = 0;
  params.noteGrid = 4;
  params.locatorStart = 0;
  params.locatorEnd = 1920;
  params.startPosition = 0;
  params.songEnd = 228480;
  params.trackCount = kTrackCount;
  params.selectedTrack = -1;
  params.transportOption = 0;
  StoreSharedWord(params.metronomeOn, 0);
  params.gridVisible = 1;
  params.whiteBackground = 0;
  params.includeInfo = 1;
}

// Clear has to run before the lists are filled, and the history and modified flag have to be
// cleared after, because the setters used here mark the song modified like any edit.
void CSong::Reset() {
  SetNewSongParameters();
  importTargetTrack = -1;

  Clear();
  filePath[0] = '\0';
  importPath[0] = '\0';

  Settings defaults;
  SetDefaultSettings(defaults);
  const Settings& source = settings_ != nullptr ? *settings_ : defaults;
  MetronomeSettings clicks;
  // Copies the eight words as a block, which relies on both sides having the same word order.
  std::memcpy(&clicks, source.metronomeDefaults, sizeof clicks);
  SetMetronome(clicks);

  for (int t = 0; t < kTrackCount; ++t) {
    StoreSharedWord(params.trackVolume[t], 100);
    StoreSharedWord(params.trackBalance[t], 63);
    StoreSharedWord(params.trackBalanceOn[t], 0);
    StoreSharedWord(tracks[t].mute, 0);
    tracks[t].channel = t;
    channelOutput[t].lastVolume = 100;
    channelOutput[t].lastPan = 63;
    channelOutput[t].volumeChanged = 0;
    channelOutput[t].balanceChanged = 0;
    channelOutput[t].reverbSendPending = -1;
    channelOutput[t].chorusSendPending = -1;
    ClearNoteActivity(t);
  }
  std::memcpy(instrumentNames, kSongInstrumentNames, sizeof instrumentNames);

  SetTempo(0, 120);
  const uint8_t fourFour[4] = {4, 2, 24, 8};
  SetTimeSignature(0, fourFour);
  for (int t = 0; t < kTrackCount; ++t) {
    // Controllers 7 and 10 are MIDI channel volume and pan; their values repeat the mixer's 100
    // and 63 set above, so the events and the mixer start out in agreement.
    SetTrackController(7, t, 0, 100);
    SetTrackController(10, t, 0, 63);
    SetTrackProgram(t, 0, kDefaultTrackPrograms[t]);
  }
  // 23 is the length of the text without its terminator, the same length HasOnlyDefaultInfoTexts
  // compares with.
  SetInfoText(kMetaText, kMadeWith, 23);

  // The new song's own lists are no edit: the history starts here, at an unmodified song.
  history.Clear();
  StoreSharedWord(lists.modified, 0);
  NotifyMenuState();
}

// Frees the lists but leaves their pointers dangling, so the caller must replace them at once, as
// Clear does, or be done with the song. Sequences are not freed here; they have to be deleted
// before.
void CSong::FreeAllLists() {
  for (int t = 0; t < kTrackCount; ++t) {
    for (CObjectEvent* e = lists.trackEventHead[t]; e != nullptr;) {
      CObjectEvent* following = e->next;
      delete e;
      e = following;
    }
    delete lists.trackNames[t];
  }
  for (CObjectEvent* e = lists.tempoHead; e != nullptr;) {
    CObjectEvent* following = e->next;
    delete e;
    e = following;
  }
  for (CObjectEvent* e = lists.sysExHead; e != nullptr;) {
    CObjectEvent* following = e->next;
    delete e;
    e = following;
  }
  for (CObjectEvent* e = lists.signatureHead; e != nullptr;) {
    CObjectEvent* following = e->next;
    delete e;
    e = following;
  }
  for (CObjectEvent* e = lists.infoTextHead; e != nullptr;) {
    CObjectEvent* following = e->next;
    delete e;
    e = following;
  }
  for (ControllerIndexEntry* entry = lists.indexHead; entry != nullptr;) {
    ControllerIndexEntry* following = entry->next;
    delete entry;
    entry = following;
  }
}

void CSong::Clear() {
  history.Clear();
  for (std::string& name : trackOutputNames) name.clear();
  while (lists.sequenceHead != nullptr) DeleteSequence(lists.sequenceHead, 1);
  FreeAllLists();
  // Drops the pointers just freed and puts the flags kept beside them, modified and projectOpen,
  // back to their initial values.
  lists = SongLists{};
  currentSequence = nullptr;
  // Another song is coming: what was singled out in this one is not.
  ClearTrackSolos();
  controllerLanes.clear();
  for (int t = 0; t < kTrackCount; ++t) exportTrackOrder[t] = static_cast<int8_t>(t);
  for (ImportedStart& start : importedStart) start = {};
  for (std::string& name : trackNames_) name.clear();
  // Both lookups were derived from the lists that are now gone.
  InvalidateTimeMap();
  InvalidateProgramTables();
}

// ---- Project flags ----------------------------------------------------------------

namespace {
// One flag for each thread, so a guard on one thread does not stop another from rebuilding.
thread_local bool lookupsWithoutRebuild = false;
}  // namespace

// The guard remembers the flag it found and puts that back. When two are nested, the end of the
// inner one restores true and only the end of the outer one allows rebuilding again.
CSong::LookupsWithoutRebuild::LookupsWithoutRebuild() : outer(lookupsWithoutRebuild) { lookupsWithoutRebuild = true; }
CSong::LookupsWithoutRebuild::~LookupsWithoutRebuild() { lookupsWithoutRebuild = outer; }
bool CSong::MayRebuildLookups() { return !lookupsWithoutRebuild; }

// The change count goes up and the lookups are dropped for any value, 0 included. Zero marks the
// present state as the saved one and always notifies; other values notify only when the flag goes
// from 0 to 1, so a run of edits refreshes the menus once.
void CSong::SetModified(int value) {
  changeCount_.fetch_add(1, std::memory_order_relaxed);
  InvalidateTimeMap();
  InvalidateProgramTables();
  if (value == 0) {
    history.MarkSaved();
    StoreSharedWord(lists.modified, 0);
    NotifyMenuState();
    return;
  }
  history.MarkChangedOutside();
  if (GetModified() == 0) {
    StoreSharedWord(lists.modified, 1);
    NotifyMenuState();
  }
}

int CSong::GetModified() const { return LoadSharedWord(lists.modified); }

void CSong::SetProjectOpen(int value) {
  const int32_t flag = value != 0 ? 1 : 0;
  // Compared after reducing to 0 or 1, so 5 on an open project counts as no change and sends no
  // notice.
  if (lists.projectOpen == flag) return;
  lists.projectOpen = flag;
  NotifyMenuState();
}

// ---- Parameters -------------------------------------------------------------------

bool CSong::SetTicksPerQuarter(int value) {
  if (value <= 0) return false;
  params.ticksPerQuarter = value;
  return true;
}

// Saturating first matters: a huge delta would otherwise overflow before the clamp could act. From
// zoom 10, a delta of 20 gives 25.
void CSong::ChangeZoom(int delta) { params.zoom = Clamp(AddSaturated(params.zoom, delta), 1, 25); }

void CSong::ChangeTrackHeight(int delta) {
  params.trackHeight = Clamp(AddSaturated(params.trackHeight, delta), 20, 100);
}

// Scroll offsets are zero or negative, so a positive value becomes 0.
void CSong::SetScrollX(int value) { params.scrollX = value > 0 ? 0 : value; }
void CSong::SetScrollY(int value) { params.scrollY = value > 0 ? 0 : value; }
void CSong::ChangeScrollX(int delta) { SetScrollX(AddSaturated(params.scrollX, delta)); }
void CSong::ChangeScrollY(int delta) { SetScrollY(AddSaturated(params.scrollY, delta)); }

// Clamped on reading as well, so a value that reached params without SetNoteGrid still comes out
// within 0 to 6.
int CSong::GetNoteGrid() const { return Clamp(params.noteGrid, 0, 6); }
void CSong::SetNoteGrid(int value) { params.noteGrid = Clamp(value, 0, 6); }

int CSong::GetLocatorStart() const { return LoadSharedWord(params.locatorStart); }
int CSong::GetLocatorEnd() const { return LoadSharedWord(params.locatorEnd); }
void CSong::ChangeLocatorStart(int delta) {
  StoreSharedWord(params.locatorStart, AddSaturated(params.locatorStart, delta));
}
void CSong::ChangeLocatorEnd(int delta) { StoreSharedWord(params.locatorEnd, AddSaturated(params.locatorEnd, delta)); }

void CSong::SetSongEnd(int tick) { params.songEnd = tick < 0 ? 0 : tick; }

// Only extends the song, never shortens it: shrinking a sequence does not bring the end back. It
// takes 64 bits so that callers can pass an unchecked sum, which is capped at the int32 limit.
void CSong::CoverWithSongEnd(int64_t tick) {
  if (tick > params.songEnd) params.songEnd = tick > INT32_MAX ? INT32_MAX : static_cast<int32_t>(tick);
}

// -1 stands for no track and is accepted; any other track that does not exist is refused and the
// old selection stays.
bool CSong::SetSelectedTrack(int track) {
  if (track != -1 && !HasTrack(track)) return false;
  params.selectedTrack = track;
  return true;
}

void CSong::ToggleGridVisible() { params.gridVisible = params.gridVisible != 0 ? 0 : 1; }
void CSong::ToggleWhiteBackground() { params.whiteBackground = params.whiteBackground != 0 ? 0 : 1; }
void CSong::SetChildrenMaximized(int value) { params.childrenMaximized = value != 0 ? 1 : 0; }
int CSong::GetTransportOption() const { return LoadSharedWord(params.transportOption); }
void CSong::SetTransportOption(int value) { StoreSharedWord(params.transportOption, value); }
int CSong::GetMetronomeOn() const { return LoadSharedWord(params.metronomeOn); }
void CSong::SetMetronomeOn(int value) { StoreSharedWord(params.metronomeOn, value != 0 ? 1 : 0); }
namespace {
// Naming the words lets the getter and setter go through them one by one with atomic access, which
// a plain struct copy would not give. A word added to the settings must be added here too, or it
// is never copied.
constexpr int32_t MetronomeSettings::*kMetronomeWords[8] = {
    &MetronomeSettings::barClickOn,  &MetronomeSettings::beatClickOn, &MetronomeSettings::barNote,
    &MetronomeSettings::beatNote,    &MetronomeSettings::barChannel,  &MetronomeSettings::beatChannel,
    &MetronomeSettings::barVelocity, &MetronomeSettings::beatVelocity};
}  // namespace

MetronomeSettings CSong::GetMetronome() const {
  MetronomeSettings copy{};
  for (auto word : kMetronomeWords) copy.*word = LoadSharedWord(metronome.*word);
  return copy;
}

void CSong::SetMetronome(const MetronomeSettings& settings) {
  for (auto word : kMetronomeWords) StoreSharedWord(metronome.*word, settings.*word);
}

void CSong::SetIncludeInfo(int value) { params.includeInfo = value != 0 ? 1 : 0; }

bool CSong::SetImportTargetTrack(int track) {
  if (track != -1 && !HasTrack(track)) return false;
  importTargetTrack = track;
  return true;
}

// ---- Tracks and mixer ---------------------------------------------------------------

int CSong::GetTrackVolume(int track) const { return HasTrack(track) ? LoadSharedWord(params.trackVolume[track]) : 100; }

// The new value is stored before the flag is raised. The flag goes up even if clamping left the
// value as it was, as when 127 is raised further.
void CSong::ChangeTrackVolume(int track, int delta) {
  if (!HasTrack(track)) return;
  StoreSharedWord(params.trackVolume[track], Clamp(AddSaturated(GetTrackVolume(track), delta), 0, 127));
  channelOutput[track].volumeChanged = 1;
}

int CSong::GetTrackBalance(int track) const {
  return HasTrack(track) ? LoadSharedWord(params.trackBalance[track]) : 63;
}

void CSong::ChangeTrackBalance(int track, int delta) {
  if (!HasTrack(track)) return;
  StoreSharedWord(params.trackBalance[track], Clamp(AddSaturated(GetTrackBalance(track), delta), 0, 127));
  channelOutput[track].balanceChanged = 1;
}

int CSong::GetTrackBalanceOn(int track) const {
  return HasTrack(track) ? LoadSharedWord(params.trackBalanceOn[track]) : 0;
}

void CSong::ToggleTrackBalanceOn(int track) {
  if (!HasTrack(track)) return;
  StoreSharedWord(params.trackBalanceOn[track], GetTrackBalanceOn(track) != 0 ? 0 : 1);
  // Switching the balance on or off raises the same flag as a new balance value.
  channelOutput[track].balanceChanged = 1;
}

int CSong::GetTrackMute(int track) const { return HasTrack(track) ? LoadSharedWord(tracks[track].mute) : 0; }

void CSong::ToggleTrackMute(int track) {
  if (!HasTrack(track)) return;
  StoreSharedWord(tracks[track].mute, GetTrackMute(track) != 0 ? 0 : 1);
}

int CSong::GetTrackChannel(int track) const {
  if (!HasTrack(track)) return 0;
  // Keeps the low four bits, so the result is a MIDI channel from 0 to 15 whatever is stored; 17
  // would give 1.
  return tracks[track].channel & 0x0F;
}

ChannelOutputState* CSong::GetChannelOutput(int track) { return HasTrack(track) ? &channelOutput[track] : nullptr; }

// ---- Paths and current sequence -------------------------------------------------------

void CSong::SetFilePath(const char* path) { CopyPath(filePath, path); }
void CSong::SetImportPath(const char* path) { CopyPath(importPath, path); }
void CSong::SetCurrentSequence(CSequence* sequence) { currentSequence = sequence; }

// ---- Information texts ------------------------------------------------------------------

bool CSong::AddKeptMetaEvent(int type, int32_t tick, const uint8_t* data, int length) {
  // Tempo and time signature are refused because they have lists of their own, and 0x2F because it
  // is the end-of-track mark of a MIDI file. Meta types go no higher than 127.
  if (type < 0 || type > 127 || type == kMetaTempo || type == kMetaTimeSignature || type == 0x2F || tick < 0)
    return false;
  CObjectMetaEventText* created = new (std::nothrow) CObjectMetaEventText(type);
  if (created == nullptr) return false;
  created->tick = tick;
  created->SetBytes(data, length);
  // A null data pointer after SetBytes shows that its copy could not be allocated; an event
  // without bytes is valid and passes.
  if (length > 0 && created->data == nullptr) {
    delete created;
    return false;
  }
  ListAppend(lists.infoTextHead, lists.infoTextTail, created);
  return true;
}

CObjectEventSysEx* CSong::AddSysEx(int track, int32_t tick, int kind, const uint8_t* data, int length) {
  // 0xF0 and 0xF7 are the two forms a MIDI file has for SysEx events.
  if (!HasTrack(track) || tick < 0 || (kind != 0xF0 && kind != 0xF7) || length < 0) return nullptr;
  CObjectEventSysEx* created = new (std::nothrow) CObjectEventSysEx();
  if (created == nullptr) return nullptr;
  created->tick = tick;
  created->track = static_cast<uint8_t>(track);
  created->kind = static_cast<uint8_t>(kind);
  // The event joins the list only once its bytes are in place, so on failure deleting it is
  // enough.
  if (!created->SetBytes(data, length)) {
    delete created;
    return nullptr;
  }
  ListAppend(lists.sysExHead, lists.sysExTail, created);
  return created;
}

// True only for a single text of the right kind at tick 0. The lengths are compared before the
// bytes, so memcmp stays within both texts.
bool CSong::HasOnlyDefaultInfoTexts() const {
  const CObjectMetaEventText* e = lists.infoTextHead;
  return e != nullptr && e->next == nullptr && e->kind == kMetaText && e->tick == 0 &&
         e->length == static_cast<int32_t>(sizeof kMadeWith - 1) && std::memcmp(e->data, kMadeWith, e->length) == 0;
}

void CSong::ClearInfoTexts() {
  for (CObjectEvent* e = lists.infoTextHead; e != nullptr;) {
    CObjectEvent* following = e->next;
    delete e;
    e = following;
  }
  // Both ends must be reset, or the next append would link to a freed event.
  lists.infoTextHead = lists.infoTextTail = nullptr;
}

// Replaces the first text of the kind, or adds one when there is none. A null or empty text
// deletes that first one instead, and returns 0 if there was nothing to delete.
bool CSong::SetInfoText(int kind, const char* text, int length) {
  if (kind < 1 || kind > 15) return false;
  for (CObjectMetaEventText* e = lists.infoTextHead; e != nullptr; e = static_cast<CObjectMetaEventText*>(e->next)) {
    if (e->kind != kind) continue;
    if (text != nullptr && length > 0) {
      e->SetText(text, length);
    } else {
      ListUnlink(lists.infoTextHead, lists.infoTextTail, e);
      delete e;
    }
    SetModified();
    return true;
  }
  if (text == nullptr || length <= 0) return false;
  CObjectMetaEventText* created = new (std::nothrow) CObjectMetaEventText(kind);
  if (created == nullptr) return false;
  created->tick = 0;
  created->SetText(text, length);
  ListAppend(lists.infoTextHead, lists.infoTextTail, created);
  SetModified();
  return true;
}

// The output is emptied first, so a kind the song does not have reads as an empty string.
void CSong::GetInfoText(int kind, char* out) const {
  if (out == nullptr) return;
  out[0] = '\0';
  for (const CObjectMetaEventText* e = lists.infoTextHead; e != nullptr;
       e = static_cast<const CObjectMetaEventText*>(e->next)) {
    if (e->kind == kind) {
      e->GetText(out);
      return;
    }
  }
}

// ---- Tempo list ---------------------------------------------------------------------------

int CSong::GetTempoAt(int tick) const {
  return ReadTimeMap([tick](const TimeMap& map) { return map.TempoAt(tick); });
}

// Leaves the tempo at this tick as the only selected one, which is then what DeleteSelectedTempos
// would remove. An existing tempo at the same tick is overwritten, so no second one is added
// there.
bool CSong::SetTempo(int tick, int bpm) {
  if (tick < 0) return false;
  SetModified();
  CObjectMetaEventTempo* found = nullptr;
  for (CObjectMetaEventTempo* e = lists.tempoHead; e != nullptr; e = static_cast<CObjectMetaEventTempo*>(e->next)) {
    e->selected = 0;
    if (e->tick == tick && found == nullptr) found = e;
  }
  if (found != nullptr) {
    found->SetBpm(bpm);
    found->selected = 1;
    // SetModified dropped the map before the tempo changed. Dropping it again covers a map rebuilt
    // from the old value in between.
    InvalidateTimeMap();
    return true;
  }
  CObjectMetaEventTempo* created = new (std::nothrow) CObjectMetaEventTempo();
  if (created == nullptr) return false;
  created->tick = tick;
  created->SetBpm(bpm);
  created->selected = 1;
  ListInsertByTick(lists.tempoHead, lists.tempoTail, created);
  InvalidateTimeMap();
  return true;
}

bool CSong::DeleteSelectedTempos() {
  bool removed = false;
  for (CObjectMetaEventTempo* e = lists.tempoHead; e != nullptr;) {
    // Read before the event may be deleted.
    CObjectMetaEventTempo* following = static_cast<CObjectMetaEventTempo*>(e->next);
    // The tempo at tick 0 starts the map: it can be changed, never deleted.
    const bool startsTheMap = e == lists.tempoHead && e->tick <= 0;
    if (e->selected != 0 && !startsTheMap) {
      ListUnlink(lists.tempoHead, lists.tempoTail, e);
      delete e;
      removed = true;
    }
    e = following;
  }
  if (removed) SetModified();
  InvalidateTimeMap();
  return removed;
}

// ---- Time-signature list ------------------------------------------------------------------

void CSong::GetTimeSignatureAt(int tick, uint8_t out[4]) const {
  if (out == nullptr) return;
  ReadTimeMap([tick, out](const TimeMap& map) {
    map.SignatureBytesAt(tick, out);
    return 0;
  });
}

// The second byte is a power of two, as in MIDI files, so {4, 2, 24, 8} is 4/4. The change is
// stored by bar: with bars of 1920 ticks, tick 2000 lies in the second bar and the change takes
// effect from that bar's start.
bool CSong::SetTimeSignature(int tick, const uint8_t bytes[4]) {
  if (bytes == nullptr || tick < 0) return false;
  if (bytes[0] == 0 || bytes[1] > kMaxDenominatorPower) return false;
  SetModified();
  const int bar = TickToBar(tick);
  CObjectMetaEventTimeSignature* before = nullptr;
  for (CObjectMetaEventTimeSignature* e = lists.signatureHead; e != nullptr;
       e = static_cast<CObjectMetaEventTimeSignature*>(e->next)) {
    if (e->bar == bar) {
      e->SetSignature(bytes[0], bytes[1], bytes[2], bytes[3]);
      // A new bar length moves the ticks of the changes after it, although their bars stay the
      // same.
      RecomputeSignatureTicks();
      return true;
    }
    if (e->bar > bar) {
      // The first change at a later bar marks the place that keeps the list in bar order.
      before = e;
      break;
    }
  }
  CObjectMetaEventTimeSignature* created = new (std::nothrow) CObjectMetaEventTimeSignature();
  if (created == nullptr) return false;
  created->bar = bar;
  created->SetSignature(bytes[0], bytes[1], bytes[2], bytes[3]);
  ListInsertBefore(lists.signatureHead, lists.signatureTail, before, created);
  RecomputeSignatureTicks();
  return true;
}

// ---- Instruments and note activity --------------------------------------------------------

void CSong::GetInstrumentName(int track, int tick, char* out) const {
  if (out == nullptr || !HasTrack(track)) return;
  // The output needs 32 bytes. GetProgramName returns a full 32-byte block even for an invalid
  // program, so the fixed-size copy stays in bounds.
  std::memcpy(out, GetProgramName(GetProgramAt(track, tick)), 32);
  out[31] = '\0';
}

const char* CSong::GetProgramName(int program) const {
  static const char kEmpty[32] = {};
  return program >= 0 && program < 128 ? instrumentNames[program] : kEmpty;
}

const std::string& CSong::GetTrackOutputName(int track) const {
  // Static, because the function returns a reference that has to outlive the call.
  static const std::string none;
  return HasTrack(track) ? trackOutputNames[track] : none;
}

void CSong::SetTrackOutputName(int track, const std::string& name) {
  if (HasTrack(track)) trackOutputNames[track] = name;
}

void CSong::ClearNoteActivity(int track) {
  if (!HasTrack(track)) return;
  for (auto& band : noteActivity[track].bands) {
    for (auto& slot : band) slot.store(0, std::memory_order_relaxed);
  }
}

// Notes are filed by loudness: velocities 1 to 39 go to band 0, 40 to 79 to band 1, 80 to 104 to
// band 2 and 105 up to band 3. A slot of 0 means free, which is why note 0 is refused. When a band
// is full the note is dropped.
void CSong::AddNoteActivity(int track, int note, int velocity) {
  if (!HasTrack(track) || note < 1 || note > 127 || velocity < 1 || velocity > 127) return;
  const int band = velocity >= 105 ? 3 : velocity >= 80 ? 2 : velocity >= 40 ? 1 : 0;
  for (auto& slot : noteActivity[track].bands[band]) {
    if (slot.load(std::memory_order_relaxed) == 0) {
      slot.store(static_cast<uint8_t>(note), std::memory_order_relaxed);
      return;
    }
  }
}

void CSong::RemoveNoteActivity(int track, int note) {
  if (!HasTrack(track) || note < 1 || note > 127) return;
  // The velocity is not known at release, so the note is looked for in all four bands.
  for (int band = 3; band >= 0; --band) {
    auto& slots = noteActivity[track].bands[band];
    for (int i = 0; i < 16; ++i) {
      if (slots[i].load(std::memory_order_relaxed) != note) continue;
      int j = i;
      // Later notes move down one slot to leave no gap: removing 60 from 60, 64, 67 leaves 64, 67,
      // 0. GetActivityLevel depends on this, as it looks at the first slot only.
      while (j + 1 < 16 && slots[j + 1].load(std::memory_order_relaxed) != 0) {
        slots[j].store(slots[j + 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
        ++j;
      }
      slots[j].store(0, std::memory_order_relaxed);
    }
  }
}

const NoteActivity* CSong::GetNoteActivity(int track) const { return HasTrack(track) ? &noteActivity[track] : nullptr; }

// Gives the loudest band that holds a note, plus one, so 0 means silence and 4 the top band. A
// note struck at velocity 100 sits in band 2 and gives 3.
int CSong::GetActivityLevel(int track) const {
  if (!HasTrack(track)) return 0;
  for (int band = 3; band >= 0; --band) {
    if (noteActivity[track].bands[band][0].load(std::memory_order_relaxed) != 0) return band + 1;
  }
  return 0;
}
