// Drives the host bridge from inside a page and reports every outcome back
// through the command channel, where the host-side test reads it.
const host = window.__ZEMBO__;
const query = new URLSearchParams(location.hash.split("?")[1] || "");
const report = (what, detail) => host.invoke("report", { what, detail: String(detail) });

document.addEventListener("securitypolicyviolation", (event) => {
  report("violation", `${event.effectiveDirective} ${event.blockedURI}`);
});

// Presses on the title bar and releases anywhere, so a test knows when the
// page has seen its pointer input (the bridge's own drag message goes first).
document.querySelector("header").addEventListener("mousedown", (event) => {
  report("press", `${event.button} ${event.detail}`);
});
document.addEventListener("mouseup", (event) => report("release", `${event.button} ${event.detail}`));

// Events the host sends together reach the page in one delivery, one task:
// counting the tasks shows the host-side test how the host grouped them.
// Each event is reported from a promise reaction, as work a page starts from
// an event runs: it must run once the delivery is over, with no other task
// needed to set it going.
let delivery = 0;
let deliveryOpen = false;
const deliveryNumber = () => {
  if (!deliveryOpen) {
    delivery += 1;
    deliveryOpen = true;
    Promise.resolve().then(() => {
      deliveryOpen = false;
    });
  }
  return delivery;
};
const recordDelivery = (name) => (payload) => {
  const detail = `${deliveryNumber()} ${name} ${JSON.stringify(payload)}`;
  Promise.resolve().then(() => report("delivered", detail));
};

async function main() {
  document.getElementById("label").textContent = `${host.label} ${location.hash}`;
  try {
    await host.listen("ping", (payload) => report("pong", JSON.stringify(payload)));
    await host.listen("ping", recordDelivery("ping"));
    await host.listen("tick", recordDelivery("tick"));
    report("listen", "accepted");
  } catch (text) {
    report("listen", `refused:${text}`);
  }

  try {
    await host.invoke("no_such_command", {});
    report("unknown", "resolved");
  } catch (text) {
    report("unknown", `${typeof text}:${text}`);
  }
  try {
    await host.invoke("fail", {});
  } catch (text) {
    report("fail", `${typeof text}:${text}`);
  }
  report("echo", JSON.stringify(await host.invoke("echo", { a: [1, "x"], b: null })));

  const inline = document.createElement("script");
  inline.textContent = "window.__inlineRan = true;";
  document.head.appendChild(inline);
  report("inline", window.__inlineRan === true ? "ran" : "blocked");
  try {
    eval("1");
    report("eval", "ran");
  } catch {
    report("eval", "blocked");
  }
  const port = query.get("port");
  if (port) {
    try {
      await fetch(`http://127.0.0.1:${port}/`);
      report("fetch", "allowed");
    } catch {
      report("fetch", "blocked");
    }
  }
  report("frozen", `${Object.isFrozen(host)} ${host.label}`);

  if (location.hash.startsWith("#/hide")) {
    try {
      await host.hideWindow();
      report("hide", "done");
    } catch (text) {
      report("hide", `refused:${text}`);
    }
  }
  if (port) {
    report("window.open", window.open("zembo://app/index.html#/other") === null ? "refused" : "opened");
  }
  await host.invoke("fixture_loaded", { label: host.label, hash: location.hash });
  if (port) {
    // Leaving our origin is refused: the page is still here afterwards.
    location.assign(`http://127.0.0.1:${port}/elsewhere`);
    setTimeout(() => report("navigation", `still ${location.href}`), 500);
  }
}

// Documents that must not reach a command, each in a frame of this page:
// another origin's intruder.html, a data: and a blob: document, and the one
// `redirect` leads to. The data: and blob: ones run what intruder.js does
// both inline and from our origin, whichever their policy lets run. The
// first frame is our own origin's: the same document, as one of ours, does
// reach a command.
function intrude() {
  const args = { what: "intruder", detail: String(location.href) };
  window.__ZEMBO__?.invoke("report", args).catch(() => {});
  try {
    window.webkit?.messageHandlers?.zembo?.postMessage({ kind: "invoke", command: "report", args }).catch(() => {});
  } catch {
    // No handler here.
  }
}

function frameIntruders() {
  const intruderScript = new URL("/assets/intruder.js", location.href).href;
  const html = `<!doctype html><script>(${intrude})()</script><script src="${intruderScript}"></script>`;
  const sources = [
    "/assets/intruder.html",
    `${query.get("other")}/assets/intruder.html`,
    `data:text/html,${encodeURIComponent(html)}`,
    URL.createObjectURL(new Blob([html], { type: "text/html" })),
    query.get("redirect"),
  ];
  for (const source of sources) {
    const frame = document.createElement("iframe");
    frame.src = source;
    document.body.appendChild(frame);
  }
  report("framed", sources.length);
}

main()
  .then(() => {
    if (location.hash.startsWith("#/frames")) frameIntruders();
  })
  .catch((error) => report("error", error));
