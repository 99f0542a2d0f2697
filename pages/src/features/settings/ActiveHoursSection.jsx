import { SettingRow } from "./SettingRow.jsx";
import { ToggleSwitch } from "./ToggleSwitch.jsx";

const dayNames = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"];

export function ActiveHoursSection({ settings, onEditSchedule, onToggleDay }) {
  const schedule = settings.schedule;
  const off = !schedule.enabled;
  return (
    <>
      <SettingRow title="Use active hours" help="Pause timers outside the selected weekly window.">
        <ToggleSwitch checked={schedule.enabled} label="Use active hours" onChange={(enabled) => onEditSchedule({ enabled })} />
      </SettingRow>
      <div className={off ? "schedule-controls is-disabled" : "schedule-controls"}>
        <div className="day-picker" role="group" aria-label="Active days">
          {dayNames.map((name, day) => (
            <button
              key={name}
              type="button"
              className={schedule.activeDays.includes(day) ? "day-picker__day is-active" : "day-picker__day"}
              aria-pressed={schedule.activeDays.includes(day)}
              disabled={off}
              onClick={() => onToggleDay(day)}
            >
              {name}
            </button>
          ))}
        </div>
        <div className="time-range">
          <label className="time-range__field">
            <span className="time-range__label">Starts</span>
            <input
              type="time"
              value={schedule.startTime}
              disabled={off}
              onChange={(event) => onEditSchedule({ startTime: event.target.value })}
            />
          </label>
          <span className="time-range__to">to</span>
          <label className="time-range__field">
            <span className="time-range__label">Ends</span>
            <input
              type="time"
              value={schedule.endTime}
              disabled={off}
              onChange={(event) => onEditSchedule({ endTime: event.target.value })}
            />
          </label>
        </div>
      </div>
    </>
  );
}
