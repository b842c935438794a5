// A static server standing in for the plug-in's resource provider: the page's files at the
// root and the framework's front-end library under /js/juce/, with the same MIME types.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, "../../..");
export const webDir = path.join(repoRoot, "web");
export const juceJsDir = path.resolve(
  process.env.VELMORA_JUCE_JS_DIR ||
    path.join(repoRoot, "deps/juce/modules/juce_gui_extra/native/javascript")
);

const LIBRARY_FILES = new Set(["index.js", "check_native_interop.js"]);

const MIME = { ".html": "text/html", ".js": "text/javascript" };

// Maps a request path to a file on disk, or null. Only plain file names are served, so no
// path can climb out of the two folders.
function resolve(urlPath) {
  if (urlPath === "/") return path.join(webDir, "index.html");
  const library = urlPath.match(/^\/js\/juce\/([^/]+)$/);
  if (library) return LIBRARY_FILES.has(library[1]) ? path.join(juceJsDir, library[1]) : null;
  const page = urlPath.match(/^\/([\w.-]+)$/);
  return page && !page[1].startsWith(".") ? path.join(webDir, page[1]) : null;
}

export async function startServer() {
  const server = createServer(async (req, res) => {
    const urlPath = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const file = resolve(urlPath);
    try {
      if (!file) throw new Error("not served");
      const body = await readFile(file);
      res.writeHead(200, {
        "Content-Type": MIME[path.extname(file)] ?? "application/octet-stream",
        "Cache-Control": "no-store",
      });
      res.end(body);
    } catch {
      res.writeHead(404, { "Content-Type": "text/plain" });
      res.end("not found");
    }
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    origin: `http://127.0.0.1:${port}`,
    close: () => new Promise((ok) => server.close(ok)),
  };
}
