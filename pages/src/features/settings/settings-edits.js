// Edits of the local settings copy. Each returns a new record in which only
// the edited field differs, so every field the page does not show goes back
// to the host exactly as it came.

export function withBreak(settings, breakId, changes) {
  return {
    ...settings,
    breaks: settings.breaks.map((item) => (item.id === breakId ? { ...item, ...changes } : item)),
  };
}

// group is one of "schedule", "experience", "activity".
export function withGroup(settings, group, changes) {
  return { ...settings, [group]: { ...settings[group], ...changes } };
}

// A listed day is removed; any other is added, keeping the list ascending
// and free of repeats.
export function toggledDays(days, day) {
  if (days.includes(day)) return days.filter((listed) => listed !== day);
  return [...days, day].sort((a, b) => a - b);
}
