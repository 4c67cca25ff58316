// A thread of its own that runs the tasks handed to it, one at a time, and hands back what a task
// raised. A general utility: it knows nothing of the tool, and any part may use it where a piece
// of work is to overlap the caller's own.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace selvane {

// Start hands the thread the next task once the last has been waited for, Wait waits for it to
// end and raises what it raised. The thread is made at the first task and ends with the object,
// after the task under way. Where the system gives no thread, each task runs in Start instead:
// slower, but the same.
class TaskThread {
 public:
  TaskThread() = default;
  TaskThread(const TaskThread&) = delete;
  TaskThread& operator=(const TaskThread&) = delete;
  ~TaskThread();

  void Start(std::function<void()> task);

  // Whether a task was started and not waited for.
  bool Busy() const { return busy_; }

  void Wait();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> task_;  // handed over, not yet taken by the thread
  bool running_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;  // what the last task raised
  bool busy_ = false;           // of the starting thread alone
  bool noThread_ = false;       // the system gave none: the tasks run in Start
  std::thread thread_;
};

}  // namespace selvane
