import { Minus, X } from "lucide-react";
import { DRAG_REGION_ATTRIBUTE, hideWindow, minimizeWindow } from "../host/bridge.js";
import { BrandMark } from "./BrandMark.jsx";
import "./window-title-bar.css";

// The host starts a move only for presses that land on an element carrying the
// attribute itself, so the bar, its identity group and the title text carry it
// and the brand mark and buttons do not.
const dragRegion = { [DRAG_REGION_ATTRIBUTE]: "" };

// The buttons neither wait for the host nor report a failure: a window that
// could not be hidden simply stays where it is.
function TitleBarButton({ label, action, children }) {
  return (
    <button type="button" className="icon-button" title={label} aria-label={label} onClick={() => action().catch(() => {})}>
      {children}
    </button>
  );
}

export function WindowTitleBar({ title, minimize = true }) {
  return (
    <header className="window-titlebar" {...dragRegion}>
      <div className="window-titlebar__identity" {...dragRegion}>
        <BrandMark size="small" />
        <span className="window-titlebar__title" {...dragRegion}>
          {title}
        </span>
      </div>
      <div className="window-titlebar__actions">
        {minimize && (
          <TitleBarButton label="Minimize" action={minimizeWindow}>
            <Minus size={16} aria-hidden="true" />
          </TitleBarButton>
        )}
        <TitleBarButton label="Hide to system tray" action={hideWindow}>
          <X size={16} aria-hidden="true" />
        </TitleBarButton>
      </div>
    </header>
  );
}
