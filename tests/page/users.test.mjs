// The user shape row: the hint, tiles with icons drawn from the stored records, saving,
// deleting and loading, written through to the shared library file whole.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { eventually, startSession } from "./support/browser.mjs";
import { STOCK_NODES } from "./support/backend.mjs";
import { curvePaths, customCalls, handles, handlesOf, parsePath, round1, shapesShown, towersOutline } from "./support/display.mjs";

let session;
before(async () => (session = await startSession()));
after(async () => session?.close());

const HINT = 'draw a shape and click "save shape"';

const withRow = ({ relays = {}, plugin = {}, functions } = {}, body) =>
  session.with({ viewport: { width: 1600, height: 780 }, backend: { relays, plugin, functions } }, body);

// The row as markup facts: the hint, or per tile its index, its badge's index and text, and
// its icon's points as [x, y].
const row = (page) =>
  page.evaluate(() => {
    const el = document.getElementById("userTiles");
    const hint = el.querySelector(".uhint");
    if (hint) return { hint: hint.textContent, children: el.children.length };
    return [...el.children].map((t) => ({
      cls: t.className,
      u: t.dataset.u,
      del: [t.querySelector(".del")?.dataset.del, t.querySelector(".del")?.textContent],
      viewBox: t.querySelector("svg")?.getAttribute("viewBox"),
      icon: t.querySelector("svg path")?.getAttribute("d"),
    }));
  });

const iconPoints = (d) => parsePath(d).map(([, x, y]) => [x, y]);
// The icon's x positions: 72 samples over one cycle.
const ICON_X = Array.from({ length: 72 }, (_, k) => round1(2 + (38 * k) / 71));

const saved = async (native) => (await native.calls("setUserShapes")).map((c) => c.params[0]);

describe("start of the row", () => {
  const cases = [
    { why: "no library file", plugin: {}, functions: undefined, expected: { hint: HINT, children: 1 } },
    { why: "an answer that is no array", plugin: {}, functions: { getUserShapes: { result: "x" } }, expected: { hint: HINT, children: 1 } },
  ];
  for (const { why, plugin, functions, expected } of cases) {
    it(`shows the hint for ${why}`, () =>
      withRow({ plugin, functions }, async ({ page }) => {
        await eventually(() => row(page), expected);
      }));
  }

  it("stays empty until the library answers", () =>
    withRow({ functions: { getUserShapes: {} } }, async ({ page }) => {
      await shapesShown(page);
      assert.deepEqual(await row(page), []);
    }));
});

describe("user tiles", () => {
  const LIBRARY = [
    { nodes: [[0, 0], [0.5, 1]], interp: "step" },
    { nodes: [[0, 0], [1, 1]], interp: "smooth" },
    { interp: "step" },
    { nodes: [], interp: "smooth" },
    { nodes: [[0.5, 1], [0, 0]], interp: "step" },
  ];

  it("draws each record's icon from 72 samples, step or smooth, an empty record flat at level 1", () =>
    withRow({ plugin: { userShapes: LIBRARY } }, async ({ page }) => {
      await eventually(async () => (await row(page)).length, 5);
      const tiles = await row(page);
      tiles.forEach((t, i) => {
        assert.deepEqual([t.cls, t.u, t.del, t.viewBox], ["usertile", String(i), [String(i), "\u00d7"], "0 0 42 30"]);
        assert.deepEqual(iconPoints(t.icon).map(([x]) => x), ICON_X, `tile ${i}: x positions`);
      });
      const levels = tiles.map((t) => iconPoints(t.icon).map(([, y]) => round1((27 - y) / 24)));
      // step: closed until the second node at 0.5 (sample 36 is the first at or past it)
      assert.deepEqual(levels[0], Array.from({ length: 72 }, (_, k) => (k < 36 ? 0 : 1)));
      // smooth through (0, 0) and (1, 1) with the ends repeated: (u + 3u^2 - 2u^3) / 2
      const s = (u) => (u + 3 * u * u - 2 * u * u * u) / 2;
      assert.deepEqual(
        iconPoints(tiles[1].icon).map(([, y]) => y),
        Array.from({ length: 72 }, (_, k) => round1(27 - 24 * s(k / 71)))
      );
      assert.deepEqual(levels[2], Array(72).fill(1), "no nodes: flat at 1");
      assert.deepEqual(levels[3], Array(72).fill(1), "empty nodes: flat at 1");
      // taken in stored order, not sorted: the second node (x 0) takes over at once, where the
      // sorted list would open at 0.5
      assert.deepEqual(levels[4], Array(72).fill(0));
    }));

  it("loads a record into the editor and selects the custom curve, even when already selected", () =>
    withRow({ relays: { curve: { index: 6 }, rate: { index: 2 } }, plugin: { userShapes: LIBRARY } }, async ({ page, native }) => {
      await shapesShown(page);
      await eventually(async () => (await row(page)).length, 5);
      await page.click(".usertile[data-u='0']");
      assert.deepEqual(await customCalls(native), [{ nodes: [[0, 0], [0.5, 1]], options: { interp: "step" } }]);
      assert.deepEqual(await native.valueRequests("comboBox", "curve"), [1]);
      assert.deepEqual(await handles(page), handlesOf([[0, 0], [0.5, 1]]));
      assert.deepEqual(await curvePaths(page), towersOutline([[0, 0], [0.5, 1]]), "towers drawn at once");
      assert.equal(await page.evaluate(() => document.getElementById("gateTile").classList.contains("on")), true);
      assert.equal(await page.evaluate(() => document.querySelectorAll(".usertile.on").length), 0, "no tile is lit");

      await page.click(".usertile[data-u='2']");
      assert.deepEqual((await customCalls(native)).at(-1), { nodes: [], options: { interp: "step" } });
      assert.deepEqual(await handles(page), []);

      await page.click(".usertile[data-u='1']");
      assert.deepEqual((await customCalls(native)).at(-1), { nodes: [[0, 0], [1, 1]], options: { interp: "smooth" } });
      assert.equal(await page.evaluate(() => document.getElementById("gateTile").classList.contains("on")), false);
      assert.deepEqual(await saved(native), [], "loading writes nothing to the library");
    }));

  it("loads from a stock shape too, selecting the custom choice", () =>
    withRow({ plugin: { userShapes: LIBRARY } }, async ({ page, native }) => {
      await shapesShown(page);
      await eventually(async () => (await row(page)).length, 5);
      await page.click(".usertile[data-u='1']");
      await eventually(() => native.current("curve"), 6);
      assert.deepEqual(await handles(page), handlesOf([[0, 0], [1, 1]]), "the custom choice keeps the loaded nodes");
    }));
});

describe("saving and deleting", () => {
  it("saves what the editor shows, appended and written whole; the curve stays where it is", () =>
    withRow({ relays: { rate: { index: 2 } }, plugin: { userShapes: [{ nodes: [[0, 1], [1, 0]], interp: "smooth" }] } }, async ({ page, native }) => {
      await shapesShown(page);
      await eventually(async () => (await row(page)).length, 1);
      await page.click("#saveBtn");
      const first = [{ nodes: [[0, 1], [1, 0]], interp: "smooth" }, { nodes: STOCK_NODES[0], interp: "smooth" }];
      assert.deepEqual(await saved(native), [first]);
      assert.deepEqual(await native.valueRequests("comboBox", "curve"), [], "a stock shape stays selected");
      assert.deepEqual((await row(page)).map((t) => t.u), ["0", "1"]);

      await page.click("#gateTile");
      await page.click("#saveBtn");
      const gate = { nodes: [[0, 0], [0.25, 1], [0.5, 0], [0.75, 1]], interp: "step" };
      assert.deepEqual((await saved(native)).at(-1), [...first, gate]);
      assert.deepEqual((await native.stored()).userShapes, [...first, gate]);
      assert.equal((await row(page)).length, 3);
    }));

  it("saves nothing while the editor holds fewer than two nodes", () =>
    withRow({ relays: { rate: { index: 4 } } }, async ({ page, native }) => {
      await shapesShown(page);
      await page.click("#gateTile"); // one tower
      await page.click("#saveBtn");
      assert.deepEqual(await saved(native), []);
      assert.deepEqual(await row(page), { hint: HINT, children: 1 });
    }));

  it("keeps its own list when a write gets no answer", () =>
    withRow({ functions: { setUserShapes: {} } }, async ({ page, native }) => {
      await shapesShown(page);
      await page.click("#saveBtn");
      await native.automate("curve", 4);
      await eventually(() => handles(page), handlesOf(STOCK_NODES[4]));
      await page.click("#saveBtn");
      assert.deepEqual((await saved(native)).at(-1), [
        { nodes: STOCK_NODES[0], interp: "smooth" },
        { nodes: STOCK_NODES[4], interp: "smooth" },
      ]);
    }));

  it("deletes with a tile's badge without loading it; deleting the last brings the hint back", () =>
    withRow(
      {
        plugin: {
          userShapes: [
            { nodes: [[0, 0], [1, 1]], interp: "smooth" },
            { nodes: [[0, 1], [0.5, 0]], interp: "step" },
          ],
        },
      },
      async ({ page, native }) => {
        await shapesShown(page);
        await eventually(async () => (await row(page)).length, 2);
        await page.hover(".usertile[data-u='0']");
        await page.click(".usertile[data-u='0'] .del");
        assert.deepEqual(await saved(native), [[{ nodes: [[0, 1], [0.5, 0]], interp: "step" }]]);
        assert.deepEqual((await row(page)).map((t) => [t.u, t.del[0]]), [["0", "0"]]);
        assert.deepEqual(await customCalls(native), [], "the current curve is not touched");
        assert.deepEqual(await native.valueRequests("comboBox", "curve"), []);
        assert.deepEqual(await handles(page), handlesOf(STOCK_NODES[0]));

        await page.hover(".usertile[data-u='0']");
        await page.click(".usertile[data-u='0'] .del");
        assert.deepEqual((await saved(native)).at(-1), []);
        assert.deepEqual(await row(page), { hint: HINT, children: 1 });
        assert.deepEqual(await customCalls(native), []);
      }
    ));
});

describe("names and the shape loaded", () => {
  const LIBRARY = [
    { nodes: [[0, 0], [1, 1]], interp: "smooth", name: "ramp" },
    { nodes: [[0, 1], [0.5, 0]], interp: "step" },
  ];
  const tiles = (page) =>
    page.evaluate(() =>
      [...document.querySelectorAll(".usertile")].map((t) => ({ label: t.getAttribute("aria-label"), tip: t.dataset.tip ?? t.title, current: t.classList.contains("current") }))
    );

  it("shows a saved shape's name, and names one by a double-click or F2, Escape keeping the old name", () =>
    withRow({ plugin: { userShapes: LIBRARY } }, async ({ page, native }) => {
      await shapesShown(page);
      await eventually(async () => (await tiles(page)).map((t) => t.label), ["ramp", "saved shape 2"]);
      assert.match((await tiles(page))[0].tip, /^ramp: load this shape/);

      await page.dblclick(".usertile[data-u='1']");
      await page.keyboard.type("  half gate  ");
      await page.keyboard.press("Enter");
      await eventually(async () => (await saved(native)).length, 1);
      assert.deepEqual((await saved(native))[0], [LIBRARY[0], { ...LIBRARY[1], name: "half gate" }]);
      assert.equal(await page.evaluate(() => document.activeElement.dataset.u), "1", "the keyboard is back on the tile");

      await page.keyboard.press("F2");
      await page.keyboard.press("Control+A");
      await page.keyboard.type("other");
      await page.keyboard.press("Escape");
      assert.equal((await saved(native)).length, 1, "Escape names nothing");

      // an empty name takes the name away
      await page.focus(".usertile[data-u='0']");
      await page.keyboard.press("F2");
      await page.keyboard.press("Control+A");
      await page.keyboard.press("Backspace");
      await page.keyboard.press("Enter");
      await eventually(async () => (await saved(native)).length, 2);
      assert.deepEqual((await saved(native))[1][0], { nodes: [[0, 0], [1, 1]], interp: "smooth" });
    }));

  it("marks the tile of the shape loaded until the curve changes", () =>
    withRow({ plugin: { userShapes: LIBRARY } }, async ({ page }) => {
      await shapesShown(page);
      await eventually(async () => (await tiles(page)).map((t) => t.current), [false, false]);
      await page.click(".usertile[data-u='1']");
      await eventually(async () => (await tiles(page)).map((t) => t.current), [false, true]);
      assert.equal(await page.evaluate(() => document.querySelector(".usertile.current").getAttribute("aria-current")), "true");
      await page.click("#tiles .tile:nth-child(2)");
      await eventually(async () => (await tiles(page)).map((t) => t.current), [false, false]);
      await page.click(".usertile[data-u='0']");
      await eventually(async () => (await tiles(page)).map((t) => t.current), [true, false]);
    }));

  it("gives the keyboard to the save button once the last shape is deleted from it", () =>
    withRow({ plugin: { userShapes: LIBRARY } }, async ({ page }) => {
      await shapesShown(page);
      await page.waitForSelector(".usertile");
      await page.focus(".usertile[data-u='1']");
      await page.keyboard.press("Delete");
      assert.equal(await page.evaluate(() => document.activeElement.dataset.u), "0");
      await page.keyboard.press("Delete");
      assert.equal(await page.evaluate(() => document.activeElement.id), "saveBtn");
      await page.keyboard.press("Enter");
      await eventually(async () => (await tiles(page)).length, 1, { timeout: 3000 });
    }));
});
