import { Check, Copy, FolderOpen } from "lucide-react";
import { SettingRow } from "./SettingRow.jsx";
import { ToggleSwitch } from "./ToggleSwitch.jsx";

export function GeneralSection({ settings, onEditExperience, onOpenLogs, onCopyDiagnostics }) {
  return (
    <>
      <SettingRow title="Start with Windows" help="Launch minimized to the notification area after sign-in.">
        <ToggleSwitch
          checked={settings.experience.startWithWindows}
          label="Start with Windows"
          onChange={(startWithWindows) => onEditExperience({ startWithWindows })}
        />
      </SettingRow>
      <div className="diagnostic-actions">
        <button type="button" className="button button--quiet" onClick={onOpenLogs}>
          <FolderOpen size={17} aria-hidden="true" />
          Open logs folder
        </button>
        <button type="button" className="button button--quiet" onClick={onCopyDiagnostics}>
          <Copy size={17} aria-hidden="true" />
          Copy diagnostics
        </button>
      </div>
      <p className="privacy-note">
        <Check size={17} aria-hidden="true" />
        No accounts, network service, cloud sync, advertising, or telemetry.
      </p>
    </>
  );
}
