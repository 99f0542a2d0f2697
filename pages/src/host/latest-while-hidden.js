import { listen } from "./bridge.js";

// Subscribes to a snapshot event ("state_changed", "tracking_status_changed"):
// each payload is the whole current value, so only the latest one matters.
// While the document is hidden (its window is off screen) the page still
// takes every delivery but keeps only the latest payload; the handler gets it
// as soon as the document is shown again, before the next frame is drawn,
// with a second argument { heldWhileHidden: true } so that it can apply the
// payload at once instead of in a later task: until then the page still
// shows what it showed when it was hidden (the previous break, the previous
// warning). A hidden page that re-rendered for each once-a-second state event
// would spend the web process's time on work nobody sees.
//
// Resolves like listen(): to an unlisten() once the host accepted the
// registration; unlisten() also drops a payload still held.
export function listenLatestWhileHidden(event, handler) {
  const page = globalThis.document;
  if (!page) return listen(event, handler);

  let held = null;
  let stopped = false;
  const handOver = () => {
    if (stopped || page.hidden || held === null) return;
    const { payload } = held;
    held = null;
    handler(payload, { heldWhileHidden: true });
  };
  const stop = () => {
    stopped = true;
    held = null;
    page.removeEventListener("visibilitychange", handOver);
  };
  page.addEventListener("visibilitychange", handOver);

  const deliver = (payload) => {
    if (stopped) return;
    if (page.hidden) {
      held = { payload };
      return;
    }
    held = null;
    handler(payload);
  };
  return listen(event, deliver).then(
    (unlisten) => () => {
      stop();
      return unlisten();
    },
    (error) => {
      stop();
      throw error;
    },
  );
}
