import { useState } from "react";

// How a stored whole number of seconds or days is shown and stored. The host
// reads these fields as whole numbers only, so a typed fraction is rounded
// to a whole stored unit instead of being sent as it is and refused.
export const secondsAsMinutes = {
  unit: "min",
  shown: (stored) => Math.round(stored / 60),
  stored: (typed) => Math.round(typed * 60),
};

export const asStored = (unit) => ({
  unit,
  shown: (stored) => stored,
  stored: (typed) => Math.round(typed),
});

// The standard text-to-number conversion: an emptied field counts as 0.
// Text that is no number at all goes through as it is, for the host to refuse.
const typedNumber = (text) => Number(text);

// A number input with its unit. While the stored value is the one the typed
// text gave, the field keeps showing that text ("4.1", or nothing), rather than
// the stored value converted back ("4", or "0").
export function NumberField({ value, onChange, scale, min, max, label, disabled = false }) {
  const [draft, setDraft] = useState(null);
  const text = draft !== null && Object.is(draft.value, value) ? draft.text : String(scale.shown(value));
  return (
    <span className="number-field">
      <input
        type="number"
        aria-label={label}
        min={min}
        max={max}
        value={text}
        disabled={disabled}
        onChange={(event) => {
          const typed = event.target.value;
          const stored = scale.stored(typedNumber(typed));
          setDraft({ text: typed, value: stored });
          onChange(stored);
        }}
      />
      <span className="number-field__unit">{scale.unit}</span>
    </span>
  );
}
