import { WindowTitleBar } from "../shell/WindowTitleBar.jsx";
import "./shells.css";

// The dashboard window's frame; its tabs are not built yet.
export function DashboardView() {
  return (
    <main className="dashboard-shell">
      <WindowTitleBar title="Zembo Dashboard" />
      <div className="surface-loading" />
    </main>
  );
}
