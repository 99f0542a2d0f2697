import { Pause } from "lucide-react";

export const pauseChoices = [
  { mode: "15m", text: "For 15 minutes" },
  { mode: "1h", text: "For 1 hour" },
  { mode: "today", text: "For the rest of today" },
  { mode: "indefinite", text: "Until I resume" },
];

// Keys with which a closed list would step or type-ahead to another entry
// and so choose it on the spot. Here they open the list instead, so only an
// entry picked from the open list pauses anything. WebKitGTK (2.50) steps
// with Left and Right too and ignores Shift, Ctrl and Alt on all of them, so
// these keys open the list whatever modifier is held.
const steppingKeys = new Set(["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "PageUp", "PageDown", "Home", "End"]);

function wouldChooseWhileClosed(event) {
  if (steppingKeys.has(event.key)) return true;
  if (event.ctrlKey || event.metaKey) return false;
  return event.key.length === 1 && event.key !== " ";
}

// WebKitGTK (2.50) has no showPicker() on a select, but opens the list on a
// press of the left button, also one the page sends itself.
function openList(select) {
  if (typeof select.showPicker !== "function") {
    select.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true, button: 0 }));
    return;
  }
  try {
    select.showPicker();
  } catch {
    // Without a picker the user can still open the list with the pointer,
    // Space or Alt+Down.
  }
}

// The list always shows its placeholder: a choice is handed on at once and
// the host's next snapshot says whether breaks are paused.
export function PauseMenu({ disabled, onChoose }) {
  return (
    <label className="pause-control">
      <Pause size={17} aria-hidden="true" />
      <select
        className="pause-control__menu"
        aria-label="Pause breaks"
        value=""
        disabled={disabled}
        onKeyDown={(event) => {
          if (!wouldChooseWhileClosed(event)) return;
          event.preventDefault();
          openList(event.currentTarget);
        }}
        onChange={(event) => {
          if (event.target.value) onChoose(event.target.value);
        }}
      >
        <option value="" disabled>
          Pause breaks
        </option>
        {pauseChoices.map(({ mode, text }) => (
          <option key={mode} value={mode}>
            {text}
          </option>
        ))}
      </select>
    </label>
  );
}
