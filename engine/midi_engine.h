#pragma once
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/chase_index.h"
#include "engine/count_in.h"
#include "engine/midi_clock_out.h"
#include "engine/output_sink.h"
#include "engine/platform/midi_port.h"
#include "engine/platform/timer_service.h"
#include "engine/play_list.h"
#include "engine/port_choice.h"
#include "engine/take_recorder.h"
#include "engine/track_outputs.h"
#include "model/tempo_map.h"
#include "model/transport_options.h"

class CSong;
class CSequence;
struct Settings;
struct BuiltinSynthOptions;

// Whether Play records a take from the input beside playing the song.
enum class RecordMode { kPlayOnly, kRecord };

// Program numbers sent by SendDefaultPrograms, one per channel 0-15.
extern const uint8_t DefaultPrograms[16];

// The part of a take one channel covers, polled by the arrangement editor while it grows.
struct RecordSpan {
  std::atomic<int32_t> startTick{0};
  std::atomic<int32_t> lastTick{0};
};

// The one object that talks to MIDI devices: outputs messages for the views, echoes the input
// to the output, plays the song from time-sorted play lists on the timer thread, records the
// input into a take and sounds the metronome. The shell makes the one instance; views read the
// published atomic fields below on their own timers, the engine never calls them.
class CMidiEngine : private OutputSink {
public:
  // The program's engine: system MIDI ports with the built-in synthesizer as output -1, and the
  // real timer thread. The settings record stays linked for the engine's whole life.
  explicit CMidiEngine(Settings* settings);
  // An engine on the given platform pieces (tests pass a manual timer and a recording port).
  CMidiEngine(Settings* settings, std::unique_ptr<MidiPortFactory> ports, std::unique_ptr<TimerService> timers);
  ~CMidiEngine();
  CMidiEngine(const CMidiEngine&) = delete;
  CMidiEngine& operator=(const CMidiEngine&) = delete;

  // The settings record linked at construction (the device and recording dialogs edit it).
  Settings* GetSettings() const { return settings; }
  // The song bound by Init, or null before.
  CSong* GetSong() const { return song; }
  // Count-in and MIDI clock choices; read by Play, so a change applies from the next start.
  TransportOptions& GetTransportOptions() { return transportOptions; }

  // ---- devices --------------------------------------------------------------------------
  // Binds the song (for good), reads tempo and signature at tick 0, opens the input named by
  // Settings::inputDevice (not started) and the output Settings::outputDevice. Failed opens
  // leave the device empty.
  void Init(CSong* song);
  // Frees the play lists and the take, closes the output, then the input. Stop first.
  void Shutdown();
  // Closes the open input (if any) and opens input `device` with the engine's callback.
  // 1 when the device opened, 0 otherwise.
  int OpenInput(int device);
  // Closes the open output (if any) and opens output `device` (-1: built-in synthesizer).
  // 1 when the device opened, 0 otherwise.
  int OpenOutput(int device);
  void CloseInput();
  void CloseOutput();
  bool HasInput() const;
  bool HasOutput() const;
  // Waits until the open output makes sound (the built-in synthesizer loads its soundfont in the
  // background). 1 when ready, 0 without output or when it never will be.
  bool WaitForOutput();
  // Starts delivery of input messages, if an input is open.
  void StartInput();
  // Stops input delivery and drops pending input, if an input is open.
  void ResetInput();
  // Devices for the devices dialog: outputs with -1 (built-in synthesizer) first, then inputs.
  std::vector<MidiDeviceInfo> GetOutputDevices();
  std::vector<MidiDeviceInfo> GetInputDevices();

  // ---- ports by name and sound --------------------------------------------------------------
  // The built-in synthesizer's soundfont and audio driver, for outputs opened from now on (an
  // engine on the system's ports only; call before Init, or while stopped and then reopen).
  void SetSynthOptions(const BuiltinSynthOptions& options);
  // The options last given to SetSynthOptions (empty members: the system's choice).
  BuiltinSynthOptions GetSynthOptions() const;
  // The names of the ports the user chose, as the settings file keeps them (empty: none). Init
  // opens the ports of these names at whatever number they have now; a chosen output that is
  // not there gives the built-in synthesizer, a chosen input no input, and portsMissing grows.
  // Opening a device by number (OpenOutput, OpenInput) makes its name the chosen one.
  void SetChosenPortNames(const std::string& outputName, const std::string& inputName);
  std::string ChosenOutputName() const;
  std::string ChosenInputName() const;
  // The chosen ports not open now because they are not listed ("" for none).
  std::string MissingOutputName() const;
  std::string MissingInputName() const;
  // Reopens a chosen port that is missing or was lost once it is listed again (a JACK client
  // or an ALSA device back), and lets the built-in synthesizer try again for its audio server.
  // For the interface thread, about once a second. While playing only the synthesizer tries
  // again: the ports are neither listed nor reopened.
  // 1 when a port was reopened (portsRestored grows).
  bool ReconnectPorts();
  // What keeps the open output from sounding (None without an output: HasOutput tells that).
  SoundProblem OutputSoundProblem() const;

  // ---- an output per track (track_outputs.cpp) ------------------------------------------------
  // Track `track` plays through the output of that name ("" or the open output's name: the open
  // output), kept in the song too, opened now if no other track uses it; a port not listed is missing and the track
  // plays through the open output meanwhile (portsMissing grows). Everything sent for the
  // track's messages (notes, controllers, chase, programs, mixer) goes to its port; what
  // concerns every channel (stop, jumps, loops, panic) goes to every port in use.
  void SetTrackOutput(int track, const std::string& name);
  std::string TrackOutput(int track) const;
  // 1 when the track names a port that is not open (not listed, or not yet reopened).
  bool TrackOutputMissing(int track) const;
  // Takes the song's per-track output names (Play does it too).
  void TakeTrackOutputsFromSong();
  // The open output and every other port tracks use.
  int OpenOutputCount() const;

  // ---- sends outside playback (nothing is sent while no output is open) ------------------
  // One packed short message to the output.
  void SendShortMessage(uint32_t message);
  // Program change DefaultPrograms[c] on channels 0..count-1.
  void SendDefaultPrograms(int count);
  // Program change on the track's channel.
  void SendTrackProgram(int track, int program);
  // Note on (velocity 127) while a key of the matrix keyboard is held; remembered for the off.
  void PreviewNoteOn(int channel, int key);
  // Note off of the last preview note; a second call sends the same note off again.
  void PreviewNoteOff();
  // Silences everything at once, playing or not: every note the output still sounds ends with
  // its own note-off, then sustain off, all sound off, all notes off, reset all controllers and
  // pitch bend centred on all 16 channels. Playback, if running, goes on.
  void Panic();

  // ---- input (called on the input port's thread) ------------------------------------------
  // Maps, filters, echoes and, while recording, stores one input message. A message with its
  // arrival time (the engine's clock) is stored at the tick of that time, one without at the
  // position the position tick last published.
  void OnMidiInput(uint32_t kind, uint32_t message, Microseconds time = kUnknownTime);
  // The message, or 0 when Settings::inputFilter rejects its kind.
  uint32_t FilterInput(uint32_t message) const;

  // ---- playback ---------------------------------------------------------------------------
  // Starts playback (kPlayOnly) or playback with recording (kRecord) at positionTick. Each
  // channel first gets the program, bank, controllers and pitch bend in force at that tick, and
  // the notes that sound across it are struck. With a count-in, a take begins after that many
  // bars of clicks (the song stays at its start meanwhile). With the loop switch on and the
  // locators in order, playback that reaches the end locator goes on at the start locator.
  // True when started; false when already playing or a timer could not be created.
  bool Play(RecordMode mode);
  // Ends playback: timers killed, all channels silenced, output reset, a take converted into
  // sequences. Safe from the interface thread and from the timer callbacks.
  void Stop();
  // Moves the position. While playing, the play lists are re-sought at the new position and the
  // notes that were sounding are ended, so nothing bursts out and nothing goes silent; then the
  // channels get the state in force there (see Play).
  void SetPosition(int32_t tick);
  // Call after editing the song's tempo list while playing: the timer thread takes the new map
  // at its next tick and goes on from the musical position it has reached, so later entries move
  // and nothing is sent twice or skipped. Does nothing while not playing (Play takes the map).
  void FollowTempoChange();
  // Rebuilds the 16 play lists from the song. Does nothing while playing.
  void BuildPlayLists();
  // Sets each list's cursor to its first entry not before `tick`. Does nothing while playing.
  void SeekPlayLists(int trackCount, int32_t tick);
  // Frees the 16 play lists. Does nothing while playing.
  void FreePlayLists();
  // The two timer callbacks.
  void OnPlaybackTick();
  void OnPositionTick();
  // Looks whether the open output or input went away (its server shut down). A new loss counts
  // once in devicesLost; playback stops while the output is lost (and while a lost input was
  // recording into a take).
  // Called by every playback tick and by the views' timers; 1 when a new loss was found.
  int CheckDevices();
  // A play list, for inspection.
  const PlayList& GetPlayList(int track) const { return playLists[track]; }

  // ---- recording --------------------------------------------------------------------------
  // Turns the take into new sequences, one per channel used. 1 on success, 0 when nothing was
  // recorded or the song refused a sequence or event.
  bool ConvertRecording(int division);
  // A take that ended on the timer thread (playback reached the song end) is kept until the
  // interface thread converts it here, since the views read the sequence list meanwhile. The
  // command block calls it from its polling timer; Play, Stop and Shutdown call it too.
  // 1 when a pending take was converted.
  bool FinishPendingTake();
  // Rounds a tick to the grid of a whole note / 2^division (0-6; other values: unchanged).
  int32_t QuantizeTick(int32_t tick, int division) const;

  // ---- published state (read by the views without a call) --------------------------------
  std::atomic<int32_t> playing{0};        // 1 from a successful Play until Stop
  std::atomic<int32_t> recording{0};      // 1 while a take is recorded
  std::atomic<int32_t> stopped{0};        // 1 after Stop or a failed start: timer runs end
  std::atomic<int32_t> takePending{0};    // 1 while a finished take waits for FinishPendingTake
  std::atomic<uint32_t> positionTick{0};  // position in ticks
  std::atomic<uint32_t> positionMs{0};    // position in ms, the playback clock
  std::atomic<int32_t> tempo{120};        // BPM at the position (the command block may write it)
  // Time signature at the position: numerator, denominator power, clocks per click, 32nds per
  // quarter (the command block may write the first two).
  std::atomic<uint8_t> signature[4] = {4, 2, 24, 8};
  std::atomic<int32_t> beatEvent{0};   // 0, 1 (a beat began) or 2 (a bar began)
  std::atomic<int32_t> countingIn{0};  // 1 while the clicks before a take sound
  std::atomic<int32_t> loopPasses{0};  // loop jumps since Play
  RecordSpan recordSpan[16];           // per channel, the ticks the take covers
  // Losses of the output or input found by CheckDevices; a view that sees it grow tells the user.
  std::atomic<uint32_t> devicesLost{0};
  // Chosen ports found missing (each time one is), and missing or lost ones reopened since.
  std::atomic<uint32_t> portsMissing{0};
  std::atomic<uint32_t> portsRestored{0};
  // While playing, the clock time (TimerService::NowUs) at which song time 0 passed.
  std::atomic<int64_t> songStartUs{0};

  // Timer period and tick delay, for inspection.
  uint32_t timerPeriod = 0;
  std::atomic<uint32_t> tickInterval{16};

private:
  void SendOut(uint32_t message);
  // To the port of track t (its own, else the open output), or to every port in use.
  void SendTrackOut(int track, uint32_t message);
  void SendTrackOutAt(int track, uint32_t message, int64_t dueUs);
  void SendTrackSysExAt(int track, const std::vector<uint8_t>& bytes, int64_t dueUs);
  void SendEveryOut(uint32_t message);
  void SendEveryOutAt(uint32_t message, int64_t dueUs);
  void WithdrawAndResetEvery(bool reset);
  void ResetEvery();
  // Opens the ports the tracks name and closes those none names any more; reopenLost also
  // replaces ports that were lost or disconnected by the port of the same name, if listed.
  void ResolveTrackOutputs(bool reopenLost);
  // ReconnectPorts for the tracks' ports: 1 when a missing one was opened.
  bool ReconnectTrackOutputs();
  void CloseTrackOutputs();
  // Closes the tracks' port of that name, if open, and opens it again (new synthesizer options).
  void ReopenTrackOutput(const std::string& name);
  // 1 when a track's port went away; *newLoss set to 1 when that is news.
  int TrackOutputsLost(int* newLoss);
  // One track's play list and chase index from its own track events and sequences.
  void BuildTrackPlayList(int track, const std::vector<const CSequence*>& sequences);
  // Opens device `device` of `list` as output or input without changing the chosen names.
  int OpenOutputPort(int device, const std::vector<MidiDeviceInfo>& list);
  bool OpenInputPort(int device, const std::vector<MidiDeviceInfo>& list);
  // Opens the chosen input and output by name, or falls back (Init, and a list read by name).
  void OpenChosenPorts();
  // Records `name` as the missing port of that direction, counts it and logs it.
  void NoteMissing(PortDirection direction, const std::string& name);
  // A play-list message due at `dueUs` on the timer service's microsecond clock.
  void SendOutAt(uint32_t message, int64_t dueUs);
  // A system-exclusive message of the play lists, due at `dueUs`.
  void SendSysExOutAt(const std::vector<uint8_t>& bytes, int64_t dueUs);
  void StopLocked(bool fromCallback);
  // Kills both timers and gives the timer period back. With waitForRunningTick (never from a
  // callback), also waits out a tick that was running and kills what it re-armed.
  void KillTimers(bool waitForRunningTick);

  // ---- the steps of Play, in order (the transport held, no timer running) ----
  // Drops the maps of the last run; the new run times with tempoMap.
  void UseFreshTempoMap();
  void HoldTimerPeriod();
  // The published position, tempo and signature and the list cursors at the start tick.
  void PlaceAt(int32_t start);
  void ResetRecordSpans(int32_t start);
  // Resets every channel's controllers and sends each track's program at the start tick.
  void SendStartPrograms(int32_t start);
  // Clears what the last run left behind (mute silences, mixer sends, sounding notes, beats,
  // seeks, look-ahead) and reads the clock the new run starts from.
  void ResetRunState();
  // The song's clock with its pre-roll, the take's input clock, and the chase at the start.
  void StartSongClock(int32_t start);
  // The playback and position timers; false when either could not be created.
  bool StartTimers();
  // A start whose timers failed: the timers and the period are given back, playing ends, and a
  // take that was opened is dropped without a conversion.
  void AbandonStart(bool record);

  // The tempo map as it was when the play lists were built. The timer thread turns its clock
  // into ticks over this copy, never over the song's tempo list, which the tempo editor may
  // change (and free events of) while the song plays; the play lists were timed with it.
  TempoMap tempoMap;
  bool FinishPendingTakeLocked();
  void PlaybackTick();
  // Re-arms the playback tick while a stop asked for by a callback waits for the transport.
  void ArmForDeferredStop();
  void PositionTick();
  void ApplyPendingSeek(int64_t clock);

  // ---- transport (transport.cpp) ----
  // Sends every list entry whose time is not after untilUs, each due at its time + songToClock.
  void DispatchDue(int64_t untilUs, int64_t songToClock);
  // One play-list message of track t through the mixer (volume scaling, balance, mute), due
  // at dueUs; keeps the note activity and the sounding notes.
  void SendPlayMessage(int track, uint32_t message, int64_t dueUs);
  // A message's time through the map in force (the lists' own times until a tempo change).
  int64_t EntryUs(const PlayEntry& entry) const;
  // The locators of a loop, as ticks and as times through the map in force.
  struct LoopSpan {
    int32_t startTick = 0, endTick = 0;
    int64_t startUs = 0, endUs = 0;
  };
  // True, with the loop, when the loop is on and playback crosses its end in (fromUs, untilUs].
  bool LoopEndWithin(int64_t fromUs, int64_t untilUs, LoopSpan& loop) const;
  // Jumps from the loop end back to the start locator; the clock offset, the position and the
  // dispatch bound move back by the loop's length.
  void JumpToLoopStart(const LoopSpan& loop, int64_t& songToClock, int64_t& untilUs);
  // Note-offs of every note this engine struck and has not ended, due at dueUs.
  void EndSoundingNotes(int64_t dueUs);
  // What ChaseAt sends: everything, or only the held notes (struck when a count-in ends, after
  // the controllers went out at the start).
  enum class ChasePart { kAll, kControllersOnly, kHeldNotesOnly };
  // Sends each channel's state at `tick` (cursors already at tick), due at dueUs.
  void ChaseAt(int32_t tick, int64_t dueUs, ChasePart part = ChasePart::kAll);
  // Takes a tempo map handed over by FollowTempoChange, if any (timer thread).
  void TakeTempoMap();
  // Sets up the clicks before a take starting at startUs (Play).
  void PrepareCountIn(int32_t startTick, int64_t startUs);
  // Sends the count-in clicks due by now (playback tick).
  void CountInStep(int64_t songToClock);

  // The engine's own output as the parts' sink (SendOut, SendOutAt).
  void Send(uint32_t message) override { SendOut(message); }
  void SendAt(uint32_t message, Microseconds due) override { SendOutAt(message, due.count()); }
  void ClickStep(int64_t songToClock);
  // How far ahead of their time the open output takes messages (0: it does not schedule).
  int64_t OutputLeadUs() const;
  void SilenceAll();
  // 1 when called from one of this engine's timer callbacks.
  bool InTimerCallback() const;

  Settings* settings;
  CSong* song = nullptr;
  std::unique_ptr<MidiPortFactory> ports;
  bool systemPorts = false;                      // ports are the system's, made by the engine itself
  std::string synthSoundFont, synthAudioDriver;  // as SetSynthOptions gave them
  PortChoice portChoice;                         // names of the ports chosen, open and missing
  std::atomic<int32_t> inputStarted{0};
  std::unique_ptr<TimerService> timers;

  // The output is used from the interface, input and timer threads: every send and every
  // open or close of a device holds the mutex for that one call.
  mutable std::mutex outputMutex;
  std::unique_ptr<MidiOutPort> output;
  TrackOutputSet trackOutputs;
  mutable std::mutex inputMutex;
  std::unique_ptr<MidiInPort> input;

  std::atomic<uint8_t> previewChannel{0};
  std::atomic<uint8_t> previewKey{0};

  PlayList playLists[16];
  // The system-exclusive messages the play lists hold, with the bytes sent (built with them; the
  // tracks' builders only read it).
  struct PlaySysEx {
    int track;
    int32_t tick;
    std::vector<uint8_t> bytes;
  };
  std::vector<PlaySysEx> playSysEx;
  ChaseIndex chaseIndexes[16];
  TransportOptions transportOptions;
  // The map the timer thread times with: tempoMap, or a newer one taken after a tempo change
  // (then owned in swappedMap). Changed only on the timer thread while playing.
  const TempoMap* liveMap = &tempoMap;
  std::unique_ptr<TempoMap> swappedMap;
  // The hand-over of a new map: the interface thread holds the mutex only to move pointers,
  // the timer thread only tries it. A map the timer thread let go waits in retiredMap for
  // the interface thread to free it.
  std::mutex tempoSwapMutex;
  std::atomic<int32_t> tempoSwapPending{0};
  std::unique_ptr<TempoMap> pendingMap;
  std::unique_ptr<TempoMap> retiredMap;
  // Notes struck per channel and not yet ended (timer thread; Play before the timers exist).
  uint8_t soundingNotes[16][128] = {};
  CountIn countIn;
  MidiClockOut clockOut;
  std::atomic<TimerId> playbackTimer{0};
  std::atomic<TimerId> positionTimer{0};
  // The playback clock in microseconds and the timer clock it was last brought up to; written
  // by Play before the timers exist and then only by the timer thread.
  int64_t positionUs = 0;
  int64_t lastTimeUs = 0;
  // The clock time the song reaches the position it started from; until then the published
  // position stays there.
  int64_t preRollEndUs = 0;
  // Per track, 1 once the mute's all-notes-off went out (timer thread only, reset by Play).
  int32_t muteSilenced[16] = {};
  int32_t periodHeld = 0;
  // Play and Stop exclude each other; a timer callback that finds it taken only sets stopped.
  std::mutex transportMutex;
  // Held by every timer callback run, so a stop from the interface can wait out a running tick.
  std::mutex callbackMutex;
  // A jump requested by SetPosition while playing, taken over by the next playback tick.
  std::mutex seekMutex;
  std::atomic<int32_t> seekPending{0};
  int32_t pendingCursor[16] = {};
  uint32_t pendingTick = 0;

  TakeRecorder take;

  std::atomic<int32_t> clickOffPending{0};
  std::atomic<uint32_t> clickOffMessage{0};

  // Look-ahead of the running playback (timer thread only): the window messages are handed
  // over in, and the scheduled click (clock times).
  int64_t lookAheadUs = 0;
  std::atomic<int32_t> beatTick{0};  // the quarter boundary beatEvent refers to
  uint32_t clickMessage = 0;
  int64_t clickDueUs = INT64_MIN;
  int64_t clickOffDueUs = INT64_MIN;
  std::atomic<int32_t> outputLostSeen{0};
  std::atomic<int32_t> inputLostSeen{0};
};
