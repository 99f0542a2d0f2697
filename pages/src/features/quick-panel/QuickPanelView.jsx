import { Activity, ChartNoAxesCombined, Clock3, Play, Settings2, Sparkles } from "lucide-react";
import { useMemo, useState } from "react";
import { useRuntimeFeed, useTrackingFeed } from "../../host/feeds.js";
import { HostApi } from "../../host/host-api.js";
import { BrandMark } from "../../shell/BrandMark.jsx";
import { WindowTitleBar } from "../../shell/WindowTitleBar.jsx";
import { PauseMenu } from "./PauseMenu.jsx";
import { activityBlock, nextBreak, statusText, timerRowTexts } from "./quick-panel-texts.js";
import "./quick-panel.css";

// Window commands answer nothing the panel shows; the host brings the other
// window forward, or does not.
const ignoreFailure = () => {};

function StatusLine({ snapshot }) {
  return (
    <div className="quick-status">
      <span className="quick-status__text">
        <span className={snapshot.paused ? "status-dot is-paused" : "status-dot"} />
        <span>{statusText(snapshot)}</span>
      </span>
      <Sparkles size={18} aria-hidden="true" />
    </div>
  );
}

function NextBreakCard({ snapshot }) {
  const next = useMemo(() => nextBreak(snapshot), [snapshot]);
  return (
    <section className={`next-break accent-${next.accent}`} aria-label="Next break">
      <div className="next-break__visual">
        <BrandMark size="large" />
      </div>
      <div className="next-break__text">
        <span className="eyebrow">Next break</span>
        <strong className="next-break__name">{next.name}</strong>
        <time className="next-break__time">{next.time}</time>
      </div>
    </section>
  );
}

function TimerList({ snapshot }) {
  return (
    <ul className="timer-list" aria-label="Break schedule">
      {snapshot.timers.map((timer) => {
        const { subLine, side, fill } = timerRowTexts(timer, snapshot);
        return (
          <li key={timer.id} className={`timer-row accent-${timer.accent}`}>
            <span className="timer-row__marker" aria-hidden="true" />
            <span className="timer-row__names">
              <span className="timer-row__name">{timer.name}</span>
              <span className="timer-row__sub">{subLine}</span>
            </span>
            <span className="timer-row__side">{side}</span>
            <span className="timer-row__track" aria-hidden="true">
              <span className="timer-row__fill" style={{ width: fill }} />
            </span>
          </li>
        );
      })}
    </ul>
  );
}

function ActivityBlock({ tracking }) {
  const block = activityBlock(tracking);
  return (
    <section className="activity-quick" aria-label="Activity session">
      <div className="activity-quick__heading">
        <span className="activity-quick__title">
          <Activity size={16} aria-hidden="true" />
          <span>Activity session</span>
        </span>
        {block.pending && <span className="activity-quick__pending">{block.pending}</span>}
      </div>
      <div className="activity-quick__bar" aria-hidden="true">
        <span className="activity-quick__fill" style={{ width: block.fill }} />
      </div>
      <div className="activity-quick__meta">
        <span>{block.status}</span>
        <span className="activity-quick__duration">{block.duration}</span>
      </div>
    </section>
  );
}

export function QuickPanelView() {
  const snapshot = useRuntimeFeed();
  const tracking = useTrackingFeed();
  const [busy, setBusy] = useState(false);

  // One pause or resume at a time. A refusal shows nothing: the next snapshot
  // keeps saying what the host's state is.
  const runBusy = (command) => {
    setBusy(true);
    command()
      .catch(ignoreFailure)
      .finally(() => setBusy(false));
  };

  return (
    <main className="quick-shell">
      <WindowTitleBar title="Zembo" minimize={false} />
      {snapshot === null ? (
        <div className="surface-loading">
          <BrandMark size="large" />
        </div>
      ) : (
        <div className="quick-content">
          <StatusLine snapshot={snapshot} />
          <NextBreakCard snapshot={snapshot} />
          <TimerList snapshot={snapshot} />
          <ActivityBlock tracking={tracking} />
          <div className="quick-actions">
            {snapshot.paused ? (
              <button type="button" className="button button--primary" disabled={busy} onClick={() => runBusy(HostApi.resume)}>
                <Play size={17} aria-hidden="true" />
                Resume breaks
              </button>
            ) : (
              <PauseMenu disabled={busy} onChoose={(mode) => runBusy(() => HostApi.pause(mode))} />
            )}
            <button
              type="button"
              className="button button--quiet quick-actions__icon"
              title="Dashboard"
              aria-label="Open Dashboard"
              onClick={() => HostApi.showDashboard().catch(ignoreFailure)}
            >
              <ChartNoAxesCombined size={17} aria-hidden="true" />
            </button>
            <button
              type="button"
              className="button button--quiet quick-actions__icon"
              title="Settings"
              aria-label="Open Settings"
              onClick={() => HostApi.showSettings().catch(ignoreFailure)}
            >
              <Settings2 size={17} aria-hidden="true" />
            </button>
          </div>
          <footer className="quick-footer">
            <Clock3 size={14} aria-hidden="true" />
            Active time pauses while you are away
          </footer>
        </div>
      )}
    </main>
  );
}
