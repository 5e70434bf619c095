#include "engine/platform/jack_midi_ports.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include "engine/log.h"
#include "engine/platform/sounding_notes.h"
#include "engine/platform/sysex_store.h"
#include "engine/platform/timed_queue.h"
#include "model/midi_status.h"

namespace {

// JACK may report from its own threads: its lines go to the log without waiting.
// Looking for a server that is not running is how every listing starts without JACK: those lines
// are details, the rest warnings.
void JackError(const char* text) {
  const bool probing = (std::strstr(text, "connect to server") != nullptr) ||
                       (std::strstr(text, "server is not running") != nullptr) ||
                       (std::strstr(text, "JackShmReadWritePtr") != nullptr);
  qlog::WriteFromCallback(probing ? qlog::Level::Debug : qlog::Level::Warning, "jack", text);
}
void JackInfo(const char* text) { qlog::WriteFromCallback(qlog::Level::Debug, "jack", text); }

void SilenceJackLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    jack_set_error_function(JackError);
    jack_set_info_function(JackInfo);
  });
}

struct OutputTotals {
  std::atomic<uint64_t> cycles{0}, missedCycles{0}, repeatedCycles{0}, shiftedCycles{0}, lateForServer{0},
      handedOverLate{0};
};
OutputTotals outputTotals;

// The engine's clock (TimerService::NowUs): steady_clock microseconds.
int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// JACK's clock minus ours, read back to back. Both are monotonic clocks of the system, but JACK
// may be built on another one, so the difference is measured every cycle instead of assumed 0.
int64_t JackMinusOurs() { return static_cast<int64_t>(jack_get_time()) - NowUs(); }

jack_client_t* OpenClient(const std::string& name) {
  SilenceJackLog();
  jack_status_t status;
  return jack_client_open(name.c_str(), JackNoStartServer, &status);
}

size_t MessageLength(uint32_t status) {
  if (status < kStatusSysEx) {
    const uint32_t kind = status & 0xF0;
    return kind == kStatusProgramChange || kind == kStatusChannelPressure ? 2 : 3;
  }
  if (status == kStatusTimeCodeQuarterFrame || status == kStatusSongSelect) return 2;
  if (status == kStatusSongPosition) return 3;
  return 1;
}

class JackMidiOutPort : public MidiOutPort {
public:
  ~JackMidiOutPort() override {
    if (!client) return;
    if (!lost.load()) {
      // A reset asked just before closing (the engine's CloseOutput) still reaches the wire.
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
      while (!lost.load() && queue.ResetsDelivered() < queue.ResetsPosted() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::microseconds(2 * periodUs.load()));
      jack_deactivate(client);
    }
    jack_client_close(client);
  }

  static std::unique_ptr<MidiOutPort> Open(const std::string& clientName, const std::string& portName,
                                           const std::string& target) {
    auto self = std::unique_ptr<JackMidiOutPort>(new JackMidiOutPort());
    self->client = OpenClient(clientName);
    if (!self->client) return nullptr;
    self->port = jack_port_register(self->client, portName.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (!self->port) return nullptr;
    self->UpdatePeriod(jack_get_buffer_size(self->client));
    jack_set_process_callback(self->client, &JackMidiOutPort::Process, self.get());
    jack_set_buffer_size_callback(self->client, &JackMidiOutPort::BufferSize, self.get());
    jack_on_info_shutdown(self->client, &JackMidiOutPort::Shutdown, self.get());
    if (jack_activate(self->client) != 0) return nullptr;
    if (jack_connect(self->client, jack_port_name(self->port), target.c_str()) != 0) return nullptr;
    return self;
  }

  void Send(uint32_t message) override { SendAt(message, Microseconds(NowUs())); }
  void SendAt(uint32_t message, Microseconds due) override {
    if (lost.load()) return;
    queue.Post(due.count(), message);
  }
  // Through the same queue as a marker, so it leaves in order with the rest.
  void SendSysExAt(const uint8_t* bytes, size_t size, Microseconds due) override {
    if (lost.load()) return;
    if (const uint32_t marker = sysEx.Put(bytes, size)) queue.Post(due.count(), marker);
  }
  // One period after its arrival: an input is read one cycle and our output may run before or
  // after it in the next, so "at once" would come out anywhere from no delay to two periods.
  void SendThru(uint32_t message, Microseconds arrived) override {
    SendAt(message, arrived == kUnknownTime ? Microseconds(NowUs()) : arrived + Microseconds(periodUs.load()));
  }
  void Withdraw() override { queue.PostWithdraw(TimedQueue::kEverything); }
  void WithdrawFrom(Microseconds from) override { queue.PostWithdraw(from.count()); }
  void Reset() override {
    if (!lost.load()) queue.PostReset(NowUs());
  }
  Microseconds SchedulingLeadUs() const override { return Microseconds(periodUs.load()); }
  bool IsLost() const override { return lost.load(); }
  // The server drops the connection when the other port's client quits.
  bool IsDisconnected() const override { return !lost.load() && (port != nullptr) && jack_port_connected(port) == 0; }

private:
  JackMidiOutPort() = default;

  void UpdatePeriod(jack_nframes_t frames) {
    jack_nframes_t rate = jack_get_sample_rate(client);
    if (rate > 0) periodUs = static_cast<int64_t>(frames) * 1000000 / rate;
  }
  static int BufferSize(jack_nframes_t frames, void* arg) {
    static_cast<JackMidiOutPort*>(arg)->UpdatePeriod(frames);
    return 0;
  }
  static void Shutdown(jack_status_t, const char*, void* arg) { static_cast<JackMidiOutPort*>(arg)->lost = true; }

  static int Process(jack_nframes_t frames, void* arg) {
    static_cast<JackMidiOutPort*>(arg)->Deliver(frames);
    return 0;
  }

  void Deliver(jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(port, frames);
    jack_midi_clear_buffer(buffer);
    queue.Drain();
    const jack_nframes_t first = jack_last_frame_time(client);
    const int64_t shift = JackMinusOurs();
    const int64_t end = static_cast<int64_t>(jack_frames_to_time(client, first + frames)) - shift;
    const int64_t start = static_cast<int64_t>(jack_frames_to_time(client, first)) - shift;
    // Cycles the server did not call us for, or whose time it moved on after running late: what
    // was due before this cycle's start leaves now, at its first frame, rather than never.
    if (cycles > 0) {
      if (first - lastFirst > frames) outputTotals.missedCycles.fetch_add(1, std::memory_order_relaxed);
      else if (first == lastFirst) outputTotals.repeatedCycles.fetch_add(1, std::memory_order_relaxed);
      else if (start - lastEndUs > kShiftedUs) outputTotals.shiftedCycles.fetch_add(1, std::memory_order_relaxed);
    }
    const bool serverLate = cycles > 0 && start - lastEndUs > kShiftedUs;
    outputTotals.cycles.fetch_add(1, std::memory_order_relaxed);
    ++cycles;
    lastFirst = first;
    jack_nframes_t offset = 0;
    auto write = [&](uint32_t message) {
      if (const std::vector<uint8_t>* longMessage = sysEx.Get(message)) {
        if (jack_midi_event_write(buffer, offset, longMessage->data(), longMessage->size()) != 0) queue.CountDropped();
        return;
      }
      unsigned char bytes[3] = {static_cast<unsigned char>(message & 0xFF),
                                static_cast<unsigned char>((message >> 8) & 0x7F),
                                static_cast<unsigned char>((message >> 16) & 0x7F)};
      if (jack_midi_event_write(buffer, offset, bytes, MessageLength(bytes[0])) != 0) queue.CountDropped();
      else notes.Track(message);
    };
    TimedQueue::Item item;
    while (queue.PopDue(end, item)) {
      // A note-on due before this cycle: it came after the call that should have sent it (that
      // call took everything due before its end), or the server's time skipped past it. Only
      // note-ons: messages sent at once are due the moment they are sent, always behind.
      if (item.kind == TimedQueue::Kind::Message && item.dueUs < start && (item.message & 0xF0) == kStatusNote &&
          (item.message >> 16) != 0) {
        if (item.dueUs < lastEndUs) outputTotals.handedOverLate.fetch_add(1, std::memory_order_relaxed);
        else if (serverLate) outputTotals.lateForServer.fetch_add(1, std::memory_order_relaxed);
      }
      // Frames of this cycle in order; a message already late goes at the cycle's first free frame.
      int64_t at = item.dueUs + shift;
      if (at > 0) {
        int32_t into = static_cast<int32_t>(jack_time_to_frames(client, static_cast<jack_time_t>(at)) - first);
        if (into > static_cast<int32_t>(offset))
          offset = std::min<jack_nframes_t>(static_cast<jack_nframes_t>(into), frames - 1);
      }
      if (item.kind == TimedQueue::Kind::Reset) {
        notes.EndAll(write);
        SoundingNotes::EachChannelSilence(write);
      } else {
        write(item.message);
      }
    }
    lastEndUs = end;
  }

  jack_client_t* client = nullptr;
  jack_port_t* port = nullptr;
  TimedQueue queue;
  SysExStore sysEx;
  SoundingNotes notes;  // what reached the wire, on the process thread only
  // The previous call's cycle, on the process thread only.
  uint64_t cycles = 0;
  jack_nframes_t lastFirst = 0;
  int64_t lastEndUs = std::numeric_limits<int64_t>::min();
  // The same frame read in two cycles maps to times a few microseconds apart; beyond this, the
  // server moved its clock on.
  static constexpr int64_t kShiftedUs = 50;
  std::atomic<int64_t> periodUs{5333};
  std::atomic<bool> lost{false};
};

class JackMidiInPort : public MidiInPort {
public:
  ~JackMidiInPort() override {
    delivering = false;
    if (!client) return;
    // Deactivating waits for a running process callback, so none runs once this returns.
    if (!lost.load()) jack_deactivate(client);
    jack_client_close(client);
  }

  static std::unique_ptr<MidiInPort> Open(const std::string& clientName, const std::string& portName,
                                          const std::string& source, MidiInputCallback callback) {
    auto self = std::unique_ptr<JackMidiInPort>(new JackMidiInPort(std::move(callback)));
    self->client = OpenClient(clientName);
    if (!self->client) return nullptr;
    self->port = jack_port_register(self->client, portName.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!self->port) return nullptr;
    jack_set_process_callback(self->client, &JackMidiInPort::Process, self.get());
    jack_on_info_shutdown(self->client, &JackMidiInPort::Shutdown, self.get());
    if (jack_activate(self->client) != 0) return nullptr;
    if (jack_connect(self->client, source.c_str(), jack_port_name(self->port)) != 0) return nullptr;
    return self;
  }

  bool Start() override {
    delivering = true;
    return true;
  }
  bool Reset() override {
    delivering = false;
    return true;
  }
  bool IsLost() const override { return lost.load(); }
  // The server drops the connection when the other port's client quits.
  bool IsDisconnected() const override { return !lost.load() && (port != nullptr) && jack_port_connected(port) == 0; }

private:
  explicit JackMidiInPort(MidiInputCallback callback) : callback(std::move(callback)) {}

  static void Shutdown(jack_status_t, const char*, void* arg) { static_cast<JackMidiInPort*>(arg)->lost = true; }
  static int Process(jack_nframes_t frames, void* arg) {
    static_cast<JackMidiInPort*>(arg)->Receive(frames);
    return 0;
  }

  void Receive(jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(port, frames);
    if (!delivering.load()) return;
    const jack_nframes_t first = jack_last_frame_time(client);
    const int64_t shift = JackMinusOurs();
    const uint32_t count = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < count; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0) continue;
      const unsigned char status = event.buffer[0];
      // System exclusive, timing clock and active sensing are not taken, as on every input.
      if (status == kStatusSysEx || status == kStatusTimeCodeQuarterFrame || status == kStatusClock ||
          status == kStatusActiveSensing)
        continue;
      if (event.size > 3) {
        callback(kMidiInputLongData, 0, kUnknownTime);
        continue;
      }
      uint32_t message = status;
      if (event.size > 1) message |= static_cast<uint32_t>(event.buffer[1]) << 8;
      if (event.size > 2) message |= static_cast<uint32_t>(event.buffer[2]) << 16;
      const Microseconds at(static_cast<int64_t>(jack_frames_to_time(client, first + event.time)) - shift);
      callback(kMidiInputData, message, at);
    }
  }

  jack_client_t* client = nullptr;
  jack_port_t* port = nullptr;
  MidiInputCallback callback;
  std::atomic<bool> delivering{false};
  std::atomic<bool> lost{false};
};

}  // namespace

bool JackServerRunning() {
  jack_client_t* client = OpenClient("Quorla probe");
  if (!client) return false;
  jack_client_close(client);
  return true;
}

std::vector<std::string> ListJackMidiPorts(bool destinations) {
  std::vector<std::string> names;
  jack_client_t* client = OpenClient("Quorla list");
  if (!client) return names;
  const char** ports =
      jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, destinations ? JackPortIsInput : JackPortIsOutput);
  for (const char** p = ports; p && *p; ++p) names.emplace_back(*p);
  if (ports) jack_free(ports);
  jack_client_close(client);
  return names;
}

std::unique_ptr<MidiOutPort> OpenJackMidiOutput(const std::string& clientName, const std::string& portName,
                                                const std::string& target) {
  return JackMidiOutPort::Open(clientName, portName, target);
}

JackOutputCounts JackOutputTotals() {
  JackOutputCounts c;
  c.cycles = outputTotals.cycles.load();
  c.missedCycles = outputTotals.missedCycles.load();
  c.repeatedCycles = outputTotals.repeatedCycles.load();
  c.shiftedCycles = outputTotals.shiftedCycles.load();
  c.lateForServer = outputTotals.lateForServer.load();
  c.handedOverLate = outputTotals.handedOverLate.load();
  return c;
}

std::unique_ptr<MidiInPort> OpenJackMidiInput(const std::string& clientName, const std::string& portName,
                                              const std::string& source, MidiInputCallback callback) {
  if (!callback) return nullptr;
  return JackMidiInPort::Open(clientName, portName, source, std::move(callback));
}
