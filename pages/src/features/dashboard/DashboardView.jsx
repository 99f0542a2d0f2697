import { Activity, CalendarDays, Clock3, Pause, Play, RefreshCw, TrendingUp } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { HostApi } from "../../host/host-api.js";
import { WindowTitleBar } from "../../shell/WindowTitleBar.jsx";
import { SessionTab } from "./review/SessionTab.jsx";
import { chooseSession, dashboardDays, splitByReview } from "./session-selection.js";
import { useReloadWhenShown } from "./use-reload-when-shown.js";
import { TodayTab } from "./TodayTab.jsx";
import { TrendsTab } from "./TrendsTab.jsx";
import "./categories.css";
import "./dashboard.css";

const tabs = [
  { id: "session", label: "Session", Icon: Clock3 },
  { id: "today", label: "Today", Icon: CalendarDays },
  { id: "trends", label: "Trends", Icon: TrendingUp },
];

// The opened review is scrolled to once the page has drawn it.
const scrollDelayMs = 50;

function scrollToReview() {
  document.getElementById("session-review")?.scrollIntoView({ behavior: "smooth", block: "start" });
}

// Follows "tracking_status_changed" for as long as the page is mounted; a
// registration that lands after unmount is cancelled at once.
function useTrackingEvents(setTracking) {
  useEffect(() => {
    let live = true;
    let unsubscribe = null;
    const cancel = (unlisten) => unlisten().catch((error) => console.error("Dashboard: unsubscribe failed:", error));
    HostApi.onTrackingStatus((status) => {
      if (live) setTracking(status);
    }).then(
      (unlisten) => {
        if (live) unsubscribe = unlisten;
        else cancel(unlisten);
      },
      (error) => console.error("Dashboard: tracking subscription failed:", error),
    );
    return () => {
      live = false;
      if (unsubscribe) cancel(unsubscribe);
    };
  }, [setTracking]);
}

export function DashboardView() {
  const [tab, setTab] = useState("session");
  const [range, setRange] = useState(7);
  // The tab and range in force. A reload reads them when it runs, not when it
  // was made: a save or toggle that answers after the user switched tabs
  // reads the tab now shown, not the one it was started from.
  const view = useRef({ tab: "session", range: 7 });
  const [dashboard, setDashboard] = useState(null);
  const [review, setReview] = useState(null);
  const [pendingSessions, setPendingSessions] = useState([]);
  const [reviewedSessions, setReviewedSessions] = useState([]);
  const [selectedSessionId, setSelectedSessionId] = useState(null);
  const [tracking, setTracking] = useState(null);
  const [loading, setLoading] = useState(true);
  const [message, setMessage] = useState(null);
  const [unsavedChoices, setUnsavedChoices] = useState(false);
  // Carried across reloads and tab changes without redrawing anything.
  const rememberedSessionId = useRef(null);
  // Reloads and openings can overlap; each takes a new number, and only the
  // newest one applies its answers, ends the loading state and scrolls.
  const generation = useRef(0);
  const scrollTimer = useRef(null);

  useTrackingEvents(setTracking);
  useEffect(() => () => clearTimeout(scrollTimer.current), []);

  const showTab = useCallback((next) => {
    view.current = { ...view.current, tab: next };
    setTab(next);
  }, []);
  const showRange = useCallback((next) => {
    view.current = { ...view.current, range: next };
    setRange(next);
  }, []);

  const reload = useCallback(async () => {
    const { tab, range } = view.current;
    const mine = ++generation.current;
    const isNewest = () => mine === generation.current;
    setLoading(true);
    try {
      const [main, status, current, ninetyDays] = await Promise.all([
        HostApi.activityDashboard(dashboardDays(tab, range)),
        HostApi.trackingStatus(),
        HostApi.currentSession(),
        tab === "today" ? HostApi.activityDashboard(90) : null,
      ]);
      if (!isNewest()) return;
      const listSessions = (ninetyDays ?? main).sessions;
      const lists = splitByReview(listSessions);
      setDashboard(main);
      setTracking(status);
      setPendingSessions(lists.pendingSessions);
      setReviewedSessions(lists.reviewedSessions);
      const selection = chooseSession({
        listSessions,
        rememberedSessionId: rememberedSessionId.current,
        currentSession: current,
        pendingSessions: lists.pendingSessions,
        mainSessions: main.sessions,
      });
      rememberedSessionId.current = selection?.id ?? null;
      setSelectedSessionId(selection?.id ?? null);
      const nextReview = selection ? await HostApi.sessionReview(selection.id) : null;
      if (!isNewest()) return;
      setReview(nextReview);
      setMessage(null);
    } catch (error) {
      if (isNewest()) setMessage(String(error));
    } finally {
      if (isNewest()) setLoading(false);
    }
  }, []);

  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- the loading state must show from the moment the host is asked; one extra render per tab or range change
    reload();
  }, [tab, range, reload]);

  useReloadWhenShown(reload);

  const openSession = useCallback(
    async (sessionId) => {
      const mine = ++generation.current;
      const isNewest = () => mine === generation.current;
      rememberedSessionId.current = sessionId;
      setSelectedSessionId(sessionId);
      setLoading(true);
      try {
        const opened = await HostApi.sessionReview(sessionId);
        if (!isNewest()) return;
        setReview(opened);
        showTab("session");
        setMessage(null);
        clearTimeout(scrollTimer.current);
        scrollTimer.current = setTimeout(scrollToReview, scrollDelayMs);
      } catch (error) {
        if (isNewest()) setMessage(String(error));
      } finally {
        if (isNewest()) setLoading(false);
      }
    },
    [showTab],
  );

  const toggleTracking = async () => {
    if (!tracking) return;
    try {
      await (tracking.paused ? HostApi.resumeTracking() : HostApi.pauseTracking());
    } catch (error) {
      setMessage(String(error));
      return;
    }
    reload();
  };

  // A Session tab holding choices the host does not have stays on the page
  // through a reload instead of being rebuilt without them.
  const keepSessionTab = tab === "session" && unsavedChoices && review !== null;
  const showContent = !loading || keepSessionTab;
  // Figures are drawn only from a read of the tab and range shown: after a
  // change whose read failed (or has not started yet) the last dashboard
  // belongs to another view.
  const viewDashboard = dashboard?.rangeDays === dashboardDays(tab, range) ? dashboard : null;

  return (
    <main className="dashboard-shell">
      <WindowTitleBar title="Zembo Dashboard" />
      <header className="dashboard-header">
        <div className="dashboard-header__title">
          <span className="eyebrow">Local activity journal</span>
          <h1>Your time, in context</h1>
        </div>
        <span className="dashboard-beta-badge">
          <span className="dashboard-beta-badge__dot" aria-hidden="true" />
          BETA
        </span>
        <div className="dashboard-header__actions">
          <button type="button" className="icon-button" title="Refresh dashboard" aria-label="Refresh dashboard" onClick={reload}>
            <RefreshCw size={17} aria-hidden="true" />
          </button>
          <button type="button" className="button button--quiet" disabled={!tracking?.enabled} onClick={toggleTracking}>
            {tracking?.paused ? <Play size={16} aria-hidden="true" /> : <Pause size={16} aria-hidden="true" />}
            {tracking?.paused ? "Resume tracking" : "Pause tracking"}
          </button>
        </div>
      </header>
      <nav className="dashboard-tabs" aria-label="Dashboard views">
        {tabs.map(({ id, label, Icon }) => (
          <button key={id} type="button" className={id === tab ? "is-active" : undefined} onClick={() => showTab(id)}>
            <Icon size={17} aria-hidden="true" /> {label}
          </button>
        ))}
      </nav>
      {message !== null && <p className="dashboard-message">{message}</p>}
      {loading && !keepSessionTab && (
        <div className="surface-loading">
          <Activity size={24} aria-hidden="true" /> Loading activity...
        </div>
      )}
      {showContent && (
        <div className={`dashboard-content dashboard-content--${tab}`} aria-busy={loading}>
          {tab === "session" && (
            <SessionTab
              review={review}
              tracking={tracking}
              pendingSessions={pendingSessions}
              reviewedSessions={reviewedSessions}
              selectedSessionId={selectedSessionId}
              openSession={openSession}
              reload={reload}
              onUnsavedChoicesChange={setUnsavedChoices}
            />
          )}
          {tab === "today" && viewDashboard && (
            <TodayTab dashboard={viewDashboard} pendingSessions={pendingSessions} openSession={openSession} />
          )}
          {tab === "trends" && viewDashboard && <TrendsTab dashboard={viewDashboard} range={range} setRange={showRange} />}
        </div>
      )}
    </main>
  );
}
