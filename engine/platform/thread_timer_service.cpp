#include "engine/platform/thread_timer_service.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <algorithm>

ThreadTimerService::ThreadTimerService(Priority priority) : priority(priority) {
  thread = std::thread([this] { Run(); });
  std::lock_guard<std::mutex> lock(mutex);
  threadId = thread.get_id();
}

ThreadTimerService::~ThreadTimerService() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    quit = true;
  }
  wake.notify_all();
  thread.join();
}

WrappingMilliseconds ThreadTimerService::NowMs() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
  return WrappingMilliseconds(static_cast<uint32_t>(ms.count()));
}

// steady_clock is CLOCK_MONOTONIC on Linux, the clock jack_get_time() and ALSA's monotonic
// stamps count in, so ports can turn a due time into a frame or queue time directly.
Microseconds ThreadTimerService::NowUs() {
  return std::chrono::duration_cast<Microseconds>(Clock::now().time_since_epoch());
}

void ThreadTimerService::GetCaps(uint32_t& minPeriod, uint32_t& maxPeriod) {
  minPeriod = 1;
  maxPeriod = 1000000;
}

// The thread already sleeps with a minimal timer slack; there is no global resolution to raise.
int ThreadTimerService::BeginPeriod(uint32_t) { return 1; }
void ThreadTimerService::EndPeriod(uint32_t) {}

TimerId ThreadTimerService::StartOneShot(Milliseconds delay, uint32_t, TimerCallback callback) {
  return Add(static_cast<uint32_t>(delay.count()), false, std::move(callback));
}

TimerId ThreadTimerService::StartPeriodic(Milliseconds period, uint32_t, TimerCallback callback) {
  const uint32_t periodMs = static_cast<uint32_t>(period.count());
  return Add(periodMs == 0 ? 1 : periodMs, true, std::move(callback));
}

TimerId ThreadTimerService::Add(uint32_t delayMs, bool periodic, TimerCallback callback) {
  if (!callback) return 0;
  auto shared = std::make_shared<TimerCallback>(std::move(callback));
  auto now = Clock::now();
  std::lock_guard<std::mutex> lock(mutex);
  if (quit) return 0;
  // A timer re-armed from its own callback continues that callback's grid instead of drifting
  // by the callback's run time; when that grid point is already past, it starts anew from now.
  Clock::time_point base = now;
  if (std::this_thread::get_id() == threadId && running != 0) base = runningDeadline;
  auto delay = std::chrono::milliseconds(delayMs);
  Clock::time_point deadline = std::max(base + delay, now);
  TimerId id = nextId++;
  if (nextId == 0) nextId = 1;
  pending.push_back(
      Timer{id, deadline, nextOrder++, periodic ? delay : std::chrono::milliseconds(0), std::move(shared)});
  wake.notify_all();
  return id;
}

void ThreadTimerService::Kill(TimerId id) {
  if (id == 0) return;
  std::unique_lock<std::mutex> lock(mutex);
  pending.erase(std::remove_if(pending.begin(), pending.end(), [id](const Timer& t) { return t.id == id; }),
                pending.end());
  if (std::this_thread::get_id() == threadId) return;
  done.wait(lock, [&] { return running != id; });
}

void ThreadTimerService::Run() {
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  if (priority == Priority::RealTime) {
    sched_param param{};
    param.sched_priority = std::min(sched_get_priority_max(SCHED_FIFO), 40);
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0) realTime = 1;
  }
  std::unique_lock<std::mutex> lock(mutex);
  while (!quit) {
    if (pending.empty()) {
      wake.wait(lock);
      continue;
    }
    auto next = std::min_element(pending.begin(), pending.end(), [](const Timer& a, const Timer& b) {
      return a.deadline != b.deadline ? a.deadline < b.deadline : a.order < b.order;
    });
    auto now = Clock::now();
    if (next->deadline > now) {
      // A copy: the vector may grow, and move its elements, while the lock is released.
      Clock::time_point until = next->deadline;
      wake.wait_until(lock, until);
      continue;
    }
    TimerId id = next->id;
    Clock::time_point deadline = next->deadline;
    std::shared_ptr<TimerCallback> callback = next->callback;
    if (next->period.count() > 0) {
      next->deadline += next->period;
      // After a long stall, skip the missed periods rather than run them back to back.
      if (next->deadline + next->period < now) next->deadline = now + next->period;
      next->order = nextOrder++;
    } else {
      pending.erase(next);
    }
    running = id;
    runningDeadline = deadline;
    lock.unlock();
    (*callback)();
    lock.lock();
    running = 0;
    done.notify_all();
  }
}
