import { WindowTitleBar } from "../shell/WindowTitleBar.jsx";
import "./shells.css";

// The settings window's frame; its sections are not built yet.
export function SettingsView() {
  return (
    <main className="settings-shell">
      <WindowTitleBar title="Zembo Settings" />
      <div className="surface-loading" />
    </main>
  );
}
