import { describe, expect, it } from "vitest";
import { moveInlineModules } from "./inline-modules-as-files.mjs";

describe("moveInlineModules", () => {
  it("loads each inline module from an address of its own and keeps other scripts", () => {
    const html = [
      "<head>",
      '<script type="module">import { a } from "/@react-refresh";\na(window);</script>',
      '<script type="module" src="/@vite/client"></script>',
      '<script type="module">console.log(1)</script>',
      "<script>classic()</script>",
      "</head>",
    ].join("\n");
    const { page, modules } = moveInlineModules(html);

    const sources = [...page.matchAll(/<script type="module" src="([^"]+)"><\/script>/g)].map((m) => m[1]);
    expect(sources).toHaveLength(3);
    expect(sources[1]).toBe("/@vite/client");
    expect(modules.get(sources[0])).toBe('import { a } from "/@react-refresh";\na(window);');
    expect(modules.get(sources[2])).toBe("console.log(1)");
    expect(sources[0]).toMatch(/^\/@zembo-inline\/[0-9a-f]{16}\.js$/);
    expect(page).toContain("<script>classic()</script>");
  });
});
