import { describe, expect, test } from "vitest";
import { routeFromHash, viewForRoute } from "./router.js";
import { DashboardView } from "./features/dashboard/DashboardView.jsx";
import { OverlayView } from "./features/overlay/OverlayView.jsx";
import { QuickPanelView } from "./features/quick-panel/QuickPanelView.jsx";
import { SettingsView } from "./features/settings/SettingsView.jsx";
import { WarningView } from "./features/warning/WarningView.jsx";

const views = { QuickPanelView, SettingsView, DashboardView, WarningView, OverlayView };

describe("the view of a window address", () => {
  test.each([
    ["", "QuickPanelView"],
    ["#", "QuickPanelView"],
    ["#/", "QuickPanelView"],
    ["#/quick", "QuickPanelView"],
    ["#/settings", "SettingsView"],
    ["#/settings?tab=activity", "SettingsView"],
    ["#/dashboard", "DashboardView"],
    ["#/warning", "WarningView"],
    ["#/overlay?primary=1", "OverlayView"],
    ["#/overlay?primary=0", "OverlayView"],
    ["#/overlay", "OverlayView"],
    ["#settings", "QuickPanelView"],
    ["#/Settings", "QuickPanelView"],
    ["#/nowhere", "QuickPanelView"],
    ["#/?settings", "QuickPanelView"],
    ["#/toString", "QuickPanelView"],
  ])("%j shows %s", (hash, viewName) => {
    expect(viewForRoute(routeFromHash(hash))).toBe(views[viewName]);
  });

  test("routes are the word after the slash, cut at the query", () => {
    expect(routeFromHash("#/overlay?primary=1")).toBe("overlay");
    expect(routeFromHash("#settings")).toBe("ettings");
    expect(routeFromHash("#/")).toBe("quick");
    expect(routeFromHash(undefined)).toBe("quick");
  });
});
