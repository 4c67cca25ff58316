#include "util/task_thread.h"

#include <system_error>
#include <utility>

namespace selvane {

TaskThread::~TaskThread() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable())
    thread_.join();
}

void TaskThread::Start(std::function<void()> task) {
  if (!thread_.joinable() && !noThread_) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      noThread_ = true;
    }
  }
  if (noThread_) {
    busy_ = true;
    try {
      task();
    } catch (...) {
      failure_ = std::current_exception();
    }
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    task_ = std::move(task);
    busy_ = true;
  }
  changed_.notify_all();
}

void TaskThread::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !running_ && !task_; });
  busy_ = false;
  if (failure_)
    std::rethrow_exception(std::exchange(failure_, nullptr));
}

void TaskThread::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return task_ || stopping_; });
    if (!task_)
      return;
    const std::function<void()> task = std::exchange(task_, nullptr);
    running_ = true;
    lock.unlock();
    try {
      task();
    } catch (...) {
      failure_ = std::current_exception();
    }
    lock.lock();
    running_ = false;
    changed_.notify_all();
  }
}

}  // namespace selvane
