/*
 * Runs `persist_runtime` on a fixture with real storage and a fixed clock, then compares the stamp
 * held by the scheduler with the one read back from disk. The cases are a good save, a failed save
 * and a poisoned lock. The last test drives `RuntimeSaveOrder` directly, saving two generations in
 * reverse.
 */
#include "src/state/persist_runtime.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/storage/storage_test_folder.h"
#include "src/state/testing/state_fixture.h"

namespace zembo::state {
namespace {

using testing::StateFixture;

std::string saved_stamp(const StateFixture& fixture) {
  auto loaded = fixture.state->storage.load_state();
  EXPECT_TRUE(loaded);
  return loaded ? loaded->record.last_saved_at : "";
}

// Takes the scheduler lock itself, so the caller must hold no guard on it: the mutex is not
// recursive.
std::string stamp_in_memory(StateFixture& fixture) {
  auto scheduler = fixture.state->scheduler_lock.lock();
  return scheduler ? (*scheduler)->state().last_saved_at : "";
}

TEST(PersistRuntime, StampsTheStateAndSavesIt) {
  StateFixture fixture;
  // 1,250 ms after 10:00:00 gives 10:00:01.250 in both places.
  fixture.clock->set(testing::kStartMs + 1'250);
  ASSERT_TRUE(persist_runtime(*fixture.state));
  EXPECT_EQ(stamp_in_memory(fixture), "2026-03-02T10:00:01.250+00:00");
  EXPECT_EQ(saved_stamp(fixture), "2026-03-02T10:00:01.250+00:00");
}

TEST(PersistRuntime, AFailedSaveReportsTheStorageTextAndKeepsTheNewStamp) {
  StateFixture fixture;
  // A folder where the state file goes cannot be replaced by a file.
  std::filesystem::create_directories(fixture.paths().state_file / "blocker");
  fixture.clock->set(testing::kStartMs + 5'000);

  auto saved = persist_runtime(*fixture.state);

  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with("Atomic file replacement failed: ") || saved.error().starts_with("I/O error: "))
      << saved.error();
  // The stamp is set before the save is tried, so the failure leaves it in memory. A whole second
  // is printed without a fraction.
  EXPECT_EQ(stamp_in_memory(fixture), "2026-03-02T10:00:05+00:00");
}

TEST(PersistRuntime, APoisonedSchedulerLockSavesNothing) {
  StateFixture fixture;
  fixture.state->scheduler_lock.mark_poisoned();
  auto saved = persist_runtime(*fixture.state);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "poisoned lock: another task failed inside");
  // The refusal comes before the copy is made, so storage is never reached.
  EXPECT_FALSE(std::filesystem::exists(fixture.paths().state_file));
}

// A copy taken earlier but saved later (a periodic save still under way when
// the stop saves) must not overwrite the newer file.
TEST(RuntimeSaveOrder, AnOlderCopySavedLastIsSkipped) {
  StateFixture fixture;
  RuntimeSaveOrder order;
  PersistedState older = PersistedState::defaults_at(testing::kStartMs);
  older.last_saved_at = "older";
  PersistedState newer = older;
  newer.last_saved_at = "newer";
  const auto older_generation = order.next_generation();
  const auto newer_generation = order.next_generation();

  // Generation 2 is written first; generation 1 is then below the last written and returns success
  // without touching the file.
  ASSERT_TRUE(order.save(newer_generation, fixture.state->storage, newer));
  ASSERT_TRUE(order.save(older_generation, fixture.state->storage, older));

  EXPECT_EQ(saved_stamp(fixture), "newer");
}

}  // namespace
}  // namespace zembo::state
