import { formatDuration } from "../../format/duration.js";

// Durations on the dashboard are whole seconds, rounded half up before they
// are formatted: 59.5 s reads 1m, 59.4 s reads 59s.
export function formatSeconds(seconds) {
  return formatDuration(Math.round(seconds));
}
