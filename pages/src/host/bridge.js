// The one place in the pages that knows the desktop host's globals. Everything
// else reaches the host through these exports (and mostly through HostApi).
//
// Contract with the host, which injects a user script at document start into
// the main frame of every web view, defining a frozen `window.__ZEMBO__`:
//
//   label                  string: the label of this page's window ("quick",
//                          "settings", "dashboard", "warning", "overlay-0", ...),
//                          set by the host per view; the page never supplies it.
//   invoke(command, args)  command: a string; args: a plain JSON object with
//                          camelCase keys ({} when there are none). Returns a
//                          Promise resolved with the command's JSON answer (null
//                          when there is nothing) or rejected with the host's
//                          error text itself: a plain string, unchanged, not an
//                          Error. (Underneath, the script posts
//                          {kind: "invoke", command, args} to the script message
//                          handler "zembo" and unwraps the reply envelope
//                          {"ok": value} or {"error": "text"}.)
//   listen(event, handler) Promise resolved with an unlisten() function once the
//                          host has accepted the registration. handler(payload)
//                          gets the parsed JSON payload of every delivery of that
//                          event name; hidden pages receive events too.
//   __deliver(events)      called by the host (through its web-process
//                          extension, or as a function call with arguments;
//                          never spliced into script text) with a flat array
//                          [name, payloadText, name, payloadText, ...]: the
//                          events of one moment, each delivered to the page's
//                          listeners in that order.
//   hideWindow()           Promise<void>: hides the page's own window.
//   minimizeWindow()       Promise<void>: minimizes the page's own window.
//
// Drag regions: an element carrying the attribute `data-zembo-drag-region`.
// A left press whose target is that element itself (not a child of it) starts
// moving the window; a double press toggles maximize. The injected script does
// this; pages only set the attribute.
//
// Without `window.__ZEMBO__` (a plain browser, unit tests) invoke() and the
// window operations reject with "Zembo host is not available" and listen()
// resolves to an unlisten() that does nothing. The global is read on every
// call, so a test can put a fake host in place before it calls.

export const DRAG_REGION_ATTRIBUTE = "data-zembo-drag-region";

const HOST_UNAVAILABLE = "Zembo host is not available";

function host() {
  return globalThis.window?.__ZEMBO__;
}

// Runs fn against the host and turns a synchronous throw into a rejection, so
// callers only ever deal with one failure path.
function callHost(fn) {
  const zembo = host();
  if (!zembo) return Promise.reject(HOST_UNAVAILABLE);
  try {
    return Promise.resolve(fn(zembo));
  } catch (error) {
    return Promise.reject(error);
  }
}

export function invoke(command, args = {}) {
  return callHost((zembo) => zembo.invoke(command, args));
}

// Resolves to an unlisten() that always answers a Promise, whatever the host's
// own unlisten returns.
export function listen(event, handler) {
  if (!host()) return Promise.resolve(() => Promise.resolve());
  return callHost((zembo) => zembo.listen(event, handler)).then((unlisten) => () => {
    try {
      return Promise.resolve(unlisten());
    } catch (error) {
      return Promise.reject(error);
    }
  });
}

export function windowLabel() {
  return host()?.label ?? null;
}

export function hideWindow() {
  return callHost((zembo) => zembo.hideWindow());
}

export function minimizeWindow() {
  return callHost((zembo) => zembo.minimizeWindow());
}
