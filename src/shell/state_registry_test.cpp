/*
 * Checks that the registry hands back the very pointer first registered for a type, refuses a
 * second one, and answers null for a type it was never given, also when several threads look up at
 * once.
 */
#include "src/shell/state_registry.h"

#include <gtest/gtest.h>

#include <thread>

namespace zembo::shell {
namespace {

struct ProgramState {
  int value = 0;
};

TEST(StateRegistry, EmptyBeforeRegistrationThenTheOneInstance) {
  StateRegistry registry;
  EXPECT_EQ(registry.try_get<ProgramState>(), nullptr);

  auto first = std::make_shared<ProgramState>(ProgramState{1});
  EXPECT_TRUE(registry.manage(first));
  EXPECT_FALSE(registry.manage(std::make_shared<ProgramState>(ProgramState{2})));
  EXPECT_EQ(registry.try_get<ProgramState>(), first);
  EXPECT_EQ(registry.try_get<int>(), nullptr);
}

TEST(StateRegistry, LookupFromOtherThreadsSeesTheRegisteredInstance) {
  StateRegistry registry;
  auto state = std::make_shared<ProgramState>(ProgramState{5});
  std::atomic<int> found{0};
  std::vector<std::thread> readers;
  // Registered before a reader starts, so each of the four lookups must find 5 and the count ends
  // at 4.
  ASSERT_TRUE(registry.manage(state));
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&] {
      if (auto seen = registry.try_get<ProgramState>(); seen && seen->value == 5) ++found;
    });
  }
  for (auto& t : readers) t.join();
  EXPECT_EQ(found.load(), 4);
}

}  // namespace
}  // namespace zembo::shell
