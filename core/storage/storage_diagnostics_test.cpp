/*
 * Compares a whole diagnostics report with literal text, so a change to the template, the key
 * order or the number format of either record shows up here. A fixed clock and hand-set records
 * keep the text the same on each run.
 */
#include <gtest/gtest.h>

#include "core/storage/storage.h"
#include "core/storage/storage_test_folder.h"

namespace zembo {
namespace {

TEST(StorageDiagnostics, FillsTheTemplateWithBothRecordsAndNoFinalLineBreak) {
  // The folder is only printed by this call and need not exist.
  Storage storage(AppPaths::within("/data/Zembo"), std::make_shared<FixedWallClock>(testing::kMorning));
  Settings settings = Settings::defaults();
  // Keeps just the first default break, "blink", so the expected text stays short.
  settings.breaks.resize(1);
  settings.experience.theme = "dark";
  // Time 0 is what appears as the 1970 "lastSavedAt" below, apart from "Generated", which comes
  // from the clock.
  PersistedState state = PersistedState::defaults_at(0);
  state.timers["blink"] =
      TimerRuntime{.active_elapsed_secs = 12.5, .snoozed_until_epoch_ms = 1741079200000, .bundled_into = std::nullopt};
  // Printed as 300.0 below, while whole-number fields such as "intervalSecs" print without a
  // fraction.
  state.quiet_remaining_secs = 300;

  EXPECT_EQ(storage.diagnostics_text(settings, state), R"(Zembo diagnostics
Version: 2.0.0
OS: Linux
Data: /data/Zembo
Generated: 2025-03-04T09:05:07.042+00:00

Settings:
{
  "schemaVersion": 3,
  "breaks": [
    {
      "id": "blink",
      "name": "Blink",
      "intervalSecs": 300,
      "durationSecs": 5,
      "priority": 1,
      "enabled": true,
      "accent": "mint",
      "guidance": "Close your eyes softly, then blink slowly and fully."
    }
  ],
  "schedule": {
    "enabled": false,
    "activeDays": [
      0,
      1,
      2,
      3,
      4
    ],
    "startTime": "09:00",
    "endTime": "18:00"
  },
  "experience": {
    "theme": "dark",
    "soundEnabled": true,
    "warningSecs": 5,
    "reducedMotion": false,
    "startWithWindows": true,
    "idleThresholdSecs": 60
  },
  "activity": {
    "consented": false,
    "enabled": false,
    "idleCutoffSecs": 300,
    "retentionDays": 90,
    "excludedApps": []
  }
}

State:
{
  "schemaVersion": 2,
  "timers": {
    "blink": {
      "activeElapsedSecs": 12.5,
      "snoozedUntilEpochMs": 1741079200000,
      "bundledInto": null
    }
  },
  "pausedUntilEpochMs": null,
  "pausedIndefinitely": false,
  "quietRemainingSecs": 300.0,
  "priorityShieldBreakId": null,
  "lastSavedAt": "1970-01-01T00:00:00+00:00"
})");
}

}  // namespace
}  // namespace zembo
