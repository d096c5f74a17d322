/*
 * Checks which thread each piece of work lands on, and what becomes of tasks and calls that come
 * too late.
 */
#include "core/api/core_loop.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace veldo::api {
namespace {

TEST(CoreLoop, BackgroundWorkPostsItsResultToTheCoreThread) {
  CoreLoop loop;
  std::promise<bool> onCore;
  loop.background([&](const CoreLoop::Poster& post) {
    // Evaluated on the background thread; the posted task then checks the other half on the core
    // thread.
    bool offCore = !loop.onCoreThread();
    post([&, offCore] { onCore.set_value(offCore && loop.onCoreThread()); });
  });
  EXPECT_TRUE(onCore.get_future().get());
}

TEST(CoreLoop, APosterOutlivingItsLoopDropsTasks) {
  CoreLoop::Poster post;
  std::atomic<int> ran{0};
  {
    CoreLoop loop;
    post = loop.poster();
  }
  post([&] { ++ran; });  // the loop is gone: nothing runs, nothing breaks
  EXPECT_EQ(ran.load(), 0);
}

TEST(CoreLoop, ACallAfterStopThrowsInsteadOfWaitingForever) {
  CoreLoop loop;
  // From here post() refuses the task, which breaks its promise.
  loop.stop();
  EXPECT_THROW(loop.call([] { return 1; }), std::future_error);
}

}  // namespace
}  // namespace veldo::api
