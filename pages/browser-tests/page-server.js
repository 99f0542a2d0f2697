// Serves a page build on 127.0.0.1 with the content security policy the host
// sends with every page: the program's policy plus a script directive that
// allows the page origin and the one embedded bundle by its hash. The policy
// text mirrors config/content_security_policy.h.
import { createServer } from "node:http";
import { normalize } from "node:path";
import { readDistFiles } from "../scripts/dist-files.mjs";

const APP_POLICY =
  "default-src 'self'; img-src 'self' asset: data:; style-src 'self' 'unsafe-inline'; connect-src ipc: zembo://ipc";

export async function startPageServer(distDir) {
  const { files, scriptSha256Base64 } = readDistFiles(distDir);
  const policy = `${APP_POLICY}; script-src 'self' 'sha256-${scriptSha256Base64}'`;
  const byPath = new Map(files.map((file) => [`/${file.path}`, file]));

  const server = createServer((request, response) => {
    const path = normalize(new URL(request.url, "http://127.0.0.1").pathname);
    // Chromium asks for a site icon on its own; the pages name none.
    if (path === "/favicon.ico") {
      response.writeHead(204).end();
      return;
    }
    const file = byPath.get(path === "/" ? "/index.html" : path);
    if (!file) {
      response.writeHead(404, { "Content-Type": "text/plain" }).end("not found");
      return;
    }
    response.writeHead(200, { "Content-Type": file.contentType, "Content-Security-Policy": policy }).end(file.bytes);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    origin: `http://127.0.0.1:${port}`,
    policy,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
