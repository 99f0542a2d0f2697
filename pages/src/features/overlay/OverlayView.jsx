import { Check, Clock3, FastForward } from "lucide-react";
import { memo, useCallback, useRef, useState } from "react";
import { formatClock } from "../../format/duration.js";
import { HostApi } from "../../host/host-api.js";
import { useRuntimeFeed } from "../../host/feeds.js";
import { BreakScene } from "./BreakScene.jsx";
import { positionLabel } from "./break-positions.js";
import { useStillScene } from "./use-still-scene.js";
import "./overlay.css";

const sendByAction = {
  complete: (breakId) => HostApi.completeBreak(breakId),
  snooze: (breakId) => HostApi.snoozeBreak(breakId, 5),
  skip: (breakId) => HostApi.skipBreak(breakId),
};

// Built once: the controls re-render only when their state changes, and then
// reuse these elements.
const checkIcon = <Check size={18} aria-hidden="true" />;
const snoozeIcon = <Clock3 size={18} aria-hidden="true" />;
const skipIcon = <FastForward size={18} aria-hidden="true" />;

function progressOf({ remainingSecs, durationSecs }) {
  const ratio = remainingSecs / durationSecs;
  return Number.isFinite(ratio) ? Math.min(1, Math.max(0, ratio)) : 0;
}

const brand = (
  <div className="overlay-brand" aria-hidden="true">
    Zembo
    <i />
  </div>
);

const signature = (
  <div className="overlay-signature" aria-hidden="true">
    <i />
    Pause with purpose
  </div>
);

// The texts of a break stay the same for all of its snapshots.
const BreakHeading = memo(function BreakHeading({ breakId, name, guidance, coverage }) {
  return (
    <>
      <div className="overlay-heading">
        <span className="overlay-kicker">{name}</span>
        <span className="overlay-duration">{positionLabel(breakId)}</span>
      </div>
      <h1>{guidance}</h1>
      {coverage !== null ? <p className="overlay-coverage">Also covers {coverage}</p> : null}
    </>
  );
});

// Changes once a second; the fill glides between steps in the style sheet.
const Countdown = memo(function Countdown({ clock, progress }) {
  return (
    <div className="countdown" style={{ "--countdown-progress": progress }}>
      <div className="countdown__time">
        <time>{clock}</time>
        <span>remaining</span>
      </div>
      <div className="countdown__track" aria-hidden="true">
        <i />
      </div>
    </div>
  );
});

const BreakControls = memo(function BreakControls({ breakId, endEarlyAvailable, pending, onAction }) {
  const busy = pending !== null;
  return (
    <div className="overlay-actions" role="group" aria-label="Break controls">
      <button
        type="button"
        className="button button--overlay-primary"
        title={endEarlyAvailable ? "Finish this break" : "Available near the end of the break"}
        disabled={!endEarlyAvailable || busy}
        onClick={() => onAction("complete", breakId)}
      >
        {checkIcon} End early
      </button>
      <button type="button" className="button button--overlay" disabled={busy} onClick={() => onAction("snooze", breakId)}>
        {snoozeIcon} Snooze 5m
      </button>
      <button type="button" className="button button--overlay" disabled={busy} onClick={() => onAction("skip", breakId)}>
        {skipIcon} Skip
      </button>
    </div>
  );
});

// The page of every overlay window. It shows the running break of the latest
// snapshot and otherwise an empty sheet; it keeps no timer, everything between
// snapshots moves in the style sheet.
export function OverlayView() {
  const snapshot = useRuntimeFeed();
  const activeBreak = snapshot?.activeBreak ?? null;
  const breakKey = activeBreak ? `${activeBreak.breakId}@${activeBreak.startedAtEpochMs}` : null;
  const still = useStillScene(breakKey);

  // One mark for all three buttons; the ref answers a second press before
  // React has re-rendered the disabled buttons.
  const [pending, setPending] = useState(null);
  const pendingRef = useRef(null);
  const onAction = useCallback((action, breakId) => {
    if (pendingRef.current !== null) return;
    pendingRef.current = action;
    setPending(action);
    sendByAction[action](breakId)
      .catch((error) => console.error(`Unable to ${action} break`, error))
      .finally(() => {
        pendingRef.current = null;
        setPending(null);
      });
  }, []);

  if (!activeBreak) return <main className="overlay-shell overlay-shell--empty" />;

  const { breakId, name, accent, guidance, coveredBreakNames, remainingSecs, endEarlyAtEpochMs } = activeBreak;
  const endEarlyAvailable = snapshot.nowEpochMs >= endEarlyAtEpochMs;

  return (
    <main className={`overlay-shell overlay-shell--${breakId} accent-${accent}`}>
      <BreakScene breakId={breakId} accent={accent} reducedMotion={still} />
      {brand}
      <section className="overlay-content">
        <div className="overlay-content__inner">
          <BreakHeading
            breakId={breakId}
            name={name}
            guidance={guidance}
            coverage={coveredBreakNames?.length > 0 ? coveredBreakNames.join(", ") : null}
          />
          <Countdown clock={formatClock(remainingSecs)} progress={progressOf(activeBreak)} />
          <BreakControls breakId={breakId} endEarlyAvailable={endEarlyAvailable} pending={pending} onAction={onAction} />
          {signature}
        </div>
      </section>
    </main>
  );
}
