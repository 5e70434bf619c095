#include "engine/platform/pulse_output.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdint>

namespace {
// Frames rendered at once at most; a request for more is filled in pieces.
constexpr int kPieceFrames = 1024;
constexpr size_t kFrameBytes = 2 * sizeof(float);

void Unref(pa_operation* operation) {
  if (operation != nullptr) pa_operation_unref(operation);
}
}  // namespace

std::unique_ptr<PulseOutput> PulseOutput::Open(const char* clientName, int sampleRate, int periodFrames, int periods,
                                               Render render) {
  std::unique_ptr<PulseOutput> output(new PulseOutput());
  output->render = std::move(render);
  output->left.resize(kPieceFrames);
  output->right.resize(kPieceFrames);
  output->mainloop = pa_threaded_mainloop_new();
  if (output->mainloop == nullptr) return nullptr;
  output->context = pa_context_new(pa_threaded_mainloop_get_api(output->mainloop), clientName);
  if (output->context == nullptr) return nullptr;
  pa_context_set_state_callback(output->context, &PulseOutput::OnContextState, output.get());
  // Never start a server of our own: no server is "no audio output".
  if (pa_context_connect(output->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return nullptr;
  if (pa_threaded_mainloop_start(output->mainloop) < 0) return nullptr;

  pa_threaded_mainloop_lock(output->mainloop);
  bool ready = false;
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(output->context);
    if (state == PA_CONTEXT_READY) {
      ready = true;
      break;
    }
    if (!PA_CONTEXT_IS_GOOD(state)) break;
    pa_threaded_mainloop_wait(output->mainloop);
  }
  if (ready) {
    const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, static_cast<uint32_t>(sampleRate), 2};
    output->stream = pa_stream_new(output->context, "Quorla", &format, nullptr);
  }
  bool playing = false;
  if (output->stream != nullptr) {
    pa_stream_set_state_callback(output->stream, &PulseOutput::OnStreamState, output.get());
    pa_stream_set_write_callback(output->stream, &PulseOutput::OnWrite, output.get());
    // The server keeps `periods` periods and asks for one at a time, as a period-based driver.
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<uint32_t>(-1);
    buffer.tlength = static_cast<uint32_t>(static_cast<size_t>(periods) * periodFrames * kFrameBytes);
    buffer.prebuf = static_cast<uint32_t>(-1);
    buffer.minreq = static_cast<uint32_t>(periodFrames * kFrameBytes);
    buffer.fragsize = static_cast<uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(output->stream, nullptr, &buffer, flags, nullptr, nullptr) >= 0) {
      for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(output->stream);
        if (state == PA_STREAM_READY) {
          playing = true;
          break;
        }
        if (!PA_STREAM_IS_GOOD(state)) break;
        pa_threaded_mainloop_wait(output->mainloop);
      }
    }
  }
  pa_threaded_mainloop_unlock(output->mainloop);
  if (!playing) return nullptr;
  return output;
}

PulseOutput::~PulseOutput() {
  if (mainloop != nullptr) {
    pa_threaded_mainloop_lock(mainloop);
    if (stream != nullptr) {
      pa_stream_set_write_callback(stream, nullptr, nullptr);
      pa_stream_set_state_callback(stream, nullptr, nullptr);
      pa_stream_disconnect(stream);
      pa_stream_unref(stream);
    }
    if (context != nullptr) {
      pa_context_set_state_callback(context, nullptr, nullptr);
      pa_context_disconnect(context);
      pa_context_unref(context);
    }
    pa_threaded_mainloop_unlock(mainloop);
    pa_threaded_mainloop_stop(mainloop);
    pa_threaded_mainloop_free(mainloop);
  }
}

void PulseOutput::Resume() {
  if (!corked.load()) return;
  pa_threaded_mainloop_lock(mainloop);
  // Under the lock the stream's thread is not inside a write: a pause it decided is in force.
  if (corked.exchange(false) && stream != nullptr) {
    Unref(pa_stream_cork(stream, 0, nullptr, nullptr));
    // The buffer was emptied at the pause: it is filled at once, so what woke the stream is
    // heard after one buffer, as while it runs, not after the server's next request.
    const size_t writable = pa_stream_writable_size(stream);
    if (writable != static_cast<size_t>(-1) && writable > 0) Write(writable);
  }
  pa_threaded_mainloop_unlock(mainloop);
}

void PulseOutput::OnContextState(pa_context* context, void* data) {
  auto* self = static_cast<PulseOutput*>(data);
  if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) self->failed = true;
  pa_threaded_mainloop_signal(self->mainloop, 0);
}

void PulseOutput::OnStreamState(pa_stream* stream, void* data) {
  auto* self = static_cast<PulseOutput*>(data);
  if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) self->failed = true;
  pa_threaded_mainloop_signal(self->mainloop, 0);
}

void PulseOutput::OnWrite(pa_stream*, size_t bytes, void* data) { static_cast<PulseOutput*>(data)->Write(bytes); }

void PulseOutput::Write(size_t bytes) {
  // A paused stream may still be asked to top up its buffer: it is left as it is.
  if (corked.load()) return;
  size_t frames = bytes / kFrameBytes;
  while (frames > 0) {
    void* memory = nullptr;
    size_t room = frames * kFrameBytes;
    if (pa_stream_begin_write(stream, &memory, &room) < 0 || memory == nullptr) return;
    const int n = static_cast<int>(std::min<size_t>({frames, room / kFrameBytes, static_cast<size_t>(kPieceFrames)}));
    if (n <= 0) {
      pa_stream_cancel_write(stream);
      return;
    }
    const bool pause = render(left.data(), right.data(), n);
    auto* out = static_cast<float*>(memory);
    for (size_t f = 0; f < static_cast<size_t>(n); ++f) {
      out[2 * f] = left[f];
      out[2 * f + 1] = right[f];
    }
    pa_stream_write(stream, memory, static_cast<size_t>(n) * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE);
    frames -= static_cast<size_t>(n);
    if (pause) {
      // The silence still buffered is dropped: it would delay the next sound by a buffer.
      corked = true;
      Unref(pa_stream_cork(stream, 1, nullptr, nullptr));
      Unref(pa_stream_flush(stream, nullptr, nullptr));
      return;
    }
  }
}
