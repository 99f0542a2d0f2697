// The only duration and clock texts of the pages. Both round up to whole
// seconds so a countdown never shows 0 while time is still left.

function wholeSeconds(seconds) {
  const s = Math.ceil(seconds);
  return s > 0 ? s : 0;
}

function split(seconds) {
  const s = wholeSeconds(seconds);
  return { s, h: Math.floor(s / 3600), m: Math.floor((s % 3600) / 60), r: s % 60 };
}

const twoDigits = (n) => String(n).padStart(2, "0");

// 59 -> "59s", 61 -> "1m 1s", 600 -> "10m", 7325 -> "2h 2m".
export function formatDuration(seconds) {
  const { s, h, m, r } = split(seconds);
  if (s < 60) return `${s}s`;
  if (h > 0) return `${h}h ${m}m`;
  if (m >= 10 || r === 0) return `${m}m`;
  return `${m}m ${r}s`;
}

// 65 -> "1:05", 3725 -> "1:02:05".
export function formatClock(seconds) {
  const { h, m, r } = split(seconds);
  if (h > 0) return `${h}:${twoDigits(m)}:${twoDigits(r)}`;
  return `${m}:${twoDigits(r)}`;
}
