import { Activity, Bell, CalendarClock, Clock3, MonitorCog, Save } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { HostApi } from "../../host/host-api.js";
import { WindowTitleBar } from "../../shell/WindowTitleBar.jsx";
import { ActiveHoursSection } from "./ActiveHoursSection.jsx";
import { ActivitySection } from "./ActivitySection.jsx";
import { BreaksSection } from "./BreaksSection.jsx";
import { ExperienceSection } from "./ExperienceSection.jsx";
import { GeneralSection } from "./GeneralSection.jsx";
import { AdoptedSaves } from "./NumberField.jsx";
import { SettingsSection } from "./SettingsSection.jsx";
import { toggledDays, withBreak, withGroup } from "./settings-edits.js";
import { useTrackingStatus } from "./use-tracking-status.js";
import "./settings.css";
import "./settings-sections.css";

const tabs = [
  { id: "breaks", label: "Breaks", Icon: Clock3 },
  { id: "hours", label: "Active Hours", Icon: CalendarClock },
  { id: "experience", label: "Experience", Icon: Bell },
  { id: "activity", label: "Activity Tracking", Icon: Activity },
  { id: "general", label: "General", Icon: MonitorCog },
];

const DELETE_HISTORY_QUESTION = "Delete all Zembo activity history and learned rules? Break settings will remain.";

// Hosts reject with their text itself; anything else still gets a readable line.
const failureText = (reason) => (typeof reason === "string" ? reason : (reason?.message ?? String(reason)));

const confirmation = (text) => ({ text, failed: false });
const failure = (reason) => ({ text: failureText(reason), failed: true });

export function SettingsView() {
  const [tracking, adoptTrackingRead] = useTrackingStatus();
  const [local, setLocal] = useState(null);
  const [loadError, setLoadError] = useState(null);
  const [rules, setRules] = useState([]);
  const [tab, setTab] = useState("breaks");
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState(null);
  const [adoptedSaves, setAdoptedSaves] = useState(0);
  // Counts the page's own edits, so a save's answer never overwrites an edit
  // made while that save was under way.
  const revision = useRef(0);

  // All three first reads or none: a page with settings but no rules would
  // offer actions on a list it never saw.
  useEffect(() => {
    let live = true;
    Promise.all([HostApi.settings(), adoptTrackingRead(HostApi.trackingStatus()), HostApi.classificationRules()]).then(
      ([settings, , ruleList]) => {
        if (!live) return;
        setLocal(settings);
        setRules(ruleList);
      },
      (reason) => {
        if (live) setLoadError(failureText(reason));
      },
    );
    return () => {
      live = false;
    };
  }, [adoptTrackingRead]);

  const edit = (change) => {
    revision.current += 1;
    setLocal((current) => change(current));
  };

  const save = () => {
    const sentRevision = revision.current;
    setSaving(true);
    setMessage(null);
    HostApi.saveSettings(local)
      .then(
        (saved) => {
          if (revision.current === sentRevision) {
            setLocal(saved);
            setAdoptedSaves((count) => count + 1);
          }
          setMessage(confirmation("Settings saved"));
        },
        (reason) => setMessage(failure(reason)),
      )
      .finally(() => setSaving(false));
  };

  // Every action reports its failure; an older confirmation must not stay up
  // as if the action had worked.
  const report = (promise, onSuccess = () => {}) => {
    promise.then(onSuccess, (reason) => setMessage(failure(reason)));
  };

  const actions = {
    editActivity: (changes) => edit((current) => withGroup(current, "activity", changes)),
    toggleTrackingPause: (paused) => {
      const command = paused ? HostApi.resumeTracking : HostApi.pauseTracking;
      report(command().then(() => adoptTrackingRead(HostApi.trackingStatus())));
    },
    deleteRule: (id) => report(HostApi.deleteClassificationRule(id).then(HostApi.classificationRules), setRules),
    exportActivity: (format) => report(HostApi.exportActivity(format), (path) => setMessage(confirmation(`Exported to ${path}`))),
    deleteHistory: () => {
      if (!window.confirm(DELETE_HISTORY_QUESTION)) return;
      report(HostApi.deleteActivityHistory(), () => {
        setRules([]);
        setMessage(confirmation("Activity history deleted"));
      });
    },
  };

  const editExperience = (changes) => edit((current) => withGroup(current, "experience", changes));
  const editSchedule = (changes) => edit((current) => withGroup(current, "schedule", changes));

  const shellClass = local ? `settings-shell theme-${local.experience.theme}` : "settings-shell";

  return (
    <main className={shellClass}>
      <WindowTitleBar title="Zembo Settings" />
      {local === null ? (
        <div className="surface-loading">{loadError ?? "Loading settings..."}</div>
      ) : (
        <div className="settings-layout">
          <nav className="settings-nav" aria-label="Settings sections">
            {tabs.map(({ id, label, Icon }) => (
              <button
                key={id}
                type="button"
                className={tab === id ? "settings-nav__tab is-active" : "settings-nav__tab"}
                aria-current={tab === id ? "page" : undefined}
                onClick={() => setTab(id)}
              >
                <Icon size={18} aria-hidden="true" />
                {label}
              </button>
            ))}
          </nav>
          <AdoptedSaves value={adoptedSaves}>
            <div className="settings-main">
              <SettingsSection tab="breaks" hidden={tab !== "breaks"}>
                <BreaksSection
                  settings={local}
                  onEditBreak={(id, changes) => edit((current) => withBreak(current, id, changes))}
                />
              </SettingsSection>
              <SettingsSection tab="hours" hidden={tab !== "hours"}>
                <ActiveHoursSection
                  settings={local}
                  onEditSchedule={editSchedule}
                  onToggleDay={(day) =>
                    edit((current) =>
                      withGroup(current, "schedule", { activeDays: toggledDays(current.schedule.activeDays, day) }),
                    )
                  }
                />
              </SettingsSection>
              <SettingsSection tab="experience" hidden={tab !== "experience"}>
                <ExperienceSection settings={local} onEditExperience={editExperience} />
              </SettingsSection>
              <SettingsSection tab="activity" hidden={tab !== "activity"}>
                <ActivitySection settings={local} tracking={tracking} rules={rules} actions={actions} />
              </SettingsSection>
              <SettingsSection tab="general" hidden={tab !== "general"}>
                <GeneralSection
                  settings={local}
                  onEditExperience={editExperience}
                  onOpenLogs={() => report(HostApi.openLogs())}
                  onCopyDiagnostics={() =>
                    report(HostApi.copyDiagnostics(), () => setMessage(confirmation("Diagnostics copied")))
                  }
                />
              </SettingsSection>
              <footer className="settings-footer">
                <span
                  className={message && !message.failed ? "settings-footer__message is-success" : "settings-footer__message"}
                  role="status"
                >
                  {message?.text ?? ""}
                </span>
                <button type="button" className="button button--primary" disabled={saving} onClick={save}>
                  <Save size={17} aria-hidden="true" />
                  {saving ? "Saving..." : "Save changes"}
                </button>
              </footer>
            </div>
          </AdoptedSaves>
        </div>
      )}
    </main>
  );
}
