// Pictures of the page for a person to look at, kept as artefacts of the run.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdir, readFile } from "node:fs/promises";
import path from "node:path";
import { startSession } from "./support/browser.mjs";
import { repoRoot } from "./support/server.mjs";

const artefactDir = path.resolve(process.env.VELMORA_ARTEFACT_DIR || path.join(repoRoot, "build/test-artefacts/page"));

let session;
before(async () => {
  session = await startSession();
  await mkdir(artefactDir, { recursive: true });
});
after(async () => session?.close());

const SHOTS = [
  { file: "page-960x464.png", viewport: { width: 960, height: 464 }, why: "the editor's opening size, without a backend" },
  { file: "page-1600x780.png", viewport: { width: 1600, height: 780 }, why: "the editor's largest size, without a backend" },
  { file: "page-960x464-bound.png", viewport: { width: 960, height: 464 }, backend: {}, why: "bound to the test backend's defaults" },
];

describe("screenshots", () => {
  for (const { file, viewport, backend, why } of SHOTS) {
    it(`${file}: ${why}`, () =>
      session.with({ viewport, backend }, async ({ page }) => {
        await page.evaluate(() => document.fonts.ready);
        if (backend) await page.waitForSelector("#rateSeg .opt.on");
        const target = path.join(artefactDir, file);
        await page.screenshot({ path: target, animations: "disabled" });
        // a PNG of the window's size: width and height sit at bytes 16..23 of its header
        const png = await readFile(target);
        assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [viewport.width, viewport.height]);
      }));
  }
});
