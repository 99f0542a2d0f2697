// RuntimeSnapshot and TimerSnapshot records as the host sends them.

export function timerSnapshot(changes = {}) {
  const id = changes.id ?? "blink";
  return {
    id,
    name: changes.name ?? id,
    enabled: true,
    priority: 1,
    intervalSecs: 300,
    durationSecs: 5,
    remainingSecs: 120,
    progress: 0.6,
    accent: "mint",
    guidance: "Close your eyes softly, then blink slowly and fully.",
    snoozed: false,
    bundledInto: null,
    ...changes,
  };
}

// The factory breaks part-way through their intervals.
export function factoryTimers() {
  return [
    timerSnapshot({ id: "blink", name: "Blink", priority: 1, intervalSecs: 300, remainingSecs: 125, progress: 0.58 }),
    timerSnapshot({
      id: "lookaway",
      name: "Look Away",
      priority: 2,
      intervalSecs: 600,
      durationSecs: 10,
      remainingSecs: 425,
      progress: 0.29,
      accent: "sky",
    }),
    timerSnapshot({
      id: "posture",
      name: "Correct Posture",
      priority: 3,
      intervalSecs: 1800,
      durationSecs: 20,
      remainingSecs: 1625,
      progress: 0.1,
      accent: "coral",
    }),
    timerSnapshot({
      id: "walk",
      name: "Walk Away",
      priority: 4,
      intervalSecs: 2700,
      durationSecs: 300,
      remainingSecs: 2525,
      progress: 0.06,
      accent: "sun",
    }),
  ];
}

export function runtimeSnapshot(changes = {}) {
  return {
    status: "Protecting your focus",
    paused: false,
    pauseLabel: null,
    idleSecs: 0,
    scheduleActive: true,
    timers: factoryTimers(),
    warning: null,
    activeBreak: null,
    quietRemainingSecs: 0,
    priorityShieldBreakId: null,
    nowEpochMs: 1_765_000_000_000,
    ...changes,
  };
}
