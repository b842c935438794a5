// The browser tests' stand-in for the plug-in (support/backend.mjs) against what the plug-in
// itself offers the page, as velmora_contract writes it: the same parameters with the same
// relays (kind, name, index, range or choices, default), the same stock shapes, the same
// native functions and the same factory programs. Run by CTest (page.contract) with VELMORA_CONTRACT naming the file.
//   node --test contract.mjs
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { FACTORY_PROGRAMS, STOCK_NODES, VELMORA_RELAYS, installBackend } from "./support/backend.mjs";

const contract = JSON.parse(readFileSync(process.env.VELMORA_CONTRACT, "utf8"));

// The stand-in as a page meets it: its script run against a window of its own, with the
// plug-in's native functions.
async function standIn() {
  let script;
  await installBackend({ addInitScript: async (fn, arg) => ((script = { fn, arg }), {}) }, { plugin: {} });
  const saved = globalThis.window;
  globalThis.window = {};
  try {
    script.fn(script.arg);
    return globalThis.window.__JUCE__.initialisationData;
  } finally {
    globalThis.window = saved;
  }
}

// The plug-in's numbers are single-precision values written as JSON; the stand-in's are the
// same values as written in its source.
const single = (v) => (typeof v === "number" ? Math.fround(v) : v);
const singles = (v) => (Array.isArray(v) ? v.map(singles) : single(v));

describe("the page's stand-in for the plug-in", () => {
  it("has every parameter's relay, and no other, as the plug-in reports it", () => {
    assert.deepEqual(Object.keys(VELMORA_RELAYS).sort(), Object.keys(contract.parameters).sort());
    for (const [id, expected] of Object.entries(contract.parameters)) {
      const relay = VELMORA_RELAYS[id];
      const fields = Object.keys(expected);
      assert.deepEqual(Object.keys(relay).sort(), fields.sort(), id);
      for (const field of fields) assert.deepEqual(singles(relay[field]), singles(expected[field]), `${id}.${field}`);
    }
  });

  it("announces each relay under its kind", async () => {
    const init = await standIn();
    for (const [kind, key] of [["slider", "__juce__sliders"], ["comboBox", "__juce__comboBoxes"], ["toggle", "__juce__toggles"]]) {
      const expected = Object.entries(contract.parameters).filter(([, p]) => p.kind === kind).map(([id]) => id);
      assert.deepEqual([...init[key]].sort(), expected.sort(), kind);
    }
  });

  it("has the plug-in's stock shapes", () => {
    assert.deepEqual(singles(STOCK_NODES), singles(contract.stockNodes));
  });

  it("has the plug-in's factory programs, in order", () => {
    assert.deepEqual(FACTORY_PROGRAMS.map((p) => p.name), contract.factoryPrograms);
  });

  it("offers exactly the plug-in's native functions", async () => {
    const init = await standIn();
    assert.deepEqual([...init.__juce__functions].sort(), [...contract.nativeFunctions].sort());
  });
});
