export const sectionHeaders = {
  breaks: {
    eyebrow: "Break rhythm",
    title: "Four reminders, one calm hierarchy",
    text: "Completing a larger break resets every smaller one beneath it.",
  },
  hours: {
    eyebrow: "Weekly schedule",
    title: "Keep reminders inside your day",
    text: "When disabled, Zembo runs whenever you are actively using the computer.",
  },
  experience: {
    eyebrow: "Reminder experience",
    title: "Present, not punishing",
    text: "Adjust how Zembo announces and animates each break.",
  },
  activity: {
    eyebrow: "Local activity journal",
    title: "Understand where active time goes",
    text: "Zembo stores foreground application time locally. Google Chrome is recorded as one application, without tabs, titles, or URLs.",
  },
  general: {
    eyebrow: "Windows and diagnostics",
    title: "Quietly ready when you are",
    text: "Zembo stores everything locally and never sends telemetry.",
  },
};

// A hidden section stays mounted, so text being typed in it (a number field's
// draft, the application list) is still there when its tab comes back.
export function SettingsSection({ tab, hidden, children }) {
  const header = sectionHeaders[tab];
  return (
    <section className="settings-section" hidden={hidden} aria-labelledby={`settings-title-${tab}`}>
      <header className="settings-section__header">
        <span className="eyebrow">{header.eyebrow}</span>
        <h1 className="settings-section__title" id={`settings-title-${tab}`}>
          {header.title}
        </h1>
        <p className="settings-section__text">{header.text}</p>
      </header>
      <div className="settings-section__body">{children}</div>
    </section>
  );
}
