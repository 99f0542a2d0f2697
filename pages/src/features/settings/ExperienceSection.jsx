import { NumberField, asStored } from "./NumberField.jsx";
import { SettingRow } from "./SettingRow.jsx";
import { ToggleSwitch } from "./ToggleSwitch.jsx";

const themes = [
  { value: "system", text: "System" },
  { value: "light", text: "Light" },
  { value: "dark", text: "Dark" },
];

const seconds = asStored("sec");

export function ExperienceSection({ settings, onEditExperience }) {
  const experience = settings.experience;
  return (
    <>
      <SettingRow title="Appearance" help="Follow Windows or use a fixed theme.">
        <div className="segmented" role="group" aria-label="Appearance">
          {themes.map(({ value, text }) => (
            <button
              key={value}
              type="button"
              className={experience.theme === value ? "segmented__option is-active" : "segmented__option"}
              aria-pressed={experience.theme === value}
              onClick={() => onEditExperience({ theme: value })}
            >
              {text}
            </button>
          ))}
        </div>
      </SettingRow>
      <SettingRow title="Gentle heads-up sound" help="Play a short two-note chime before a break.">
        <ToggleSwitch
          checked={experience.soundEnabled}
          label="Heads-up sound"
          onChange={(soundEnabled) => onEditExperience({ soundEnabled })}
        />
      </SettingRow>
      <SettingRow title="Reduced motion" help="Keep break illustrations still.">
        <ToggleSwitch
          checked={experience.reducedMotion}
          label="Reduced motion"
          onChange={(reducedMotion) => onEditExperience({ reducedMotion })}
        />
      </SettingRow>
      <SettingRow title="Heads-up duration" help="Time to wrap up before the overlay begins.">
        <NumberField
          label="Heads-up duration"
          value={experience.warningSecs}
          scale={seconds}
          min={3}
          max={60}
          onChange={(warningSecs) => onEditExperience({ warningSecs })}
        />
      </SettingRow>
      <SettingRow title="Idle threshold" help="Stop counting active time after no input.">
        <NumberField
          label="Idle threshold"
          value={experience.idleThresholdSecs}
          scale={seconds}
          min={15}
          max={900}
          onChange={(idleThresholdSecs) => onEditExperience({ idleThresholdSecs })}
        />
      </SettingRow>
    </>
  );
}
