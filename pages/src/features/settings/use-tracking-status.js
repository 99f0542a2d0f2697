import { useCallback, useEffect, useRef, useState } from "react";
import { HostApi } from "../../host/host-api.js";

// The settings page's copy of the TrackingStatus. Besides its own reads it
// follows "tracking_status_changed", so a pause from the tray or the dashboard
// shows here too. A read's answer is taken only when no event arrived while it
// was under way: such an event is at least as new as the answer.
export function useTrackingStatus() {
  const [status, setStatus] = useState(null);
  const eventsSeen = useRef(0);

  useEffect(() => {
    let live = true;
    let unsubscribe = null;
    const cancel = (unlisten) => {
      unlisten().catch((error) => console.error("Settings: tracking unsubscribe failed:", error));
    };
    HostApi.onTrackingStatus((payload) => {
      if (!live) return;
      eventsSeen.current += 1;
      setStatus(payload);
    }).then(
      (unlisten) => {
        if (live) unsubscribe = unlisten;
        else cancel(unlisten);
      },
      (error) => {
        if (live) console.error("Settings: tracking subscription failed:", error);
      },
    );
    return () => {
      live = false;
      if (unsubscribe) cancel(unsubscribe);
    };
  }, []);

  // Wraps a pending read: adopt(promise) resolves like the read and applies
  // its answer unless an event overtook it.
  const adoptRead = useCallback((read) => {
    const seenAtSend = eventsSeen.current;
    return read.then((answer) => {
      if (eventsSeen.current === seenAtSend) setStatus(answer);
      return answer;
    });
  }, []);

  return [status, adoptRead];
}
