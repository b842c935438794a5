// The test backend against the framework's own front-end library, as the page uses it: if
// these fail, the page tests would be testing the page against the wrong protocol.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { eventually, startSession } from "./support/browser.mjs";
import { STOCK_NODES, curveTable, sampleTable } from "./support/backend.mjs";

let session;
before(async () => (session = await startSession()));
after(async () => session?.close());

// Runs `fn` in the page with the library module the page itself imported.
const withLibrary = (page, fn, arg) =>
  page.evaluate(
    async ([source, a]) => {
      const library = await import("/js/juce/index.js");
      return new Function("library", "arg", `return (${source})(library, arg);`)(library, a);
    },
    [fn.toString(), arg]
  );

describe("test backend", () => {
  it("reports each relay's properties and value the way the framework's attachments do", () =>
    session.with(
      { backend: { relays: { nudge: { value: 0.25 }, dynamic: { value: true }, curve: { index: 6 } } } },
      async ({ page }) => {
        const read = () =>
          withLibrary(page, (lib) => ({
            nudge: [lib.getSliderState("nudge").getNormalisedValue(), lib.getSliderState("nudge").properties.start],
            dynamic: lib.getToggleState("dynamic").getValue(),
            curve: [lib.getComboBoxState("curve").getChoiceIndex(), lib.getComboBoxState("curve").properties.choices.at(-1)],
          }));
        await eventually(read, { nudge: [0.75, -0.5], dynamic: true, curve: [6, "Custom"] });
      }
    ));

  it("takes values the page sets and reports them back", () =>
    session.with({ backend: {} }, async ({ page, native }) => {
      await eventually(() => withLibrary(page, (lib) => lib.getComboBoxState("curve").properties.choices.length), 7);
      await withLibrary(page, (lib) => {
        lib.getSliderState("swing").setNormalisedValue(0.4);
        lib.getToggleState("dynamic").setValue(true);
        lib.getComboBoxState("curve").setChoiceIndex(3);
      });
      assert.deepEqual(
        [await native.current("swing"), await native.current("dynamic"), await native.current("curve")],
        [0.4, true, 3]
      );
      // a report arrives on the state's value event
      const reported = await withLibrary(
        page,
        (lib) =>
          new Promise((resolve) => {
            lib.getComboBoxState("curve").valueChangedEvent.addListener(() => resolve(lib.getComboBoxState("curve").getChoiceIndex()));
            lib.getComboBoxState("curve").setChoiceIndex(5);
          })
      );
      assert.equal(reported, 5);
    }));

  // The page's script is kept out: it makes native calls of its own.
  it("completes native calls from its table and leaves the others open until told", () =>
    session.with(
      { blockScript: true, backend: { functions: { getShapes: { result: [{ pts: [1, 0, 1], nodes: [[0, 1], [1, 1]] }] }, getUserShapes: {} } } },
      async ({ page, native }) => {
        await withLibrary(page, (lib) => {
          window.answers = [];
          lib.getNativeFunction("getShapes")().then((r) => window.answers.push(["getShapes", r]));
          lib.getNativeFunction("getUserShapes")().then((r) => window.answers.push(["getUserShapes", r]));
          lib.getNativeFunction("getShapes")("extra", 2).then((r) => window.answers.push(["again", r.length]));
        });
        const answers = () => page.evaluate(() => window.answers);
        await eventually(answers, [["getShapes", [{ pts: [1, 0, 1], nodes: [[0, 1], [1, 1]] }]], ["again", 1]]);
        assert.deepEqual((await native.calls("getShapes")).map((c) => c.params), [[], ["extra", 2]]);
        const [open] = await native.calls("getUserShapes");
        await native.complete(open.resultId, []);
        await eventually(async () => (await answers()).at(-1), ["getUserShapes", []]);
      }
    ));
});

describe("plug-in model of the native functions", () => {
  // Calls the named native functions in order and collects their answers.
  const call = (page, list) =>
    withLibrary(
      page,
      async (lib, calls) => {
        const out = [];
        for (const [name, ...args] of calls) out.push(await lib.getNativeFunction(name)(...args));
        return out;
      },
      list
    );

  it("records custom curves and user shapes the way the processor and its file do", () =>
    session.with({ blockScript: true, backend: { plugin: {} } }, async ({ page, native }) => {
      const answers = await call(page, [
        ["getCustomCurve"],
        ["getUserShapes"],
        ["setCustomCurve", [[0.5, 1], [0, 0.25]], { interp: "step" }],
        ["setCustomCurve", [[0, 1]], { interp: "smooth" }], // one node: ignored
        ["setCustomCurve", [[0, 1], [1, 0]]], // no options: ignored
        ["getCustomCurve"],
        ["setUserShapes", [{ nodes: [[0, 1], [1, 0]], interp: "weird" }]],
        ["getUserShapes"],
      ]);
      assert.deepEqual(answers, [
        null,
        [],
        null,
        null,
        null,
        { nodes: [[0.5, 1], [0, 0.25]], interp: "step" },
        null,
        [{ nodes: [[0, 1], [1, 0]], interp: "weird" }],
      ]);
      // the recorded step gate plays sorted by x: 0.25 until half-way, then 1
      const table = await native.activeTable();
      assert.equal(table.length, 2048);
      await native.automate("curve", 6);
      const custom = await native.activeTable();
      assert.deepEqual([custom[0], custom[1023], custom[1024], custom[2047]], [0.25, 0.25, 1, 1]);
    }));

  it("samples stock shapes like getShapes (64 points, the last at phase 0 again) and the live curve (160)", () => {
    for (const nodes of STOCK_NODES) {
      const table = curveTable(nodes, false);
      const pts = sampleTable(table, 64, false);
      const live = sampleTable(table, 160, true);
      assert.equal(pts.length, 64);
      assert.equal(pts[63], pts[0]);
      assert.equal(pts[21], table[Math.floor((2048 * 21) / 63)]);
      assert.equal(live.length, 160);
      assert.equal(live[159], live[0]);
      // the smooth curve passes through its nodes
      for (const [x, y] of nodes) if (x < 1) assert.ok(Math.abs(table[Math.round(x * 2048)] - y) < 0.01, `${x},${y}`);
    }
  });
});
