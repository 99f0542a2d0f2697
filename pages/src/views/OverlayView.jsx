import "./shells.css";

// The break overlay has no title bar; with no break to show it is an empty sheet.
export function OverlayView() {
  return <main className="overlay-shell overlay-shell--empty" />;
}
