// Stand-in front end, embedded only when the page build is not part of the
// tree: it names its window so a screenshot shows which page loaded.
const host = window.__ZEMBO__;
const label = host ? host.label : "no host";
document.getElementById("route").textContent = `Zembo ${label} window (${location.hash || "#/"})`;
