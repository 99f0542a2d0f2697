// Each default break's place in the set of four. Breaks the user added have
// no place: their label says only "Break", and their scene counts as the last.
export const breakPositionLabels = Object.freeze({
  blink: "01 / 04",
  lookaway: "02 / 04",
  posture: "03 / 04",
  walk: "04 / 04",
});

const sceneCounters = { blink: "01", lookaway: "02", posture: "03", walk: "04" };

export function positionLabel(breakId) {
  return Object.hasOwn(breakPositionLabels, breakId) ? breakPositionLabels[breakId] : "Break";
}

export function sceneCounter(breakId) {
  return Object.hasOwn(sceneCounters, breakId) ? sceneCounters[breakId] : "04";
}

// The illustrated scenes; any other id shows the frame alone.
export function hasSceneArt(breakId) {
  return Object.hasOwn(sceneCounters, breakId);
}
