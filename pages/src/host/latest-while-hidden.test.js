import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { installFakeHost, removeFakeHost } from "../../test-support/fake-host.js";
import { HostApi } from "./host-api.js";

// jsdom's document is always visible; these tests decide when it is hidden.
let hidden = false;
function setHidden(value) {
  hidden = value;
  document.dispatchEvent(new Event("visibilitychange"));
}

describe.each([
  ["onState", "state_changed"],
  ["onTrackingStatus", "tracking_status_changed"],
])("%s while the page is hidden", (key, event) => {
  let host;
  let payloads;
  let deliveries;
  let unsubscribe;

  beforeEach(async () => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
    hidden = false;
    host = installFakeHost();
    payloads = [];
    deliveries = [];
    const subscription = HostApi[key]((payload, delivery) => {
      payloads.push(payload);
      deliveries.push(delivery);
    });
    host.acceptListen(event);
    unsubscribe = await subscription;
  });
  afterEach(() => {
    delete document.hidden;
    removeFakeHost();
  });

  test("keeps only the latest payload and hands it over when shown, then passes events straight on", () => {
    setHidden(true);
    host.emit(event, { n: 1 });
    host.emit(event, { n: 2 });
    host.emit(event, { n: 3 });
    expect(payloads).toEqual([]);

    setHidden(false);
    expect(payloads).toEqual([{ n: 3 }]);
    setHidden(false); // a second "visible" has nothing left to hand over
    host.emit(event, { n: 4 });
    expect(payloads).toEqual([{ n: 3 }, { n: 4 }]);
    // Only the handed-over payload says so, for views that must draw it at once.
    expect(deliveries).toEqual([{ heldWhileHidden: true }, undefined]);
  });

  test("hiding and showing with nothing arrived in between calls nothing", () => {
    host.emit(event, { n: 1 });
    setHidden(true);
    setHidden(false);
    expect(payloads).toEqual([{ n: 1 }]);
  });

  test("after unsubscribing, a held payload is dropped and showing calls nothing", async () => {
    setHidden(true);
    host.emit(event, { n: 1 });
    await unsubscribe();
    setHidden(false);
    expect(payloads).toEqual([]);
    expect(host.listenerCount(event)).toBe(0);
  });
});

test("a refused registration still rejects with the host's text", async () => {
  const host = installFakeHost();
  const subscription = HostApi.onState(() => {});
  host.refuseListen("state_changed", "not allowed");
  await expect(subscription).rejects.toBe("not allowed");
  removeFakeHost();
});
