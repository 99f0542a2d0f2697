import { formatDuration } from "../../format/duration.js";

// Everything the quick panel says is derived from the latest snapshot and
// tracking status; nothing here is stored between renders.

const SESSION_TARGET_FALLBACK_SECS = 7200;

// A timer is bundled when it names another break; null, a missing key and the
// empty text all mean it stands on its own.
const isBundled = (timer) => Boolean(timer.bundledInto);

export function statusText(snapshot) {
  if (snapshot.paused) return snapshot.pauseLabel ?? snapshot.status;
  if (snapshot.quietRemainingSecs > 0) {
    return `Reminders quiet for ${formatDuration(snapshot.quietRemainingSecs)} active time`;
  }
  return snapshot.status;
}

// The enabled, unbundled timer due soonest; on a tie the one the host lists
// first. Array sort is stable, so equal times keep the snapshot's order.
export function nextBreak(snapshot) {
  const candidates = snapshot.timers.filter((timer) => timer.enabled && !isBundled(timer));
  const [first] = [...candidates].sort((a, b) => a.remainingSecs - b.remainingSecs);
  if (!first) return { name: "All breaks disabled", time: "--", accent: "mint" };
  return { name: first.name, time: formatDuration(first.remainingSecs), accent: first.accent };
}

export function bundleText(timer, snapshot) {
  if (!isBundled(timer)) return null;
  const targetId = timer.bundledInto;
  const target = snapshot.timers.find((candidate) => candidate.id === targetId);
  const targetName = target ? target.name : "superior break";
  const covered =
    (target && target.snoozed) || snapshot.warning?.breakId === targetId || snapshot.activeBreak?.breakId === targetId;
  if (covered) return `Covered by ${targetName}`;
  return `Bundled into ${targetName} in ${formatDuration(target ? target.remainingSecs : 0)}`;
}

// The sub-line and right-hand text of one schedule row, and its track fill.
export function timerRowTexts(timer, snapshot) {
  const percent = Math.round(timer.progress * 100) || 0;
  const fill = `${Math.min(100, Math.max(0, percent))}%`;
  if (!timer.enabled) return { subLine: "Disabled", side: "Off", fill };
  if (isBundled(timer)) return { subLine: bundleText(timer, snapshot), side: "Bundled", fill };
  const side = formatDuration(timer.remainingSecs);
  if (timer.snoozed) return { subLine: "Snoozed - lower breaks covered", side, fill };
  return { subLine: `Every ${formatDuration(timer.intervalSecs)}`, side, fill };
}

// The activity block; `tracking` is null until the first status arrives.
export function activityBlock(tracking) {
  const activeSecs = tracking?.currentSessionActiveSecs ?? 0;
  const targetSecs = tracking?.sessionTargetSecs || SESSION_TARGET_FALLBACK_SECS;
  const pending = tracking?.pendingReviews;
  return {
    fill: `${Math.min(100, (activeSecs / targetSecs) * 100)}%`,
    duration: `${formatDuration(Math.round(activeSecs))} / 2h`,
    status: tracking ? tracking.status : "Loading activity status",
    pending: pending ? `${pending} pending` : null,
  };
}
