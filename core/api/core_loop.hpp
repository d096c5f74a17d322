#pragma once
// The core thread: one queue on which every operation and every timer runs to completion,
// in order, so that no operation ever sees another half-done.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace veldo::api {

class CoreLoop {
 public:
  CoreLoop();
  ~CoreLoop();  // stops the thread after the task that runs now
  CoreLoop(const CoreLoop&) = delete;
  CoreLoop& operator=(const CoreLoop&) = delete;

  // Queues a task. Tasks posted after stop() are dropped.
  void post(std::function<void()> task);

  // Runs fn on the core thread and waits for its result. Called on the core thread
  // itself it runs at once (a task never waits for the queue it is on). Throws
  // std::future_error when the loop stops before running it.
  template <class F>
  auto call(F&& fn) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if (onCoreThread()) return fn();
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(fn));
    auto result = task->get_future();
    // The queue holds the only reference: a task dropped because the loop stopped breaks
    // its promise, so the caller gets an exception instead of waiting forever.
    post([task = std::move(task)] { (*task)(); });
    return result.get();
  }

  // Timers, run on the core thread. Returns an id for cancel().
  int after(int ms, std::function<void()> task);
  int every(int ms, std::function<void()> task);
  void cancel(int timerId);

  bool onCoreThread() const;
  void stop();

  // Posts tasks back to this loop from another thread. Safe to keep and call after the
  // loop has stopped or is gone: the task is then dropped.
  using Poster = std::function<void(std::function<void()>)>;
  Poster poster();
  // Runs slow work (a network wait) on a thread of its own, so that the core thread never
  // waits; the work hands its result back with the poster it is given.
  void background(std::function<void(const Poster&)> work);

 private:
  struct Timer {
    int id;
    int periodMs;  // 0 for a one-shot timer
    std::function<void()> task;
  };
  using Clock = std::chrono::steady_clock;
  int addTimer(int ms, int periodMs, std::function<void()> task);
  void run();

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  std::multimap<Clock::time_point, Timer> timers_;
  int nextTimerId_ = 1;
  bool stopping_ = false;
  struct Gate {
    std::mutex mu;
    CoreLoop* loop = nullptr;
  };
  std::shared_ptr<Gate> gate_;
  std::thread thread_;
};

}  // namespace veldo::api
