// The display's numbers: a dragged node's or painted tower's place in beats and its level in
// percent and dB, the beats of the cycle under the drawing and the gains beside it, each
// following the rhythm, the mix and the depth.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { eventually, startSession } from "./support/browser.mjs";
import { clientOfCurve, shapesShown } from "./support/display.mjs";

let session;
before(async () => (session = await startSession()));
after(async () => session?.close());

const BIG = { width: 1600, height: 780 };
const nodeTip = (page) =>
  page.evaluate(() => {
    const tip = document.getElementById("nodeTip");
    return tip.classList.contains("shown") ? tip.textContent : null;
  });
const scale = (page) =>
  page.evaluate(() => ({
    beats: [...document.querySelectorAll("#displayScale .beatno")].map((b) => b.textContent),
    ticks: document.querySelectorAll("#displayScale .tick").length,
    gains: [...document.querySelectorAll("#displayScale .db")].map((b) => b.textContent),
  }));

describe("a dragged node's numbers", () => {
  // The first stock shape's third node (0.5, 0.72) dragged to (0.75, 0.5).
  const cases = [
    { why: "at 1/4, full mix and depth", relays: {}, pressed: "0.50 of 1 beat \u00b7 72 % \u00b7 \u22122.9 dB", text: "0.75 of 1 beat \u00b7 50 % \u00b7 \u22126.0 dB" },
    { why: "at 1/1", relays: { rate: { index: 4 } }, pressed: "2.00 of 4 beats \u00b7 72 % \u00b7 \u22122.9 dB", text: "3.00 of 4 beats \u00b7 50 % \u00b7 \u22126.0 dB" },
    { why: "at 1/8 dotted", relays: { rate: { index: 1 }, ratemod: { index: 2 } }, pressed: "0.38 of 0.75 beats \u00b7 72 % \u00b7 \u22122.9 dB", text: "0.56 of 0.75 beats \u00b7 50 % \u00b7 \u22126.0 dB" },
    { why: "at half the mix", relays: { mix: { value: 0.5 } }, pressed: "0.50 of 1 beat \u00b7 72 % \u00b7 \u22121.3 dB", text: "0.75 of 1 beat \u00b7 50 % \u00b7 \u22122.5 dB" },
  ];
  for (const { why, relays, pressed, text } of cases) {
    it(`reads "${text}" ${why}, stays clear of the handle and goes at the release`, () =>
      session.with({ viewport: BIG, backend: { relays, plugin: {} } }, async ({ page }) => {
        await shapesShown(page);
        const from = await clientOfCurve(page, 0.5, 0.72);
        await page.mouse.move(from.x, from.y);
        await page.mouse.down();
        assert.equal(await nodeTip(page), pressed, "shown from the press on");
        const to = await clientOfCurve(page, 0.75, 0.5);
        await page.mouse.move(to.x, to.y, { steps: 4 });
        assert.equal(await nodeTip(page), text);
        const clear = await page.evaluate(() => {
          const tip = document.getElementById("nodeTip").getBoundingClientRect();
          const handle = document.querySelector("#handles circle[data-node='2']").getBoundingClientRect();
          return tip.bottom <= handle.top || tip.top >= handle.bottom;
        });
        assert.ok(clear, "the bubble does not cover its handle");
        await page.mouse.up();
        assert.equal(await nodeTip(page), null);
      }));
  }

  it("tells a painted tower's start and level, the gate's cycle being the bar", () =>
    session.with({ viewport: BIG, backend: { relays: { rate: { index: 1 } }, plugin: {} } }, async ({ page, native }) => {
      await shapesShown(page);
      await native.live({ barQuarters: 3 });
      const at = await clientOfCurve(page, 0.4, 0);
      await page.keyboard.down("Shift");
      await page.mouse.move(at.x, at.y);
      await page.mouse.down();
      await page.keyboard.up("Shift");
      // six towers of half a beat in a bar of three: the third starts at beat 1
      await eventually(() => nodeTip(page), "1.00 of 3 beats \u00b7 0 % \u00b7 \u2212\u221e dB");
      await page.mouse.up();
      assert.equal(await nodeTip(page), null);
    }));
});

describe("the display's scale", () => {
  const cases = [
    { why: "1/4: one beat, its sixteenths ticked", relays: {}, beats: ["1", "1 beat"], ticks: 4, gains: ["\u2212\u221e", "\u221212", "\u22126", "0 dB"] },
    { why: "1/1: four beats", relays: { rate: { index: 4 } }, beats: ["1", "2", "3", "4", "4 beats"], ticks: 16 },
    { why: "1/4 triplet", relays: { ratemod: { index: 1 } }, beats: ["1", "0.67 beats"], ticks: 3 },
    { why: "1/16", relays: { rate: { index: 0 } }, beats: ["1", "0.25 beats"], ticks: 1 },
    { why: "a mix of 79 %", relays: { mix: { value: 0.79 } }, gains: ["\u221214", "\u22126", "0 dB"] },
    { why: "a depth of 50 %", relays: { depth: { value: 0.5 } }, gains: ["\u22126", "0 dB"] },
    { why: "no depth", relays: { depth: { value: 0 } }, gains: ["0", "0 dB"] },
  ];
  for (const { why, relays, beats, ticks, gains } of cases) {
    it(`marks ${why}`, () =>
      session.with({ viewport: BIG, backend: { relays, plugin: {} } }, async ({ page }) => {
        await shapesShown(page);
        const expected = {};
        if (beats) Object.assign(expected, { beats, ticks });
        if (gains) expected.gains = gains;
        await eventually(async () => {
          const now = await scale(page);
          return Object.fromEntries(Object.keys(expected).map((k) => [k, now[k]]));
        }, expected);
      }));
  }

  it("follows the rate and a gate, which loops over the host's bar", () =>
    session.with({ viewport: BIG, backend: { plugin: {} } }, async ({ page, native }) => {
      await shapesShown(page);
      await eventually(async () => (await scale(page)).beats, ["1", "1 beat"]);
      await page.click("#rateSeg .opt[data-rate='1/2']");
      await eventually(async () => (await scale(page)).beats, ["1", "2", "2 beats"]);
      await native.live({ barQuarters: 3.5 });
      await page.click("#gateTile");
      await eventually(async () => (await scale(page)).beats, ["1", "2", "3", "4", "3.5 beats"]);
    }));
});
