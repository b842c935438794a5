// The page in its window: the box shows only once the page holds the plug-in's state, it
// holds its animations while the window is out of sight, and its resize corner sizes the
// window.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { eventually, startSession } from "./support/browser.mjs";

let session;
before(async () => (session = await startSession()));
after(async () => session?.close());

const withPage = (options, body) => session.with({ viewport: { width: 960, height: 464 }, ...options }, body);
const boxShown = (page) => page.evaluate(() => getComputedStyle(document.querySelector(".plugin")).visibility === "visible");

describe("the first picture", () => {
  // Each first question the page asks, left unanswered: the box waits for it.
  const FIRST = ["getZoom", "getCurveHistory", "getEditorPrefs", "getCustomCurve", "getPatterns", "getShapes", "getUserShapes", "getPresetState"];
  for (const name of FIRST) {
    it(`shows nothing of the box until ${name} has answered, then all of it at once`, () =>
      withPage({ backend: { plugin: {}, functions: { [name]: {} } } }, async ({ page, native }) => {
        await eventually(async () => (await native.calls(name)).length > 0, true);
        // the other answers and the first frame are in by now
        await eventually(async () => (await native.sent("__juce__invoke")).length >= FIRST.length, true);
        await page.waitForTimeout(150);
        assert.equal(await boxShown(page), false);
        const parts = await page.evaluate(() =>
          [...document.querySelectorAll(".plugin *")].filter((el) => el.checkVisibility({ visibilityProperty: true })).length
        );
        assert.equal(parts, 0, "no part of the box is visible");
        // the first question, and any asked again meanwhile (the strip's icons, the preset's state)
        for (const call of await native.calls(name)) await native.complete(call.resultId, null);
        await eventually(() => boxShown(page), true);
      }));
  }

  it("waits for the first live frame as well", () =>
    withPage({ backend: { plugin: {}, held: true } }, async ({ page, native }) => {
      // every report held back: no relay value, no answer, no frame
      await page.waitForTimeout(200);
      assert.equal(await boxShown(page), false);
      await native.release();
      await eventually(() => boxShown(page), true);
    }));

  it("shows the box at once without the plug-in's bridge", () =>
    withPage({}, async ({ page }) => {
      await eventually(() => boxShown(page), true);
    }));
});

describe("the window out of sight", () => {
  it("holds the animations while the editor says its window is hidden, and lets them go when it shows again", () =>
    withPage({ backend: { plugin: {} } }, async ({ page, native }) => {
      await eventually(() => boxShown(page), true);
      const paused = () => page.evaluate(() => document.documentElement.classList.contains("paused"));
      const cases = [
        [false, true],
        [false, true],
        [true, false],
        [true, false],
      ];
      for (const [shown, expected] of cases) {
        await native.emit("windowShown", shown);
        assert.equal(await paused(), expected, `windowShown ${shown}`);
      }
      // a pulsing cell stands still meanwhile
      await page.evaluate(() => document.querySelector(".pcell").classList.add("queued"));
      await native.emit("windowShown", false);
      const state = await page.evaluate(() => getComputedStyle(document.querySelector(".pcell.queued")).animationPlayState);
      assert.equal(state, "paused");
    }));
});

describe("the resize corner", () => {
  it("shows only under the pointer and asks for the window's size as it is dragged", () =>
    withPage({ backend: { plugin: {} } }, async ({ page, native }) => {
      await eventually(() => boxShown(page), true);
      const opacity = () => page.evaluate(() => getComputedStyle(document.getElementById("resizeGrip")).opacity);
      await page.mouse.move(480, 200);
      await eventually(opacity, "0");
      await page.hover("#resizeGrip");
      await eventually(opacity, "1");
      const box = await page.evaluate(() => document.getElementById("resizeGrip").getBoundingClientRect().toJSON());
      // in the window's corner, outside the box
      assert.deepEqual([box.right, box.bottom], [960, 464]);
      const x = box.left + box.width / 2;
      const y = box.top + box.height / 2;
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x + 100, y + 40, { steps: 4 });
      await page.mouse.move(x + 150, y + 60, { steps: 2 });
      await page.mouse.up();
      await eventually(async () => (await native.stored()).windowSize, { width: 1110, height: 524 });
      // past the window's limits, the plug-in keeps to them
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x - 900, y - 900, { steps: 3 });
      await page.mouse.up();
      await eventually(async () => (await native.stored()).windowSize, { width: 520, height: 252 });
    }));
});
