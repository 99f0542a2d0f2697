import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { PauseMenu } from "./PauseMenu.jsx";

// jsdom, like WebKitGTK, has no showPicker() on a select: the menu opens the
// list with a press of the left button of its own, which is what is counted
// here. What the browser would do with a key it was left is its own affair.
function renderMenu() {
  const onChoose = vi.fn();
  render(<PauseMenu disabled={false} onChoose={onChoose} />);
  const menu = screen.getByRole("combobox", { name: "Pause breaks" });
  const presses = [];
  menu.addEventListener("mousedown", (event) => presses.push(event.button));
  return { menu, onChoose, presses };
}

const modifiers = [
  ["no modifier", {}],
  ["Shift", { shiftKey: true }],
  ["Ctrl", { ctrlKey: true }],
  ["Alt", { altKey: true }],
  ["Ctrl+Shift", { ctrlKey: true, shiftKey: true }],
];
const steppingKeys = ["ArrowDown", "ArrowUp", "ArrowRight", "ArrowLeft", "PageDown", "PageUp", "Home", "End"];

describe("PauseMenu on the keyboard", () => {
  afterEach(cleanup);

  // A closed list in WebKitGTK takes Right like Down and ignores every
  // modifier, so each of these would otherwise choose a pause on the spot.
  test.each(steppingKeys.flatMap((key) => modifiers.map(([name, held]) => [key, name, held])))(
    "%s with %s opens the list and chooses nothing",
    (key, _name, held) => {
      const { menu, onChoose, presses } = renderMenu();
      expect(fireEvent.keyDown(menu, { key, ...held })).toBe(false);
      expect(presses).toEqual([0]);
      expect(onChoose).not.toHaveBeenCalled();
      expect(menu.value).toBe("");
    },
  );

  test.each([
    ["f", {}],
    ["U", { shiftKey: true }],
  ])("the letter %s, which type-ahead would choose by, opens the list", (key, held) => {
    const { menu, presses } = renderMenu();
    expect(fireEvent.keyDown(menu, { key, ...held })).toBe(false);
    expect(presses).toEqual([0]);
  });

  // Moving on, opening the list the browser's own way and shortcuts of the
  // page stay the browser's.
  test.each([
    ["Tab", {}],
    ["Tab", { shiftKey: true }],
    ["Escape", {}],
    ["Enter", {}],
    [" ", {}],
    ["c", { ctrlKey: true }],
  ])("%s %o is left to the browser", (key, held) => {
    const { menu, presses } = renderMenu();
    expect(fireEvent.keyDown(menu, { key, ...held })).toBe(true);
    expect(presses).toEqual([]);
  });
});
