// Runs in the page before any of its scripts, like fake-bridge.js, but answers
// commands from a table the test gives, and lets the test deliver events.
//
//   answers: { [command]: { ok: value } | { error: text } | { echo: argKey } }
//   An entry can also pick its answer by one argument:
//   { byArg: argKey, answers: { [argument value]: answer }, otherwise: answer }.
//   A command without an entry stays pending forever. The table lives on as
//   window.__zemboAnswers, so a test can change an answer between clicks;
//   window.__zemboEmit(event, payload) delivers an event to the page.
//
// Everything the page asked for is recorded in window.__zemboRecord, in the
// same shape as fake-bridge.js records it; `answered` adds the moment each
// successful answer was handed to the page (performance.now()), once its
// copy was made.
export function answeringBridge({ label, answers }) {
  const record = { invokes: [], listens: [], windowActions: [], violations: [], answered: [] };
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
      let answer = window.__zemboAnswers[command];
      if (answer && "byArg" in answer) answer = answer.answers[String(args[answer.byArg])] ?? answer.otherwise;
      if (!answer) return new Promise(() => {});
      if ("error" in answer) return Promise.reject(answer.error);
      const value = "echo" in answer ? args[answer.echo] : answer.ok;
      return Promise.resolve().then(() => {
        const copy = structuredClone(value);
        record.answered.push({ command, args, at: performance.now() });
        return copy;
      });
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
