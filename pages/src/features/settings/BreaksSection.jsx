import { formatDuration } from "../../format/duration.js";
import { NumberField, asStored, secondsAsMinutes } from "./NumberField.jsx";
import { ToggleSwitch } from "./ToggleSwitch.jsx";

const seconds = asStored("sec");

function BreakCard({ definition, onEdit }) {
  const edit = (changes) => onEdit(definition.id, changes);
  return (
    <article className={`break-setting accent-${definition.accent}`}>
      <div className="break-setting__identity">
        <strong className="break-setting__name">{definition.name}</strong>
        <span className="break-setting__guidance">{definition.guidance}</span>
      </div>
      <ToggleSwitch checked={definition.enabled} label={`Enable ${definition.name}`} onChange={(enabled) => edit({ enabled })} />
      <label className="break-setting__field">
        <span className="break-setting__label">Every</span>
        <NumberField
          label="Every"
          value={definition.intervalSecs}
          scale={secondsAsMinutes}
          min={1}
          max={240}
          onChange={(intervalSecs) => edit({ intervalSecs })}
        />
      </label>
      <label className="break-setting__field">
        <span className="break-setting__label">For</span>
        <NumberField
          label="For"
          value={definition.durationSecs}
          scale={seconds}
          min={3}
          max={3600}
          onChange={(durationSecs) => edit({ durationSecs })}
        />
      </label>
      <span className="break-setting__summary">
        {formatDuration(definition.intervalSecs)} / {formatDuration(definition.durationSecs)}
      </span>
    </article>
  );
}

export function BreaksSection({ settings, onEditBreak }) {
  return (
    <div className="break-list">
      {settings.breaks.map((definition) => (
        <BreakCard key={definition.id} definition={definition} onEdit={onEditBreak} />
      ))}
    </div>
  );
}
