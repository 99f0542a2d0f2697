import { Check, Download, Pause, Play, ShieldCheck, Trash2, X } from "lucide-react";
import { useState } from "react";
import { NumberField, asStored, secondsAsMinutes } from "./NumberField.jsx";
import { parseAppList } from "./parse-app-list.js";
import { SettingBlock, SettingRow } from "./SettingRow.jsx";
import { ToggleSwitch } from "./ToggleSwitch.jsx";

const days = asStored("days");

function ConsentPanel({ onAccept }) {
  return (
    <div className="consent-panel">
      <ShieldCheck className="consent-panel__icon" size={24} aria-hidden="true" />
      <div>
        <strong className="consent-panel__title">Data stays on this Windows account</strong>
        <p className="consent-panel__text">
          Application names, timestamps, and categories remain readable to software running as you. Zembo does not inspect browser
          tabs, page titles, or URLs. Tracking starts only after you accept.
        </p>
      </div>
      <button type="button" className="button button--primary consent-panel__accept" onClick={onAccept}>
        <Check size={17} aria-hidden="true" />
        Accept local tracking
      </button>
    </div>
  );
}

function RuleList({ rules, onDelete }) {
  if (rules.length === 0) {
    return (
      <div className="rule-list">
        <span className="rule-list__empty">No rules saved yet</span>
      </div>
    );
  }
  return (
    <ul className="rule-list">
      {rules.map((rule) => (
        <li key={rule.id} className="rule-row">
          <span className={`category-chip category-${rule.category}`}>{rule.category}</span>
          <span className="rule-row__name">{rule.displayName}</span>
          <span className="rule-row__source">{rule.domainWide ? "Entire domain" : rule.sourceKind}</span>
          <button
            type="button"
            className="icon-button"
            title="Delete rule"
            aria-label="Delete rule"
            onClick={() => onDelete(rule.id)}
          >
            <X size={15} aria-hidden="true" />
          </button>
        </li>
      ))}
    </ul>
  );
}

function ApplicationsField({ excludedApps, onChange }) {
  // The text stays exactly as typed; only its parsed list reaches the settings.
  const [text, setText] = useState(() => excludedApps.join(", "));
  return (
    <label className="wide-field">
      <span className="wide-field__label">Applications</span>
      <input
        type="text"
        value={text}
        placeholder="example.exe, Banking App"
        onChange={(event) => {
          setText(event.target.value);
          onChange(parseAppList(event.target.value));
        }}
      />
    </label>
  );
}

export function ActivitySection({ settings, tracking, rules, actions }) {
  const activity = settings.activity;
  if (!activity.consented) {
    return <ConsentPanel onAccept={() => actions.editActivity({ consented: true })} />;
  }
  const paused = Boolean(tracking?.paused);
  return (
    <>
      <SettingRow title="Activity tracking" help="Measure one foreground application at a time in two active-hour sessions.">
        <ToggleSwitch
          checked={activity.enabled}
          label="Activity tracking"
          onChange={(enabled) => actions.editActivity({ enabled })}
        />
      </SettingRow>
      <SettingRow title="Current tracking state" help={tracking ? tracking.status : "Loading status"}>
        <button
          type="button"
          className="button button--quiet"
          disabled={!activity.enabled}
          onClick={() => actions.toggleTrackingPause(paused)}
        >
          {paused ? <Play size={17} aria-hidden="true" /> : <Pause size={17} aria-hidden="true" />}
          {paused ? "Resume" : "Pause"}
        </button>
      </SettingRow>
      <SettingRow title="Idle cutoff" help="Stop crediting time after no keyboard or mouse input.">
        <NumberField
          label="Idle cutoff"
          value={activity.idleCutoffSecs}
          scale={secondsAsMinutes}
          min={1}
          max={30}
          onChange={(idleCutoffSecs) => actions.editActivity({ idleCutoffSecs })}
        />
      </SettingRow>
      <SettingRow title="Detailed-history retention" help="Rules remain until deleted.">
        <NumberField
          label="Detailed-history retention"
          value={activity.retentionDays}
          scale={days}
          min={7}
          max={365}
          onChange={(retentionDays) => actions.editActivity({ retentionDays })}
        />
      </SettingRow>
      <SettingBlock
        title="Private exclusions"
        help="Excluded sources still advance sessions, but are stored only as Private activity."
      >
        <ApplicationsField
          excludedApps={activity.excludedApps}
          onChange={(excludedApps) => actions.editActivity({ excludedApps })}
        />
      </SettingBlock>
      <SettingBlock title="Learned rules" help="Rules apply only to future activity.">
        <RuleList rules={rules} onDelete={actions.deleteRule} />
      </SettingBlock>
      <div className="activity-data-actions">
        <button type="button" className="button button--quiet" onClick={() => actions.exportActivity("json")}>
          <Download size={17} aria-hidden="true" />
          Export JSON
        </button>
        <button type="button" className="button button--quiet" onClick={() => actions.exportActivity("csv")}>
          <Download size={17} aria-hidden="true" />
          Export CSV
        </button>
        <button type="button" className="button button--danger" onClick={actions.deleteHistory}>
          <Trash2 size={17} aria-hidden="true" />
          Delete history
        </button>
      </div>
    </>
  );
}
