import { invoke } from "./bridge.js";
import { listenLatestWhileHidden } from "./latest-while-hidden.js";

// The pages' only way to the host: one wrapper per page command and the two
// event subscriptions the pages follow. Parameters go through unchanged, with
// no checking, conversion, time-out or retry: the host validates arguments and
// its failure text reaches the caller as the rejection reason.
export const HostApi = Object.freeze({
  state: () => invoke("get_state", {}),
  settings: () => invoke("get_settings", {}),
  saveSettings: (settings) => invoke("save_settings", { settings }),
  pause: (mode) => invoke("pause", { mode }),
  resume: () => invoke("resume", {}),
  startBreak: (breakId) => invoke("start_break", { breakId }),
  completeBreak: (breakId) => invoke("complete_break", { breakId }),
  skipBreak: (breakId) => invoke("skip_break", { breakId }),
  snoozeBreak: (breakId, minutes) => invoke("snooze_break", { breakId, minutes }),
  showSettings: () => invoke("show_settings", {}),
  showDashboard: () => invoke("show_dashboard", {}),
  openLogs: () => invoke("open_logs", {}),
  copyDiagnostics: () => invoke("copy_diagnostics", {}),
  trackingStatus: () => invoke("get_tracking_status", {}),
  setTrackingEnabled: (enabled) => invoke("set_tracking_enabled", { enabled }),
  pauseTracking: () => invoke("pause_tracking", {}),
  resumeTracking: () => invoke("resume_tracking", {}),
  currentSession: () => invoke("get_current_session", {}),
  sessionReview: (sessionId) => invoke("get_session_review", { sessionId }),
  activityDashboard: (days) => invoke("query_activity_dashboard", { days }),
  classifyActivity: (sessionId, sourceId, category, useNextTime, domainWide) =>
    invoke("classify_activity", { sessionId, sourceId, category, useNextTime, domainWide }),
  completeSessionReview: (sessionId, classifications) => invoke("complete_session_review", { sessionId, classifications }),
  saveClassificationRule: (sourceId, category, domainWide) =>
    invoke("save_classification_rule", { sourceId, category, domainWide }),
  classificationRules: () => invoke("get_classification_rules", {}),
  deleteClassificationRule: (id) => invoke("delete_classification_rule", { id }),
  exportActivity: (format) => invoke("export_activity", { format }),
  deleteActivityHistory: () => invoke("delete_activity_history", {}),
  quit: () => invoke("quit", {}),

  // Each resolves to an unsubscribe operation once the host accepted it.
  // While the page is hidden the callback gets only the latest snapshot, when
  // the page is shown again.
  onState: (callback) => listenLatestWhileHidden("state_changed", callback),
  onTrackingStatus: (callback) => listenLatestWhileHidden("tracking_status_changed", callback),
});
