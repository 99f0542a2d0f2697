import { createContext, useContext, useState } from "react";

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

// How many saves the host has answered with the record the page then took
// as its local copy. A field's typed text lasts until the next one.
export const AdoptedSaves = createContext(0);

// A number input with its unit. While the user types, the field keeps the
// typed text ("4.", or nothing) instead of the stored value converted back
// ("4", or "0") under the cursor. Once the field loses the focus, or a save
// has been adopted, it shows what is stored: 4.5 typed in seconds reads 5.
export function NumberField({ value, onChange, scale, min, max, label, disabled = false }) {
  const adoptedSaves = useContext(AdoptedSaves);
  const [draft, setDraft] = useState(null);
  const typing = draft !== null && draft.adoptedSaves === adoptedSaves && Object.is(draft.value, value);
  const text = typing ? draft.text : String(scale.shown(value));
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
          setDraft({ text: typed, value: stored, adoptedSaves });
          onChange(stored);
        }}
        onBlur={() => setDraft(null)}
      />
      <span className="number-field__unit">{scale.unit}</span>
    </span>
  );
}
