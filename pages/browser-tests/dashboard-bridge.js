// Runs in the dashboard page before any of its scripts, in place of the
// host's injected script: a frozen `window.__ZEMBO__` that answers from a
// scene of host answers (test-support/dashboard-scenes.js), records every
// command with the moment its answer was handed over, lets the test send
// page events through `window.__zemboEmit`, and records content security
// policy violations.
export function dashboardBridge({ label, scene }) {
  const record = { invokes: [], answered: [], violations: [], windowActions: [] };
  window.__zemboRecord = record;
  document.addEventListener("securitypolicyviolation", (event) => {
    record.violations.push(`${event.violatedDirective} ${event.blockedURI}`);
  });
  const handlers = new Map();

  const answerOf = (command, args) => {
    switch (command) {
      case "get_tracking_status":
        return scene.tracking;
      case "get_current_session":
        return scene.currentSession;
      case "query_activity_dashboard":
        return scene.dashboards[String(args.days)];
      case "get_session_review":
        return scene.reviews[args.sessionId] ?? scene.defaultReview;
      default:
        return null;
    }
  };

  window.__zemboEmit = (event, payload) => {
    for (const handler of handlers.get(event) ?? []) handler(payload);
  };

  window.__ZEMBO__ = Object.freeze({
    label,
    invoke(command, args) {
      record.invokes.push({ command, args });
      const answer = answerOf(command, args);
      return Promise.resolve().then(() => {
        // Each call gets its own copy, as answers parsed from the host would;
        // the answer has arrived once that copy exists.
        const value = answer === undefined ? null : structuredClone(answer);
        record.answered.push({ command, args, at: performance.now() });
        return value;
      });
    },
    listen(event, handler) {
      const list = handlers.get(event) ?? [];
      handlers.set(event, list);
      list.push(handler);
      return Promise.resolve(() => {
        list.splice(list.indexOf(handler), 1);
        return Promise.resolve();
      });
    },
    hideWindow() {
      record.windowActions.push("hide");
      return Promise.resolve();
    },
    minimizeWindow() {
      record.windowActions.push("minimize");
      return Promise.resolve();
    },
  });
}
