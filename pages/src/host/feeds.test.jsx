import { act, cleanup, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { installFakeHost, removeFakeHost } from "../../test-support/fake-host.js";
import { useRuntimeFeed, useTrackingFeed } from "./feeds.js";

const feeds = [
  { name: "RuntimeFeed", useFeed: useRuntimeFeed, read: "get_state", event: "state_changed" },
  { name: "TrackingFeed", useFeed: useTrackingFeed, read: "get_tracking_status", event: "tracking_status_changed" },
];

// Settles host promises and lets React apply what they set.
const settle = (fn = () => {}) =>
  act(async () => {
    fn();
    await new Promise((resolve) => setTimeout(resolve, 0));
  });

describe.each(feeds)("$name", ({ useFeed, read, event }) => {
  let host;
  let renders;

  function Probe() {
    const value = useFeed();
    renders.push(value);
    return <output>{value === null ? "none" : value.v}</output>;
  }

  const shown = () => screen.getByRole("status").textContent;

  beforeEach(() => {
    host = installFakeHost();
    renders = [];
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    cleanup();
    removeFakeHost();
  });

  test("reads and subscribes at once, shows the read, then every event in arrival order", async () => {
    render(<Probe />);
    expect(shown()).toBe("none");
    expect(host.calls).toEqual([{ command: read, args: {} }]);
    expect(host.pendingListenCount(event)).toBe(1);

    await settle(() => host.answer(read, { v: "read" }));
    expect(shown()).toBe("read");
    await settle(() => host.acceptListen(event));
    await settle(() => host.emit(event, { v: "event 1" }));
    expect(shown()).toBe("event 1");
    await settle(() => host.emit(event, { v: "event 2" }));
    expect(shown()).toBe("event 2");
    expect(console.error).not.toHaveBeenCalled();
  });

  test("a read that answers after an event is older than it and is dropped", async () => {
    render(<Probe />);
    await settle(() => host.acceptListen(event));
    await settle(() => host.emit(event, { v: "event 1" }));
    expect(shown()).toBe("event 1");

    const rendersBeforeAnswer = renders.length;
    await settle(() => host.answer(read, { v: "stale read" }));
    expect(shown()).toBe("event 1");
    expect(renders.length).toBe(rendersBeforeAnswer);

    await settle(() => host.emit(event, { v: "event 2" }));
    expect(shown()).toBe("event 2");
  });

  test("a payload held while the page was hidden is drawn before its showing's first frame", async () => {
    let hidden = false;
    Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
    const setHidden = (value) => {
      hidden = value;
      document.dispatchEvent(new Event("visibilitychange"));
    };
    try {
      render(<Probe />);
      await settle(() => host.acceptListen(event));
      await settle(() => host.emit(event, { v: "before hiding" }));
      setHidden(true);
      host.emit(event, { v: "held" });
      expect(shown()).toBe("before hiding");
      // No act() and no await: the frame after "visibilitychange" may be
      // drawn before any later task runs.
      setHidden(false);
      expect(shown()).toBe("held");
    } finally {
      delete document.hidden;
    }
  });

  test("replaces the value whole", async () => {
    render(<Probe />);
    await settle(() => host.acceptListen(event));
    const first = { v: "a", extra: 1 };
    const second = { v: "b" };
    await settle(() => host.emit(event, first));
    await settle(() => host.emit(event, second));
    expect(renders.at(-1)).toBe(second);
  });

  test("after unmount, a late read and a late registration change nothing and the registration is cancelled", async () => {
    const { unmount } = render(<Probe />);
    unmount();
    const rendersAtUnmount = renders.length;

    await settle(() => host.acceptListen(event));
    expect(host.listenerCount(event)).toBe(0);
    await settle(() => host.answer(read, { v: "late" }));
    expect(renders.length).toBe(rendersAtUnmount);
  });

  test("unmount cancels a subscription that is already in place", async () => {
    const { unmount } = render(<Probe />);
    await settle(() => host.acceptListen(event));
    expect(host.listenerCount(event)).toBe(1);
    unmount();
    expect(host.listenerCount(event)).toBe(0);
  });

  test("a failed read goes to the console and events keep working", async () => {
    render(<Probe />);
    await settle(() => host.fail(read, "poisoned lock: another task failed inside"));
    expect(console.error).toHaveBeenCalledTimes(1);
    expect(console.error.mock.calls[0].join(" ")).toContain("poisoned lock: another task failed inside");
    expect(shown()).toBe("none");

    await settle(() => host.acceptListen(event));
    await settle(() => host.emit(event, { v: "event" }));
    expect(shown()).toBe("event");
  });

  test("a failed subscription goes to the console and the read still lands", async () => {
    render(<Probe />);
    await settle(() => host.refuseListen(event, "not allowed"));
    expect(console.error).toHaveBeenCalledTimes(1);
    await settle(() => host.answer(read, { v: "read" }));
    expect(shown()).toBe("read");
  });

  test("under StrictMode ends with one live subscription and none after unmount", async () => {
    const { unmount } = render(
      <StrictMode>
        <Probe />
      </StrictMode>,
    );
    // StrictMode mounts twice: two reads and two registrations go out, and
    // the first mount's registration must be cancelled when it lands.
    expect(host.calls.filter((call) => call.command === read)).toHaveLength(2);
    await settle(() => host.emit(event, { v: "lost" }));
    await settle(() => {
      host.acceptListen(event);
      host.acceptListen(event);
    });
    expect(host.listenerCount(event)).toBe(1);

    await settle(() => host.answer(read, { v: "read of the first mount" }));
    expect(shown()).toBe("none");
    await settle(() => host.answer(read, { v: "read" }));
    expect(shown()).toBe("read");
    await settle(() => host.emit(event, { v: "event" }));
    expect(shown()).toBe("event");

    unmount();
    expect(host.listenerCount(event)).toBe(0);
  });
});
