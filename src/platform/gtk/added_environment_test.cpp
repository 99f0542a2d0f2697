#include "src/platform/gtk/added_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace zembo::platform {
namespace {

using ::testing::Contains;
using ::testing::Not;

TEST(AddedEnvironment, StartedProgramsGetTheEnvironmentZemboWasGivenWithTheUsersOwnSettings) {
  ::setenv("ZEMBO_TEST_GIVEN", "kept", 1);
  ::setenv("ZEMBO_TEST_USERS_OWN", "theirs", 1);
  ::unsetenv("ZEMBO_TEST_ADDED");
  ::unsetenv("ZEMBO_TEST_ADDED_FOR_A_WHILE");

  EXPECT_TRUE(add_environment_variable("ZEMBO_TEST_ADDED", "1"));
  EXPECT_FALSE(add_environment_variable("ZEMBO_TEST_USERS_OWN", "1"));
  EXPECT_TRUE(add_environment_variable("ZEMBO_TEST_ADDED_FOR_A_WHILE", "1"));
  // Zembo itself (and so WebKit's processes) runs with what it added.
  EXPECT_STREQ(std::getenv("ZEMBO_TEST_ADDED"), "1");
  EXPECT_STREQ(std::getenv("ZEMBO_TEST_USERS_OWN"), "theirs");

  remove_added_environment_variable("ZEMBO_TEST_ADDED_FOR_A_WHILE");
  remove_added_environment_variable("ZEMBO_TEST_USERS_OWN");  // not Zembo's to remove
  EXPECT_EQ(std::getenv("ZEMBO_TEST_ADDED_FOR_A_WHILE"), nullptr);
  EXPECT_STREQ(std::getenv("ZEMBO_TEST_USERS_OWN"), "theirs");

  const std::vector<std::string> started = environment_for_started_programs();
  EXPECT_THAT(started, Contains("ZEMBO_TEST_GIVEN=kept"));
  EXPECT_THAT(started, Contains("ZEMBO_TEST_USERS_OWN=theirs"));
  EXPECT_THAT(started, Not(Contains(::testing::StartsWith("ZEMBO_TEST_ADDED"))));

  // Set again by hand after Zembo removed its own: it is the user's now.
  ::setenv("ZEMBO_TEST_ADDED_FOR_A_WHILE", "later", 1);
  EXPECT_THAT(environment_for_started_programs(), Contains("ZEMBO_TEST_ADDED_FOR_A_WHILE=later"));
}

}  // namespace
}  // namespace zembo::platform
