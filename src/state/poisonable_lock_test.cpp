/*
 * Checks when a guard's destructor poisons its lock: it compares the exceptions in flight at its
 * end with the number at its start. The tests cover an exception leaving the holder, one already
 * unwinding when the lock was taken, and one caught inside.
 */
#include "src/state/poisonable_lock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace zembo::state {
namespace {

TEST(PoisonableLock, GivesTheValueUntilAHolderFailsInside) {
  PoisonableLock<std::string> lock(std::string("calm"));
  {
    auto guard = lock.lock();
    ASSERT_TRUE(guard);
    **guard += " and kept";
  }
  EXPECT_FALSE(lock.poisoned());

  // The throw destroys the guard during unwinding: one exception in flight against zero at entry,
  // so the lock is poisoned.
  EXPECT_THROW(
      {
        auto guard = lock.lock();
        ASSERT_TRUE(guard);
        **guard = "half changed";
        throw std::runtime_error("failed inside");
      },
      std::runtime_error);

  EXPECT_TRUE(lock.poisoned());
  auto refused = lock.lock();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "poisoned lock: another task failed inside");
  // Refusing released the mutex: asking again does not block.
  EXPECT_FALSE(lock.lock());
}

TEST(PoisonableLock, AGuardTakenWhileAnotherExceptionUnwindsIsNotBlamedForIt) {
  PoisonableLock<int> lock(1);
  struct TakesTheLockWhileUnwinding {
    PoisonableLock<int>& lock;
    ~TakesTheLockWhileUnwinding() {
      auto guard = lock.lock();
      if (guard) **guard = 2;
    }
  };
  try {
    // Destroyed by the throw below, so its guard starts and ends with one exception in flight; the
    // count has not grown.
    TakesTheLockWhileUnwinding taker{lock};
    throw std::runtime_error("elsewhere");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(lock.poisoned());
}

TEST(PoisonableLock, AFailureThatIsCaughtInsideTheHolderDoesNotPoison) {
  PoisonableLock<int> lock(1);
  {
    auto guard = lock.lock();
    try {
      throw std::runtime_error("handled here");
    } catch (const std::runtime_error&) {
    }
  }
  // The guard ended after the catch, with the count back at zero.
  EXPECT_FALSE(lock.poisoned());
  lock.mark_poisoned();
  EXPECT_TRUE(lock.poisoned());
}

}  // namespace
}  // namespace zembo::state
