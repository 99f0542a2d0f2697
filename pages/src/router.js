import { DashboardView } from "./features/dashboard/DashboardView.jsx";
import { OverlayView } from "./features/overlay/OverlayView.jsx";
import { QuickPanelView } from "./features/quick-panel/QuickPanelView.jsx";
import { SettingsView } from "./features/settings/SettingsView.jsx";
import { WarningView } from "./features/warning/WarningView.jsx";

// The route is the word after "#/" in the window's address; anything after a
// "?" belongs to the host (the overlay's monitor role) and is not read.
// "#settings" loses its first letter this way and so shows the quick panel.
export function routeFromHash(hash) {
  const word = (hash ?? "").slice(2).split("?", 1)[0];
  return word === "" ? "quick" : word;
}

const viewsByRoute = {
  settings: SettingsView,
  warning: WarningView,
  dashboard: DashboardView,
  overlay: OverlayView,
};

// Any route without a view of its own, "quick" included, shows the quick panel.
export function viewForRoute(route) {
  return Object.hasOwn(viewsByRoute, route) ? viewsByRoute[route] : QuickPanelView;
}
