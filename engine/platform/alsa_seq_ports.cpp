/*
 * Carries MIDI through the ALSA sequencer, translating between packed short messages and sequencer
 * events. An open port owns its own sequencer client and queue; zeroUs, the steady-clock time at
 * which that queue read 0, turns due times into queue times on output and event stamps back into
 * clock times on input. Output runs on the caller's thread under a mutex, and an event either goes
 * out directly or waits on the queue in the kernel. Input runs on a reader thread that polls,
 * decodes and calls back while delivery is switched on. Ports are looked up by the names the
 * listing gives.
 */
#include "engine/platform/alsa_seq_ports.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "engine/platform/sounding_notes.h"
#include "model/midi_status.h"

namespace {

// Due times have zeroUs subtracted from them, and zeroUs comes from this clock, so callers must
// express them on the steady clock too.
int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// ALSA's library reports through this; it formats on the stack and never waits.
void AlsaLog(const char* file, int line, const char* function, int error, const char* format, ...) {
  // Both buffers are fixed, and the formatting cuts a long text and still terminates it. The error
  // number comes last, so it is the first thing lost.
  char text[200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  char full[240];
  std::snprintf(full, sizeof full, "%s (%s:%d %s, %d)", text, file ? file : "", line, function ? function : "", error);
  qlog::WriteFromCallback(qlog::Level::Warning, "alsa", full);
}

snd_seq_t* OpenSequencer(int mode, const std::string& name) {
  // Tested before the library is called, so a machine without the device, or a user without rights
  // to it, simply gets nullptr.
  if (access("/dev/snd/seq", R_OK | W_OK) != 0) return nullptr;
  // The error handler is global to the ALSA library, so one installation serves every client
  // opened later.
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(AlsaLog); });
  snd_seq_t* seq = nullptr;
  // Non-blocking mode is what lets output fail at once on a full buffer and lets the reader's
  // inner loop end when no event is left.
  if (snd_seq_open(&seq, "default", mode, SND_SEQ_NONBLOCK) < 0) return nullptr;
  snd_seq_set_client_name(seq, name.c_str());
  return seq;
}

// Listing and lookup both build names here, so they match character for character, even when cut
// at 255 characters. The client number is part of the name: a device that returns under another
// number no longer matches its old name.
std::string PortName(snd_seq_client_info_t* client, snd_seq_port_info_t* port) {
  char text[256];
  std::snprintf(text, sizeof text, "%s:%s %d:%d", snd_seq_client_info_get_name(client),
                snd_seq_port_info_get_name(port), snd_seq_port_info_get_client(port), snd_seq_port_info_get_port(port));
  return text;
}

// Finds the address of a listed port by its name.
bool FindPort(snd_seq_t* seq, const std::string& name, snd_seq_addr_t& address) {
  snd_seq_client_info_t* client;
  snd_seq_port_info_t* port;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  // The queries step to the next number after the one set, so -1 starts before the first client,
  // and below before the first port.
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(seq, client) >= 0) {
    snd_seq_port_info_set_client(port, snd_seq_client_info_get_client(client));
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq, port) >= 0) {
      if (PortName(client, port) != name) continue;
      address.client = static_cast<unsigned char>(snd_seq_port_info_get_client(port));
      address.port = static_cast<unsigned char>(snd_seq_port_info_get_port(port));
      return true;
    }
  }
  // The address is left unwritten here, so callers must not use it after a false result.
  return false;
}

// The queue's real time as microseconds, and the clock time at which the queue read 0.
int64_t QueueZeroUs(snd_seq_t* seq, int queue) {
  snd_seq_queue_status_t* status;
  snd_seq_queue_status_alloca(&status);
  // The queue is read somewhere between the two clock readings, so their midpoint is the best
  // estimate. With before 1000, after 1040 and a queue reading 300, the zero is 1020 - 300 = 720.
  // If the status cannot be read, the queue is taken as having started just now.
  const int64_t before = NowUs();
  if (snd_seq_get_queue_status(seq, queue, status) < 0) return before;
  const int64_t after = NowUs();
  const snd_seq_real_time_t* t = snd_seq_queue_status_get_real_time(status);
  const int64_t queueUs = static_cast<int64_t>(t->tv_sec) * 1000000 + t->tv_nsec / 1000;
  return (before + after) / 2 - queueUs;
}

// Counts the status byte as well. A channel status is compared without its channel: 0xC5 gives
// kind 0xC0, a program change, so 2 bytes, while 0x93 gives 3. System statuses not named here
// count as a lone status byte.
size_t MessageLength(uint32_t status) {
  if (status < kStatusSysEx) {
    const uint32_t kind = status & 0xF0;
    return kind == kStatusProgramChange || kind == kStatusChannelPressure ? 2 : 3;
  }
  if (status == kStatusTimeCodeQuarterFrame || status == kStatusSongSelect) return 2;
  if (status == kStatusSongPosition) return 3;
  return 1;
}

// 1 when no port of that name is listed any more.
bool TargetGone(const std::string& name, bool destination) {
  // An empty list also counts as gone, so the answer is true when the sequencer itself can no
  // longer be opened.
  const std::vector<std::string> listed = ListAlsaMidiPorts(destination);
  return std::find(listed.begin(), listed.end(), name) == listed.end();
}

class AlsaMidiOutPort : public MidiOutPort {
public:
  ~AlsaMidiOutPort() override {
    // Open drops a half-built port on failure, so each resource is checked before it is released.
    // The sequencer handle closes last because freeing the queue needs it.
    if (encoder) snd_midi_event_free(encoder);
    if (!seq) return;
    snd_seq_drain_output(seq);
    if (queue >= 0) {
      snd_seq_stop_queue(seq, queue, nullptr);
      snd_seq_free_queue(seq, queue);
    }
    snd_seq_close(seq);
  }

  static std::unique_ptr<MidiOutPort> Open(const std::string& clientName, const std::string& portName,
                                           const std::string& target) {
    // The constructor is private, which make_unique cannot reach.
    auto self = std::unique_ptr<AlsaMidiOutPort>(new AlsaMidiOutPort());
    self->seq = OpenSequencer(SND_SEQ_OPEN_OUTPUT, clientName);
    if (!self->seq) return nullptr;
    snd_seq_addr_t to;
    if (!FindPort(self->seq, target, to)) return nullptr;
    self->port =
        snd_seq_create_simple_port(self->seq, portName.c_str(), SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    // This subscription is what carries the events: they are addressed to the port's subscribers,
    // not to the target's own address.
    if (self->port < 0 || snd_seq_connect_to(self->seq, self->port, to.client, to.port) < 0) return nullptr;
    self->target = target;
    self->queue = snd_seq_alloc_named_queue(self->seq, clientName.c_str());
    if (self->queue < 0 || snd_midi_event_new(16, &self->encoder) < 0) return nullptr;
    snd_midi_event_no_status(self->encoder, 1);
    // Starting the queue is itself a buffered event, so it must be drained before the zero is
    // measured; otherwise the queue would not be running yet.
    snd_seq_start_queue(self->seq, self->queue, nullptr);
    snd_seq_drain_output(self->seq);
    self->zeroUs = QueueZeroUs(self->seq, self->queue);
    return self;
  }

  void Send(uint32_t message) override {
    std::lock_guard<std::mutex> lock(mutex);
    Output(message, nullptr);
  }
  // The destination's client quit (a device unplugged): asked through a sequencer client of its own.
  bool IsDisconnected() const override { return TargetGone(target, true); }
  void SendAt(uint32_t message, Microseconds due) override {
    std::lock_guard<std::mutex> lock(mutex);
    // A due time before the queue's zero becomes 0, which has already passed, so the message goes
    // out at once. With zeroUs 5000000 and due 6250300, queueUs is 1250300, that is 1 s and
    // 250300000 ns.
    const int64_t queueUs = std::max<int64_t>(0, due.count() - zeroUs);
    snd_seq_real_time_t at{static_cast<unsigned int>(queueUs / 1000000),
                           static_cast<unsigned int>(queueUs % 1000000 * 1000)};
    Output(message, &at);
  }
  void SendSysExAt(const uint8_t* bytes, size_t size, Microseconds due) override {
    if (!bytes || size == 0) return;
    std::lock_guard<std::mutex> lock(mutex);
    const int64_t queueUs = std::max<int64_t>(0, due.count() - zeroUs);
    snd_seq_real_time_t at{static_cast<unsigned int>(queueUs / 1000000),
                           static_cast<unsigned int>(queueUs % 1000000 * 1000)};
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    // The sequencer copies the bytes when the event is output.
    snd_seq_ev_set_sysex(&ev, static_cast<unsigned int>(size), const_cast<uint8_t*>(bytes));
    snd_seq_ev_set_source(&ev, static_cast<unsigned char>(port));
    snd_seq_ev_set_subs(&ev);
    snd_seq_ev_schedule_real(&ev, queue, 0, &at);
    if (snd_seq_event_output_direct(seq, &ev) < 0) ++dropped;
  }
  // Starting from zeroUs gives queue time 0, so everything still waiting on the queue is removed.
  void Withdraw() override { WithdrawFrom(Microseconds(zeroUs)); }
  void WithdrawFrom(Microseconds from) override {
    std::lock_guard<std::mutex> lock(mutex);
    const int64_t queueUs = std::max<int64_t>(0, from.count() - zeroUs);
    snd_seq_remove_events_t* remove;
    snd_seq_remove_events_alloca(&remove);
    snd_seq_timestamp_t time{};
    time.time.tv_sec = static_cast<unsigned int>(queueUs / 1000000);
    time.time.tv_nsec = static_cast<unsigned int>(queueUs % 1000000 * 1000);
    snd_seq_remove_events_set_queue(remove, queue);
    snd_seq_remove_events_set_time(remove, &time);
    // Only events at or after the given time go; earlier ones stay and still play. Messages sent
    // directly were never on the queue and are unaffected.
    snd_seq_remove_events_set_condition(remove, SND_SEQ_REMOVE_OUTPUT | SND_SEQ_REMOVE_TIME_AFTER);
    snd_seq_remove_events(seq, remove);
    // The removed note-ons and note-offs are forgotten by what reset ends: it ends every key
    // still counted, and the silence that follows covers the rest.
  }
  void Reset() override {
    // Held across both loops, so no message from another thread slips between the note-offs and
    // the channel silence. Both go out directly, ahead of anything the queue still holds; removing
    // that is the withdrawal's work.
    std::lock_guard<std::mutex> lock(mutex);
    for (uint32_t off : notes.TakeNoteOffs()) Output(off, nullptr);
    for (uint32_t m : SoundingNotes::ChannelSilence()) Output(m, nullptr);
  }
  Microseconds SchedulingLeadUs() const override { return Microseconds(1000); }

private:
  AlsaMidiOutPort() = default;

  // One message, at once or on the queue at a real time. Never waits: a full kernel buffer
  // drops the message.
  void Output(uint32_t message, const snd_seq_real_time_t* at) {
    // The caller must hold the mutex, since the encoder, the sequencer handle and the note counts
    // are shared. 0x643C90 unpacks to 0x90, 0x3C, 0x64.
    unsigned char bytes[3] = {static_cast<unsigned char>(message & 0xFF),
                              static_cast<unsigned char>((message >> 8) & 0x7F),
                              static_cast<unsigned char>((message >> 16) & 0x7F)};
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    // Clears any partial message left in the encoder, so bytes from an earlier call cannot join
    // this one.
    snd_midi_event_reset_encode(encoder);
    if (snd_midi_event_encode(encoder, bytes, static_cast<long>(MessageLength(bytes[0])), &ev) <= 0 ||
        ev.type == SND_SEQ_EVENT_NONE)
      return;
    snd_seq_ev_set_source(&ev, static_cast<unsigned char>(port));
    snd_seq_ev_set_subs(&ev);
    if (at) snd_seq_ev_schedule_real(&ev, queue, 0, at);
    else snd_seq_ev_set_direct(&ev);
    if (snd_seq_event_output_direct(seq, &ev) < 0) {
      ++dropped;
      return;
    }
    // Reached only once the sequencer has accepted the event, so a dropped note-on is not counted
    // as sounding. A scheduled note counts from the moment it is queued, not when it plays.
    notes.Track(message);
  }

  std::mutex mutex;
  std::string target;
  snd_seq_t* seq = nullptr;
  snd_midi_event_t* encoder = nullptr;
  int port = -1;
  int queue = -1;
  int64_t zeroUs = 0;
  uint64_t dropped = 0;
  SoundingNotes notes;
};

class AlsaMidiInPort : public MidiInPort {
public:
  ~AlsaMidiInPort() override {
    // The reader uses the decoder and the sequencer handle without a lock, so it must be joined
    // before either is released. An idle reader notices the flag within about 50 ms.
    quit = true;
    if (reader.joinable()) reader.join();
    if (decoder) snd_midi_event_free(decoder);
    if (!seq) return;
    if (queue >= 0) {
      snd_seq_stop_queue(seq, queue, nullptr);
      snd_seq_free_queue(seq, queue);
    }
    snd_seq_close(seq);
  }

  static std::unique_ptr<MidiInPort> Open(const std::string& clientName, const std::string& portName,
                                          const std::string& source, MidiInputCallback callback) {
    auto self = std::unique_ptr<AlsaMidiInPort>(new AlsaMidiInPort(std::move(callback)));
    // Opened for output as well, because starting the queue sends an event.
    self->seq = OpenSequencer(SND_SEQ_OPEN_DUPLEX, clientName);
    if (!self->seq) return nullptr;
    snd_seq_addr_t from;
    if (!FindPort(self->seq, source, from)) return nullptr;
    // Allocated before the port is created, since the port's time stamping has to name the queue.
    self->queue = snd_seq_alloc_named_queue(self->seq, clientName.c_str());
    if (self->queue < 0) return nullptr;
    // Events arriving at the port are stamped with the queue's real time.
    snd_seq_port_info_t* info;
    snd_seq_port_info_alloca(&info);
    snd_seq_port_info_set_name(info, portName.c_str());
    snd_seq_port_info_set_capability(info, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
    snd_seq_port_info_set_type(info, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    snd_seq_port_info_set_timestamping(info, 1);
    snd_seq_port_info_set_timestamp_real(info, 1);
    snd_seq_port_info_set_timestamp_queue(info, self->queue);
    if (snd_seq_create_port(self->seq, info) < 0) return nullptr;
    self->port = snd_seq_port_info_get_port(info);
    if (snd_seq_connect_from(self->seq, self->port, from.client, from.port) < 0) return nullptr;
    self->target = source;
    if (snd_midi_event_new(16, &self->decoder) < 0) return nullptr;
    // Makes the decoder write a status byte for every event; Read relies on bytes[0] being one.
    snd_midi_event_no_status(self->decoder, 1);
    snd_seq_start_queue(self->seq, self->queue, nullptr);
    snd_seq_drain_output(self->seq);
    self->zeroUs = QueueZeroUs(self->seq, self->queue);
    // Started last: the thread reads seq, decoder and zeroUs unlocked, so they must be final by
    // now. The raw pointer stays valid because the destructor joins the thread.
    self->reader = std::thread([raw = self.get()] { raw->Read(); });
    return self;
  }

  // Start and Reset only flip a flag; the connection and the reader keep running. A callback
  // already under way may still finish after Reset returns.
  bool Start() override {
    delivering = true;
    return true;
  }
  // The source's client quit (a device unplugged): asked through a sequencer client of its own.
  bool IsDisconnected() const override { return TargetGone(target, false); }
  bool Reset() override {
    delivering = false;
    return true;
  }

private:
  explicit AlsaMidiInPort(MidiInputCallback callback) : callback(std::move(callback)) {}

  void Read() {
    const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
    std::vector<pollfd> fds(static_cast<size_t>(std::max(count, 1)));
    snd_seq_poll_descriptors(seq, fds.data(), static_cast<unsigned int>(fds.size()), POLLIN);
    while (!quit.load()) {
      // Wakes now and then to see whether the port is being closed.
      if (poll(fds.data(), fds.size(), 50) <= 0) continue;
      snd_seq_event_t* ev = nullptr;
      // Empties the input before polling again; a negative result, such as nothing left to read,
      // ends the loop.
      while (snd_seq_event_input(seq, &ev) >= 0 && ev) {
        unsigned char bytes[16];
        const long length = snd_midi_event_decode(decoder, bytes, sizeof bytes, ev);
        // Tested after the event has been taken from the input, so what arrives while delivery is
        // off is discarded and does not pour out at the next Start.
        if (length <= 0 || !delivering.load()) continue;
        const unsigned char status = bytes[0];
        if (status == kStatusSysEx || status == kStatusTimeCodeQuarterFrame || status == kStatusClock ||
            status == kStatusActiveSensing)
          continue;
        // Does not fit a packed message, so the callback learns only that long data came, without
        // its bytes or time.
        if (length > 3) {
          callback(kMidiInputLongData, 0, kUnknownTime);
          continue;
        }
        // Same layout as PackMessage: 0x90, 0x3C, 0x64 become 0x643C90. Bytes the message lacks
        // stay 0.
        uint32_t message = status;
        if (length > 1) message |= static_cast<uint32_t>(bytes[1]) << 8;
        if (length > 2) message |= static_cast<uint32_t>(bytes[2]) << 16;
        Microseconds at = kUnknownTime;
        // Only a real-time stamp can be added to zeroUs: 2 s and 500000 ns on a zero of 5000000
        // give 7000500. Other events keep kUnknownTime.
        if (snd_seq_ev_is_real(ev))
          at = Microseconds(zeroUs + static_cast<int64_t>(ev->time.time.tv_sec) * 1000000 +
                            ev->time.time.tv_nsec / 1000);
        callback(kMidiInputData, message, at);
      }
    }
  }

  MidiInputCallback callback;
  std::string target;
  snd_seq_t* seq = nullptr;
  snd_midi_event_t* decoder = nullptr;
  int port = -1;
  int queue = -1;
  int64_t zeroUs = 0;
  // Both flags are set by the owner's threads and read by the reader, hence atomic.
  std::atomic<bool> delivering{false};
  std::atomic<bool> quit{false};
  std::thread reader;
};

}  // namespace

bool AlsaSequencerPresent() {
  snd_seq_t* seq = OpenSequencer(SND_SEQ_OPEN_DUPLEX, "Quorla probe");
  if (!seq) return false;
  snd_seq_close(seq);
  return true;
}

std::vector<std::string> ListAlsaMidiPorts(bool destinations) {
  std::vector<std::string> names;
  snd_seq_t* seq = OpenSequencer(SND_SEQ_OPEN_DUPLEX, "Quorla list");
  if (!seq) return names;
  const unsigned int wanted = destinations ? SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE
                                           : SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
  const int own = snd_seq_client_id(seq);
  snd_seq_client_info_t* client;
  snd_seq_port_info_t* port;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(seq, client) >= 0) {
    const int id = snd_seq_client_info_get_client(client);
    if (id == SND_SEQ_CLIENT_SYSTEM || id == own) continue;
    snd_seq_port_info_set_client(port, id);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq, port) >= 0) {
      // Both capabilities are required: a port that can be written but not subscribed to could not
      // be connected.
      if ((snd_seq_port_info_get_capability(port) & wanted) != wanted) continue;
      const unsigned int type = snd_seq_port_info_get_type(port);
      // One of the three types is enough.
      if ((type & (SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_APPLICATION)) == 0)
        continue;
      names.push_back(PortName(client, port));
    }
  }
  snd_seq_close(seq);
  return names;
}

std::unique_ptr<MidiOutPort> OpenAlsaMidiOutput(const std::string& clientName, const std::string& portName,
                                                const std::string& target) {
  return AlsaMidiOutPort::Open(clientName, portName, target);
}

std::unique_ptr<MidiInPort> OpenAlsaMidiInput(const std::string& clientName, const std::string& portName,
                                              const std::string& source, MidiInputCallback callback) {
  // Refused before anything is opened, since the reader calls it without checking.
  if (!callback) return nullptr;
  return AlsaMidiInPort::Open(clientName, portName, source, std::move(callback));
}
