#include "core/activity_engine/desired_segment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zembo {
namespace {

ActivitySettings tracking_settings(std::vector<std::string> excluded = {}) {
  ActivitySettings settings = ActivitySettings::defaults();
  settings.consented = true;
  settings.enabled = true;
  settings.idle_cutoff_secs = 300;
  settings.excluded_apps = std::move(excluded);
  return settings;
}

ActivitySourceInput app(std::string executable, std::string name) {
  return ActivitySourceInput{std::move(executable), std::move(name), std::nullopt, std::nullopt,
                             ActivitySourceKind::application};
}

TEST(DesiredSegmentTest, SystemTimeFollowsItsOrderOfPrecedence) {
  struct Case {
    const char* label;
    bool paused;
    bool break_running;
    bool locked;
    bool has_source;
    std::uint64_t idle_secs;
    const char* executable;
    const char* expected_bucket;  // nullptr: the program's own activity
  };
  const Case cases[] = {
      {"plain activity", false, false, false, true, 0, "code.exe", nullptr},
      {"idle just below the cutoff", false, false, false, true, 299, "code.exe", nullptr},
      {"idle at the cutoff", false, false, false, true, 300, "code.exe", "away"},
      {"locked", false, false, true, true, 0, "code.exe", "away"},
      {"no program", false, false, false, false, 0, "code.exe", "away"},
      {"excluded program", false, false, false, true, 0, "secret.exe", "private"},
      {"away wins over excluded", false, false, true, true, 0, "secret.exe", "away"},
      {"break wins over locked, no program and idle", false, true, true, false, 9999, "code.exe", "break"},
      {"break wins over excluded", false, true, false, true, 0, "secret.exe", "break"},
      {"paused wins over everything", true, true, true, false, 9999, "secret.exe", "tracking-paused"},
  };
  const ActivitySettings settings = tracking_settings({"secret.exe"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ActivityTick tick{"2026-03-15", std::nullopt, 0, 1.0, c.idle_secs, c.locked, c.break_running};
    if (c.has_source) tick.source = app(c.executable, "Some program");
    const auto segment = system_segment(tick, settings, c.paused);
    if (c.expected_bucket == nullptr) {
      EXPECT_FALSE(segment.has_value());
      continue;
    }
    ASSERT_TRUE(segment.has_value());
    EXPECT_EQ(segment->bucket, c.expected_bucket);
    EXPECT_EQ(segment->key, std::string("system:") + c.expected_bucket);
    EXPECT_FALSE(segment->source_id.has_value());
    EXPECT_EQ(segment->credited, std::string(c.expected_bucket) == "private");
    const std::optional<ActivityCategory> category =
        std::string(c.expected_bucket) == "break" ? std::optional(ActivityCategory::break_) : std::nullopt;
    EXPECT_EQ(segment->category, category);
  }
}

TEST(DesiredSegmentTest, ExcludedProgramsMatchExecutableOrNameIgnoringAsciiCaseOnly) {
  struct Case {
    std::vector<std::string> excluded;
    const char* executable;
    const char* name;
    bool excluded_expected;
  };
  const Case cases[] = {
      {{"SLACK.exe"}, "slack.EXE", "Slack", true},
      {{"secret notes"}, "notes.exe", "Secret Notes", true},
      {{"other.exe", "NOTES.EXE"}, "notes.exe", "Notes", true},
      {{"slack"}, "slack.exe", "Slack chat", false},          // whole texts only
      {{" slack.exe"}, "slack.exe", "Slack", false},          // entries are not trimmed
      {{"slack.exe"}, "slack.exe ", "Slack ", false},         // nor is the input
      {{"\xC3\x84pfel.exe"}, "\xC3\xA4pfel.exe", "x", false},  // only ASCII letters fold
      {{}, "slack.exe", "Slack", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.executable) + " / " + c.name);
    EXPECT_EQ(is_excluded_app(tracking_settings(c.excluded), app(c.executable, c.name)), c.excluded_expected);
  }
}

TEST(DesiredSegmentTest, MemoryKeyLowersExecutableAndDomainButKeepsTheTitle) {
  EXPECT_EQ(memory_key(app(" Code.EXE", "Code")), "application| code.exe||");
  const ActivitySourceInput page{"Chrome.exe", "Chrome", "WWW.Example.COM", "Inbox (3)", ActivitySourceKind::browser};
  EXPECT_EQ(memory_key(page), "browser|chrome.exe|www.example.com|Inbox (3)");
}

TEST(DesiredSegmentTest, ActivityIsCreditedAndKeyedByInputAndIdentity) {
  const ResolvedSource source{"app:code.exe", 12, ActivityCategory::productive};
  const ActivitySourceInput input = app("code.exe", "Code");
  const DesiredSegment segment = activity_segment(input, "application|code.exe||", source);
  EXPECT_EQ(segment, (DesiredSegment{12, "application|code.exe|||app:code.exe", "activity", true,
                                     ActivityCategory::productive, input}));
}

TEST(DesiredSegmentTest, TrackingNeedsConsentAndTheSwitch) {
  ActivitySettings settings = tracking_settings();
  EXPECT_TRUE(tracking_is_on(settings));
  settings.enabled = false;
  EXPECT_FALSE(tracking_is_on(settings));
  settings.enabled = true;
  settings.consented = false;
  EXPECT_FALSE(tracking_is_on(settings));
}

}  // namespace
}  // namespace zembo
