// Browser time is recorded under the browser's executable; the pages show it
// under one recognisable name whatever the stored name says.
export function isChromeSource(source) {
  return source.kind === "browser" || (source.executable ?? "").toLowerCase() === "chrome.exe";
}

export function sourceDisplayName(source) {
  return isChromeSource(source) ? "Google Chrome" : source.name;
}
