#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/platform/timer_service.h"

// The real timer service: one thread sleeping to absolute deadlines on std::chrono::steady_clock
// and running each due callback in turn. It asks for real-time priority and, when the system
// refuses (an ordinary user), runs at normal priority without complaint.
class ThreadTimerService : public TimerService {
public:
  enum class Priority { RealTime, Normal };
  explicit ThreadTimerService(Priority priority = Priority::RealTime);
  ~ThreadTimerService() override;

  WrappingMilliseconds NowMs() override;
  Microseconds NowUs() override;
  void GetCaps(uint32_t& minPeriod, uint32_t& maxPeriod) override;
  int BeginPeriod(uint32_t period) override;
  void EndPeriod(uint32_t period) override;
  TimerId StartOneShot(Milliseconds delay, uint32_t resolution, TimerCallback callback) override;
  TimerId StartPeriodic(Milliseconds period, uint32_t resolution, TimerCallback callback) override;
  void Kill(TimerId id) override;

  // 1 once the timer thread runs with real-time priority, 0 when it was refused or not asked.
  int RealTimeGranted() const { return realTime.load(); }

private:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    TimerId id;
    Clock::time_point deadline;
    uint64_t order;
    std::chrono::milliseconds period;  // zero for a one-shot timer
    std::shared_ptr<TimerCallback> callback;
  };
  TimerId Add(uint32_t delayMs, bool periodic, TimerCallback callback);
  void Run();

  Priority priority;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable done;
  std::vector<Timer> pending;
  TimerId nextId = 1;
  uint64_t nextOrder = 0;
  TimerId running = 0;
  Clock::time_point runningDeadline;
  bool quit = false;
  std::atomic<int> realTime{0};
  std::thread::id threadId;
  std::thread thread;
};
