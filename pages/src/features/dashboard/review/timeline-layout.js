// The narrowest drawn segment, in percent of the band.
export const minimumSegmentPercent = 0.25;

// Places each segment, in list order, by its share of the span from the first
// segment's start to the last one's end (at least 1 ms).
export function timelinePlacements(timeline) {
  if (timeline.length === 0) return [];
  const start = timeline[0].startedAtEpochMs;
  const span = Math.max(1, timeline.at(-1).endedAtEpochMs - start);
  return timeline.map((segment) => ({
    segment,
    left: ((segment.startedAtEpochMs - start) / span) * 100,
    width: Math.max(minimumSegmentPercent, ((segment.endedAtEpochMs - segment.startedAtEpochMs) / span) * 100),
    categoryKey: segment.category ?? segment.bucket.replace("-", ""),
  }));
}
