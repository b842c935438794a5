// The curve tools beside the user row: copy and paste through the plug-in's clipboard,
// snapping in the smooth editor, and shape files.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { eventually, startSession } from "./support/browser.mjs";
import { STOCK_NODES } from "./support/backend.mjs";
import { assertNodesNear, clientOfCurve, lastCustom, shapesShown } from "./support/display.mjs";

let session;
before(async () => (session = await startSession()));
after(async () => session?.close());

const BIG = { width: 1600, height: 780 };
const CUSTOM = 6;
const withEditor = (plugin, body, relays = {}) => session.with({ viewport: BIG, backend: { plugin, relays } }, body);

const toast = (page) => page.evaluate(() => document.querySelector(".toast.shown")?.textContent ?? null);

async function openTools(page) {
  const r = await page.evaluate(() => document.getElementById("userTiles").getBoundingClientRect().toJSON());
  await page.mouse.move(r.left + 10, r.top + r.height / 2);
}

describe("copy and paste", () => {
  it("copies the shown shape as its record's text, and pastes it back as the custom curve", () =>
    withEditor({}, async ({ page, native }) => {
      await shapesShown(page);
      await page.click("#tiles .tile:nth-child(3)");
      await page.keyboard.press("Control+C");
      await eventually(() => toast(page), "curve copied");
      const text = (await native.stored()).clipboard;
      assert.deepEqual(JSON.parse(text), { interp: "smooth", nodes: STOCK_NODES[2] });
      await openTools(page);
      await page.click("#pasteBtn");
      await eventually(() => native.current("curve"), CUSTOM);
      assert.deepEqual((await native.stored()).customCurve.nodes, STOCK_NODES[2]);
    }));

  // clipboard text -> the one-line hint; nothing changes
  const refused = [
    { why: "plain text", clipboard: "hello" },
    { why: "JSON that is no curve", clipboard: '{"nodes": "many"}' },
    { why: "a single node", clipboard: '{"nodes": [[0, 1]]}' },
    { why: "nothing", clipboard: "" },
  ];
  for (const { why, clipboard } of refused) {
    it(`refuses ${why} with a one-line hint and changes nothing`, () =>
      withEditor({ clipboard, customCurve: { nodes: [[0, 0], [1, 1]], interp: "smooth" } }, async ({ page, native }) => {
        await shapesShown(page);
        await page.keyboard.press("Control+V");
        await eventually(() => toast(page), "The clipboard holds no velmora curve");
        assert.equal(await native.current("curve"), 0);
        assert.deepEqual((await native.stored()).customCurve, { nodes: [[0, 0], [1, 1]], interp: "smooth" });
        assert.deepEqual(await native.calls("setCustomCurve"), []);
        const lines = await page.evaluate(() => document.getElementById("toast").getClientRects().length);
        assert.equal(lines, 1);
      }));
  }
});

describe("snapping", () => {
  const CUSTOM_CURVE = { nodes: [[0, 0], [0.5, 0.5], [1, 1]], interp: "smooth" };
  // snapping on?, grid presses, modifier held, where the node is dropped -> where it lands
  const cases = [
    { snap: false, grids: 0, key: null, to: [0.41, 0.63], lands: [0.41, 0.63] },
    { snap: true, grids: 0, key: null, to: [0.41, 0.63], lands: [0.5, 0.65] },
    { snap: true, grids: 1, key: null, to: [0.41, 0.63], lands: [0.375, 0.65] },
    { snap: true, grids: 3, key: null, to: [0.41, 0.63], lands: [0.40625, 0.65] },
    { snap: true, grids: 4, key: null, to: [0.41, 0.63], lands: [0.5, 0.65], why: "the grid comes round to a quarter" },
    { snap: true, grids: 1, key: "Control", to: [0.41, 0.63], lands: [0.41, 0.63] },
    { snap: false, grids: 1, key: "Alt", to: [0.41, 0.63], lands: [0.375, 0.65] },
  ];
  for (const { snap, grids, key, to, lands, why } of cases) {
    const label = `${snap ? "on" : "off"}, grid pressed ${grids} times${key ? `, ${key} held` : ""}`;
    it(`${label}: a node dropped at ${to} lands at ${lands}${why ? ` (${why})` : ""}`, () =>
      withEditor({ customCurve: CUSTOM_CURVE }, async ({ page, native }) => {
        await shapesShown(page);
        await page.waitForSelector("#handles circle");
        await openTools(page);
        if (snap) await page.click("#snapBtn");
        for (let i = 0; i < grids; i++) await page.click("#gridBtn");
        const from = await clientOfCurve(page, 0.5, 0.5);
        const target = await clientOfCurve(page, ...to);
        await page.mouse.move(from.x, from.y);
        if (key) await page.keyboard.down(key);
        await page.mouse.down();
        await page.mouse.move(target.x, target.y, { steps: 4 });
        await page.mouse.up();
        if (key) await page.keyboard.up(key);
        const sent = (await lastCustom(native)).nodes;
        assertNodesNear(assert, sent, [[0, 0], lands, [1, 1]], 0.004);
        assert.equal(
          await page.evaluate(() => document.querySelectorAll("#snapGrid line").length),
          snap ? [4, 8, 16, 32, 4][grids] - 1 : 0,
          "the grid is drawn while snapping is on"
        );
      }, { curve: { index: CUSTOM } }));
  }

  it("remembers snapping and the grid with the plug-in, and Shift still paints a gate", () =>
    withEditor({ prefs: { snap: true, grid: 16 } }, async ({ page, native }) => {
      await shapesShown(page);
      await eventually(
        () => page.evaluate(() => [document.getElementById("snapBtn").getAttribute("aria-pressed"), document.getElementById("gridBtn").textContent]),
        ["true", "1/16"]
      );
      const a = await clientOfCurve(page, 0.1, 0.33);
      await page.mouse.move(a.x, a.y);
      await page.keyboard.down("Shift");
      await page.mouse.down();
      await page.keyboard.up("Shift");
      await page.mouse.up();
      const sent = await lastCustom(native);
      assert.equal(sent.options.interp, "step");
      // tower levels are painted where the pointer is, not snapped
      assert.ok(Math.abs(sent.nodes[0][1] - 0.33) < 0.01, JSON.stringify(sent.nodes));
    }));
});

describe("shape files", () => {
  const SAVED = [{ nodes: [[0, 0], [1, 1]], interp: "smooth" }];
  const chooseFile = async (page, action) => {
    await openTools(page);
    await page.click("#filesBtn");
    await page.click(`#filesMenu [data-file='${action}']`);
  };

  it("exports the saved shapes, or the curve shown, through the plug-in's file chooser", () =>
    withEditor({ userShapes: SAVED }, async ({ page, native }) => {
      await shapesShown(page);
      await chooseFile(page, "exportAll");
      await eventually(() => toast(page), "1 shape exported");
      await page.click("#tiles .tile:nth-child(2)");
      await chooseFile(page, "exportOne");
      await eventually(() => toast(page), "curve exported");
      assert.deepEqual((await native.stored()).exported, ["library", { nodes: STOCK_NODES[1], interp: "smooth" }]);
    }));

  // what the chosen file holds -> the saved shapes after, and the message
  const imports = [
    {
      why: "new shapes and one already saved",
      file: [SAVED[0], { nodes: [[0, 1], [0.5, 0], [1, 1]], interp: "step" }],
      after: [SAVED[0], { nodes: [[0, 1], [0.5, 0], [1, 1]], interp: "step" }],
      message: "1 shape added",
    },
    { why: "only shapes already saved", file: SAVED, after: SAVED, message: "those shapes are saved already" },
    { why: "a file that is no shape library", file: "{ not json", after: SAVED, message: "This file is not a velmora shape library" },
    { why: "a cancelled chooser", file: undefined, after: SAVED, message: null },
  ];
  for (const { why, file, after: expected, message } of imports) {
    it(`imports ${why}`, () =>
      withEditor({ userShapes: SAVED, importFile: file }, async ({ page, native }) => {
        await page.waitForSelector(".usertile");
        await chooseFile(page, "import");
        if (message) await eventually(() => toast(page), message);
        else await eventually(async () => (await native.calls("importShapes")).length, 1);
        assert.deepEqual((await native.stored()).userShapes, expected);
        await eventually(() => page.evaluate(() => document.querySelectorAll(".usertile").length), expected.length);
      }));
  }

  it("closes its menu on Escape and on a press elsewhere, and keeps the tools shown while it is open", () =>
    withEditor({}, async ({ page }) => {
      await shapesShown(page);
      const open = () => page.evaluate(() => document.getElementById("filesMenu").classList.contains("open"));
      await openTools(page);
      await page.click("#filesBtn");
      assert.equal(await page.evaluate(() => document.activeElement.dataset.file), "exportAll", "the first item takes the focus");
      await page.mouse.move(5, 5);
      // the tools fade in and stay, though the pointer has left
      await page.waitForTimeout(400);
      assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById("curveTools")).opacity), "1");
      await page.keyboard.press("Escape");
      assert.equal(await open(), false);
      await openTools(page);
      await page.click("#filesBtn");
      await page.mouse.click(5, 5);
      assert.equal(await open(), false);
    }));
});
