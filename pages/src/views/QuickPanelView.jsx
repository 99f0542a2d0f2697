import { BrandMark } from "../shell/BrandMark.jsx";
import { WindowTitleBar } from "../shell/WindowTitleBar.jsx";
import "./shells.css";

// The quick panel's frame and waiting surface; its content is not built yet.
export function QuickPanelView() {
  return (
    <main className="quick-shell">
      <WindowTitleBar title="Zembo" minimize={false} />
      <div className="surface-loading">
        <BrandMark size="large" />
      </div>
    </main>
  );
}
