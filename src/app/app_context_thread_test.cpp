#include "src/app/app_context_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

namespace zembo::app {
namespace {

// The default stack of new threads, lowered for one test so that a thread
// created without asking for its size shows it; put back afterwards.
class SmallDefaultStack {
 public:
  explicit SmallDefaultStack(std::size_t bytes) {
    pthread_getattr_default_np(&saved_);
    pthread_attr_t small;
    pthread_attr_init(&small);
    pthread_attr_setstacksize(&small, bytes);
    EXPECT_EQ(pthread_setattr_default_np(&small), 0);
    pthread_attr_destroy(&small);
  }
  ~SmallDefaultStack() {
    pthread_setattr_default_np(&saved_);
    pthread_attr_destroy(&saved_);
  }
  SmallDefaultStack(const SmallDefaultStack&) = delete;
  SmallDefaultStack& operator=(const SmallDefaultStack&) = delete;

 private:
  pthread_attr_t saved_{};
};

TEST(AppContextThread, BuildsOnAThreadWithAnEightMiBStack) {
  // Most systems give threads 8 MiB anyway; the context thread must not rely on it.
  SmallDefaultStack small_default(256 * 1024);
  std::size_t stack = 0;
  std::string name;
  ContextBuild built = build_context_on_large_stack([&]() -> shell::Result<shell::AppContext> {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    char buffer[32] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
    return build_app_context();
  });
  ASSERT_EQ(built.failure, ContextBuild::Failure::none) << built.error;
  EXPECT_GE(stack, context_thread_stack_bytes);
  EXPECT_EQ(name, "zembo-context");
  ASSERT_TRUE(built.context);
  EXPECT_EQ(built.context->config.identifier, "com.dunmo.zembo");
  EXPECT_EQ(built.context->config.windows.size(), 3u);
}

TEST(AppContextThread, AFailedBuildIsReported) {
  ContextBuild built = build_context_on_large_stack(
      []() -> shell::Result<shell::AppContext> { return std::unexpected(std::string("no assets")); });
  EXPECT_EQ(built.failure, ContextBuild::Failure::build_failed);
  EXPECT_EQ(built.error, "no assets");
}

}  // namespace
}  // namespace zembo::app
