// The review form's choices: one { category, useNextTime } per activity,
// keyed by the source's id. An empty category means no choice yet.

export const noChoice = Object.freeze({ category: "", useNextTime: false });

// A category the host already gives (a learned rule, an earlier review)
// counts as chosen; "Use this next time" always starts unticked.
export function startingChoices(activities) {
  return new Map(activities.map((activity) => [activity.source.id, { category: activity.category ?? "", useNextTime: false }]));
}

export function choiceFor(choices, activity) {
  return choices.get(activity.source.id) ?? noChoice;
}

// Judged over the activities the session has, so a choice held for a source
// that left the list cannot hide one that was never made.
export function choiceMissing(activities, choices) {
  return activities.some((activity) => choiceFor(choices, activity).category === "");
}

// Whether the user changed anything the host does not already hold.
export function hasUnsavedChoices(activities, choices) {
  const starting = startingChoices(activities);
  return activities.some((activity) => {
    const chosen = choiceFor(choices, activity);
    const initial = starting.get(activity.source.id);
    return chosen.category !== initial.category || chosen.useNextTime !== initial.useNextTime;
  });
}

// When the same session comes back with fresh data, what the user chose
// stays and only sources new to the list start from the host's category.
export function carriedChoices(previous, activities) {
  const starting = startingChoices(activities);
  return new Map(
    activities.map((activity) => [activity.source.id, previous.get(activity.source.id) ?? starting.get(activity.source.id)]),
  );
}

// What "complete_session_review" receives, in the order of the activities.
export function classificationsFrom(activities, choices) {
  return activities.map((activity) => {
    const { category, useNextTime } = choiceFor(choices, activity);
    return { sourceId: activity.source.id, category, useNextTime, domainWide: false };
  });
}
