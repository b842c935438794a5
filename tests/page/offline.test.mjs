// The page works offline: every request it makes stays on its own origin and succeeds.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { readdirSync } from "node:fs";
import { startSession } from "./support/browser.mjs";
import { webDir } from "./support/server.mjs";

let session;
before(async () => (session = await startSession()));
after(async () => session?.close());

// The files of the plug-in's resource provider, with the MIME types it gives them: the page
// at the root, every module of web/ beside it and the framework's library. A module the page
// never loads fails this as much as a request that should not be made.
const SERVED = [
  ["/", "text/html"],
  ["/js/juce/check_native_interop.js", "text/javascript"],
  ["/js/juce/index.js", "text/javascript"],
  ...readdirSync(webDir)
    .filter((name) => name.endsWith(".js"))
    .map((name) => [`/${name}`, "text/javascript"]),
];

describe("requests of the page", () => {
  for (const [name, backend] of [["without a backend", undefined], ["with the test backend", {}]]) {
    it(`fetches only its own files, each once and successfully (${name})`, async () => {
      const seen = [];
      const failed = [];
      const foreign = [];
      const watch = async (page) => {
        // Anything bound elsewhere is recorded and never leaves the machine.
        await page.route(
          (url) => url.origin !== session.server.origin,
          (route) => {
            foreign.push(route.request().url());
            route.abort();
          }
        );
        page.on("requestfailed", (r) => failed.push(`${r.url()}: ${r.failure()?.errorText}`));
        page.on("response", (r) => seen.push([new URL(r.url()).pathname, r.status(), r.headers()["content-type"]]));
      };
      await session.with({ backend, viewport: { width: 1600, height: 780 }, beforeLoad: watch, waitUntil: "networkidle" }, async ({ page }) => {
        // Let layout ask for anything it would fetch lazily, such as fonts.
        await page.evaluate(() => document.fonts.ready);
        assert.deepEqual(foreign, []);
        assert.deepEqual(failed, []);
        assert.deepEqual(seen.sort(), SERVED.map(([path, type]) => [path, 200, type]).sort());
      });
    });
  }
});
