#include "engine/midi_engine.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/midi_message.h"
#include "engine/platform/port_names.h"
#include "engine/platform/system_midi_ports.h"
#include "engine/platform/thread_timer_service.h"
#include "model/settings.h"
#include "model/song.h"

const uint8_t DefaultPrograms[16] = {0, 33, 3, 4, 48, 50, 11, 28, 16, 0, 7, 45, 61, 73, 83, 97};

CMidiEngine::CMidiEngine(Settings* settings)
    : CMidiEngine(settings, std::make_unique<SystemMidiPorts>(), std::make_unique<ThreadTimerService>()) {
  systemPorts = true;
}

CMidiEngine::CMidiEngine(Settings* settings, std::unique_ptr<MidiPortFactory> ports,
                         std::unique_ptr<TimerService> timers)
    : settings(settings), ports(std::move(ports)), timers(std::move(timers)) {}

CMidiEngine::~CMidiEngine() {
  Stop();
  Shutdown();
}

void CMidiEngine::Init(CSong* s) {
  song = s;
  if (song) {
    uint8_t sig[4];
    song->GetTimeSignatureAt(0, sig);
    for (int i = 0; i < 4; ++i) signature[i] = sig[i];
    tempo = song->GetTempoAt(0);
  }
  if (settings) OpenChosenPorts();
}

void CMidiEngine::SetSynthOptions(const BuiltinSynthOptions& options) {
  const bool changed = options.soundFont != synthSoundFont || options.audioDriver != synthAudioDriver;
  synthSoundFont = options.soundFont;
  synthAudioDriver = options.audioDriver;
  if (systemPorts) ports = std::make_unique<SystemMidiPorts>(options);
  // A track playing through the synthesizer beside another main output hears the new sound too.
  if (changed) ReopenTrackOutput(kBuiltinSynthName);
}

BuiltinSynthOptions CMidiEngine::GetSynthOptions() const { return {synthSoundFont, synthAudioDriver}; }

void CMidiEngine::SetChosenPortNames(const std::string& outputName, const std::string& inputName) {
  std::lock_guard<std::mutex> lock(namesMutex);
  chosenOutput = outputName;
  chosenInput = inputName;
}

std::string CMidiEngine::ChosenOutputName() const {
  std::lock_guard<std::mutex> lock(namesMutex);
  return chosenOutput;
}

std::string CMidiEngine::ChosenInputName() const {
  std::lock_guard<std::mutex> lock(namesMutex);
  return chosenInput;
}

std::string CMidiEngine::MissingOutputName() const {
  std::lock_guard<std::mutex> lock(namesMutex);
  return missingOutput;
}

std::string CMidiEngine::MissingInputName() const {
  std::lock_guard<std::mutex> lock(namesMutex);
  return missingInput;
}

void CMidiEngine::NoteMissing(std::string& missing, const std::string& name) {
  {
    std::lock_guard<std::mutex> lock(namesMutex);
    missing = name;
  }
  portsMissing.fetch_add(1);
  if (&missing == &missingOutput)
    qlog::Printf(qlog::Level::Warning, "périphériques", "sortie MIDI « %s » absente : le synthétiseur intégré la remplace",
                 name.c_str());
  else
    qlog::Printf(qlog::Level::Warning, "périphériques", "entrée MIDI « %s » absente : aucune entrée n'est ouverte",
                 name.c_str());
}

void CMidiEngine::OpenChosenPorts() {
  std::string wantInput, wantOutput;
  {
    std::lock_guard<std::mutex> lock(namesMutex);
    wantInput = chosenInput;
    wantOutput = chosenOutput;
  }
  const std::vector<MidiDeviceInfo> inputs = ports ? ports->ListInputs() : std::vector<MidiDeviceInfo>{};
  if (wantInput.empty()) {
    OpenInputPort(settings->inputDevice, inputs);
    std::lock_guard<std::mutex> lock(namesMutex);
    chosenInput = openInput;  // a record of numbers only: its port's name is the choice from now on
  } else if (const int device = FindPortNamed(inputs, wantInput); device != kNoSuchPort) {
    settings->inputDevice = device;
    OpenInputPort(device, inputs);
  } else {
    CloseInput();
    settings->inputDevice = -1;
    NoteMissing(missingInput, wantInput);
  }
  const std::vector<MidiDeviceInfo> outputs = ports ? ports->ListOutputs() : std::vector<MidiDeviceInfo>{};
  if (wantOutput.empty()) {
    OpenOutputPort(settings->outputDevice, outputs);
    std::lock_guard<std::mutex> lock(namesMutex);
    chosenOutput = openOutput;
  } else if (const int device = FindPortNamed(outputs, wantOutput); device != kNoSuchPort) {
    settings->outputDevice = device;
    OpenOutputPort(device, outputs);
  } else {
    settings->outputDevice = -1;
    OpenOutputPort(-1, outputs);
    NoteMissing(missingOutput, wantOutput);
  }
}

bool CMidiEngine::ReconnectPorts() {
  if (!ports || !settings) return false;
  // The built-in synthesizer's audio stream comes back also while playing (the audio server was
  // restarted): the song sounds again where it is. Ports are reopened only when stopped.
  {
    std::lock_guard<std::mutex> lock(outputMutex);
    if (output) output->RetrySound();
  }
  if (playing.load() != 0) return false;
  bool outputLost = false, inputLost = false, outputGone = false, inputGone = false;
  {
    std::lock_guard<std::mutex> lock(outputMutex);
    if (output) {
      outputLost = output->IsLost();
      outputGone = !outputLost && output->IsDisconnected();
    }
  }
  {
    std::lock_guard<std::mutex> lock(inputMutex);
    inputLost = input && input->IsLost();
    inputGone = input && !inputLost && input->IsDisconnected();
  }
  // The port we were connected to left while our own stays: it is missing like one absent at
  // start-up, until it comes back.
  if (outputGone) {
    std::string name;
    {
      std::lock_guard<std::mutex> lock(namesMutex);
      name = openOutput;
    }
    settings->outputDevice = -1;
    OpenOutputPort(-1, ports->ListOutputs());
    NoteMissing(missingOutput, name);
  }
  if (inputGone) {
    std::string name;
    {
      std::lock_guard<std::mutex> lock(namesMutex);
      name = openInput;
    }
    settings->inputDevice = -1;
    CloseInput();
    NoteMissing(missingInput, name);
  }
  std::string wantOutput, wantInput;
  bool outputAway = false, inputAway = false;
  {
    std::lock_guard<std::mutex> lock(namesMutex);
    wantOutput = chosenOutput;
    wantInput = chosenInput;
    outputAway = !missingOutput.empty() || outputLost;
    inputAway = !missingInput.empty() || inputLost;
  }
  bool reopened = false;
  if (!wantOutput.empty() && outputAway) {
    const std::vector<MidiDeviceInfo> outputs = ports->ListOutputs();
    const int device = FindPortNamed(outputs, wantOutput);
    if (device != kNoSuchPort && (OpenOutputPort(device, outputs) != 0)) {
      settings->outputDevice = device;
      std::lock_guard<std::mutex> lock(namesMutex);
      missingOutput.clear();
      reopened = true;
    }
  }
  if (!wantInput.empty() && inputAway) {
    const std::vector<MidiDeviceInfo> inputs = ports->ListInputs();
    const int device = FindPortNamed(inputs, wantInput);
    if (device != kNoSuchPort && OpenInputPort(device, inputs)) {
      settings->inputDevice = device;
      if (inputStarted.load() != 0) StartInput();
      std::lock_guard<std::mutex> lock(namesMutex);
      missingInput.clear();
      reopened = true;
    }
  }
  if (ReconnectTrackOutputs()) reopened = true;
  if (reopened) {
    portsRestored.fetch_add(1);
    qlog::Write(qlog::Level::Warning, "périphériques", "port MIDI revenu : il est rouvert");
  }
  return reopened;
}

SoundProblem CMidiEngine::OutputSoundProblem() const {
  std::lock_guard<std::mutex> lock(outputMutex);
  return output ? output->CannotSound() : SoundProblem::None;
}

void CMidiEngine::Shutdown() {
  Stop();  // also converts a take that ended on the timer thread
  FreePlayLists();
  recordBuffer.Close();
  recordBuffer.Free();
  CloseTrackOutputs();
  CloseOutput();
  CloseInput();
}

int CMidiEngine::OpenInput(int device) {
  const std::vector<MidiDeviceInfo> inputs = ports ? ports->ListInputs() : std::vector<MidiDeviceInfo>{};
  const int opened = static_cast<const int>(OpenInputPort(device, inputs));
  std::lock_guard<std::mutex> lock(namesMutex);
  chosenInput = NameOfPort(inputs, device);
  missingInput.clear();
  return opened;
}

int CMidiEngine::OpenOutput(int device) {
  const std::vector<MidiDeviceInfo> outputs = ports ? ports->ListOutputs() : std::vector<MidiDeviceInfo>{};
  const int opened = OpenOutputPort(device, outputs);
  std::lock_guard<std::mutex> lock(namesMutex);
  chosenOutput = NameOfPort(outputs, device);
  missingOutput.clear();
  return opened;
}

bool CMidiEngine::OpenInputPort(int device, const std::vector<MidiDeviceInfo>& list) {
  CloseInput();
  std::unique_ptr<MidiInPort> opened;
  if (ports)
    opened = ports->OpenInput(device, [this](uint32_t kind, uint32_t message, int64_t timeUs) { OnMidiInput(kind, message, timeUs); });
  std::lock_guard<std::mutex> lock(inputMutex);
  input = std::move(opened);
  inputLostSeen = 0;
  std::lock_guard<std::mutex> names(namesMutex);
  openInput = input ? NameOfPort(list, device) : std::string();
  return input != nullptr;
}

int CMidiEngine::OpenOutputPort(int device, const std::vector<MidiDeviceInfo>& list) {
  CloseOutput();
  std::unique_ptr<MidiOutPort> opened;
  if (ports) opened = ports->OpenOutput(device);
  int result = 0;
  {
    std::lock_guard<std::mutex> lock(outputMutex);
    output = std::move(opened);
    outputLostSeen = 0;
    std::lock_guard<std::mutex> names(namesMutex);
    openOutput = output ? NameOfPort(list, device) : std::string();
    result = output ? 1 : 0;
  }
  // A track naming the new output plays through it; one naming the former output gets a port
  // of its own.
  ResolveTrackOutputs(false);
  return result;
}

void CMidiEngine::CloseInput() {
  std::unique_ptr<MidiInPort> closing;
  {
    std::lock_guard<std::mutex> lock(inputMutex);
    closing = std::move(input);
  }
  {
    std::lock_guard<std::mutex> lock(namesMutex);
    openInput.clear();
  }
  // Closed outside the lock: the port waits for a running callback, which may send thru.
  const bool closed = closing != nullptr;
  closing.reset();
  // A key held down on the departing input would never send its note-off: what it played
  // through is silenced on the output now.
  if (closed && (playing.load() == 0)) {
    std::lock_guard<std::mutex> lock(outputMutex);
    if (output) output->Reset();
  }
}

void CMidiEngine::CloseOutput() {
  std::unique_ptr<MidiOutPort> closing;
  {
    std::lock_guard<std::mutex> lock(outputMutex);
    closing = std::move(output);
  }
  {
    std::lock_guard<std::mutex> lock(namesMutex);
    openOutput.clear();
  }
  // A port given up must not leave notes sounding on its instrument (a held thru note, a
  // previewed key): they get their note-offs before it closes.
  if (closing) closing->Reset();
  closing.reset();
}

bool CMidiEngine::HasInput() const {
  std::lock_guard<std::mutex> lock(inputMutex);
  return input != nullptr;
}

bool CMidiEngine::HasOutput() const {
  std::lock_guard<std::mutex> lock(outputMutex);
  return output != nullptr;
}

bool CMidiEngine::WaitForOutput() {
  std::lock_guard<std::mutex> lock(outputMutex);
  return output && output->WaitUntilReady();
}

void CMidiEngine::StartInput() {
  inputStarted = 1;
  std::lock_guard<std::mutex> lock(inputMutex);
  if (input) input->Start();
}

void CMidiEngine::ResetInput() {
  inputStarted = 0;
  std::lock_guard<std::mutex> lock(inputMutex);
  if (input) input->Reset();
}

// The list read, the open ports are found by name: their numbers in the settings record follow
// the list, and one that is no longer listed gives way as at start-up.
std::vector<MidiDeviceInfo> CMidiEngine::GetOutputDevices() {
  std::vector<MidiDeviceInfo> list = ports ? ports->ListOutputs() : std::vector<MidiDeviceInfo>{};
  if (!settings || (playing.load() != 0)) return list;
  std::string open;
  {
    std::lock_guard<std::mutex> lock(namesMutex);
    open = openOutput;
  }
  if (open.empty()) return list;
  if (const int device = FindPortNamed(list, open); device != kNoSuchPort) {
    settings->outputDevice = device;
  } else {
    settings->outputDevice = -1;
    OpenOutputPort(-1, list);
    NoteMissing(missingOutput, open);
  }
  return list;
}

std::vector<MidiDeviceInfo> CMidiEngine::GetInputDevices() {
  std::vector<MidiDeviceInfo> list = ports ? ports->ListInputs() : std::vector<MidiDeviceInfo>{};
  if (!settings || (playing.load() != 0)) return list;
  std::string open;
  {
    std::lock_guard<std::mutex> lock(namesMutex);
    open = openInput;
  }
  if (open.empty()) return list;
  if (const int device = FindPortNamed(list, open); device != kNoSuchPort) {
    settings->inputDevice = device;
  } else {
    settings->inputDevice = -1;
    CloseInput();
    NoteMissing(missingInput, open);
  }
  return list;
}

void CMidiEngine::SendOut(uint32_t message) {
  std::lock_guard<std::mutex> lock(outputMutex);
  if (output) output->Send(message);
}

void CMidiEngine::SendOutAt(uint32_t message, int64_t dueUs) {
  std::lock_guard<std::mutex> lock(outputMutex);
  if (output) output->SendAt(message, dueUs);
}

void CMidiEngine::SendSysExOutAt(const std::vector<uint8_t>& bytes, int64_t dueUs) {
  std::lock_guard<std::mutex> lock(outputMutex);
  if (output && !bytes.empty()) output->SendSysExAt(bytes.data(), bytes.size(), dueUs);
}


int CMidiEngine::CheckDevices() {
  bool outputLost = false, inputLost = false;
  {
    std::lock_guard<std::mutex> lock(outputMutex);
    outputLost = output && output->IsLost();
  }
  {
    std::lock_guard<std::mutex> lock(inputMutex);
    inputLost = input && input->IsLost();
  }
  int found = 0;
  const bool trackOutputLost = TrackOutputsLost(&found) != 0;
  if (outputLost && (outputLostSeen.exchange(1) == 0)) found = 1;
  if (inputLost && (inputLostSeen.exchange(1) == 0)) found = 1;
  if (found != 0) {
    devicesLost.fetch_add(1);
    // Maybe on the timer thread: the line waits for a thread that may write.
    qlog::WriteFromCallback(qlog::Level::Warning, "périphériques",
                            outputLost || trackOutputLost ? "la sortie MIDI a été perdue (son serveur s'est arrêté)"
                                       : "l'entrée MIDI a été perdue (son serveur s'est arrêté)");
  }
  // Nothing can be heard any more, or the take has lost its source: end playback as Stop does,
  // so a take recorded so far is kept. Playing again on the lost output stops again.
  if ((playing.load() != 0) && (outputLost || trackOutputLost || (inputLost && (recording.load() != 0)))) Stop();
  return found;
}

void CMidiEngine::SendShortMessage(uint32_t message) { SendOut(message); }

void CMidiEngine::SendDefaultPrograms(int count) {
  if (count > 16) count = 16;
  for (int c = 0; c < count; ++c) SendEveryOut(PackMessage(kStatusProgramChange + c, DefaultPrograms[c]));
}

void CMidiEngine::SendTrackProgram(int track, int program) {
  if (!song) return;
  int channel = song->GetTrackChannel(track);
  if (channel < 0 || channel > 15) return;
  SendTrackOut(track, PackMessage(kStatusProgramChange + channel, program));
}

void CMidiEngine::PreviewNoteOn(int channel, int key) {
  previewChannel = static_cast<uint8_t>(channel);
  previewKey = static_cast<uint8_t>(key);
  SendOut(PackMessage(kStatusNote + (channel & 0x0F), key, 127));
}

void CMidiEngine::PreviewNoteOff() {
  uint8_t channel = previewChannel;
  uint8_t key = previewKey;
  if (channel <= 127 && key <= 127) SendOut(PackMessage(kStatusNoteOff + (channel & 0x0F), key, 0));
}

void CMidiEngine::Panic() {
  std::lock_guard<std::mutex> lock(outputMutex);
  if (!output && trackOutputs.open.empty()) return;
  // What is queued would sound again after the silence: drop it first. The port's reset ends
  // each note it started (thru, preview and playback alike) with its own note-off, then
  // sustain, all sound and all notes off; controllers and pitch bend go back to rest. Every
  // port a track plays through gets the same.
  trackOutputs.ForEach(output.get(), [](MidiOutPort& port) {
    port.Withdraw();
    port.Reset();
    for (uint32_t c = 0; c < 16; ++c) {
      port.Send(PackMessage(kStatusControlChange + c, 121, 0));
      port.Send(PackMessage(kStatusPitchBend + c, 0, 64));
    }
  });
  if (song)
    for (int t = 0; t < 16; ++t) song->ClearNoteActivity(t);
}

uint32_t CMidiEngine::FilterInput(uint32_t message) const {
  static const uint32_t kFilterBits[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0};
  uint32_t kind = MessageKind(message) >> 4;
  if (kind < 8 || kind == 0xF) return message;
  uint32_t filter = settings ? static_cast<uint32_t>(settings->inputFilter) : 0x3F;
  return (filter & kFilterBits[kind]) != 0u ? message : 0;
}

void CMidiEngine::OnMidiInput(uint32_t kind, uint32_t message, int64_t timeUs) {
  if (kind != kMidiInputData || !settings) return;
  // System messages belong to no channel: they are never moved onto a track.
  if (!IsSystemMessage(message) && settings->keepInputChannels == 0) {
    int track = song ? song->GetSelectedTrack() : -1;
    if (track < 0) {
      message = 0;
    } else {
      uint32_t channel = static_cast<uint32_t>(song->GetTrackChannel(track)) & 0xFF;
      message = (message & 0xFFFFF0) | channel;
    }
  }
  message = FilterInput(message);
  if (message == 0) return;
  {
    std::lock_guard<std::mutex> lock(outputMutex);
    if (output) output->SendThru(message, timeUs);
  }
  // A take keeps channel messages only: a system message would make no event anyway.
  if ((recording.load() != 0) && !IsSystemMessage(message)) {
    uint32_t c = MessageChannel(message);
    int32_t tick = static_cast<int32_t>(positionTick.load());
    // The input's own time places the message on the song's clock, finer than the position
    // tick, through the loop pass and the tempo in force at that time.
    if (timeUs != kUnknownTime) {
      const int32_t at = inputClock.TickAt(timeUs);
      if (at >= 0) tick = at;
    }
    if (recordBuffer.Append(tick, message)) recordSpan[c].lastTick = tick;
  }
}
