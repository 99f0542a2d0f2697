import { useEffect, useRef } from "react";
import { HostApi } from "../../host/host-api.js";
import { createHeadsUpChime } from "./chime.js";

// The heads-up window is kept and shown again for every warning, so the chime
// belongs to each warning, not to the page load: each new warning reads the
// settings afresh and chimes once when the sound is on. The key of the last
// warning that asked is remembered, so neither React's strict double run nor
// a warning that disappears and comes back unchanged chimes twice. The page
// keeps one chime, and with it one audio context, for as long as it shows.
export function useChimePerWarning(warningKey) {
  const askedFor = useRef(null);
  const chime = useRef(null);

  useEffect(
    () => () => {
      chime.current?.close();
      chime.current = null;
    },
    [],
  );

  useEffect(() => {
    if (warningKey === null || warningKey === askedFor.current) return;
    askedFor.current = warningKey;
    HostApi.settings().then(
      (settings) => {
        if (settings?.experience?.soundEnabled !== true) return;
        chime.current ??= createHeadsUpChime();
        chime.current.play();
      },
      (error) => console.error("Unable to read settings", error),
    );
  }, [warningKey]);
}
