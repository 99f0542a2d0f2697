import { useEffect, useState } from "react";
import { flushSync } from "react-dom";
import { HostApi } from "./host-api.js";

// A view's live copy of one host value: null until something arrives, then
// whatever arrived last. The first read and the event subscription start
// together; neither waits for the other. The read only fills the gap until
// the first event: once an event has arrived, a read answer that comes later
// is older than what is shown and is dropped. After unmount nothing changes
// the value, and a subscription that lands late is cancelled the moment it
// lands.
function useHostFeed(read, subscribe, name) {
  const [value, setValue] = useState(null);

  useEffect(() => {
    let live = true;
    let eventArrived = false;
    let unsubscribe = null;
    const report = (what) => (error) => {
      if (live) console.error(`${name}: ${what} failed:`, error);
    };
    const cancel = (unlisten) => {
      unlisten().catch((error) => console.error(`${name}: unsubscribe failed:`, error));
    };

    read().then((answer) => {
      if (live && !eventArrived) setValue(answer);
    }, report("read"));

    subscribe((payload, delivery) => {
      if (!live) return;
      eventArrived = true;
      // A payload held while the window was hidden is drawn before the first
      // frame of the showing, not a task later over the previous scene.
      if (delivery?.heldWhileHidden) flushSync(() => setValue(payload));
      else setValue(payload);
    }).then((unlisten) => {
      if (live) unsubscribe = unlisten;
      else cancel(unlisten);
    }, report("subscription"));

    return () => {
      live = false;
      if (unsubscribe) cancel(unsubscribe);
    };
  }, [read, subscribe, name]);

  return value;
}

// The latest RuntimeSnapshot: "get_state", then every "state_changed".
export function useRuntimeFeed() {
  return useHostFeed(HostApi.state, HostApi.onState, "RuntimeFeed");
}

// The latest TrackingStatus: "get_tracking_status", then every "tracking_status_changed".
export function useTrackingFeed() {
  return useHostFeed(HostApi.trackingStatus, HostApi.onTrackingStatus, "TrackingFeed");
}
