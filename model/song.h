#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "model/channel_state.h"
#include "model/edit_history.h"
#include "model/events.h"
#include "model/lane_choice.h"
#include "model/selection_mode.h"
#include "model/sequence.h"
#include "model/settings.h"
#include "model/song_lists.h"
#include "model/song_observer.h"
#include "model/song_parameters.h"
#include "model/time_base.h"
#include "model/time_map.h"
#include "model/time_units.h"

constexpr int kMaxPathLength = 260;  // paths, with the terminating zero

// The open song: tracks, sequences, tempo and signature lists, information texts,
// parameters, and the tick arithmetic and editing operations the views call.
// Results are 1/0 or a pointer/null; nothing throws. Every track, note, program,
// controller or band index is checked: out of range is refused (or the fallback
// answered), never used to index an array. Implemented in song.cpp (life cycle,
// accessors, texts, tempo and signature lists, activity), track_events.cpp,
// sequence_list.cpp, time_base.cpp and sequence_editing.cpp.
class CSong {
public:
  // A song with default settings; `settings` (may be null) is read at Reset and
  // outlives the song.
  CSong();
  explicit CSong(Settings* settings);
  ~CSong();  // Clear
  CSong(const CSong&) = delete;
  CSong& operator=(const CSong&) = delete;

  // While one lives on a thread, the tempo and signature look-ups made on that thread read the
  // tables last built and never rebuild them from the lists, which the interface thread may be
  // editing meanwhile. The engine holds one around each of its timer callbacks; the interface
  // thread's own look-ups rebuild what an edit made stale.
  class LookupsWithoutRebuild {
  public:
    LookupsWithoutRebuild();
    ~LookupsWithoutRebuild();
    LookupsWithoutRebuild(const LookupsWithoutRebuild&) = delete;
    LookupsWithoutRebuild& operator=(const LookupsWithoutRebuild&) = delete;

  private:
    bool outer;
  };

  // ---- Life cycle ---------------------------------------------------------------
  // Makes the song a new, untitled song (tempo 120, 4/4, default track events,
  // the kind-1 text); `modified` 0 and the observer told.
  void Reset();
  // Destroys all content and zeroes the list block (projectOpen and modified too);
  // closes the sequences' editor windows.
  void Clear();
  // Installs the observer told about menu state and editor windows (may be null).
  void SetObserver(SongObserver* observer);
  // Links the settings record read at Reset (null: built-in defaults).
  void SetSettings(Settings* settings);

  // ---- Project flags ------------------------------------------------------------
  // Non-zero: marks the song modified and, when it was not, tells the observer.
  // 0 (after a save): clears the flag and always tells the observer.
  void SetModified(int value = 1);
  int GetModified() const;  // atomic read: a recording pass may set the flag on its thread
  // The undo history changed (a step kept, undone or redone): the menu must be recomputed.
  void HistoryChanged() {
    changeCount_.fetch_add(1, std::memory_order_relaxed);
    NotifyMenuState();
  }
  // Grows with every SetModified call and every history change: whoever keeps a copy of the
  // song (the recovery file) compares it to know the copy is stale.
  uint64_t ChangeCount() const { return changeCount_.load(std::memory_order_relaxed); }
  // Something the file keeps may have changed without marking the song (a gesture that only
  // selected): the copies are stale too.
  void NoteChange() { changeCount_.fetch_add(1, std::memory_order_relaxed); }
  // The shell's project-open flag; the observer is told when it changes.
  void SetProjectOpen(int value);
  int GetProjectOpen() const { return lists.projectOpen; }
  SongLists* GetLists() { return &lists; }
  const SongLists* GetLists() const { return &lists; }

  // ---- Parameters ---------------------------------------------------------------
  int GetTicksPerQuarter() const { return params.ticksPerQuarter; }
  // Refuses (0) a resolution ≤ 0.
  bool SetTicksPerQuarter(int value);
  int GetZoom() const { return params.zoom; }
  void ChangeZoom(int delta);  // kept in 1–25
  int GetTrackHeight() const { return params.trackHeight; }
  void ChangeTrackHeight(int delta);  // kept in 20–100
  int GetScrollX() const { return params.scrollX; }
  int GetScrollY() const { return params.scrollY; }
  void SetScrollX(int value);  // a positive value becomes 0
  void SetScrollY(int value);
  void ChangeScrollX(int delta);
  void ChangeScrollY(int delta);
  // The stored grid exponent, read as 0–6 whatever the file gave.
  int GetNoteGrid() const;
  void SetNoteGrid(int value);  // clamped to 0–6
  // The locators and the loop switch are read by playback on its timer thread.
  int GetLocatorStart() const;
  int GetLocatorEnd() const;
  void ChangeLocatorStart(int delta);  // no clamping
  void ChangeLocatorEnd(int delta);
  int GetStartPosition() const { return params.startPosition; }
  int GetSongEnd() const { return params.songEnd; }
  void SetSongEnd(int tick);  // negative becomes 0
  int GetTrackCount() const { return params.trackCount; }
  int GetSelectedTrack() const { return params.selectedTrack; }
  bool SetSelectedTrack(int track);  // −1 or 0–15, else refused (0)
  int GetGridVisible() const { return params.gridVisible; }
  void ToggleGridVisible();
  int GetWhiteBackground() const { return params.whiteBackground; }
  void ToggleWhiteBackground();
  int GetChildrenMaximized() const { return params.childrenMaximized; }
  void SetChildrenMaximized(int value);
  int GetTransportOption() const;
  void SetTransportOption(int value);
  int GetMetronomeOn() const;  // read by playback on its timer thread
  void SetMetronomeOn(int value);
  // The click settings, word by word atomically: the metronome dialog writes them
  // while playback reads them.
  MetronomeSettings GetMetronome() const;
  void SetMetronome(const MetronomeSettings& settings);
  int GetIncludeInfo() const { return params.includeInfo; }
  void SetIncludeInfo(int value);
  int GetImportTargetTrack() const { return importTargetTrack; }
  bool SetImportTargetTrack(int track);  // −1 or 0–15, else refused (0)

  // ---- Tracks and mixer (read by playback on its timer thread) ------------------
  // Out-of-range tracks answer the reset value (100, 63, 0, 0, the index) and are
  // not changed.
  int GetTrackVolume(int track) const;
  void ChangeTrackVolume(int track, int delta);  // 0–127, raises volumeChanged
  int GetTrackBalance(int track) const;
  void ChangeTrackBalance(int track, int delta);  // 0–127, raises balanceChanged
  int GetTrackBalanceOn(int track) const;
  void ToggleTrackBalanceOn(int track);  // raises balanceChanged
  int GetTrackMute(int track) const;
  void ToggleTrackMute(int track);
  // Solo: while any track is soloed the others are kept quiet as if muted, several solos at
  // once. It is a listening aid, not part of the song: neither saved, undone nor marking the
  // song modified, and the saved mutes stay as they are (track_solo.cpp).
  int GetTrackSolo(int track) const;
  void ToggleTrackSolo(int track);
  void ClearTrackSolos();
  // 1 when playback keeps the track quiet: muted, or another track soloed and this one not.
  bool IsTrackSilenced(int track) const;
  int GetTrackChannel(int track) const;
  // The track's playback output state, null outside 0–15.
  ChannelOutputState* GetChannelOutput(int track);
  // The MIDI output the track plays through, by its port's name ("": the devices dialog's),
  // kept in the song file's addition. Playback's timer thread never reads it: the engine
  // takes the names when it starts. Out-of-range tracks answer "" and are not changed.
  const std::string& GetTrackOutputName(int track) const;
  void SetTrackOutputName(int track, const std::string& name);

  // ---- Paths (Windows-1252, at most 259 characters) -----------------------------
  const char* GetFilePath() const { return filePath; }
  void SetFilePath(const char* path);  // null empties it
  const char* GetImportPath() const { return importPath; }
  void SetImportPath(const char* path);

  // ---- Current sequence ---------------------------------------------------------
  CSequence* GetCurrentSequence() const { return currentSequence; }
  void SetCurrentSequence(CSequence* sequence);

  // ---- Information texts --------------------------------------------------------
  // Replaces the text of `kind`, or removes it when `text` is null or `length` ≤ 0
  // (both mark the song modified); creates it at tick 0 when missing and the text is
  // non-empty. Returns 1 when the list changed.
  bool SetInfoText(int kind, const char* text, int length);
  // The text of `kind` into `out` (≥ 256 bytes), empty when there is none.
  void GetInfoText(int kind, char* out) const;
  // Appends a meta event kept from a file (any type but tempo, time signature and end of
  // track) to the list of information texts, at its tick, with all its bytes. The information
  // texts are the first of each kind. Does not mark the song modified. 1 on success.
  bool AddKeptMetaEvent(int type, int32_t tick, const uint8_t* data, int length);
  // 1 while the information texts are what a new song holds (the one kind-1 text at tick 0).
  bool HasOnlyDefaultInfoTexts() const;
  // Removes every information text and kept meta event (a loader replacing them).
  void ClearInfoTexts();

  // ---- System-exclusive messages kept from files --------------------------------
  // Appends one (kind 0xF0 or 0xF7, track 0–15, tick ≥ 0, the bytes after the kind); does not
  // mark the song modified. Null when refused or it could not be allocated.
  CObjectEventSysEx* AddSysEx(int track, int32_t tick, int kind, const uint8_t* data, int length);

  // ---- Tempo list ---------------------------------------------------------------
  // BPM of the last tempo point at or before `tick`; 120 when there is none.
  int GetTempoAt(int tick) const;
  // Sets (or creates) the point at `tick` (BPM clamped to 30–250) and makes it the
  // only selected one. Returns 1; 0 for a negative tick or when it could not be allocated.
  bool SetTempo(int tick, int bpm);
  // Removes every selected tempo point (the one at tick 0 too). 1 when any was removed.
  bool DeleteSelectedTempos();
  // The tempo list as a value of its own, built now from the list (not from the look-up
  // tables), for a reader on another thread.
  TempoMap BuildTempoMap() const { return TempoMap(lists.tempoHead, params.ticksPerQuarter); }

  // ---- Time-signature list ------------------------------------------------------
  // The 4 bytes of the signature in effect at `tick` (4, 2, 24, 8 when none).
  void GetTimeSignatureAt(int tick, uint8_t out[4]) const;
  // Sets or inserts the signature of the bar holding `tick` and recomputes the
  // signature ticks. Refuses (0) a numerator of 0, a denominator power above 6 or a
  // negative tick.
  bool SetTimeSignature(int tick, const uint8_t bytes[4]);

  // ---- Track-event lists and controller index -----------------------------------
  // Sets the track's program at `tick` (clamped to 0–127), replacing one at that tick.
  // A track outside 0–15 or a negative tick is refused (0) and marks nothing.
  bool SetTrackProgram(int track, int tick, int program);
  // Sets the track's controller at `tick` (value clamped to 0–127); `controller` is
  // refused outside 0–127, like a bad track or a negative tick.
  bool SetTrackController(int controller, int track, int tick, int value);
  // Indexes a control or program change for `track`; 0 for other events or tracks.
  bool IndexControllerEvent(CObjectEvent* event, int track);
  // Unlinks and frees one index entry (null ignored).
  void UnindexControllerEvent(ControllerIndexEntry* entry);
  // Program in effect on `track` at `tick` from the index; 0 when none.
  int GetProgramAt(int track, int tick) const;

  // ---- Sequence list ------------------------------------------------------------
  // Appends a sequence made from the header (name cut to 255); null for a track
  // outside 0–15 or when it cannot be allocated. Does not mark the song modified.
  CSequence* AddSequence(const SequenceHeader& header);
  // Appends a copy with its events, named "Copie <name>" unless the name already
  // begins with "Copie"; no editor windows. Null on failure.
  CSequence* DuplicateSequence(CSequence* sequence);
  // Unlinks and frees the sequence, closing its editor windows; frees its events
  // when `freeEvents` is non-zero.
  void DeleteSequence(CSequence* sequence, int freeEvents);
  void DeselectAll();
  // Selects exactly the sequences of `track`; the last becomes current.
  void SelectTrackSequences(int track);
  CSequence* FirstSelectedSequence() const;
  // A child window with this identifier closed: higher stored identifiers drop by one.
  void OnEditorClosed(int windowId);

  // ---- Events of a sequence (appended at the tail; null on failure) -------------
  CObjectEventNote* AddNote(CSequence* sequence);
  CObjectEventKeyAfterTouch* AddKeyPressure(CSequence* sequence);
  CObjectEventControlChange* AddControlChange(CSequence* sequence);
  CObjectEventProgramChange* AddProgramChange(CSequence* sequence);
  CObjectEventChannelPressure* AddChannelPressure(CSequence* sequence);
  CObjectEventPitchBend* AddPitchBend(CSequence* sequence);
  // Unlinks, unindexes and destroys one event of the sequence.
  void DeleteEvent(CObjectEvent* event, CSequence* sequence);
  // Destroys all events of a sequence that is being deleted.
  void FreeSequenceEvents(CSequence* sequence);
  // Appends copies of the source's channel events, indexed for the destination's
  // track. 1 when at least one was copied and none failed.
  int CopyEvents(CSequence* destination, const CSequence* source);

  // ---- Instruments and note activity --------------------------------------------
  // Name of the program in effect on `track` at `tick` into `out` (≥ 32 bytes).
  void GetInstrumentName(int track, int tick, char* out) const;
  // The song's name for `program`, empty outside 0–127.
  const char* GetProgramName(int program) const;
  // The track's own name (Windows-1252; an imported chunk's or one the user typed), empty when
  // it has none or outside 0–15. SetTrackName stores it as it is, cut to 255 bytes, without
  // marking or undo (loaders); edits go through model/track_names.h. 0 outside 0–15.
  const std::string& GetTrackName(int track) const;
  bool SetTrackName(int track, const std::string& name);
  void ClearNoteActivity(int track);
  // Stores `note` (1–127) in the band of `velocity` (1–127); 0 is no note.
  void AddNoteActivity(int track, int note, int velocity);
  void RemoveNoteActivity(int track, int note);
  // The track's activity bands, null outside 0–15.
  const NoteActivity* GetNoteActivity(int track) const;
  // The loudest band holding a note as a meter level: band + 1, 0 when every band is empty (or
  // outside 0–15). A band holds a note when its first slot does (removal moves slots down).
  int GetActivityLevel(int track) const;

  // ---- Time base ----------------------------------------------------------------
  int TickToBar(int tick) const;  // zero-based bar index
  // "%04i.%02i.%03i" (bar, beat, tick within the beat) into `out` (≥ 16 bytes).
  void FormatPosition(int tick, char* out) const;
  void RecomputeSignatureTicks();       // signature ticks from their bars
  int NextBarTick(int tick) const;      // start of the following bar
  int PreviousBarTick(int tick) const;  // start of this bar, or the previous one on a bar start; ≥ 0
  // 2 when a bar began since the last call, 1 a beat, else 0 (quarter-note boundaries).
  int CheckBeat(int tick);
  Milliseconds TickToMs(TickPosition tick) const;  // through the tempo list; 0 when Q is 0
  TickPosition MsToTick(Milliseconds ms) const;
  // The tick at which the signature in effect changes next after `tick`; INT32_MAX when it
  // never does.
  int NextSignatureTick(int tick) const;
  // The tempo or signature list changed (an element added, removed, moved or given
  // another value): the look-up tables are rebuilt at the next look-up. Every edit that
  // marks the song modified does this too; loaders and list writers call it directly.
  void InvalidateTimeMap() { timeMapStale_.store(1, std::memory_order_release); }
  // The controller index changed: the per-track program tables are rebuilt when next read.
  void InvalidateProgramTables() { programTablesStale_.store(1, std::memory_order_release); }

  // ---- Arrangement editing (ticks and tracks) -----------------------------------
  // A press of the pointer on `hit` (null: on no sequence), which becomes current. Replace
  // leaves it the only selected one unless it was selected already (a drag of the selection);
  // a press on no sequence with Replace deselects all.
  void SelectSequence(CSequence* hit, SelectionMode mode);
  // A whole-note sequence "Nouveau" on `track` in the whole note holding `tick`, the only
  // selected one; refused (0) left of tick 0 or outside the tracks.
  int CreateSequence(int tick, int track);
  // Drag of the current sequence's right end to `tick`: grows or shrinks the selection by a
  // quarter once the tick is half a quarter past or before the end.
  bool ResizeSelectedTo(int tick);
  // Moves every selected sequence by `ticks` (whole quarters) and by `tracks`, with its events;
  // a sequence that would leave ticks 0 to INT32_MAX moves the whole quarters that keep it in,
  // one that would leave the 16 tracks stays where it is.
  bool MoveSelectedBy(TickLength ticks, int tracks);
  // Copies every selected sequence; the copies become the selection.
  bool DuplicateSelected();
  // Deletes every selected sequence with its events.
  bool DeleteSelected();
  // Absorbs the nearest sequence starting at or after this one on its track.
  bool MergeWithNext(CSequence* sequence);
  // Merges the selected sequences from right to left; none stays selected.
  bool MergeSelected();
  // Splits a selected sequence at `tick`; events after `tick` go to the new right part.
  bool SplitSequence(CSequence* sequence, int tick);
  // Splits every selected sequence spanning `tick` there. Answers 1.
  bool SplitSelected(int tick);
  // 1 when a note of the sequence ends at or after `tick` or an event starts there or later.
  bool HasEventsFrom(const CSequence* sequence, int tick) const;

  // ---- Note editing (ticks and pitches of one sequence) ---------------------------
  // Every operation refuses (0, nothing) a null sequence; moves and resizes go in grid steps of
  // a whole note / 2^noteGrid.
  // A press on `hit` (null: on no note) of the sequence: Replace first deselects its notes.
  void SelectNote(CSequence* sequence, CObjectEventNote* hit, SelectionMode mode);
  // Selects exactly the notes of `pitch` (none outside 0–127). 1 when any was selected.
  bool SelectNotesOfPitch(int pitch, CSequence* sequence);
  void DeselectNotes(CSequence* sequence);
  // A sixteenth note of `pitch` at `tick`, its start snapped down to the grid, with the velocity
  // last set (newNoteVelocity), the only selected one; refused outside the sequence's span or
  // for a pitch or tick of −1 (no place on the grid).
  int CreateNote(CSequence* sequence, int tick, int pitch);
  // Sets the velocity (kept in 1–127) of one note of the sequence, or of every selected note
  // of it; the value becomes the velocity of new notes. 1 when a note changed.
  bool SetNoteVelocity(CObjectEventNote* note, int velocity, CSequence* sequence);
  bool SetVelocityOfSelected(CSequence* sequence, int velocity);
  // Moves every selected note of the sequence by gridSteps steps of the note grid and
  // by semitones, all or none: a step that would take one of them before tick 0 or out of
  // 0–127 moves nothing. 1 when they moved.
  bool NudgeSelected(CSequence* sequence, int gridSteps, int semitones);
  // Drag of the dragged note's end to `tick` (−1: none): lengthens or shortens every selected
  // note by one grid step, or free of the grid by as much as the dragged end moves. `dragged`
  // must be a note of the sequence.
  bool ResizeSelectedNotesTo(CSequence* sequence, int tick, CObjectEventNote* dragged);
  // Moves every selected note of the sequence by `ticks` (whole steps of NoteGridStep) and by
  // `semitones` (pitches kept in 0–127); a note held back at tick 0 or the last tick keeps its
  // pitch too.
  bool MoveSelectedNotesBy(CSequence* sequence, TickLength ticks, int semitones);
  // 1 when `note` is linked in the sequence: a drag may outlive its note (deleted with the
  // Delete key while the button is held), so its pointer is only compared, never read, until
  // this finds it.
  static int HoldsNote(const CSequence* sequence, const CObjectEventNote* note);
  // Deletes every selected note of the sequence. 1 when any was deleted.
  bool DeleteSelectedNotes(CSequence* sequence);
  // The step of note drags and creation: the grid's (exponent and feel), or one tick while
  // the snap is off or the drag is free.
  int NoteGridStep() const;
  // Deletes a note of the sequence with the key pressures of its pitch within its span.
  // 0 when the note is not in the sequence.
  bool DeleteNote(CObjectEventNote* note, CSequence* sequence);

  // ---- Data (public for the file code, the engine and the views) ----------------
  TrackInfo tracks[kTrackCount];
  int32_t trackSolo[kTrackCount] = {};  // shared words: the interface writes, playback reads
  char filePath[kMaxPathLength] = {};
  char importPath[kMaxPathLength] = {};
  CSequence* currentSequence = nullptr;
  char instrumentNames[128][32] = {};
  ChannelOutputState channelOutput[kTrackCount];
  NoteActivity noteActivity[kTrackCount];
  SongParameters params{};
  MetronomeSettings metronome{};
  int32_t importTargetTrack = -1;  // −1: by channel; 0–15: all imported events there
  int32_t newNoteVelocity = 100;   // the velocity of notes drawn in the matrix editor
  // The matrix editors' grid beyond the stored exponent (none of it goes into the file): its
  // feel (a GridFeel), the snap switch, and a drag held with Shift, free of the grid.
  int32_t noteGridFeel = 0;
  int32_t noteGridSnap = 1;
  int32_t freeDrag = 0;
  int32_t chosenPitch = 60;  // the key last pressed on a matrix editor's keyboard
  // The order of the tracks' chunks in a format 1 export: 0–15 by default; an imported file's
  // order of its chunks, so that what plays at one time is sent in the file's order again.
  // Emptied with the song's content.
  int8_t exportTrackOrder[kTrackCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  // Per track, the values its program, volume and pan at tick 0 had after an import into a new
  // song. On a track the file played, the file set none there (a General MIDI start) or set it
  // in the track's sequence, which keeps it; on the others they are the new song's. An export
  // leaves out a setting still at that value, as the file did (on a track the file did not play,
  // only while the track holds no sequence). −1: none, written as any other. Emptied with the
  // song's content.
  struct ImportedStart {
    int8_t program = -1;
    int8_t volume = -1;
    int8_t pan = -1;
    int8_t played = 0;  // 1 on a track the file played
  };
  ImportedStart importedStart[kTrackCount];
  SongLists lists{};
  // The controller lanes the matrix editors show under their velocity lane, top to bottom.
  std::vector<LaneChoice> controllerLanes;
  // Undo and redo of the user's edits; emptied with the song's content.
  EditHistory history;

private:
  // An edit that puts something past the song end moves the end there, so playback does not
  // stop inside it.
  void CoverWithSongEnd(int64_t tick);
  void NotifyMenuState();
  void SetNewSongParameters();
  void FreeAllLists();
  bool HasTrack(int track) const { return track >= 0 && track < kTrackCount; }
  std::string trackOutputNames[16];

  // Runs `read` on the time map, rebuilt first when stale. The lock lets the playback
  // thread and the views look up concurrently.
  template <class Read>
  auto ReadTimeMap(Read&& read) const {
    std::lock_guard<std::mutex> lock(lookupMutex_);
    if (MayRebuildLookups() &&
        (timeMapStale_.exchange(0, std::memory_order_acq_rel) != 0 || timeMapResolution_ != params.ticksPerQuarter)) {
      timeMapResolution_ = params.ticksPerQuarter;
      timeMap_.Build(lists, timeMapResolution_);
    }
    return read(timeMap_);
  }
  void RebuildProgramTables() const;
  // 0 on a thread inside a LookupsWithoutRebuild.
  static bool MayRebuildLookups();

  Settings* settings_ = nullptr;
  SongObserver* observer_ = nullptr;
  BeatDetectorState beat_;
  mutable std::mutex lookupMutex_;
  mutable TimeMap timeMap_;
  mutable int timeMapResolution_ = 0;
  mutable std::atomic<int> timeMapStale_{1};
  // Per track, the indexed program changes as (tick, program), sorted by tick with
  // equal ticks in indexing order.
  mutable std::vector<std::pair<int32_t, uint8_t>> programTables_[kTrackCount];
  mutable std::atomic<int> programTablesStale_{1};
  std::atomic<uint64_t> changeCount_{0};
  std::string trackNames_[kTrackCount];  // emptied with the song's content
};
