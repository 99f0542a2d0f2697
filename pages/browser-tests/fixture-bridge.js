// A host stand-in that answers commands and sends events, for pages that need
// data to show. Runs in the page before any of its scripts (pass it to
// addInitScript with one options object):
//
//   label      the window label the page sees
//   answers    command name -> { value } (answered with value),
//              { error } (rejected with that text) or { pending: true }
//              (never answered); commands not listed answer null
//
// It records what the page asks (`window.__zemboRecord`: invokes, listens,
// windowActions, violations) and lets a test deliver an event with
// `window.__zemboEmit(event, payload)`, which answers how many handlers got it.
export function fixtureBridge({ label, answers = {} }) {
  const record = { invokes: [], listens: [], windowActions: [], violations: [] };
  const handlers = new Map();
  window.__zemboRecord = record;
  document.addEventListener("securitypolicyviolation", (event) => {
    record.violations.push(`${event.violatedDirective} ${event.blockedURI}`);
  });
  // Like the host, the payload is decoded once per delivery, listeners or not.
  window.__zemboEmit = (event, payload) => {
    const value = structuredClone(payload);
    const list = [...(handlers.get(event) ?? [])];
    for (const handler of list) handler(value);
    return list.length;
  };
  window.__ZEMBO__ = Object.freeze({
    label,
    invoke(command, args) {
      record.invokes.push({ command, args });
      const answer = answers[command];
      if (answer?.pending) return new Promise(() => {});
      if (answer && "error" in answer) return Promise.reject(answer.error);
      return Promise.resolve(answer ? structuredClone(answer.value) : null);
    },
    listen(event, handler) {
      record.listens.push(event);
      const set = handlers.get(event) ?? new Set();
      handlers.set(event, set);
      const entry = (payload) => handler(payload);
      set.add(entry);
      return Promise.resolve(() => {
        set.delete(entry);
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
