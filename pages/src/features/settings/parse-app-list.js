// The host keeps at most this many private exclusions; the rest of a long
// list is dropped here rather than refused there.
const MAX_EXCLUDED_APPS = 100;

// "example.exe, Banking App" -> ["example.exe", "Banking App"].
export function parseAppList(text) {
  return text
    .split(",")
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "")
    .slice(0, MAX_EXCLUDED_APPS);
}
