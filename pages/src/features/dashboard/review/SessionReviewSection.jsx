import { Check, TimerReset } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { HostApi } from "../../../host/host-api.js";
import { formatSeconds } from "../durations.js";
import { ActivityReviewCard } from "./ActivityReviewCard.jsx";
import {
  carriedChoices,
  choiceFor,
  choiceMissing,
  classificationsFrom,
  hasUnsavedChoices,
  startingChoices,
} from "./review-choices.js";

function buttonLabel(saving, session) {
  if (saving) return "Saving...";
  return session.reviewStatus === "reviewed" ? "Save session changes" : "Mark session reviewed";
}

// The review form. It tells the dashboard whether it holds choices the host
// does not have, so a reload can leave it on the page instead of dropping them.
export function SessionReviewSection({ review, reload, onUnsavedChoicesChange }) {
  const [form, setForm] = useState(() => ({ review, choices: startingChoices(review.activities), status: null }));
  const [saving, setSaving] = useState(false);
  const savingNow = useRef(false);

  // A new session, or new data for this one, replaces the form's basis: a
  // different session starts afresh, the same one keeps what the user chose.
  let { choices, status } = form;
  if (form.review.session.id !== review.session.id || form.review.activities !== review.activities) {
    const keep = form.review.session.id === review.session.id && hasUnsavedChoices(form.review.activities, choices);
    choices = keep ? carriedChoices(choices, review.activities) : startingChoices(review.activities);
    status = null;
    setForm({ review, choices, status });
  }

  const { session, activities } = review;
  const unsaved = hasUnsavedChoices(activities, choices);
  useEffect(() => {
    onUnsavedChoicesChange?.(unsaved);
  }, [unsaved, onUnsavedChoicesChange]);
  useEffect(() => () => onUnsavedChoicesChange?.(false), [onUnsavedChoicesChange]);

  const missing = choiceMissing(activities, choices);
  const running = session.status === "active";
  const canSubmit = !running && !missing && !saving;

  const choose = (activity, choice) =>
    setForm((current) => ({ ...current, choices: new Map(current.choices).set(activity.source.id, choice) }));

  const submit = async () => {
    if (!canSubmit || savingNow.current) return;
    savingNow.current = true;
    setSaving(true);
    setForm((current) => ({ ...current, status: null }));
    try {
      await HostApi.completeSessionReview(session.id, classificationsFrom(activities, choices));
    } catch (error) {
      setForm((current) => ({ ...current, status: { text: String(error), failed: true } }));
      savingNow.current = false;
      setSaving(false);
      return;
    }
    const saved = session.reviewStatus === "reviewed" ? "Changes saved." : "Session reviewed and moved to history.";
    setForm((current) => ({ ...current, status: { text: saved, failed: false } }));
    // The host now holds these choices: the reload may take the form away.
    onUnsavedChoicesChange?.(false);
    await reload();
    savingNow.current = false;
    setSaving(false);
  };

  return (
    <section className="review-section" id="session-review">
      <header className="review-block__header">
        <span>
          <span className="eyebrow">Session context</span>
          <h2 className="review-block__heading">
            {session.reviewStatus === "reviewed" ? "Review details" : "Review this session"}
          </h2>
        </span>
        <span className="review-block__aside">Items aggregate after 3 minutes</span>
      </header>
      {activities.length === 0 ? (
        <p className="muted-text">No activity reached three aggregate minutes. You can still mark this session reviewed.</p>
      ) : (
        <div className="activity-review-list">
          {activities.map((activity) => (
            <ActivityReviewCard
              key={activity.source.id}
              activity={activity}
              value={choiceFor(choices, activity)}
              disabled={saving}
              onChange={(choice) => choose(activity, choice)}
            />
          ))}
        </div>
      )}
      <div className="short-activity-summary">
        <TimerReset size={16} aria-hidden="true" />
        <span>Short activity</span>
        <strong className="short-activity-summary__time">{formatSeconds(review.shortActivitySecs)}</strong>
      </div>
      <footer className="session-review-footer">
        <div className="session-review-footer__messages">
          {missing && <span>Choose a category for every activity.</span>}
          {running && <span>This session can be reviewed when it ends.</span>}
          {status && (
            <span
              className={status.failed ? "session-review-footer__status is-failure" : "session-review-footer__status"}
              role="status"
            >
              {status.text}
            </span>
          )}
        </div>
        <button type="button" className="button button--primary" disabled={!canSubmit} onClick={submit}>
          <Check size={17} aria-hidden="true" />
          {buttonLabel(saving, session)}
        </button>
      </footer>
    </section>
  );
}
