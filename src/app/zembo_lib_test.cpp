/*
 * Checks that a failure text given to the main-thread handler ends up as exactly one ERROR line,
 * prefix included, in the application log.
 */
#include "src/app/zembo_lib.h"

#include <gtest/gtest.h>

#include "src/state/testing/state_fixture.h"

namespace zembo::zembo_lib {
namespace {

TEST(MainThreadFailure, IsOneErrorLineOfTheApplicationLog) {
  state::testing::StateFixture fixture;
  handle_main_thread_failure(fixture.app, "window gone");
  EXPECT_EQ(fixture.log_messages(), std::vector<std::string>{"[ERROR] Main thread task failed: window gone"});
}

}  // namespace
}  // namespace zembo::zembo_lib
