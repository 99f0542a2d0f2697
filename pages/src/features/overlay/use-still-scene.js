import { useEffect, useRef, useState } from "react";
import { HostApi } from "../../host/host-api.js";

// The user's "Reduced motion" choice, which stills the break scene. Overlay
// windows keep their page for the whole run, so the settings are read at load
// and again at the start of every break: a choice changed on the settings page
// reaches the next break. Only the latest read counts; until a read answers
// the last known choice stays, and a failed read leaves the scene moving.
export function useStillScene(breakKey) {
  const [still, setStill] = useState(false);
  const latestRead = useRef(null);

  useEffect(() => {
    // With no break there is nothing to read for, except at load.
    if (breakKey === null && latestRead.current !== null) return;
    const read = HostApi.settings();
    latestRead.current = read;
    read.then(
      (settings) => {
        if (latestRead.current === read) setStill(settings?.experience?.reducedMotion === true);
      },
      (error) => {
        console.error("Unable to read settings", error);
        if (latestRead.current === read) setStill(false);
      },
    );
  }, [breakKey]);

  return still;
}
