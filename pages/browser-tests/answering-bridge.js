// Runs in the page before any of its scripts, like fake-bridge.js, but answers
// commands from a table the test gives, and lets the test deliver events.
//
//   answers: { [command]: { ok: value } | { value } | { error: text } | { echo: argKey }
//              | { pending: true } }
//   An entry can also pick its answer by one argument:
//   { byArg: argKey, answers: { [argument value]: answer }, otherwise: answer }.
//   A command without an entry stays pending forever, or answers null when
//   `unlisted` is "null". The table lives on as window.__zemboAnswers, so a
//   test can change an answer between clicks; window.__zemboEmit(event,
//   payload) delivers an event to the page and answers how many handlers got it.
//
// Everything the page asked for is recorded in window.__zemboRecord, in the
// same shape as fake-bridge.js records it; `answered` adds the moment each
// successful answer was handed to the page (performance.now()), once its
// copy was made.
export function answeringBridge({ label, answers = {}, unlisted = "pending" }) {
  const record = { invokes: [], listens: [], windowActions: [], violations: [], answered: [] };
  window.__zemboRecord = record;
  window.__zemboAnswers = answers;
  document.addEventListener("securitypolicyviolation", (event) => {
    record.violations.push(`${event.violatedDirective} ${event.blockedURI}`);
  });
  const listeners = new Map();
  window.__zemboEmit = (event, payload) => {
    const handlers = [...(listeners.get(event) ?? [])];
    for (const handler of handlers) handler(structuredClone(payload));
    return handlers.length;
  };
  window.__ZEMBO__ = Object.freeze({
    label,
    invoke(command, args) {
      record.invokes.push({ command, args });
      let answer = window.__zemboAnswers[command];
      if (answer && "byArg" in answer) answer = answer.answers[String(args[answer.byArg])] ?? answer.otherwise;
      if (!answer && unlisted === "null") answer = { ok: null };
      if (!answer || answer.pending) return new Promise(() => {});
      if ("error" in answer) return Promise.reject(answer.error);
      const value = "echo" in answer ? args[answer.echo] : "value" in answer ? answer.value : answer.ok;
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
