// The rate and trigger segments bound to their combo-box relays: the highlight follows what
// the backend reports, a click asks for the option's index among the parameter's choices.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { eventually, startSession } from "./support/browser.mjs";

let session;
before(async () => (session = await startSession()));
after(async () => session?.close());

const SEGMENTS = {
  rate: { seg: "rateSeg", attr: "rate", labels: ["1/16", "1/8", "1/4", "1/2", "1/1"] },
  trigger: { seg: "trigSeg", attr: "trig", labels: ["SYNC", "MIDI", "AUDIO"] },
};

// The data values of the options lit in a segment.
const lit = (page, param) =>
  page.evaluate(
    ({ seg, attr }) => [...document.querySelectorAll(`#${seg} .opt.on`)].map((o) => o.getAttribute(`data-${attr}`)),
    SEGMENTS[param]
  );

const option = (param, label) => `#${SEGMENTS[param].seg} .opt[data-${SEGMENTS[param].attr}="${label}"]`;

describe("segments show the reported choice", () => {
  // Each parameter at each of its choices, reported at start-up.
  const cases = Object.entries(SEGMENTS).flatMap(([param, { labels }]) => labels.map((label, index) => ({ param, label, index })));
  it("lights exactly the option of the reported choice, for every choice of rate and trigger", () =>
    session.with({ backend: {} }, async ({ page, native }) => {
      for (const { param, label, index } of cases) {
        await native.automate(param, index);
        await eventually(() => lit(page, param), [label]);
      }
    }));

  it("shows the choices the backend reports at start-up", () =>
    session.with({ backend: { relays: { rate: { index: 4 }, trigger: { index: 2 } } } }, async ({ page }) => {
      await eventually(async () => [await lit(page, "rate"), await lit(page, "trigger")], [["1/1"], ["AUDIO"]]);
    }));

  it("matches options by label, not by position among the choices", () =>
    session.with(
      { backend: { relays: { rate: { choices: ["1/1", "1/2", "1/4", "1/8", "1/16"], index: 0 }, trigger: { choices: ["AUDIO", "SYNC", "MIDI"], index: 1 } } } },
      async ({ page }) => {
        await eventually(async () => [await lit(page, "rate"), await lit(page, "trigger")], [["1/1"], ["SYNC"]]);
      }
    ));

  it("re-renders when only the properties change (new choice labels, same index)", () =>
    session.with({ backend: { relays: { rate: { index: 0 } } } }, async ({ page, native }) => {
      await eventually(() => lit(page, "rate"), ["1/16"]);
      await native.setProperties("rate", { choices: ["1/1", "1/2", "1/4", "1/8", "1/16"] });
      await eventually(() => lit(page, "rate"), ["1/1"]);
    }));

  it("lights nothing while the parameter has reported no choices (the library's placeholder bridge)", () =>
    session.with({}, async ({ page }) => {
      assert.deepEqual([await lit(page, "rate"), await lit(page, "trigger")], [[], []]);
    }));
});

describe("clicking an option", () => {
  // The normalised value the framework sends for a choice index is index / (choices - 1).
  const cases = [
    { param: "rate", from: 2, click: "1/16", value: 0 },
    { param: "rate", from: 2, click: "1/8", value: 0.25 },
    { param: "rate", from: 2, click: "1/2", value: 0.75 },
    { param: "rate", from: 0, click: "1/1", value: 1 },
    { param: "trigger", from: 0, click: "MIDI", value: 0.5 },
    { param: "trigger", from: 0, click: "AUDIO", value: 1 },
    { param: "trigger", from: 2, click: "SYNC", value: 0 },
  ];
  for (const { param, from, click, value } of cases) {
    const before = SEGMENTS[param].labels[from];
    it(`${param}: ${before} -> ${click} requests ${value}, and lights ${click} only when the backend reports it`, () =>
      session.with({ backend: { relays: { [param]: { index: from } } } }, async ({ page, native }) => {
        await eventually(() => lit(page, param), [before]);
        await native.hold();
        await page.click(option(param, click));
        assert.deepEqual(await native.valueRequests("comboBox", param), [value]);
        assert.deepEqual(await lit(page, param), [before], "the click alone must not move the highlight");
        await native.release();
        await eventually(() => lit(page, param), [click]);
        assert.equal(await native.current(param), SEGMENTS[param].labels.indexOf(click));
      }));
  }

  it("requests the label's index among the parameter's own choices", () =>
    session.with({ backend: { relays: { trigger: { choices: ["AUDIO", "SYNC", "MIDI"], index: 1 } } } }, async ({ page, native }) => {
      await eventually(() => lit(page, "trigger"), ["SYNC"]);
      await page.click(option("trigger", "AUDIO"));
      assert.deepEqual(await native.valueRequests("comboBox", "trigger"), [0]);
      await eventually(() => lit(page, "trigger"), ["AUDIO"]);
    }));

  // Options whose label the parameter does not offer do nothing at all.
  const inert = [
    { param: "rate", choices: ["1/16", "1/8", "1/4", "1/2"], index: 1, click: "1/1" },
    { param: "trigger", choices: ["SYNC", "MIDI"], index: 0, click: "AUDIO" },
  ];
  for (const { param, choices, index, click } of inert) {
    it(`${param}: ${click} is inert when the choices are ${choices.join(", ")}`, () =>
      session.with({ backend: { relays: { [param]: { choices, index } } } }, async ({ page, native }) => {
        await eventually(() => lit(page, param), [choices[index]]);
        await page.click(option(param, click));
        assert.deepEqual(await native.valueRequests("comboBox", param), []);
        assert.deepEqual(await lit(page, param), [choices[index]]);
      }));
  }

  it("sends nothing while the choices are unknown", () =>
    session.with({ backend: { held: true } }, async ({ page, native }) => {
      // the start-up reports are held back, so the page knows no choices yet
      await page.click(option("rate", "1/8"));
      assert.deepEqual(await native.valueRequests("comboBox", "rate"), []);
      await native.release();
      await eventually(() => lit(page, "rate"), ["1/4"]);
    }));
});

describe("host automation", () => {
  it("moves the highlight when the host changes the parameter", () =>
    session.with({ backend: {} }, async ({ page, native }) => {
      await eventually(async () => [await lit(page, "rate"), await lit(page, "trigger")], [["1/4"], ["SYNC"]]);
      await native.automate("rate", 0);
      await native.automate("trigger", 1);
      await eventually(async () => [await lit(page, "rate"), await lit(page, "trigger")], [["1/16"], ["MIDI"]]);
      // and sends nothing back
      assert.deepEqual(await native.valueRequests("comboBox", "rate"), []);
      assert.deepEqual(await native.valueRequests("comboBox", "trigger"), []);
    }));
});

describe("missing elements", () => {
  it("binds the trigger segment when the rate segment is absent from the document", () =>
    session.with(
      { backend: {}, html: (text) => text.replace(/<div class="seg glass" id="rateSeg">[\s\S]*?<\/div>\s*<\/div>/, "") },
      async ({ page, native }) => {
        assert.equal(await page.locator("#rateSeg").count(), 0);
        await eventually(() => lit(page, "trigger"), ["SYNC"]);
        await page.click(option("trigger", "MIDI"));
        await eventually(() => lit(page, "trigger"), ["MIDI"]);
        assert.deepEqual(await native.valueRequests("comboBox", "trigger"), [0.5]);
      }
    ));
});
