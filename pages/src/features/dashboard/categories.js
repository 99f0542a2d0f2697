// The four categories a stretch of time can be given, in the order every
// choice and every chart layer follows.
export const activityCategories = Object.freeze(["productive", "neutral", "distraction", "break"]);

export const categoryLabels = Object.freeze({
  productive: "Productive",
  neutral: "Neutral",
  distraction: "Distraction",
  break: "Break",
});

// The class that paints a category key with its colour (categories.css). A
// key with no colour there leaves --category-color unset, and whatever paints
// with it chooses the fallback.
export function categoryClass(key) {
  return `category-${key}`;
}

// "shortActivity" -> "Short Activity", "tracking-paused" -> "Tracking-paused";
// the style shows the labels in upper case.
export function totalsLabel(key) {
  const spaced = key.replace(/[A-Z]/g, " $&");
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}
