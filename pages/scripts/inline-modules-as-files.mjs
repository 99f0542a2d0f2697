// Zembo's development build shows these pages under a policy that admits
// scripts from the page development server's origin and nothing inline (as
// the release build does), while plugins write module scripts into the page
// inline (the React refresh preamble). This serves each of them as a module
// file of the same server instead.
import { createHash } from "node:crypto";

const inlineModule = /<script type="module">([\s\S]*?)<\/script>/g;
const addressPrefix = "/@zembo-inline/";

// The page with every inline module script replaced by one that loads the
// same code from an address of its own, and the code by address.
export function moveInlineModules(html) {
  const modules = new Map();
  const page = html.replace(inlineModule, (_tag, code) => {
    const address = `${addressPrefix}${createHash("sha256").update(code).digest("hex").slice(0, 16)}.js`;
    modules.set(address, code);
    return `<script type="module" src="${address}"></script>`;
  });
  return { page, modules };
}

export function inlineModulesAsFiles() {
  const modules = new Map();
  return {
    name: "zembo-inline-modules-as-files",
    apply: "serve",
    configureServer(server) {
      server.middlewares.use((request, response, next) => {
        const code = modules.get(request.url);
        if (code === undefined) return next();
        response.setHeader("Content-Type", "text/javascript; charset=utf-8");
        response.end(code);
      });
    },
    transformIndexHtml: {
      order: "post",
      handler(html) {
        const moved = moveInlineModules(html);
        for (const [address, code] of moved.modules) modules.set(address, code);
        return moved.page;
      },
    },
  };
}
