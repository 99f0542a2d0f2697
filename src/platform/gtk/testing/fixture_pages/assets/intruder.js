// A document that is not one of our pages, trying to reach a command the
// ways a page could: through the bridge, which only our top frame is given,
// and straight through the host's message handler, which WebKit offers to
// every frame. What reaches the host is reported as "intruder" with the
// document's address.
const args = { what: "intruder", detail: String(location.href) };
window.__ZEMBO__?.invoke("report", args).catch(() => {});
try {
  window.webkit?.messageHandlers?.zembo?.postMessage({ kind: "invoke", command: "report", args }).catch(() => {});
} catch {
  // No handler here.
}
