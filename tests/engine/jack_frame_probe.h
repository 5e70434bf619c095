#pragma once
// A JACK MIDI client for tests and benchmarks that knows every event by its frame: what arrives
// at "probe in" is logged with the time of its frame, and what it sends from "probe out" leaves
// at the frame of a chosen time. Times are on the engine's clock (TimerService::NowUs), so they
// compare directly with the due times the engine computes.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class JackFrameProbe {
public:
  struct Arrival {
    int64_t timeUs;
    uint32_t message;
    jack_nframes_t frame = 0;  // the server's frame counter at the event
  };
  // A message the probe wrote: the time it was asked for, and the frame it went out on with that
  // frame's time (later than asked when the probe's own cycle came too late for it).
  struct Departure {
    int64_t wantedUs;
    int64_t sentUs;
    uint32_t message;
    jack_nframes_t frame;
  };

  explicit JackFrameProbe(const char* name = "probe") {
    jack_status_t status;
    client = jack_client_open(name, JackNoStartServer, &status);
    if (!client) return;
    in = jack_port_register(client, "probe in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    out = jack_port_register(client, "probe out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    arrivals.reserve(1 << 18);
    departures.reserve(1 << 12);
    gaps.reserve(1 << 12);
    xrunTimes.reserve(1 << 12);
    jack_set_process_callback(client, &JackFrameProbe::Process, this);
    jack_set_xrun_callback(client, &JackFrameProbe::Xrun, this);
    if (!in || !out || jack_activate(client) != 0) {
      jack_client_close(client);
      client = nullptr;
    }
  }
  ~JackFrameProbe() {
    if (client) {
      jack_deactivate(client);
      jack_client_close(client);
    }
  }
  bool Ready() const { return client != nullptr; }
  // Cycles the server reported as missed by some client (its xruns) since the probe started.
  int Xruns() const { return xruns.load(); }
  // When the server's xrun notices reached the probe, on the engine's clock (they come on a
  // thread of their own, so a little after the cycle concerned).
  std::vector<int64_t> XrunTimes() {
    std::lock_guard<std::mutex> lock(xrunMutex);
    return xrunTimes;
  }
  // Where the probe's own cycles did not follow one another: the time each missing stretch
  // began and how long it lasted (events written for those cycles never reach the probe), or a
  // negative length where the probe was called again for a cycle it had seen, having run the
  // time before after the next cycle began (the frame time it read then was one period ahead).
  struct Gap {
    int64_t fromUs;
    int64_t lengthUs;
  };
  std::vector<Gap> Gaps() {
    std::lock_guard<std::mutex> lock(mutex);
    return gaps;
  }
  // Events the server counted as lost on the way into the probe's input.
  long LostEvents() {
    std::lock_guard<std::mutex> lock(mutex);
    return lostEvents;
  }
  double PeriodUs() const {
    return client ? 1e6 * jack_get_buffer_size(client) / jack_get_sample_rate(client) : 0.0;
  }

  static int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  std::vector<Arrival> Arrivals() {
    std::lock_guard<std::mutex> lock(mutex);
    return arrivals;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    arrivals.clear();
    departures.clear();
  }
  std::vector<Departure> Departures() {
    std::lock_guard<std::mutex> lock(mutex);
    return departures;
  }
  uint32_t SampleRate() const { return client ? jack_get_sample_rate(client) : 0; }
  // Sends a message at the frame of timeUs (at once when that is already past). Messages are
  // given in time order.
  void SendAt(uint32_t message, int64_t timeUs) {
    std::lock_guard<std::mutex> lock(mutex);
    outgoing.push_back({timeUs, message});
  }
  void Send(uint32_t message) { SendAt(message, 0); }

private:
  static int Xrun(void* arg) {
    auto* self = static_cast<JackFrameProbe*>(arg);
    self->xruns.fetch_add(1);
    std::lock_guard<std::mutex> lock(self->xrunMutex);
    if (self->xrunTimes.size() < self->xrunTimes.capacity()) self->xrunTimes.push_back(NowUs());
    return 0;
  }
  static int Process(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<JackFrameProbe*>(arg);
    std::lock_guard<std::mutex> lock(self->mutex);
    const jack_nframes_t first = jack_last_frame_time(self->client);
    const int64_t shift = static_cast<int64_t>(jack_get_time()) - NowUs();
    if (self->cycles++ && first != self->lastFirst + frames && self->gaps.size() < self->gaps.capacity()) {
      const int64_t from = static_cast<int64_t>(jack_frames_to_time(self->client, self->lastFirst + frames)) - shift;
      self->gaps.push_back({from, static_cast<int64_t>(jack_frames_to_time(self->client, first)) - shift - from});
    }
    self->lastFirst = first;
    void* inBuffer = jack_port_get_buffer(self->in, frames);
    self->lostEvents += static_cast<long>(jack_midi_get_lost_event_count(inBuffer));
    for (uint32_t i = 0, n = jack_midi_get_event_count(inBuffer); i < n; ++i) {
      jack_midi_event_t e;
      if (jack_midi_event_get(&e, inBuffer, i) != 0) continue;
      uint32_t m = 0;
      for (size_t b = 0; b < e.size && b < 3; ++b) m |= static_cast<uint32_t>(e.buffer[b]) << (8 * b);
      self->arrivals.push_back({static_cast<int64_t>(jack_frames_to_time(self->client, first + e.time)) - shift, m, first + e.time});
    }
    void* outBuffer = jack_port_get_buffer(self->out, frames);
    jack_midi_clear_buffer(outBuffer);
    const int64_t end = static_cast<int64_t>(jack_frames_to_time(self->client, first + frames)) - shift;
    jack_nframes_t offset = 0;
    std::vector<Outgoing> later;
    for (const Outgoing& o : self->outgoing) {
      if (o.timeUs >= end) {
        later.push_back(o);
        continue;
      }
      if (o.timeUs + shift > 0) {
        int32_t into = static_cast<int32_t>(jack_time_to_frames(self->client, static_cast<jack_time_t>(o.timeUs + shift)) - first);
        if (into > static_cast<int32_t>(offset)) offset = std::min<jack_nframes_t>(static_cast<jack_nframes_t>(into), frames - 1);
      }
      unsigned char bytes[3] = {static_cast<unsigned char>(o.message), static_cast<unsigned char>(o.message >> 8),
                                static_cast<unsigned char>(o.message >> 16)};
      jack_midi_event_write(outBuffer, offset, bytes, (o.message & 0xE0) == 0xC0 ? 2 : 3);
      if (self->departures.size() < self->departures.capacity())
        self->departures.push_back({o.timeUs, static_cast<int64_t>(jack_frames_to_time(self->client, first + offset)) - shift,
                                    o.message, first + offset});
    }
    self->outgoing.swap(later);
    return 0;
  }
  struct Outgoing {
    int64_t timeUs;
    uint32_t message;
  };
  jack_client_t* client = nullptr;
  jack_port_t* in = nullptr;
  jack_port_t* out = nullptr;
  std::mutex mutex;
  std::vector<Arrival> arrivals;
  std::vector<Outgoing> outgoing;
  std::vector<Departure> departures;
  std::vector<Gap> gaps;
  uint64_t cycles = 0;
  jack_nframes_t lastFirst = 0;
  long lostEvents = 0;
  std::atomic<int> xruns{0};
  std::mutex xrunMutex;
  std::vector<int64_t> xrunTimes;
};
