// Stand-in front end, embedded only when the page build is not part of the
// tree: it names its window, shows the host's answer to a first command and
// the status of the latest state event, so a screenshot shows which page
// loaded and that both directions of the bridge work.
const host = window.__ZEMBO__;
const route = document.getElementById("route");
const status = document.getElementById("status");
const label = host ? host.label : "no host";
route.textContent = `Zembo ${label} window (${location.hash || "#/"})`;
if (host) {
  host.invoke("get_state", {}).then(
    (state) => (status.textContent = JSON.stringify(state)),
    (text) => (status.textContent = text),
  );
  host.listen("state_changed", (state) => (status.textContent = `${state.status} at ${state.nowEpochMs}`));
}
