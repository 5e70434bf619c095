#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

// A stereo playback stream on the PulseAudio server (PipeWire's pulse server too), filled by a
// render function on the client library's own thread, and able to pause: a paused (corked)
// stream leaves the server and the process idle, where a stream fed with silence wakes both
// every period.
class PulseOutput {
public:
  // Fills `frames` frames of left and right. Returns true to pause the stream once these frames
  // are written (Resume starts it again). Runs on the stream's thread.
  using Render = std::function<bool(float* left, float* right, int frames)>;

  // Connects to the default server and opens the stream with a buffer of `periods` periods of
  // `periodFrames` frames. Null when no server answers or the stream cannot be made.
  static std::unique_ptr<PulseOutput> Open(const char* clientName, int sampleRate, int periodFrames, int periods,
                                           Render render);
  ~PulseOutput();
  PulseOutput(const PulseOutput&) = delete;
  PulseOutput& operator=(const PulseOutput&) = delete;

  // Any thread but the stream's: plays again after the render function paused the stream. The
  // first frames are rendered at once, on the calling thread.
  void Resume();
  // The server went away or refused the stream.
  bool Failed() const { return failed.load(); }

private:
  PulseOutput() = default;
  static void OnContextState(pa_context* context, void* self);
  static void OnStreamState(pa_stream* stream, void* self);
  static void OnWrite(pa_stream* stream, size_t bytes, void* self);
  void Write(size_t bytes);

  pa_threaded_mainloop* mainloop = nullptr;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  Render render;
  std::vector<float> left, right;  // one piece of rendering
  std::atomic<bool> corked{false};
  std::atomic<bool> failed{false};
};
