import { useEffect } from "react";

// The dashboard's window is loaded hidden at start-up and only hidden and
// shown again afterwards, and showing it tells the page nothing else: without
// a read at each showing it would open onto whatever it read last, perhaps
// hours ago. One reload per showing: only a change from hidden to visible
// counts, however often the document repeats its state.
export function useReloadWhenShown(reload) {
  useEffect(() => {
    let wasHidden = document.hidden;
    const onVisibilityChange = () => {
      if (wasHidden && !document.hidden) reload();
      wasHidden = document.hidden;
    };
    document.addEventListener("visibilitychange", onVisibilityChange);
    return () => document.removeEventListener("visibilitychange", onVisibilityChange);
  }, [reload]);
}
