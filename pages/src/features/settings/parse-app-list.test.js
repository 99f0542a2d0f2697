import { expect, test } from "vitest";
import { parseAppList } from "./parse-app-list.js";

const many = Array.from({ length: 105 }, (_, index) => `app${index}.exe`);

test.each([
  ["example.exe, Banking App", ["example.exe", "Banking App"]],
  ["  spaced.exe  ,tight.exe", ["spaced.exe", "tight.exe"]],
  [" , ,, ", []],
  ["", []],
  ["one", ["one"]],
  ["Banking  App , a,b", ["Banking  App", "a", "b"]],
  [many.join(","), many.slice(0, 100)],
])("%j gives %j", (text, list) => {
  expect(parseAppList(text)).toEqual(list);
});
