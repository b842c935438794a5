// Undo and redo of curve edits: each committed edit is one step kept by the plug-in, undone and
// redone with the keys or the buttons, and after each the display shows what the plug-in plays.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { eventually, startSession } from "./support/browser.mjs";
import { STOCK_NODES } from "./support/backend.mjs";
import { centreOf, clientOfCurve, handles, handlesOf, shapesShown } from "./support/display.mjs";

let session;
before(async () => (session = await startSession()));
after(async () => session?.close());

const BIG = { width: 1600, height: 780 };
const CUSTOM = 6;
const USER_SHAPE = { nodes: [[0, 1], [0.3, 0.2], [0.7, 0.9], [1, 1]], interp: "smooth" };
const PASTED = { interp: "smooth", nodes: [[0, 0.5], [0.5, 0], [1, 0.5]] };

const withEditor = (plugin, body) =>
  session.with({ viewport: BIG, backend: { plugin: { userShapes: [USER_SHAPE], ...plugin } } }, body);

async function drag(page, from, to, { shift = false } = {}) {
  const a = await clientOfCurve(page, ...from);
  await page.mouse.move(a.x, a.y);
  if (shift) await page.keyboard.down("Shift");
  await page.mouse.down();
  if (shift) await page.keyboard.up("Shift");
  for (const point of to) {
    const b = await clientOfCurve(page, ...point);
    await page.mouse.move(b.x, b.y, { steps: 3 });
  }
  await page.mouse.up();
}

async function dblclickAt(page, p, v) {
  const c = await clientOfCurve(page, p, v);
  await page.mouse.dblclick(c.x, c.y);
}

// What the plug-in plays: its curve choice and, for the custom choice, its recorded curve.
async function playing(native) {
  const [curve, stored] = await Promise.all([native.current("curve"), native.stored()]);
  return curve === CUSTOM ? { curve, nodes: stored.customCurve.nodes, interp: stored.customCurve.interp } : { curve };
}

// The display shows what plays: the stock shape's handles, or the recorded curve's.
async function assertShows(page, shown) {
  const nodes = shown.curve === CUSTOM ? shown.nodes : STOCK_NODES[shown.curve];
  await eventually(() => handles(page), handlesOf(nodes));
}

const buttons = (page) =>
  page.evaluate(() => ["undoBtn", "redoBtn"].map((id) => !document.getElementById(id).disabled));

describe("undo and redo", () => {
  it("takes every kind of edit as one step, undoes them all and redoes them all", () =>
    withEditor({ clipboard: JSON.stringify(PASTED) }, async ({ page, native }) => {
      await shapesShown(page);
      await page.waitForSelector(".usertile");
      // Each edit, then what plays after it; the first entry is the start.
      const EDITS = [
        ["drag a node from press to release", () => drag(page, [0.5, 0.72], [[0.45, 0.6], [0.4, 0.5]])],
        ["add a node", () => dblclickAt(page, 0.8, 0.3)],
        ["remove it", () => dblclickAt(page, 0.8, 0.3)],
        ["load a stock shape", () => page.click("#tiles .tile:nth-child(4)")],
        ["load the starter gate", () => page.click("#gateTile")],
        ["paint one gate stroke", () => drag(page, [0.05, 0.9], [[0.3, 0.9], [0.55, 0.9]], { shift: true })],
        ["load a user shape", () => page.click(".usertile")],
        ["paste", () => page.keyboard.press("Control+V")],
      ];
      const states = [await playing(native)];
      for (const [what, edit] of EDITS) {
        await edit();
        await eventually(async () => (await native.stored()).history, { undo: states.length, redo: 0 });
        const now = await playing(native);
        assert.notDeepEqual(now, states.at(-1), `${what} changed the curve`);
        states.push(now);
        await assertShows(page, now);
      }
      assert.deepEqual(await buttons(page), [true, false]);

      // Undo all: the keys and the button in turn.
      for (let k = states.length - 2; k >= 0; k--) {
        if (k % 2) await page.keyboard.press("Control+Z");
        else await page.click("#undoBtn");
        await eventually(() => playing(native), states[k]);
        await assertShows(page, states[k]);
      }
      await eventually(() => buttons(page), [false, true]);

      // Redo all: both key forms and the button.
      for (let k = 1; k < states.length; k++) {
        const how = ["Control+Shift+Z", "Control+Y", "button"][k % 3];
        if (how === "button") await page.click("#redoBtn");
        else await page.keyboard.press(how);
        await eventually(() => playing(native), states[k]);
        await assertShows(page, states[k]);
      }
      await eventually(() => buttons(page), [true, false]);
    }));

  it("drops the redo steps on a new edit, and keeps no step for an edit that changes nothing", () =>
    withEditor({}, async ({ page, native }) => {
      await shapesShown(page);
      await page.click("#tiles .tile:nth-child(2)");
      await page.click("#tiles .tile:nth-child(3)");
      await eventually(async () => (await native.stored()).history, { undo: 2, redo: 0 });
      await page.keyboard.press("Control+Z");
      await eventually(async () => (await native.stored()).history, { undo: 1, redo: 1 });
      await page.click("#tiles .tile:nth-child(2)"); // the shape already shown
      await page.click("#tiles .tile:nth-child(5)");
      await eventually(async () => (await native.stored()).history, { undo: 2, redo: 0 });
      await eventually(() => buttons(page), [true, false]);
    }));

  it("is left to the host for parameter changes, and a drag is one step however long", () =>
    withEditor({}, async ({ page, native }) => {
      await shapesShown(page);
      const c = await centreOf(page, "#bandTrack");
      await page.mouse.click(c.x, c.y);
      await page.click("#rateSeg .opt[data-rate='1/8']");
      await drag(page, [0.5, 0.72], [[0.5, 0.6], [0.5, 0.5], [0.5, 0.4], [0.5, 0.3]]);
      await eventually(async () => (await native.stored()).history, { undo: 1, redo: 0 });
      assert.equal((await native.calls("beginCurveEdit")).length, 1);
    }));
});
