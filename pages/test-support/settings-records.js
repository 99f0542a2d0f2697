// Settings and classification rules as the host sends them: the factory
// settings, and one rule per call.

const factoryBreaks = [
  ["blink", "Blink", 300, 5, 1, "mint", "Close your eyes softly, then blink slowly and fully."],
  ["lookaway", "Look Away", 600, 10, 2, "sky", "Find the farthest point you can see and let your focus settle."],
  ["posture", "Correct Posture", 1800, 20, 3, "coral", "Feet grounded. Shoulders loose. Crown of your head rising."],
  ["walk", "Walk Away", 2700, 300, 4, "sun", "Leave the screen behind and move through another room."],
];

// A fresh copy every call, with the groups given in `changes` merged over
// the factory values ({ experience: { theme: "dark" } }).
export function factorySettings(changes = {}) {
  const settings = {
    schemaVersion: 3,
    breaks: factoryBreaks.map(([id, name, intervalSecs, durationSecs, priority, accent, guidance]) => ({
      id,
      name,
      intervalSecs,
      durationSecs,
      priority,
      enabled: true,
      accent,
      guidance,
    })),
    schedule: { enabled: false, activeDays: [0, 1, 2, 3, 4], startTime: "09:00", endTime: "18:00" },
    experience: {
      theme: "system",
      soundEnabled: true,
      warningSecs: 5,
      reducedMotion: false,
      startWithWindows: true,
      idleThresholdSecs: 60,
    },
    activity: { consented: false, enabled: false, idleCutoffSecs: 300, retentionDays: 90, excludedApps: [] },
  };
  for (const [group, values] of Object.entries(changes)) {
    settings[group] = Array.isArray(values) ? values : { ...settings[group], ...values };
  }
  return settings;
}

// Consented and tracking, as most activity-tab cases need.
export const trackingSettings = (activity = {}) => factorySettings({ activity: { consented: true, enabled: true, ...activity } });

let nextRuleId = 1;

export function classificationRule(changes = {}) {
  const id = nextRuleId++;
  return {
    id,
    sourceKind: "application",
    matcher: `app:editor-${id}.exe`,
    displayName: `Editor ${id}`,
    category: "productive",
    domainWide: false,
    createdAtEpochMs: 1_765_000_000_000 + id,
    ...changes,
  };
}
