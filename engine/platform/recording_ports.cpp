/*
 * Stands in for real MIDI devices in tests: what is sent to its outputs is logged with the clock's
 * time, and input messages are injected by hand. The factory and every port it opens share one
 * State, which also holds the refusals, losses and counters a test sets or reads. Its mutex guards
 * everything in it but the atomic loss flag, and user callbacks run outside that mutex so that
 * they may call back into the ports.
 */
#include "engine/platform/recording_ports.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "engine/platform/sounding_notes.h"
#include "model/midi_status.h"

// Held by shared pointer from the factory and from each port, so a port may outlive the factory
// and still log or count its own closing.
struct RecordingMidiPorts::State {
  std::mutex mutex;
  TimerService* clock = nullptr;
  std::vector<SentMessage> sent;
  std::vector<int> refusedOutputs, refusedInputs;
  int openOutputs = 0;
  int openInputs = 0;
  int withdrawals = 0;
  std::vector<int64_t> partialWithdrawals;
  int64_t lead = 0;
  std::atomic<int> lost{0};
  // Per open output, its device and whether that one port was lost.
  std::vector<std::pair<int, std::weak_ptr<std::atomic<int>>>> outputLosses;
  std::function<void(uint32_t)> hook;
  struct Input {
    int device;
    MidiInputCallback callback;
    bool started;
  };
  std::vector<std::shared_ptr<Input>> inputs;
  // Reads 0 without a clock. The log entries call it with the mutex held, so the clock must not
  // call back into the ports from NowMs.
  uint32_t Now() { return clock ? clock->NowMs().count() : 0; }
};

namespace {

class RecordingOutPort : public MidiOutPort {
public:
  // The lead is copied here, so SetSchedulingLead reaches only ports opened afterwards. It is read
  // through the member state, as s has already been moved from; state must therefore stay declared
  // before lead.
  RecordingOutPort(std::shared_ptr<RecordingMidiPorts::State> s, int device)
      : state(std::move(s)), device(device), lead(state->lead) {
    // Made under the state's lock (OpenOutput).
    state->outputLosses.emplace_back(device, ownLoss);
  }
  ~RecordingOutPort() override {
    std::lock_guard<std::mutex> lock(state->mutex);
    --state->openOutputs;
  }
  // A due time of -1 in the log tells an immediate send from a scheduled one.
  void Send(uint32_t message) override { Log(message, -1); }
  void SendAt(uint32_t message, Microseconds due) override { Log(message, due.count()); }
  void SendSysExAt(const uint8_t* bytes, size_t size, Microseconds due) override {
    // Long messages go straight to the log: they neither run the send hook nor touch the note
    // tracking.
    std::lock_guard<std::mutex> lock(state->mutex);
    state->sent.push_back(
        SentMessage{state->Now(), kStatusSysEx, device, false, false, due.count(), {bytes, bytes + size}});
  }
  void Withdraw() override {
    std::lock_guard<std::mutex> lock(state->mutex);
    // Only counted: messages already logged stay in the log, scheduled or not.
    ++state->withdrawals;
  }
  void WithdrawFrom(Microseconds from) override {
    std::lock_guard<std::mutex> lock(state->mutex);
    // Counts in both records, so Withdrawals covers full and partial ones while PartialWithdrawals
    // lists the times of the partial ones alone.
    ++state->withdrawals;
    state->partialWithdrawals.push_back(from.count());
  }
  Microseconds SchedulingLeadUs() const override { return Microseconds(lead); }
  bool IsLost() const override { return state->lost.load() != 0 || ownLoss->load() != 0; }
  void Reset() override {
    std::lock_guard<std::mutex> lock(state->mutex);
    uint32_t now = state->Now();
    // A marker entry with message 0 comes first, then the messages the reset produces, flagged as
    // such. One lock covers them all, so no send from another thread lands in between.
    state->sent.push_back(SentMessage{now, 0, device, true, false});
    for (uint32_t m : notes.TakeNoteOffs()) state->sent.push_back(SentMessage{now, m, device, false, true});
    for (uint32_t m : SoundingNotes::ChannelSilence()) state->sent.push_back(SentMessage{now, m, device, false, true});
  }

private:
  void Log(uint32_t message, int64_t dueUs) {
    // The hook is copied under the lock and called without it, since the mutex is not recursive
    // and a hook that sends or reads the log would deadlock. The entry is made afterwards: the
    // hook does not find its own message in the log yet, and if it moves the clock the entry bears
    // the new time.
    std::function<void(uint32_t)> hook;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      hook = state->hook;
    }
    if (hook) hook(message);
    std::lock_guard<std::mutex> lock(state->mutex);
    notes.Track(message);
    state->sent.push_back(SentMessage{state->Now(), message, device, false, false, dueUs});
  }

  std::shared_ptr<RecordingMidiPorts::State> state;
  int device;
  int64_t lead;
  std::shared_ptr<std::atomic<int>> ownLoss = std::make_shared<std::atomic<int>>(0);
  SoundingNotes notes;
};

class RecordingInPort : public MidiInPort {
public:
  RecordingInPort(std::shared_ptr<RecordingMidiPorts::State> s, std::shared_ptr<RecordingMidiPorts::State::Input> in)
      : state(std::move(s)), input(std::move(in)) {}
  ~RecordingInPort() override {
    std::lock_guard<std::mutex> lock(state->mutex);
    auto& v = state->inputs;
    // Compared by pointer, not by device, so closing one port leaves another open on the same
    // device in place.
    v.erase(std::remove(v.begin(), v.end(), input), v.end());
    --state->openInputs;
  }
  bool Start() override {
    std::lock_guard<std::mutex> lock(state->mutex);
    input->started = true;
    return true;
  }
  bool Reset() override {
    std::lock_guard<std::mutex> lock(state->mutex);
    input->started = false;
    return true;
  }

private:
  std::shared_ptr<RecordingMidiPorts::State> state;
  std::shared_ptr<RecordingMidiPorts::State::Input> input;
};

}  // namespace

RecordingMidiPorts::RecordingMidiPorts(TimerService* clock, int outputCount, int inputCount)
    : state(std::make_shared<State>()), outputCount(outputCount), inputCount(inputCount) {
  state->clock = clock;
}

std::vector<MidiDeviceInfo> RecordingMidiPorts::ListOutputs() {
  std::vector<MidiDeviceInfo> list;
  // Starts at -1 for the built-in synthesizer: an outputCount of 2 lists -1, 0 and 1, and 0 lists
  // -1 alone.
  for (int i = -1; i < outputCount; ++i) list.push_back({i, "Test out " + std::to_string(i)});
  return list;
}

std::vector<MidiDeviceInfo> RecordingMidiPorts::ListInputs() {
  std::vector<MidiDeviceInfo> list;
  // A negative count turned into size_t would be huge and make reserve throw.
  list.reserve(static_cast<size_t>(std::max(inputCount, 0)));
  for (int i = 0; i < inputCount; ++i) list.push_back({i, "Test in " + std::to_string(i)});
  return list;
}

std::unique_ptr<MidiOutPort> RecordingMidiPorts::OpenOutput(int device) {
  std::lock_guard<std::mutex> lock(state->mutex);
  if (device < -1 || device >= outputCount) return nullptr;
  auto& refused = state->refusedOutputs;
  if (std::find(refused.begin(), refused.end(), device) != refused.end()) return nullptr;
  ++state->openOutputs;
  return std::make_unique<RecordingOutPort>(state, device);
}

std::unique_ptr<MidiInPort> RecordingMidiPorts::OpenInput(int device, MidiInputCallback callback) {
  std::lock_guard<std::mutex> lock(state->mutex);
  if (device < 0 || device >= inputCount || !callback) return nullptr;
  auto& refused = state->refusedInputs;
  if (std::find(refused.begin(), refused.end(), device) != refused.end()) return nullptr;
  auto input = std::make_shared<State::Input>(State::Input{device, std::move(callback), false});
  state->inputs.push_back(input);
  ++state->openInputs;
  return std::make_unique<RecordingInPort>(state, input);
}

// Delivers to every started input, whatever its device, on the calling thread. The callbacks are
// copied first and run unlocked, so they may send or open ports. Returns 0 when no input was
// started.
int RecordingMidiPorts::Inject(uint32_t message, uint32_t kind, Microseconds time) {
  std::vector<MidiInputCallback> targets;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    for (auto& in : state->inputs)
      if (in->started) targets.push_back(in->callback);
  }
  for (auto& callback : targets) callback(kind, message, time);
  return targets.empty() ? 0 : 1;
}

std::vector<SentMessage> RecordingMidiPorts::Sent() const {
  std::lock_guard<std::mutex> lock(state->mutex);
  return state->sent;
}

void RecordingMidiPorts::ClearSent() {
  std::lock_guard<std::mutex> lock(state->mutex);
  state->sent.clear();
}

int RecordingMidiPorts::OpenOutputs() const {
  std::lock_guard<std::mutex> lock(state->mutex);
  return state->openOutputs;
}

int RecordingMidiPorts::Withdrawals() const {
  std::lock_guard<std::mutex> lock(state->mutex);
  return state->withdrawals;
}

std::vector<int64_t> RecordingMidiPorts::PartialWithdrawals() const {
  std::lock_guard<std::mutex> lock(state->mutex);
  return state->partialWithdrawals;
}

void RecordingMidiPorts::SetSchedulingLead(int64_t us) {
  std::lock_guard<std::mutex> lock(state->mutex);
  state->lead = us;
}

// Applies to all outputs, those opened later included, until called again with false.
void RecordingMidiPorts::LoseOutputs(bool lost) { state->lost = lost ? 1 : 0; }

void RecordingMidiPorts::LoseOutput(int device) {
  std::lock_guard<std::mutex> lock(state->mutex);
  // Marks each port now open on the device. The flag is the port's own and is never cleared, but a
  // port opened afterwards gets a fresh one. Closed ports leave expired entries, which lock()
  // skips.
  for (auto& [owner, flag] : state->outputLosses)
    if (owner == device)
      if (auto open = flag.lock()) *open = 1;
}

int RecordingMidiPorts::OpenInputs() const {
  std::lock_guard<std::mutex> lock(state->mutex);
  return state->openInputs;
}

// The device stays listed and ports already open on it go on working; only later openings give
// null.
void RecordingMidiPorts::RefuseOutput(int device) {
  std::lock_guard<std::mutex> lock(state->mutex);
  state->refusedOutputs.push_back(device);
}

void RecordingMidiPorts::RefuseInput(int device) {
  std::lock_guard<std::mutex> lock(state->mutex);
  state->refusedInputs.push_back(device);
}

void RecordingMidiPorts::SetSendHook(std::function<void(uint32_t)> hook) {
  std::lock_guard<std::mutex> lock(state->mutex);
  // An empty function removes the hook. A send that has already copied the old one still runs it.
  state->hook = std::move(hook);
}
