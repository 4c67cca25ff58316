#include "util/task_thread.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace selvane {
namespace {

// The tasks run one at a time, in the order they were handed over: each has ended, and what it
// did is seen, once Wait returns.
TEST(TaskThreadTest, EachTaskHasEndedWhenWaitReturns) {
  TaskThread thread;
  EXPECT_FALSE(thread.Busy());
  std::vector<int> done;
  for (int task = 0; task < 3; ++task) {
    thread.Start([&done, task] { done.push_back(task); });
    EXPECT_TRUE(thread.Busy());
    thread.Wait();
    EXPECT_FALSE(thread.Busy());
    EXPECT_EQ(done.size(), static_cast<std::size_t>(task) + 1);
  }
  EXPECT_EQ(done, (std::vector<int>{0, 1, 2}));
}

// What a task raises, the Wait for it raises, once: the next task runs as any other.
TEST(TaskThreadTest, WaitRaisesWhatTheTaskRaised) {
  TaskThread thread;
  thread.Start([] { throw std::runtime_error("no forms"); });
  EXPECT_THROW(thread.Wait(), std::runtime_error);
  bool ran = false;
  thread.Start([&ran] { ran = true; });
  EXPECT_NO_THROW(thread.Wait());
  EXPECT_TRUE(ran);
}

// An object that goes before its task was waited for ends after that task, not before it: what
// the task uses may go right after the object.
TEST(TaskThreadTest, EndsAfterTheTaskUnderWay) {
  bool ran = false;
  {
    TaskThread thread;
    thread.Start([&ran] { ran = true; });
  }
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace selvane
