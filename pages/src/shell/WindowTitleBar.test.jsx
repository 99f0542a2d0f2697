import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { installFakeHost, removeFakeHost } from "../../test-support/fake-host.js";
import { DRAG_REGION_ATTRIBUTE } from "../host/bridge.js";
import { BrandMark } from "./BrandMark.jsx";
import { WindowTitleBar } from "./WindowTitleBar.jsx";

describe("WindowTitleBar", () => {
  let host;
  beforeEach(() => {
    host = installFakeHost();
  });
  afterEach(() => {
    cleanup();
    removeFakeHost();
  });

  test("marks the bar, its identity group and its title, and nothing else, as drag region", () => {
    const { container } = render(<WindowTitleBar title="Zembo Settings" />);
    const dragging = [...container.querySelectorAll(`[${DRAG_REGION_ATTRIBUTE}]`)];
    expect(dragging.map((element) => element.className)).toEqual([
      "window-titlebar",
      "window-titlebar__identity",
      "window-titlebar__title",
    ]);
    expect(dragging[0].tagName).toBe("HEADER");
    expect(dragging[2].textContent).toBe("Zembo Settings");
  });

  test("offers Minimize and Hide to system tray, which act on the own window", () => {
    render(<WindowTitleBar title="Zembo Dashboard" />);
    const buttons = screen.getAllByRole("button");
    expect(buttons.map((button) => button.getAttribute("aria-label"))).toEqual(["Minimize", "Hide to system tray"]);
    expect(buttons.map((button) => button.title)).toEqual(["Minimize", "Hide to system tray"]);
    fireEvent.click(screen.getByRole("button", { name: "Minimize" }));
    fireEvent.click(screen.getByRole("button", { name: "Hide to system tray" }));
    expect(host.windowActions).toEqual(["minimize", "hide"]);
  });

  test("without minimize shows only Hide to system tray", () => {
    render(<WindowTitleBar title="Zembo" minimize={false} />);
    expect(screen.getAllByRole("button").map((button) => button.getAttribute("aria-label"))).toEqual(["Hide to system tray"]);
  });

  test("a refused hide is swallowed, not reported", async () => {
    host.zembo.hideWindow = () => Promise.reject("not allowed");
    const unhandled = [];
    const onUnhandled = (reason) => unhandled.push(reason);
    process.on("unhandledRejection", onUnhandled);
    render(<WindowTitleBar title="Zembo" minimize={false} />);
    fireEvent.click(screen.getByRole("button", { name: "Hide to system tray" }));
    await new Promise((resolve) => setTimeout(resolve, 10));
    process.off("unhandledRejection", onUnhandled);
    expect(unhandled).toEqual([]);
  });
});

describe("BrandMark", () => {
  afterEach(cleanup);

  test.each([
    [undefined, "medium"],
    ["small", "small"],
    ["large", "large"],
  ])("size %s draws the %s mark, hidden from assistive technology", (size, shownSize) => {
    const { container } = render(<BrandMark size={size} />);
    const mark = container.firstElementChild;
    expect(mark.className).toBe(`brand-mark brand-mark--${shownSize}`);
    expect(mark.getAttribute("aria-hidden")).toBe("true");
    expect([...mark.children].map((part) => part.className)).toEqual([
      "brand-mark__lid",
      "brand-mark__pupil",
      "brand-mark__spark",
    ]);
  });
});
