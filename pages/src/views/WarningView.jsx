import { BrandMark } from "../shell/BrandMark.jsx";
import "./shells.css";

// The heads-up window has no title bar; until it has a warning to show it
// holds only the brand mark.
export function WarningView() {
  return (
    <main className="warning-shell">
      <BrandMark size="medium" />
    </main>
  );
}
