import { ArrowRight, BellRing } from "lucide-react";
import { memo, useCallback, useRef, useState } from "react";
import { formatDuration } from "../../format/duration.js";
import { HostApi } from "../../host/host-api.js";
import { useRuntimeFeed } from "../../host/feeds.js";
import { BrandMark } from "../../shell/BrandMark.jsx";
import { useChimePerWarning } from "./use-chime-per-warning.js";
import "./warning.css";

const bellIcon = <BellRing size={20} aria-hidden="true" />;
const arrowIcon = <ArrowRight size={16} aria-hidden="true" />;
const SNOOZE_MINUTES = [1, 5, 10];

// Whole seconds until the break starts, rounded up, never below zero.
export function secondsLeft(warning, nowEpochMs) {
  if (!warning) return 0;
  return Math.max(0, Math.ceil((warning.endsAtEpochMs - nowEpochMs) / 1000));
}

// The buttons act on the warning they were drawn for: its break id goes out
// and a failure is marked against its key.
const WarningActions = memo(function WarningActions({ breakId, warningKey, busy, onStart, onSnooze }) {
  return (
    <div className="warning-actions">
      <button type="button" className="button button--primary" disabled={busy} onClick={() => onStart(breakId, warningKey)}>
        Start now {arrowIcon}
      </button>
      {SNOOZE_MINUTES.map((minutes) => (
        <button
          key={minutes}
          type="button"
          className="button button--quiet button--compact"
          disabled={busy}
          onClick={() => onSnooze(breakId, warningKey, minutes)}
        >
          +{minutes}m
        </button>
      ))}
    </div>
  );
});

// The page of the heads-up window: the coming break, its countdown and the
// choice to start now or snooze. It keeps no timer; the seconds move with
// each snapshot.
export function WarningView() {
  const snapshot = useRuntimeFeed();
  const warning = snapshot?.warning ?? null;
  const warningKey = warning ? `${warning.breakId}@${warning.endsAtEpochMs}` : null;
  useChimePerWarning(warningKey);

  // One busy flag for all four buttons. The error belongs to the warning it
  // was made for, so a later warning in the same window starts without it.
  const [busy, setBusy] = useState(false);
  const [failedFor, setFailedFor] = useState(null);
  const busyRef = useRef(false);

  const send = useCallback((request, warningKey, clearError) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    if (clearError) setFailedFor(null);
    request()
      .catch(() => setFailedFor(warningKey))
      .finally(() => {
        busyRef.current = false;
        setBusy(false);
      });
  }, []);
  // Start now leaves an earlier error line in place while it runs; a snooze
  // clears it at once.
  const onStart = useCallback((breakId, warningKey) => send(() => HostApi.startBreak(breakId), warningKey, false), [send]);
  const onSnooze = useCallback(
    (breakId, warningKey, minutes) => send(() => HostApi.snoozeBreak(breakId, minutes), warningKey, true),
    [send],
  );

  if (!warning) {
    return (
      <main className="warning-shell warning-shell--idle">
        <BrandMark size="medium" />
      </main>
    );
  }

  const { name, accent, guidance, coveredBreakNames } = warning;
  return (
    <main className={`warning-shell accent-${accent}`}>
      <header className="warning-header">
        <span className="warning-icon">{bellIcon}</span>
        <div className="warning-header__text">
          <span className="eyebrow">Almost time</span>
          <strong>
            {name} in {formatDuration(secondsLeft(warning, snapshot.nowEpochMs))}
          </strong>
        </div>
      </header>
      <p className="warning-guidance">{guidance}</p>
      {coveredBreakNames?.length > 0 ? <p className="break-coverage">Also covers {coveredBreakNames.join(", ")}</p> : null}
      <WarningActions breakId={warning.breakId} warningKey={warningKey} busy={busy} onStart={onStart} onSnooze={onSnooze} />
      {failedFor !== null && failedFor === warningKey ? (
        <p className="warning-error" role="alert">
          Could not apply that action. Try again.
        </p>
      ) : null}
    </main>
  );
}
