// The curve editor on the display: handles on the shown shape, node drags and double-clicks in
// smooth mode, the step gate (gate tile, Shift-painting, grid, rate changes), the single tower,
// and the custom curve restored when the editor opens.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { eventually, startSession } from "./support/browser.mjs";
import { STOCK_NODES, sampleTable } from "./support/backend.mjs";
import {
  X,
  assertNodesNear,
  clientOfCurve,
  curvePaths,
  customCalls,
  handles,
  handlesOf,
  lastCustom,
  outlineOf,
  parsePath,
  shapesShown,
  towersOutline,
  yAt,
} from "./support/display.mjs";

let session;
before(async () => (session = await startSession()));
after(async () => session?.close());

const BIG = { width: 1600, height: 780 };
const CUSTOM = 6;
const RATE = { "1/16": 0, "1/8": 1, "1/4": 2, "1/2": 3, "1/1": 4 };

// A page at scale 1 with the plug-in's native functions; `relays` and `plugin` as in backend.mjs.
const withEditor = ({ relays = {}, plugin = {}, functions } = {}, body) =>
  session.with({ viewport: BIG, backend: { relays, plugin, functions } }, body);

// A press at curve point `from`, moves through `path`, and a release; Shift held for the press
// only when asked (painting goes on after Shift is let go).
async function gesture(page, from, path = [], { shift = false } = {}) {
  const start = await clientOfCurve(page, ...from);
  await page.mouse.move(start.x, start.y);
  if (shift) await page.keyboard.down("Shift");
  await page.mouse.down();
  if (shift) await page.keyboard.up("Shift");
  for (const point of path) {
    const p = await clientOfCurve(page, ...point);
    await page.mouse.move(p.x, p.y);
  }
  await page.mouse.up();
}

async function dblclickAt(page, p, v) {
  const c = await clientOfCurve(page, p, v);
  await page.mouse.dblclick(c.x, c.y);
}

const gateLit = (page) => page.evaluate(() => document.getElementById("gateTile").classList.contains("on"));
const litTiles = (page) => page.evaluate(() => [...document.querySelectorAll("#tiles .tile.on")].length);
const curveRequests = (native) => native.valueRequests("comboBox", "curve");

// Towers at x = k w, w = 1 / n, with the given levels.
const towers = (levels) => levels.map((y, k) => [k * (1 / levels.length), y]);
const alternating = (n) => towers(Array.from({ length: n }, (_, k) => (k % 2 === 0 ? 0 : 1)));

// Waits for the stock shapes and then for the handles to show `nodes`.
async function showing(page, nodes) {
  await shapesShown(page);
  await eventually(() => handles(page), handlesOf(nodes));
}

describe("handles on the shown shape", () => {
  it("sit on the stock shape's nodes, follow a stock choice, and stay when the custom choice is selected elsewhere", () =>
    withEditor({}, async ({ page, native }) => {
      await showing(page, STOCK_NODES[0]);
      await native.automate("curve", 4);
      await eventually(() => handles(page), handlesOf(STOCK_NODES[4]));
      // the host (or a program) selects the custom choice: nodes and mode are kept
      await native.automate("curve", CUSTOM);
      await eventually(() => page.evaluate(() => document.querySelector("#tiles .tile:nth-child(5)").classList.contains("on")), false);
      assert.deepEqual(await handles(page), handlesOf(STOCK_NODES[4]));
      assert.equal(await litTiles(page), 0, "a smooth custom curve lights no tile");
      assert.deepEqual(await customCalls(native), [], "showing and selecting send no curve");
    }));
});

describe("dragging a node in smooth mode", () => {
  it("turns a stock shape into the custom curve without a jump, then moves the node; the line follows the next frame", () =>
    withEditor({}, async ({ page, native }) => {
      await showing(page, STOCK_NODES[0]);
      const lineBefore = (await curvePaths(page)).line;
      const start = await clientOfCurve(page, 0, 0);
      await page.mouse.move(start.x, start.y);
      await page.mouse.down();
      assert.deepEqual(await curveRequests(native), [1], "the custom choice is asked for");
      assert.deepEqual(await customCalls(native), [{ nodes: STOCK_NODES[0], options: { interp: "smooth" } }]);

      const p = await clientOfCurve(page, 0.05, 0.4);
      await page.mouse.move(p.x, p.y);
      assertNodesNear(assert, (await lastCustom(native)).nodes, [[0.05, 0.4], ...STOCK_NODES[0].slice(1)]);
      // the first node stops 0.02 short of its neighbour at 0.13
      const q = await clientOfCurve(page, 0.5, 0.4);
      await page.mouse.move(q.x, q.y);
      await page.mouse.up();
      const { nodes } = await lastCustom(native);
      assert.ok(Math.abs(nodes[0][0] - (STOCK_NODES[0][1][0] - 0.02)) < 1e-9, `x ${nodes[0][0]}`);
      assert.deepEqual(await handles(page), handlesOf(nodes));
      assert.deepEqual((await curvePaths(page)).line, lineBefore, "the page does not draw the smooth curve itself");

      // the next frame carries the processor's samples of the new curve
      await native.live();
      const levels = sampleTable(await native.activeTable(), 160, true);
      assert.deepEqual((await curvePaths(page)).line, outlineOf(levels.map((v, i) => [X(i / 159), yAt(v)])).line);
      assert.equal(await native.current("curve"), CUSTOM);
    }));

  it("keeps each node 0.02 from its neighbours; the end nodes reach 0 and 1", () =>
    withEditor(
      {
        relays: { curve: { index: CUSTOM } },
        plugin: { customCurve: { nodes: [[0, 0.2], [0.3, 0.5], [0.32, 0.6], [0.33, 0.5], [0.7, 0.2], [1, 1]], interp: "smooth" } },
      },
      async ({ page, native }) => {
        await showing(page, [[0, 0.2], [0.3, 0.5], [0.32, 0.6], [0.33, 0.5], [0.7, 0.2], [1, 1]]);
        // node, pointer x, the x it takes (each case starts where the previous left off)
        const cases = [
          [2, 0.9, 0.32, "neighbours 0.03 apart: 0.02 right of the left one"],
          [4, 0.1, 0.35, "stops 0.02 right of its left neighbour"],
          [4, 0.99, 0.98, "stops 0.02 left of its right neighbour"],
          [4, 0.5, 0.5, "free in between"],
          [0, -0.5, 0, "the first node reaches 0 (the pointer is clamped to the drawing)"],
          [0, 0.5, 0.28, "the first node is not held at 0"],
          [5, 1.5, 1, "the last node reaches 1"],
          [5, 0.2, 0.52, "the last node is not held at 1"],
        ];
        for (const [node, px, x, why] of cases) {
          const [hx, hy] = (await handles(page))[node];
          const from = [(hx - 26) / 808, (286 - hy) / 262];
          await gesture(page, from, [[px, 0.4]]);
          const { nodes, options } = await lastCustom(native);
          assert.ok(Math.abs(nodes[node][0] - x) < 1e-9, `${why}: x ${nodes[node][0]}, expected ${x}`);
          assert.ok(Math.abs(nodes[node][1] - 0.4) < 0.004, `${why}: y ${nodes[node][1]}`);
          assert.deepEqual(options, { interp: "smooth" });
          assert.deepEqual(await handles(page), handlesOf(nodes));
        }
      }
    ));
});

describe("double-click in smooth mode", () => {
  it("removes an inner node, leaves the end nodes, adds a node at the pointer in x order, never goes below two", () =>
    withEditor({}, async ({ page, native }) => {
      const [n0, n1, n2, n3] = STOCK_NODES[0];
      await showing(page, STOCK_NODES[0]);
      await dblclickAt(page, ...n2);
      assert.deepEqual((await lastCustom(native)).nodes, [n0, n1, n3]);
      assert.equal(await native.current("curve"), CUSTOM);
      await eventually(() => handles(page), handlesOf([n0, n1, n3]));

      // the end handles: nothing removed, nothing added
      await dblclickAt(page, ...n0);
      await dblclickAt(page, ...n3);
      assert.deepEqual((await lastCustom(native)).nodes, [n0, n1, n3]);

      // added before the first node at or right of it, with no spacing limit
      await dblclickAt(page, 0.7, 0.3);
      await dblclickAt(page, 0.14, 0.5);
      const { nodes, options } = await lastCustom(native);
      assertNodesNear(assert, nodes, [n0, n1, [0.14, 0.5], [0.7, 0.3], n3]);
      assert.deepEqual(options, { interp: "smooth" });
      assert.deepEqual(await handles(page), handlesOf(nodes));

      // down to two nodes, which stay
      for (let i = 0; i < 3; i++) {
        const [hx, hy] = (await handles(page))[1];
        await dblclickAt(page, (hx - 26) / 808, (286 - hy) / 262);
      }
      assert.deepEqual((await lastCustom(native)).nodes, [n0, n3]);
      for (const node of [n0, n3]) await dblclickAt(page, ...node);
      assert.deepEqual((await lastCustom(native)).nodes, [n0, n3]);
      assert.equal((await handles(page)).length, 2);
    }));
});

describe("gate tile", () => {
  it("loads the starter gate at 1/8 in 4/4: eight towers closed, open, ... from x 0 in steps of 0.125", () =>
    withEditor({ relays: { rate: { index: RATE["1/8"] } } }, async ({ page, native }) => {
      await showing(page, STOCK_NODES[0]);
      await page.click("#gateTile");
      const expected = alternating(8);
      assert.deepEqual(await lastCustom(native), { nodes: expected, options: { interp: "step" } });
      assert.deepEqual(await curveRequests(native), [1]);
      await eventually(() => gateLit(page), true);
      assert.deepEqual(await handles(page), handlesOf(expected));
      assert.deepEqual(await curvePaths(page), towersOutline(expected));
      // The gate tile lights as soon as the custom choice is asked for; the stock tile goes
      // out when the backend reports the new choice.
      await eventually(() => litTiles(page), 1);
    }));

  it("draws two towers at 1/2 as a closed half and an open half", () =>
    withEditor({ relays: { rate: { index: RATE["1/2"] }, curve: { index: CUSTOM } } }, async ({ page, native }) => {
      await shapesShown(page);
      await page.click("#gateTile");
      assert.deepEqual(await curveRequests(native), [], "the custom choice is already selected");
      assert.deepEqual(await curvePaths(page), {
        line: parsePath("M26,286 L430,286 L430,24 L834,24"),
        fill: parsePath("M26,286 L26,286 L430,286 L430,24 L834,24 L834,286 Z"),
      });
      assert.deepEqual(await handles(page), [[26, 286], [430, 24]]);
    }));

  it("sizes the grid from the bar and the rate: the nearest whole number of rate steps per bar, at least one", () =>
    withEditor({ relays: { rate: { index: 0 } } }, async ({ page, native }) => {
      await shapesShown(page);
      const cases = [
        [4, [16, 8, 4, 2, 1]],
        [3, [12, 6, 3, 2, 1]],
        [3.5, [14, 7, 4, 2, 1]],
      ];
      const seen = [];
      for (const [barQuarters] of cases) {
        await native.live({ barQuarters });
        const counts = [];
        for (const rate of Object.values(RATE)) {
          await native.automate("rate", rate);
          await page.waitForFunction((i) => document.querySelectorAll("#rateSeg .opt")[i].classList.contains("on"), rate);
          await page.click("#gateTile");
          const { nodes } = await lastCustom(native);
          const n = (await handles(page)).length || 1;
          // one tower goes out with its end-of-bar partner (see "single tower")
          counts.push(n === 1 ? nodes.length - 1 : nodes.length);
          assert.deepEqual(nodes, n === 1 ? [[0, 0], [1, 0]] : alternating(n), `${barQuarters} quarters, rate ${rate}`);
        }
        seen.push([barQuarters, counts]);
      }
      assert.deepEqual(seen, cases);
    }));
});

describe("Shift-painting towers", () => {
  it("switches a stock shape to an open grid, paints the pressed tower and every tower the pointer reaches", () =>
    withEditor({ relays: { rate: { index: RATE["1/8"] } } }, async ({ page, native }) => {
      await showing(page, STOCK_NODES[0]);
      // pressed on a handle: Shift wins over the handle
      await gesture(page, [0.5, 0.72], [[0.7, 0.5], [1.3, 1.4], [-0.2, -0.3]], { shift: true });
      const calls = await customCalls(native);
      const open = Array(8).fill(1);
      const expected = [
        [4, 0.72],
        [5, 0.5],
        [7, 1], // beyond the right edge and above the top
        [0, 0], // beyond the left edge and below the floor
      ];
      assert.equal(calls.length, 4);
      expected.forEach(([tower, level], i) => {
        open[tower] = level;
        assertNodesNear(assert, calls[i].nodes, towers(open), 0.004, `call ${i}`);
        assert.deepEqual(calls[i].options, { interp: "step" });
      });
      assert.deepEqual(await curveRequests(native), [1]);
      await eventually(() => gateLit(page), true);
      assert.deepEqual(await handles(page), handlesOf(calls[3].nodes));
      assert.deepEqual(await curvePaths(page), towersOutline(calls[3].nodes));

      // released: moving paints nothing more
      const p = await clientOfCurve(page, 0.3, 0.3);
      await page.mouse.move(p.x, p.y);
      assert.equal((await customCalls(native)).length, 4);
    }));

  it("keeps a drawn gate that fits the grid, but rebuilds an open grid after the bar changed length", () =>
    withEditor({ relays: { rate: { index: RATE["1/4"] } } }, async ({ page, native }) => {
      await showing(page, STOCK_NODES[0]);
      await page.click("#gateTile");
      await gesture(page, [0.6, 0.5], [], { shift: true });
      assertNodesNear(assert, (await lastCustom(native)).nodes, towers([0, 1, 0.5, 1]));

      // a 3/4 bar alone resamples nothing and sends nothing
      const before = (await customCalls(native)).length;
      await native.live({ barQuarters: 3 });
      assert.equal((await customCalls(native)).length, before);
      assert.equal((await handles(page)).length, 4);
      assertNodesNear(assert, (await lastCustom(native)).nodes, towers([0, 1, 0.5, 1]));

      await gesture(page, [0.1, 0.3], [], { shift: true });
      assertNodesNear(assert, (await lastCustom(native)).nodes, towers([0.3, 1, 1]));
    }));
});

describe("dragging a tower's handle", () => {
  it("changes only its level; the towers are redrawn at once", () =>
    withEditor({ relays: { rate: { index: RATE["1/4"] } } }, async ({ page, native }) => {
      await showing(page, STOCK_NODES[0]);
      await page.click("#gateTile");
      await eventually(() => handles(page), handlesOf(alternating(4)));
      await gesture(page, [0.25, 1], [[0.6, 0.3]]);
      const { nodes, options } = await lastCustom(native);
      assertNodesNear(assert, nodes, towers([0, 0.3, 0, 1]));
      assert.equal(nodes[1][0], 0.25, "x stays on the grid");
      assert.deepEqual(options, { interp: "step" });
      assert.deepEqual(await curvePaths(page), towersOutline(nodes));
    }));
});

describe("rate changes", () => {
  it("split each tower in two on a finer rate and merge them back on the coarser one", () =>
    withEditor({ relays: { rate: { index: RATE["1/8"] } } }, async ({ page, native }) => {
      await shapesShown(page);
      await page.click("#gateTile");
      await native.automate("rate", RATE["1/16"]);
      const split = towers(Array.from({ length: 16 }, (_, k) => (Math.floor(k / 2) % 2 === 0 ? 0 : 1)));
      await eventually(async () => (await lastCustom(native)).nodes, split);
      assert.deepEqual(await curvePaths(page), towersOutline(split));
      assert.equal((await handles(page)).length, 16);
      await native.automate("rate", RATE["1/8"]);
      await eventually(async () => (await lastCustom(native)).nodes, alternating(8));
    }));

  it("lose alternations finer than the new grid: each new tower takes the level at its centre", () =>
    withEditor({ relays: { rate: { index: RATE["1/16"] } } }, async ({ page, native }) => {
      await shapesShown(page);
      await page.click("#gateTile");
      await native.automate("rate", RATE["1/8"]);
      await eventually(async () => (await lastCustom(native)).nodes, towers(Array(8).fill(1)));
    }));

  // A host's control steps through the rates in between (Qtractor's spin box goes from 1/8 to
  // 1/2 by way of 1/4): each grid comes from the gate as drawn, so nothing is lost on the way.
  const passes = [
    { why: "back on the drawn grid after a coarser one, the gate is the one drawn", via: ["1/4", "1/8"], ends: alternating(8) },
    {
      why: "a finer grid after a coarser one splits the drawn gate's towers",
      via: ["1/4", "1/2", "1/16"],
      ends: towers(Array.from({ length: 16 }, (_, k) => (Math.floor(k / 2) % 2 === 0 ? 0 : 1))),
    },
  ];
  for (const { why, via, ends } of passes) {
    it(why, () =>
      withEditor({ relays: { rate: { index: RATE["1/8"] } } }, async ({ page, native }) => {
        await shapesShown(page);
        await page.click("#gateTile");
        for (const rate of via) {
          const before = (await customCalls(native)).length;
          await native.automate("rate", RATE[rate]);
          await eventually(async () => (await customCalls(native)).length, before + 1);
        }
        assert.deepEqual((await lastCustom(native)).nodes, ends);
        assert.deepEqual(await curvePaths(page), towersOutline(ends));
      }));
  }

  it("leave a smooth curve alone", () =>
    withEditor({}, async ({ page, native }) => {
      await showing(page, STOCK_NODES[0]);
      await native.automate("rate", RATE["1/16"]);
      await page.waitForFunction(() => document.querySelector("#rateSeg .opt").classList.contains("on"));
      assert.deepEqual(await customCalls(native), []);
      assert.deepEqual(await handles(page), handlesOf(STOCK_NODES[0]));
    }));
});

describe("leaving the gate", () => {
  it("any double-click on a gate, Shift or not, loads the first stock shape as a smooth custom curve", () =>
    withEditor({ relays: { rate: { index: RATE["1/4"] } } }, async ({ page, native }) => {
      await showing(page, STOCK_NODES[0]);
      await native.automate("curve", 3);
      await eventually(() => handles(page), handlesOf(STOCK_NODES[3]));
      for (const shift of [false, true]) {
        await page.click("#gateTile");
        await eventually(() => gateLit(page), true);
        const c = await clientOfCurve(page, 0.9, 0.9);
        if (shift) await page.keyboard.down("Shift");
        await page.mouse.dblclick(c.x, c.y);
        if (shift) await page.keyboard.up("Shift");
        assert.deepEqual(await lastCustom(native), { nodes: STOCK_NODES[0], options: { interp: "smooth" } }, `shift ${shift}`);
        await eventually(() => gateLit(page), false);
        assert.deepEqual(await handles(page), handlesOf(STOCK_NODES[0]));
      }
      assert.equal(await native.current("curve"), CUSTOM);
    }));

  it("falls back to a built-in smooth curve while the stock shapes have not arrived", () =>
    withEditor({ relays: { rate: { index: RATE["1/4"] } }, functions: { getShapes: {} } }, async ({ page, native }) => {
      await page.waitForFunction(() => document.querySelector("#rateSeg .opt.on"));
      await page.click("#gateTile");
      await dblclickAt(page, 0.5, 0.5);
      assert.deepEqual(await lastCustom(native), { nodes: [[0, 0], [0.5, 0.72], [1, 1]], options: { interp: "smooth" } });
    }));
});

describe("single tower", () => {
  it("shows one tower without a handle and sends it with an end-of-bar partner, so the whole bar plays its level", () =>
    withEditor({ relays: { rate: { index: RATE["1/1"] } } }, async ({ page, native }) => {
      await showing(page, STOCK_NODES[0]);
      await page.click("#gateTile");
      assert.deepEqual(await lastCustom(native), { nodes: [[0, 0], [1, 0]], options: { interp: "step" } });
      await eventually(() => gateLit(page), true);
      assert.deepEqual(await handles(page), []);
      assert.deepEqual(await curvePaths(page), towersOutline([[0, 0]]));

      await gesture(page, [0.8, 0.6], [], { shift: true });
      const { nodes } = await lastCustom(native);
      assertNodesNear(assert, nodes, [[0, 0.6], [1, 0.6]]);
      assert.deepEqual(await curvePaths(page), towersOutline([nodes[0]]));
      // what the processor plays: the tower's level over the whole bar
      const table = await native.activeTable();
      assert.ok(table.every((v) => v === table[0]) && Math.abs(table[0] - 0.6) < 0.004, "a flat bar at the tower's level");
      // the live frame draws the page's own tower, not a second one
      await native.live({ barQuarters: 4 });
      assert.deepEqual(await curvePaths(page), towersOutline([nodes[0]]));
      assert.deepEqual(await handles(page), []);
    }));

  it("comes back from the stored curve as one tower", () =>
    withEditor(
      { relays: { rate: { index: RATE["1/1"] }, curve: { index: CUSTOM } }, plugin: { customCurve: { nodes: [[0, 0.6], [1, 0.6]], interp: "step" } } },
      async ({ page, native }) => {
        await shapesShown(page);
        await eventually(() => gateLit(page), true);
        assert.deepEqual(await handles(page), []);
        assert.deepEqual(await curvePaths(page), towersOutline([[0, 0.6]]));
        // one tower split in two by a finer rate, not two
        await native.automate("rate", RATE["1/2"]);
        await eventually(async () => (await lastCustom(native))?.nodes, [[0, 0.6], [0.5, 0.6]]);
      }
    ));
});

describe("restoring the stored custom curve", () => {
  const gate = [[0, 0.2], [0.25, 1], [0.5, 0.4], [0.75, 1]];
  const cases = [
    { why: "a step gate as pairs", curve: CUSTOM, record: { nodes: gate, interp: "step" }, nodes: gate, lit: true },
    {
      why: "a smooth curve as objects",
      curve: CUSTOM,
      record: { nodes: [{ x: 0, y: 1 }, { x: 0.4, y: 0.1 }, { x: 1, y: 0.8 }], interp: "smooth" },
      nodes: [[0, 1], [0.4, 0.1], [1, 0.8]],
      lit: false,
    },
    { why: "an unknown mode read as smooth", curve: CUSTOM, record: { nodes: gate, interp: "Step" }, nodes: gate, lit: false },
    { why: "ignored while a stock shape is selected", curve: 2, record: { nodes: gate, interp: "step" }, nodes: STOCK_NODES[2], lit: false },
    { why: "nothing stored: no nodes", curve: CUSTOM, record: null, nodes: [], lit: false },
  ];
  for (const { why, curve, record, nodes, lit } of cases) {
    it(why, () =>
      withEditor({ relays: { curve: { index: curve } }, plugin: { customCurve: record } }, async ({ page, native }) => {
        await showing(page, nodes);
        assert.equal(await gateLit(page), lit);
        if (lit) assert.deepEqual(await curvePaths(page), towersOutline(nodes));
        assert.deepEqual(await customCalls(native), [], "restoring sends nothing back");
      }));
  }

  it("takes a stored curve that answers before the first report, until the report shows a stock shape", () =>
    session.with(
      { viewport: BIG, backend: { held: true, plugin: { customCurve: { nodes: gate, interp: "step" } } } },
      async ({ page, native }) => {
        await eventually(async () => (await native.calls("getCustomCurve")).length, 1);
        const [call] = await native.calls("getCustomCurve");
        // the answer overtakes the held relay reports
        await native.emit("__juce__complete", { promiseId: call.resultId, result: { nodes: gate, interp: "step" } });
        await eventually(() => handles(page), handlesOf(gate));
        await native.release();
        await eventually(() => handles(page), handlesOf(STOCK_NODES[0]));
        assert.equal(await gateLit(page), false);
      }
    ));
});

describe("a custom curve changed elsewhere (a program, a restored state)", () => {
  const gate = [[0, 0], [0.125, 1], [0.25, 0], [0.375, 1], [0.5, 0], [0.625, 1], [0.75, 0], [0.875, 1]];
  const smooth = [[0, 1], [0.5, 0.2], [1, 1]];
  // start: the curve choice shown first; record: what the "customCurve" event carries; then:
  // the curve choice the host selects afterwards, if any; shows: the handles expected.
  const cases = [
    { why: "shows at once while the custom choice is current", start: CUSTOM, record: { nodes: gate, interp: "step" }, shows: gate, lit: true },
    { why: "a smooth curve replaces a gate", start: CUSTOM, record: { nodes: smooth, interp: "smooth" }, shows: smooth, lit: false },
    {
      why: "is shown when a program selects the custom choice after sending its gate",
      start: 0, record: { nodes: gate, interp: "step" }, then: CUSTOM, shows: gate, lit: true,
    },
    { why: "leaves a stock shape on show", start: 2, record: { nodes: gate, interp: "step" }, shows: STOCK_NODES[2], lit: false },
    { why: "a record without nodes changes nothing", start: CUSTOM, record: null, shows: [], lit: false },
  ];
  for (const { why, start, record, then, shows, lit } of cases) {
    it(why, () =>
      withEditor({ relays: { curve: { index: start } }, plugin: {} }, async ({ page, native }) => {
        await shapesShown(page);
        await native.emit("customCurve", record);
        if (then !== undefined) await native.automate("curve", then);
        await eventually(() => handles(page), handlesOf(shows));
        await eventually(() => gateLit(page), lit);
        if (lit) assert.deepEqual(await curvePaths(page), towersOutline(shows));
        assert.deepEqual(await customCalls(native), [], "nothing is sent back");
      }));
  }

  it("is not taken over an edit the page made since", () =>
    withEditor({ plugin: {} }, async ({ page, native }) => {
      await showing(page, STOCK_NODES[0]);
      await native.emit("customCurve", { nodes: gate, interp: "step" });
      // Dragging Classic's last node makes it the custom curve, with Classic's nodes.
      await gesture(page, STOCK_NODES[0][3], [[1, 0.8]]);
      await eventually(() => curveRequests(native), [1]);
      const { nodes } = await lastCustom(native);
      assertNodesNear(assert, nodes, [...STOCK_NODES[0].slice(0, 3), [1, 0.8]]);
      await native.automate("curve", CUSTOM);
      await eventually(() => handles(page), handlesOf(nodes));
      assert.equal(await gateLit(page), false);
    }));
});

describe("a gesture whose pointer capture the view refuses", () => {
  // Each gesture, released outside the display, ends as an edit all the same.
  const cases = [
    { why: "a node dragged", from: [0.5, 0.72], shift: false },
    { why: "towers painted", from: [0.3, 0.4], shift: true },
  ];
  for (const { why, from, shift } of cases) {
    it(`ends with ${why} and released outside the display`, () =>
      withEditor({}, async ({ page, native }) => {
        await showing(page, STOCK_NODES[0]);
        await page.evaluate(() => {
          Element.prototype.setPointerCapture = () => {
            throw new DOMException("refused", "InvalidStateError");
          };
        });
        const start = await clientOfCurve(page, ...from);
        await page.mouse.move(start.x, start.y);
        if (shift) await page.keyboard.down("Shift");
        await page.mouse.down();
        if (shift) await page.keyboard.up("Shift");
        const inside = await clientOfCurve(page, 0.6, 0.5);
        await page.mouse.move(inside.x, inside.y, { steps: 3 });
        const outside = await page.evaluate(() => document.getElementById("saveBtn").getBoundingClientRect().toJSON());
        await page.mouse.move(outside.x + 5, outside.y + 5, { steps: 3 });
        await page.mouse.up();
        await eventually(async () => (await native.calls("endCurveEdit")).length, 1);
        assert.equal((await native.calls("beginCurveEdit")).length, 1);
        const after = (await customCalls(native)).length;
        const elsewhere = await clientOfCurve(page, 0.2, 0.9);
        await page.mouse.move(elsewhere.x, elsewhere.y, { steps: 3 });
        assert.equal((await customCalls(native)).length, after, "nothing moves once released");
      }));
  }
});
