// Runs in the page before any of its scripts, like fake-bridge.js, but answers
// commands from a table the test gives, and lets the test deliver events.
//
//   answers: { [command]: { ok: value } | { error: text } | { echo: argKey } }
//   A command without an entry stays pending forever. The table lives on as
//   window.__zemboAnswers, so a test can change an answer between clicks;
//   window.__zemboEmit(event, payload) delivers an event to the page.
//
// Everything the page asked for is recorded in window.__zemboRecord, in the
// same shape as fake-bridge.js records it.
export function answeringBridge({ label, answers }) {
  const record = { invokes: [], listens: [], windowActions: [], violations: [] };
  window.__zemboRecord = record;
  window.__zemboAnswers = answers;
  document.addEventListener("securitypolicyviolation", (event) => {
    record.violations.push(`${event.violatedDirective} ${event.blockedURI}`);
  });
  const listeners = new Map();
  window.__zemboEmit = (event, payload) => {
    for (const handler of [...(listeners.get(event) ?? [])]) handler(structuredClone(payload));
  };
  window.__ZEMBO__ = Object.freeze({
    label,
    invoke(command, args) {
      record.invokes.push({ command, args });
      const answer = window.__zemboAnswers[command];
      if (!answer) return new Promise(() => {});
      if ("error" in answer) return Promise.reject(answer.error);
      if ("echo" in answer) return Promise.resolve(structuredClone(args[answer.echo]));
      return Promise.resolve(structuredClone(answer.ok));
    },
    listen(event, handler) {
      record.listens.push(event);
      const set = listeners.get(event) ?? new Set();
      listeners.set(event, set);
      set.add(handler);
      return Promise.resolve(() => {
        set.delete(handler);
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
