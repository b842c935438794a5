// The pattern strip over the display and the PATTERN page: a click plays and edits a pattern,
// the cells follow what the plug-in says plays, another pattern's curve is shown when it takes
// over, and an edit stays on the pattern it began on.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { eventually, startSession } from "./support/browser.mjs";
import { centreOf, clientOfCurve, handles, handlesOf } from "./support/display.mjs";

let session;
before(async () => (session = await startSession()));
after(async () => session?.close());

const BIG = { width: 1600, height: 780 };
const CUSTOM = 6;
const FIRST = { nodes: [[0, 0], [0.5, 0.3], [1, 1]], interp: "smooth" };
const SECOND = { nodes: [[0, 1], [0.25, 0.1], [0.6, 0.9], [1, 1]], interp: "smooth" };

const withStrip = ({ relays = {}, plugin = {} } = {}, body) =>
  session.with({ viewport: BIG, backend: { relays, plugin } }, async (opened) => {
    await opened.page.waitForSelector("#rateSeg .opt.on");
    await body(opened);
  });

// Each cell's classes and the strip's opacity, with the pointer away from the display.
const strip = (page) =>
  page.evaluate(() => ({
    on: [...document.querySelectorAll(".pcell.on")].map((c) => Number(c.dataset.p)),
    edit: [...document.querySelectorAll(".pcell.edit")].map((c) => Number(c.dataset.p)),
    queued: [...document.querySelectorAll(".pcell.queued")].map((c) => Number(c.dataset.p)),
    opacity: getComputedStyle(document.getElementById("patternStrip")).opacity,
  }));

async function clickCell(page, k) {
  const display = await centreOf(page, ".display");
  await page.mouse.move(display.x, display.y);
  const c = await centreOf(page, `.pcell[data-p='${k}']`);
  await page.mouse.click(c.x, c.y);
}

describe("the pattern strip", () => {
  it("opens hidden on the first pattern and shows itself over the display", () =>
    withStrip({}, async ({ page, native }) => {
      await native.live({ pattern: 0, edited: 0 });
      await eventually(() => strip(page), { on: [0], edit: [0], queued: [], opacity: "0" });
      const display = await centreOf(page, ".display");
      await page.mouse.move(display.x, display.y);
      await eventually(async () => (await strip(page)).opacity, "1");
    }));

  it("moves the Pattern control to a clicked cell, which waits for its switch point, and asks again for one the control shows already", () =>
    withStrip({}, async ({ page, native }) => {
      await native.live({ pattern: 0, edited: 0 });
      await clickCell(page, 4);
      assert.deepEqual(await native.valueRequests("slider", "pattern"), [5]);
      await eventually(async () => (await strip(page)).queued, [4]);

      await native.live({ pattern: 4, edited: 4 });
      await page.mouse.move(1, 1);
      await eventually(() => strip(page), { on: [4], edit: [4], queued: [], opacity: "1" });

      // A MIDI note switched to pattern 2 since; the control still says 5.
      await native.live({ pattern: 2, edited: 2 });
      await clickCell(page, 4);
      assert.deepEqual((await native.calls("selectPattern")).map((c) => c.params), [[4]]);
      assert.deepEqual(await native.valueRequests("slider", "pattern"), [5]);
    }));

  it("lights the pattern that plays and rings the one the editor shows when they differ", () =>
    withStrip({}, async ({ page, native }) => {
      await native.live({ pattern: 7, edited: 3 });
      const shown = await strip(page);
      assert.deepEqual([shown.on, shown.edit], [[7], [3]]);
      assert.equal(await page.evaluate(() => document.querySelector(".pcell[data-p='7']").getAttribute("aria-checked")), "true");
    }));

  it("is reached with Tab, walked with the arrow keys and chosen with Enter", () =>
    withStrip({}, async ({ page, native }) => {
      await native.live({ pattern: 0, edited: 0 });
      await page.focus(".pcell[data-p='0']");
      await page.keyboard.press("ArrowLeft");
      assert.equal(await page.evaluate(() => document.activeElement.dataset.p), "11");
      await page.keyboard.press("ArrowRight");
      await page.keyboard.press("ArrowRight");
      await page.keyboard.press("Enter");
      assert.deepEqual(await native.valueRequests("slider", "pattern"), [2]);
      await eventually(() => page.evaluate(() => getComputedStyle(document.getElementById("patternStrip")).opacity), "1");
    }));

  it("shows the curve of a pattern that takes over", () =>
    withStrip({ relays: { curve: { index: CUSTOM } }, plugin: { customCurve: FIRST } }, async ({ page, native }) => {
      await native.live({ pattern: 0, edited: 0 });
      await eventually(() => handles(page), handlesOf(FIRST.nodes));
      await native.playPatternCurve(SECOND);
      await native.live({ pattern: 5, edited: 5 });
      await eventually(() => handles(page), handlesOf(SECOND.nodes));
    }));

  it("keeps a drag on the pattern it began on, then follows the one that plays again", () =>
    withStrip({ relays: { curve: { index: CUSTOM } }, plugin: { customCurve: FIRST } }, async ({ page, native }) => {
      await native.live({ pattern: 3, edited: 3 });
      await eventually(() => handles(page), handlesOf(FIRST.nodes));
      const a = await clientOfCurve(page, 0.5, 0.3);
      await page.mouse.move(a.x, a.y);
      await page.mouse.down();
      const b = await clientOfCurve(page, 0.45, 0.5);
      await page.mouse.move(b.x, b.y, { steps: 3 });
      await native.live({ pattern: 9, edited: 3 });
      await page.mouse.up();
      await eventually(async () => (await native.calls("setEditedPattern")).map((c) => c.params[0]), [3, -1]);
      const order = (await native.sent("__juce__invoke")).map((p) => p.name).filter((n) => /CurveEdit|EditedPattern/.test(n));
      assert.deepEqual(order, ["setEditedPattern", "beginCurveEdit", "endCurveEdit", "setEditedPattern"]);
      // The switch made during the drag is shown once it ends.
      await eventually(async () => (await native.calls("getCustomCurve")).length, 2);
    }));
});

describe("the PATTERN page", () => {
  it("sets the switch point and what pattern notes do, and steps the pattern octave", () =>
    withStrip({}, async ({ page, native }) => {
      await page.click("#moreBtn");
      await page.click("#faceTabs [data-tab='pattern']");
      await page.click("#pswitchSeg [data-pswitch='Bar']");
      await eventually(() => page.evaluate(() => document.querySelector("#pswitchSeg .xopt.on")?.dataset.pswitch), "Bar");
      await page.click("#pnotesSeg [data-pnotes='Select Only']");
      assert.deepEqual(await native.valueRequests("comboBox", "patternnotes"), [1]);

      assert.equal(await page.evaluate(() => document.getElementById("poctaveBox").textContent), "C-1");
      await page.focus("#poctaveBox");
      await page.keyboard.press("ArrowUp");
      await eventually(() => page.evaluate(() => document.getElementById("poctaveBox").textContent), "C0");
      await page.keyboard.press("Home");
      await eventually(() => page.evaluate(() => document.getElementById("poctaveBox").textContent), "OFF");
      const c = await centreOf(page, "#poctaveBox");
      await page.mouse.move(c.x, c.y);
      await page.mouse.down();
      await page.mouse.move(c.x, c.y - 40, { steps: 4 });
      await page.mouse.up();
      await eventually(() => page.evaluate(() => document.getElementById("poctaveBox").textContent), "C1");
    }));
});
