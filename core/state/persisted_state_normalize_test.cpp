/*
 * Checks how normalize repairs a state, at a fixed instant so that results repeat. Two case tables
 * cover the upgrade of old versions, one for the grace period and one for the shield, each with
 * newer-version rows that show the upgrade being skipped. Plain tests then cover the steps that
 * run for every version: timers matched to the break list, and references to unknown or disabled
 * breaks dropped.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include "core/state/persisted_state.h"

namespace zembo {
namespace {

constexpr std::int64_t kNow = 1'700'000'000'000;

// A state with a timer for every factory break.
PersistedState factory_state(std::uint32_t version) {
  PersistedState s = PersistedState::defaults_at(kNow);
  s.schema_version = version;
  for (const auto& b : Settings::defaults().breaks) s.timers[b.id] = TimerRuntime{};
  return s;
}

// An id that matches no break leaves the settings unchanged, so a misspelt id would quietly turn a
// case into one about the defaults.
Settings with_disabled(std::string_view id) {
  Settings settings = Settings::defaults();
  for (auto& b : settings.breaks) {
    if (b.id == id) b.enabled = false;
  }
  return settings;
}

struct GraceCase {
  const char* name;
  std::uint32_t version;
  std::optional<std::int64_t> grace;
  // Set apart from the expected result where a row must show a replacement: in v1_past 7 has to
  // become 0, while the version 2 row keeps its 500 despite a grace end.
  double quiet_before;
  double quiet_after;

  friend void PrintTo(const GraceCase& c, std::ostream* os) { *os << c.name; }
};

class LegacyGraceTest : public ::testing::TestWithParam<GraceCase> {};

TEST_P(LegacyGraceTest, GraceBecomesQuietTimeOnlyForOldVersions) {
  const GraceCase& c = GetParam();
  PersistedState s = factory_state(c.version);
  s.grace_until_epoch_ms = c.grace;
  s.quiet_remaining_secs = c.quiet_before;
  s.normalize(Settings::defaults(), kNow);
  EXPECT_EQ(s.quiet_remaining_secs, c.quiet_after);
  EXPECT_EQ(s.schema_version, 2u);
  EXPECT_EQ(s.grace_until_epoch_ms, std::nullopt);
  EXPECT_EQ(s.to_pretty_text().find("grace"), std::string::npos);
}

constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();

// For versions 0 and 1, 30'500 ms ahead gives 30.5 s, 90'000 is held to 60, and an end 1 ms past
// gives -0.001, raised to 0. Without a grace end the stored quiet time stays at 500, because the
// limit of 60 applies only to a converted grace. The far end gives a huge difference held to 60;
// the near end would overflow the subtraction, saturates at the minimum and ends as 0.
INSTANTIATE_TEST_SUITE_P(Cases, LegacyGraceTest,
                         ::testing::Values(GraceCase{"v1_ahead_30_5", 1, kNow + 30'500, 0, 30.5},
                                           GraceCase{"v1_ahead_90", 1, kNow + 90'000, 0, 60},
                                           GraceCase{"v1_past", 1, kNow - 1, 7, 0},
                                           GraceCase{"v0_ahead_10", 0, kNow + 10'000, 0, 10},
                                           GraceCase{"v1_without_grace_keeps_quiet", 1, std::nullopt, 500, 500},
                                           GraceCase{"v2_keeps_quiet_and_drops_grace", 2, kNow + 30'000, 500, 500},
                                           GraceCase{"v7_is_treated_as_current", 7, kNow + 30'000, 3, 3},
                                           GraceCase{"v1_grace_at_the_far_end", 1, kMax, 0, 60},
                                           GraceCase{"v1_grace_at_the_near_end", 1, kMin, 9, 0}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct ShieldCase {
  const char* name;
  std::uint32_t version;
  Settings settings;
  std::optional<std::int64_t> lookaway_snooze, posture_snooze;
  std::optional<std::string> shield_before, shield_after;

  friend void PrintTo(const ShieldCase& c, std::ostream* os) { *os << c.name; }
};

class ShieldChoiceTest : public ::testing::TestWithParam<ShieldCase> {};

// From version 2 on, a stored shield stays even with nothing snoozed, provided it names an enabled
// break. For older versions the stored one is thrown away and chosen again from the snoozed
// breaks.
TEST_P(ShieldChoiceTest, ShieldIsChosenAfreshOnlyForOldVersions) {
  const ShieldCase& c = GetParam();
  PersistedState s = factory_state(c.version);
  s.timers["lookaway"].snoozed_until_epoch_ms = c.lookaway_snooze;
  s.timers["posture"].snoozed_until_epoch_ms = c.posture_snooze;
  s.priority_shield_break_id = c.shield_before;
  s.normalize(c.settings, kNow);
  EXPECT_EQ(s.priority_shield_break_id, c.shield_after);
}

const Settings kDefaults = Settings::defaults();
Settings equal_priorities() {
  Settings s = Settings::defaults();
  s.breaks[1].priority = 3;  // lookaway now ties posture, which comes later
  return s;
}

// For old versions a snooze must end after kNow to count: an end equal to kNow is over, which
// leaves no candidate and clears the stored walk. With posture disabled, lookaway wins although
// posture has the higher priority. In the tie row both have priority 3, and posture, met later in
// the list, replaces lookaway.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShieldChoiceTest,
    ::testing::Values(
        ShieldCase{"future_snooze_wins_over_past", 1, kDefaults, kNow + 60'000, kNow - 60'000, std::nullopt,
                   "lookaway"},
        ShieldCase{"higher_priority_wins", 1, kDefaults, kNow + 60'000, kNow + 60'000, std::nullopt, "posture"},
        ShieldCase{"disabled_break_is_no_candidate", 1, with_disabled("posture"), kNow + 60'000, kNow + 60'000,
                   std::nullopt, "lookaway"},
        ShieldCase{"snooze_ending_now_is_over", 1, kDefaults, kNow, std::nullopt, "walk", std::nullopt},
        ShieldCase{"nothing_snoozed_clears_stored_shield", 1, kDefaults, std::nullopt, kNow - 1, "walk", std::nullopt},
        ShieldCase{"tie_goes_to_later_break", 0, equal_priorities(), kNow + 1, kNow + 1, std::nullopt, "posture"},
        ShieldCase{"v2_keeps_unsnoozed_shield", 2, kDefaults, std::nullopt, std::nullopt, "walk", "walk"},
        ShieldCase{"v2_drops_shield_of_disabled_break", 2, with_disabled("walk"), std::nullopt, std::nullopt, "walk",
                   std::nullopt},
        ShieldCase{"v2_drops_shield_of_unknown_break", 2, kDefaults, std::nullopt, std::nullopt, "gone", std::nullopt}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A disabled break is still listed, so the posture timer keeps its values, while walk leaves the
// list and its timer goes. The pause end lies in the past to show that normalize leaves the pause
// fields alone.
TEST(PersistedStateNormalize, TimersFollowTheBreakList) {
  Settings settings = with_disabled("posture");
  settings.breaks.pop_back();  // walk removed
  settings.breaks.push_back({"stretch", "Stretch", 900, 30, 2, true, "sun", "Reach up."});

  PersistedState s = factory_state(2);
  s.timers["posture"] = TimerRuntime{42.0, kNow + 5, std::nullopt};
  s.timers["blink"] = TimerRuntime{10.0, std::nullopt, std::string("posture")};     // into a disabled break
  s.timers["lookaway"] = TimerRuntime{11.0, kNow - 5, std::string("stretch")};     // into an enabled break
  s.timers["stretch"].bundled_into = "walk";                                      // into a removed break
  s.paused_until_epoch_ms = kNow - 1;
  s.paused_indefinitely = true;
  s.normalize(settings, kNow);

  ASSERT_EQ(s.timers.size(), 4u);
  EXPECT_FALSE(s.timers.contains("walk"));
  EXPECT_EQ(s.timers.at("posture"), (TimerRuntime{42.0, kNow + 5, std::nullopt}));
  EXPECT_EQ(s.timers.at("blink"), (TimerRuntime{10.0, std::nullopt, std::nullopt}));
  EXPECT_EQ(s.timers.at("lookaway"), (TimerRuntime{11.0, kNow - 5, std::string("stretch")}));
  EXPECT_EQ(s.timers.at("stretch"), TimerRuntime{});
  EXPECT_EQ(s.paused_until_epoch_ms, kNow - 1);
  EXPECT_TRUE(s.paused_indefinitely);

  const PersistedState once = s;
  // A second pass must change nothing; the version is current by now, so the later instant plays
  // no part.
  s.normalize(settings, kNow + 1'000'000);
  EXPECT_EQ(s, once);
}

TEST(PersistedStateNormalize, EmptyBreakListRemovesEveryTimer) {
  Settings settings = Settings::defaults();
  settings.breaks.clear();
  PersistedState s = factory_state(2);
  s.normalize(settings, kNow);
  EXPECT_TRUE(s.timers.empty());
}

}  // namespace
}  // namespace zembo
