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
const ignoreFailure = () => {};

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
          <button
            type="button"
            className="icon-button"
            title="Minimize"
            aria-label="Minimize"
            onClick={() => minimizeWindow().catch(ignoreFailure)}
          >
            <Minus size={16} aria-hidden="true" />
          </button>
        )}
        <button
          type="button"
          className="icon-button"
          title="Hide to system tray"
          aria-label="Hide to system tray"
          onClick={() => hideWindow().catch(ignoreFailure)}
        >
          <X size={16} aria-hidden="true" />
        </button>
      </div>
    </header>
  );
}
