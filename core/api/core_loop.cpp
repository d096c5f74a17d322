/*
 * Runs posted tasks and due timers one at a time on a single thread, with one mutex guarding the
 * queue, the timers and the stop flag. Callers only change entries and signal; run() takes them
 * out and releases the mutex while it executes them, so a task may itself post, or set and cancel
 * timers. Posters reach the loop through a shared gate, which stop() empties first.
 */
#include "core/api/core_loop.hpp"

#include <exception>

namespace veldo::api {

CoreLoop::CoreLoop() : gate_(std::make_shared<Gate>()), thread_([this] { run(); }) { gate_->loop = this; }

CoreLoop::~CoreLoop() { stop(); }

void CoreLoop::post(std::function<void()> task) {
  {
    std::lock_guard lock(mu_);
    if (stopping_) return;
    queue_.push_back(std::move(task));
  }
  cv_.notify_one();
}

int CoreLoop::addTimer(int ms, int periodMs, std::function<void()> task) {
  std::lock_guard lock(mu_);
  int id = nextTimerId_++;
  timers_.emplace(Clock::now() + std::chrono::milliseconds(ms), Timer{id, periodMs, std::move(task)});
  cv_.notify_one();
  return id;
}

int CoreLoop::after(int ms, std::function<void()> task) { return addTimer(ms, 0, std::move(task)); }

// The period is at least 1, because run() takes a period of 0 for a one-shot timer.
int CoreLoop::every(int ms, std::function<void()> task) { return addTimer(ms, ms > 0 ? ms : 1, std::move(task)); }

void CoreLoop::cancel(int timerId) {
  std::lock_guard lock(mu_);
  for (auto it = timers_.begin(); it != timers_.end(); ++it)
    if (it->second.id == timerId) {
      timers_.erase(it);
      return;
    }
}

bool CoreLoop::onCoreThread() const { return std::this_thread::get_id() == thread_.get_id(); }

CoreLoop::Poster CoreLoop::poster() {
  return [gate = gate_](std::function<void()> task) {
    // The gate stays locked during post(), so stop() cannot finish, nor the loop go away, halfway
    // through it.
    std::lock_guard lock(gate->mu);
    if (gate->loop) gate->loop->post(std::move(task));
  };
}

void CoreLoop::background(std::function<void(const Poster&)> work) {
  std::thread([work = std::move(work), post = poster()] {
    try {
      work(post);
    } catch (...) {
      // Background work reports through the poster; nothing may escape a thread.
    }
  }).detach();
}

void CoreLoop::stop() {
  {
    std::lock_guard gate(gate_->mu);
    gate_->loop = nullptr;
  }
  {
    std::lock_guard lock(mu_);
    if (stopping_ && !thread_.joinable()) return;
    stopping_ = true;
  }
  cv_.notify_all();
  // A task that calls stop() cannot join its own thread; a later stop() from another thread, such
  // as the destructor's, does.
  if (thread_.joinable() && !onCoreThread()) thread_.join();
}

void CoreLoop::run() {
  std::unique_lock lock(mu_);
  while (!stopping_) {
    if (!queue_.empty()) {
      auto task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      try {
        task();
      } catch (...) {
        // A task reports its own failures; one that escapes must not end the core thread.
      }
      lock.lock();
      continue;
    }
    if (!timers_.empty() && timers_.begin()->first <= Clock::now()) {
      auto node = timers_.extract(timers_.begin());
      Timer timer = std::move(node.mapped());
      // Re-armed under the same id before it runs, so that its own task can cancel it. The next
      // time counts from now, so missed periods are not made up.
      if (timer.periodMs > 0)
        timers_.emplace(Clock::now() + std::chrono::milliseconds(timer.periodMs),
                        Timer{timer.id, timer.periodMs, timer.task});
      lock.unlock();
      try {
        timer.task();
      } catch (...) {
      }
      lock.lock();
      continue;
    }
    if (timers_.empty())
      cv_.wait(lock);
    else
      cv_.wait_until(lock, timers_.begin()->first);
  }
  // Tasks still queued are dropped; callers waiting in call() get a broken promise.
  queue_.clear();
}

}  // namespace veldo::api
