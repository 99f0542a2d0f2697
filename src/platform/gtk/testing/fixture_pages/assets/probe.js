// One load tried by the page itself, as ?what=<kind>&target=<host:port>
// says (a script a test injects may be exempt from the page's policy); the
// outcome is left in window.__probe.
const query = new URL(import.meta.url).searchParams;
const target = query.get("target");
const settle = (outcome) => {
  window.__probe = outcome;
};

function appendLoading(element) {
  element.onload = () => settle("loaded");
  element.onerror = () => settle("refused");
  document.head.appendChild(element);
}

const attempts = {
  fetch() {
    fetch(`http://${target}/assets/fixture.css`, { mode: "no-cors" }).then(
      () => settle("loaded"),
      () => settle("refused"),
    );
  },
  websocket() {
    try {
      const socket = new WebSocket(`ws://${target}/ws`);
      socket.onopen = () => {
        settle("open");
        socket.close();
      };
      socket.onerror = () => settle("refused");
    } catch {
      settle("refused");
    }
  },
  script() {
    const script = document.createElement("script");
    script.src = `http://${target}/assets/fixture.css`;
    appendLoading(script);
  },
  style() {
    const link = document.createElement("link");
    link.rel = "stylesheet";
    link.href = `http://${target}/assets/fixture.css`;
    appendLoading(link);
  },
  image() {
    const image = new Image();
    image.onload = () => settle("loaded");
    image.onerror = () => settle("refused");
    image.src = `http://${target}/favicon.png`;
  },
};

attempts[query.get("what")]();
