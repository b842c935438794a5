// The pattern strip over the display and the PATTERN page: a click plays and edits a pattern,
// the cells follow what the plug-in says plays, another pattern's curve is shown when it takes
// over, and an edit stays on the pattern it began on. Shift+click (Alt+click, Shift+Enter)
// opens a pattern for editing while another plays, until the user goes back.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { eventually, startSession } from "./support/browser.mjs";
import { STOCK_NODES, curveTable, sampleTable } from "./support/backend.mjs";
import { assertNodesNear, centreOf, clientOfCurve, curvePaths, handles, handlesOf, shapesShown, yAt } from "./support/display.mjs";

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

// Presses on the curve and moves a little, leaving the button down: a drag under way.
async function beginDrag(page) {
  const a = await clientOfCurve(page, 0.5, 0.3);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  const b = await clientOfCurve(page, 0.45, 0.5);
  await page.mouse.move(b.x, b.y, { steps: 3 });
}

async function clickCell(page, k, modifier) {
  const display = await centreOf(page, ".display");
  await page.mouse.move(display.x, display.y);
  const c = await centreOf(page, `.pcell[data-p='${k}']`);
  if (modifier) await page.keyboard.down(modifier);
  await page.mouse.click(c.x, c.y);
  if (modifier) await page.keyboard.up(modifier);
}

describe("the pattern strip", () => {
  it("opens dimmed on the first pattern and brightens over the display", () =>
    withStrip({}, async ({ page, native }) => {
      await native.live({ pattern: 0, edited: 0 });
      await eventually(() => strip(page), { on: [0], edit: [0], queued: [], opacity: "0.45" });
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
      await beginDrag(page);
      await native.live({ pattern: 9, edited: 3 });
      await page.mouse.up();
      await eventually(async () => (await native.calls("setEditedPattern")).map((c) => c.params[0]), [3, -1]);
      const order = (await native.sent("__juce__invoke")).map((p) => p.name).filter((n) => /CurveEdit|EditedPattern/.test(n));
      assert.deepEqual(order, ["setEditedPattern", "beginCurveEdit", "endCurveEdit", "setEditedPattern"]);
      // The switch made during the drag is shown once it ends.
      await eventually(async () => (await native.calls("getCustomCurve")).length, 2);
    }));

  it("leaves the curve shown alone when an undo changes a pattern that no longer plays", () =>
    withStrip({ relays: { curve: { index: CUSTOM } }, plugin: { customCurve: FIRST } }, async ({ page, native }) => {
      await native.live({ pattern: 3, edited: 3 });
      await eventually(() => handles(page), handlesOf(FIRST.nodes));
      await beginDrag(page);
      await native.playPatternCurve(SECOND);
      await native.live({ pattern: 9, edited: 3 });
      await page.mouse.up();
      await eventually(() => handles(page), handlesOf(SECOND.nodes));

      // The drag's step belongs to pattern 4; undoing it puts its curve back there only.
      await page.keyboard.press("Control+Z");
      await eventually(() => page.evaluate(() => document.getElementById("redoBtn").disabled), false);
      assert.deepEqual((await native.stored()).patterns[3].custom.nodes, FIRST.nodes);
      assert.deepEqual(await handles(page), handlesOf(SECOND.nodes));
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

// Pattern 2 plays the first stock shape; pattern 5 holds a drawn curve of its own.
const OPENED = 4;
const PLAYING = 1;
const BANK = { active: PLAYING, patterns: { [OPENED]: { curve: CUSTOM, custom: SECOND } } };
const withBank = (plugin, body) =>
  withStrip({ plugin: { ...BANK, ...plugin } }, async (opened) => {
    await shapesShown(opened.page);
    await opened.native.live({ pattern: PLAYING, edited: PLAYING });
    await body(opened);
  });

// What shows which pattern the page edits: the ringed and lit cells, the hint, the faded playhead.
const editing = (page) =>
  page.evaluate(() => ({
    on: [...document.querySelectorAll(".pcell.on")].map((c) => Number(c.dataset.p)),
    edit: [...document.querySelectorAll(".pcell.edit")].map((c) => Number(c.dataset.p)),
    hint: document.getElementById("editHint").hidden ? null : document.getElementById("editHint").textContent.trim(),
    faded: document.querySelector(".display").classList.contains("elsewhere"),
  }));
const OPEN_LOOK = { on: [PLAYING], edit: [OPENED], hint: "editing pattern 5 \u00b7 2 plays", faded: true };
const FOLLOW_LOOK = { on: [PLAYING], edit: [PLAYING], hint: null, faded: false };

const editedCalls = async (native) => (await native.calls("setEditedPattern")).map((c) => c.params[0]);
const patternOf = async (native, k) => (await native.stored()).patterns[k];

async function openWith(page, gesture) {
  if (gesture === "Shift+Enter") {
    await page.focus(`.pcell[data-p='${PLAYING}']`);
    for (let k = PLAYING; k < OPENED; k++) await page.keyboard.press("ArrowRight");
    await page.keyboard.press("Shift+Enter");
  } else {
    await clickCell(page, OPENED, gesture);
  }
}

describe("editing a pattern that does not play", () => {
  for (const gesture of ["Shift", "Alt", "Shift+Enter"]) {
    it(`opens pattern 5 with ${gesture === "Shift+Enter" ? gesture : `${gesture}+click`} while pattern 2 goes on playing`, () =>
      withBank({}, async ({ page, native }) => {
        await openWith(page, gesture);
        await eventually(() => editing(page), OPEN_LOOK);
        assert.deepEqual(await editedCalls(native), [OPENED]);
        assert.deepEqual(await native.valueRequests("slider", "pattern"), []);
        assert.deepEqual(await native.calls("selectPattern"), []);
        await eventually(() => handles(page), handlesOf(SECOND.nodes));
      }));
  }

  it("draws the opened pattern's curve, not the one the live frames bring, and fades what plays", () =>
    withBank({}, async ({ page, native }) => {
      await clickCell(page, OPENED, "Shift");
      await eventually(() => handles(page), handlesOf(SECOND.nodes));
      await native.live({ pattern: PLAYING, edited: OPENED, phase: 0.3 });
      // The line is the opened curve as the plug-in would play it, within a pixel.
      const expected = sampleTable(curveTable(SECOND.nodes, false), 160, true);
      const { line } = await curvePaths(page);
      assert.equal(line.length, expected.length);
      line.forEach(([, , y], i) => assert.ok(Math.abs(y - yAt(expected[i])) <= 1, `point ${i}: ${y} vs ${yAt(expected[i])}`));
      await eventually(() => page.evaluate(() => getComputedStyle(document.getElementById("playDot")).opacity), "0");
      // A gate there is drawn as its towers.
      await page.click("#gateTile");
      await eventually(async () => (await patternOf(native, OPENED)).custom.interp, "step");
      assert.equal((await curvePaths(page)).line.length, 2 * 4);
    }));

  // Each curve tool lands in the opened pattern and leaves the one that plays as it was.
  const paths = [
    { why: "a stock tile", act: (page) => page.click("#tiles .tile:nth-child(3)"), expect: (p) => p.curve === 2 },
    { why: "the gate starter", act: (page) => page.click("#gateTile"), expect: (p) => p.curve === CUSTOM && p.custom.interp === "step" },
    {
      why: "a saved shape",
      act: async (page) => {
        await page.waitForSelector(".usertile");
        await page.click(".usertile[data-u='0']");
      },
      expect: (p) => p.curve === CUSTOM && JSON.stringify(p.custom.nodes) === JSON.stringify(FIRST.nodes),
    },
    {
      why: "a paste",
      act: (page) => page.keyboard.press("Control+V"),
      expect: (p) => p.curve === CUSTOM && JSON.stringify(p.custom.nodes) === JSON.stringify([[0, 0.5], [1, 0.25]]),
    },
    {
      why: "a painted gate",
      act: async (page) => {
        const a = await clientOfCurve(page, 0.6, 0.2);
        await page.keyboard.down("Shift");
        await page.mouse.move(a.x, a.y);
        await page.mouse.down();
        await page.mouse.up();
        await page.keyboard.up("Shift");
      },
      expect: (p) => p.curve === CUSTOM && p.custom.interp === "step" && p.custom.nodes.some(([, y]) => Math.abs(y - 0.2) < 0.01),
    },
  ];
  for (const { why, act, expect } of paths) {
    it(`puts ${why} into the opened pattern`, () =>
      withBank({ userShapes: [FIRST], clipboard: JSON.stringify({ nodes: [[0, 0.5], [1, 0.25]] }) }, async ({ page, native }) => {
        const playingBefore = await patternOf(native, PLAYING);
        await clickCell(page, OPENED, "Shift");
        await eventually(() => handles(page), handlesOf(SECOND.nodes));
        await act(page);
        await eventually(async () => expect(await patternOf(native, OPENED)), true);
        assert.deepEqual(await patternOf(native, PLAYING), playingBefore);
        assert.deepEqual(await native.valueRequests("comboBox", "curve"), []);
        assert.deepEqual(await editedCalls(native), [OPENED]);
        assert.deepEqual(await editing(page), OPEN_LOOK);
      }));
  }

  it("drags a node of the opened pattern, shows the tile it chose, and undoes and redoes there", () =>
    withBank({}, async ({ page, native }) => {
      await clickCell(page, OPENED, "Shift");
      await page.click("#tiles .tile:nth-child(4)");
      await eventually(async () => (await patternOf(native, OPENED)).curve, 3);
      assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll("#tiles .tile.on")].map((t) => [...t.parentNode.children].indexOf(t))), [3]);
      await eventually(() => handles(page), handlesOf(STOCK_NODES[3]));

      // The notch's bottom node, from (0.5, 0) up to (0.55, 0.4).
      const a = await clientOfCurve(page, 0.5, 0);
      await page.mouse.move(a.x, a.y);
      await page.mouse.down();
      const b = await clientOfCurve(page, 0.55, 0.4);
      await page.mouse.move(b.x, b.y, { steps: 4 });
      await page.mouse.up();
      const dragged = [[0, 1], [0.42, 1], [0.55, 0.4], [1, 1]];
      await eventually(async () => (await patternOf(native, OPENED)).curve, CUSTOM);
      assertNodesNear(assert, (await patternOf(native, OPENED)).custom.nodes, dragged);
      assert.equal(await native.current("curve"), 0, "the pattern that plays keeps its curve");

      await page.keyboard.press("Control+Z");
      await eventually(async () => (await patternOf(native, OPENED)).curve, 3);
      await eventually(() => handles(page), handlesOf(STOCK_NODES[3]));
      await page.keyboard.press("Control+Shift+Z");
      await eventually(async () => (await handles(page))[2], handlesOf(dragged)[2]);
      assert.deepEqual(await editedCalls(native), [OPENED], "no edit let go of the opened pattern");
      assert.deepEqual(await editing(page), OPEN_LOOK);
    }));

  // Ways back to editing the pattern that plays, each showing its curve again.
  const ways = [
    { why: "Escape", back: (page) => page.keyboard.press("Escape") },
    { why: "a click on the hint", back: (page) => page.click("#editHint") },
    { why: "a click on the playing cell", back: (page) => clickCell(page, PLAYING) },
    { why: "Shift+click on the playing cell", back: (page) => clickCell(page, PLAYING, "Shift") },
  ];
  for (const { why, back } of ways) {
    it(`goes back to the pattern that plays on ${why}`, () =>
      withBank({}, async ({ page, native }) => {
        await clickCell(page, OPENED, "Shift");
        await eventually(() => editing(page), OPEN_LOOK);
        await back(page);
        await eventually(() => editing(page), FOLLOW_LOOK);
        assert.deepEqual(await editedCalls(native), [OPENED, -1]);
        await eventually(() => handles(page), handlesOf(STOCK_NODES[0]));
        await page.click("#tiles .tile:nth-child(2)");
        assert.deepEqual(await native.valueRequests("comboBox", "curve"), [1 / 6]);
      }));
  }

  it("plays a cell clicked plainly and follows the playing pattern again", () =>
    withBank({}, async ({ page, native }) => {
      await clickCell(page, OPENED, "Shift");
      await eventually(() => editing(page), OPEN_LOOK);
      await clickCell(page, 7);
      assert.deepEqual(await native.valueRequests("slider", "pattern"), [8]);
      await eventually(() => editing(page), FOLLOW_LOOK);
      assert.deepEqual(await editedCalls(native), [OPENED, -1]);
    }));

  it("keeps the opened pattern while patterns switch, and hints only while another plays", () =>
    withBank({}, async ({ page, native }) => {
      await clickCell(page, OPENED, "Shift");
      await eventually(() => editing(page), OPEN_LOOK);
      await native.live({ pattern: OPENED, edited: OPENED });
      await eventually(() => editing(page), { on: [OPENED], edit: [OPENED], hint: null, faded: false });
      await native.live({ pattern: 9, edited: OPENED });
      await eventually(() => editing(page), { on: [9], edit: [OPENED], hint: "editing pattern 5 \u00b7 10 plays", faded: true });
      await page.click("#tiles .tile:nth-child(3)");
      await eventually(async () => (await patternOf(native, OPENED)).curve, 2);
      assert.deepEqual(await editedCalls(native), [OPENED]);
    }));

  it("shows a pattern left open when the window closed as open again", () =>
    withBank({ edited: OPENED }, async ({ page }) => {
      await eventually(() => editing(page), OPEN_LOOK);
      await eventually(() => handles(page), handlesOf(SECOND.nodes));
    }));
});
