/*
 * Builds the script that gives a page its bridge to the host. Commands and window operations both
 * go out through one post function, which unwraps the answer's envelope and either resolves with
 * the value or throws the error text. Events come the other way: the host calls __deliver with
 * name and payload pairs, and each payload goes to the handlers that listen stored under that
 * name. A handler that throws is logged and the rest still run. The guard at the top makes a
 * second run in the same page do nothing.
 */
#include "src/platform/gtk/bridge_script.h"

#include <nlohmann/json.hpp>

namespace zembo::platform {
namespace {

// The page side of the bridge. Answers arrive as {"ok":value} or
// {"error":"text"} envelopes because a reply made as an error reaches the
// page as an Error object instead of the plain text the pages show.
constexpr std::string_view script_body = R"js(
  if (window.__ZEMBO__) return;
  const channel = window.webkit.messageHandlers.zembo;
  const post = (message) =>
    channel.postMessage(message).then((answer) => {
      const envelope = JSON.parse(answer);
      if (Object.prototype.hasOwnProperty.call(envelope, "error")) throw envelope.error;
      return envelope.ok === undefined ? null : envelope.ok;
    });
  const operation = (name, extra) => post(Object.assign({ kind: "operation", operation: name }, extra || {}));
  const handlers = new Map();

  const deliverOne = (name, payloadText) => {
    const listening = handlers.get(name);
    if (!listening || listening.size === 0) return;
    let payload;
    try {
      payload = JSON.parse(payloadText);
    } catch (error) {
      console.error("Zembo event " + name + " carried unreadable data", error);
      return;
    }
    for (const handler of Array.from(listening)) {
      try {
        handler(payload);
      } catch (error) {
        console.error(error);
      }
    }
  };

  // The host hands over the events of one moment at once, as a flat list
  // (an array, or an array-like object from a script call): name, payload
  // text, name, payload text, ... in the order it sent them.
  const deliver = (events) => {
    for (let index = 0; index + 1 < events.length; index += 2) deliverOne(String(events[index]), events[index + 1]);
  };

  const listen = (event, handler) => {
    // The handler is in place before the host starts sending, so no event
    // between the registration and its answer is lost.
    const entry = (payload) => handler(payload);
    let listening = handlers.get(event);
    if (!listening) handlers.set(event, (listening = new Set()));
    listening.add(entry);
    return operation("event.listen", { event: String(event) }).then(
      () => {
        let active = true;
        return () => {
          if (!active) return;
          active = false;
          listening.delete(entry);
          operation("event.unlisten", { event: String(event) }).catch(() => {});
        };
      },
      (error) => {
        listening.delete(entry);
        throw error;
      },
    );
  };

  const invoke = (command, args) =>
    post({ kind: "invoke", command: String(command), args: args === undefined ? {} : args });

  const DRAG_ATTRIBUTE = "data-zembo-drag-region";
  document.addEventListener(
    "mousedown",
    (event) => {
      if (event.button !== 0) return;
      const target = event.target;
      // Only a press on the element that carries the attribute itself counts,
      // so buttons inside a title bar keep working.
      if (!(target instanceof Element) || !target.hasAttribute(DRAG_ATTRIBUTE)) return;
      event.preventDefault();
      const name = event.detail === 2 ? "window.drag_region_toggle_maximize" : event.detail === 1 ? "window.start_dragging" : null;
      if (name) operation(name).catch(() => {});
    },
    true,
  );

  Object.defineProperty(window, "__ZEMBO__", {
    value: Object.freeze({
      label: LABEL,
      invoke,
      listen,
      hideWindow: () => operation("window.hide").then(() => undefined),
      minimizeWindow: () => operation("window.minimize").then(() => undefined),
      __deliver: deliver,
    }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
)js";

}  // namespace

// Works on a copy of the constant script, so each window gets its own label. The label must be
// valid UTF-8, because the JSON library throws on other bytes when it writes the text.
std::string bridge_script(std::string_view label) {
  // The label is the host's own text, written as a JSON string literal.
  std::string body(script_body);
  // Writing it as JSON adds the quotes and escapes quotes and backslashes, so a label cannot end
  // the literal early: main becomes "main" with its quotes.
  const std::string literal = nlohmann::json(std::string(label)).dump();
  // Only the first LABEL in the script is replaced, and 5 is the length of that word. The same
  // capitals anywhere above the label property, even in a script comment, would take the
  // replacement instead; with no match at all, replace throws.
  body.replace(body.find("LABEL"), 5, literal);
  // The function around the body makes its early return legal and keeps its constants out of the
  // page's global scope.
  return "(() => {" + body + "})();";
}

}  // namespace zembo::platform
