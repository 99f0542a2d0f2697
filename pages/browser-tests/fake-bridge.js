// Runs in the page before any of its scripts, as the host's injected script
// does: a frozen `window.__ZEMBO__` that records what the page asks of it, and
// a record of every content security policy violation.
export function fakeBridge(label) {
  const record = { invokes: [], listens: [], windowActions: [], violations: [] };
  window.__zemboRecord = record;
  document.addEventListener("securitypolicyviolation", (event) => {
    record.violations.push(`${event.violatedDirective} ${event.blockedURI}`);
  });
  window.__ZEMBO__ = Object.freeze({
    label,
    invoke(command, args) {
      record.invokes.push({ command, args });
      return new Promise(() => {});
    },
    listen(event) {
      record.listens.push(event);
      return Promise.resolve(() => Promise.resolve());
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
