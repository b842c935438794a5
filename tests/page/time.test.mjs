// The cycle's whole range from the page: the rate's menu and keys, sync and Hz (the speed kept
// only when the user switches), the display over a cycle of bars or in Hz, gates over bars,
// and the TIME page's trigger choices.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { eventually, startSession } from "./support/browser.mjs";
import { lastCustom, shapesShown } from "./support/display.mjs";

let session;
before(async () => (session = await startSession()));
after(async () => session?.close());

const CYCLES = ["Rate", "1/128", "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1/1", "2 Bars", "4 Bars", "8 Bars"];
const RATES = ["1/16", "1/8", "1/4", "1/2", "1/1"];
const MODS = ["Straight", "Triplet", "Dotted"];

// What decides the cycle as the relays hold it, and what the page shows of it.
async function shown(page, native) {
  const [rate, cycle, ratemod, ratemode] = await Promise.all(["rate", "cycle", "ratemod", "ratemode"].map((n) => native.current(n)));
  const page_ = await page.evaluate(() => ({
    lit: [...document.querySelectorAll("#rateSeg .opt.on")].map((o) => o.dataset.rate),
    pill: document.getElementById("rangeText").textContent,
    checked: [...document.querySelectorAll("#rangeMenu [aria-checked='true']")].map((b) => b.dataset.range),
  }));
  return { rate: RATES[rate], cycle: CYCLES[cycle], mod: MODS[ratemod], hz: ratemode === 1, ...page_ };
}

const openMenu = async (page) => {
  await page.click("#rangeBtn");
  await page.waitForSelector("#rangeMenu.open");
};

describe("the rate's whole range", () => {
  // Each cycle of the range chosen from the menu, one after another: the five through the Rate
  // control (the Cycle control handed back), the others through the Cycle control (the Rate
  // control keeps its last choice), lit where they show.
  const picks = [
    { pick: "1/128", cycle: "1/128", rate: "1/4", lit: [], pill: "1/128" },
    { pick: "1/32", cycle: "1/32", rate: "1/4", lit: [], pill: "1/32" },
    { pick: "1/8", cycle: "Rate", rate: "1/8", lit: ["1/8"], pill: "" },
    { pick: "1/1", cycle: "Rate", rate: "1/1", lit: ["1/1"], pill: "" },
    { pick: "2 Bars", cycle: "2 Bars", rate: "1/1", lit: [], pill: "2 bars" },
    { pick: "8 Bars", cycle: "8 Bars", rate: "1/1", lit: [], pill: "8 bars" },
  ];
  it("chooses every kind of cycle from its menu, the five through the Rate control", () =>
    session.with({ backend: { relays: { cycle: { index: 10 } } } }, async ({ page, native }) => {
      await page.waitForSelector("#rangeText:not(:empty)");
      for (const c of picks) {
        await openMenu(page);
        await page.click(`#rangeMenu [data-range="${c.pick}"]`);
        await eventually(async () => {
          const s = await shown(page, native);
          return { cycle: s.cycle, rate: s.rate, lit: s.lit, pill: s.pill, checked: s.checked, open: await page.isVisible("#rangeMenu") };
        }, { cycle: c.cycle, rate: c.rate, lit: c.lit, pill: c.pill, checked: [c.pick], open: false });
      }
    }));

  it("steps through the whole range with the arrow keys on the rate, past its five options", () =>
    session.with({ backend: { relays: { rate: { index: 0 } } } }, async ({ page, native }) => {
      await page.waitForSelector("#rateSeg .opt.on");
      await page.focus("#rateSeg .opt[data-rate='1/16']");
      const steps = [
        ["ArrowLeft", "1/32"], ["ArrowLeft", "1/64"], ["ArrowLeft", "1/128"], ["ArrowLeft", "1/128"],
        ["ArrowRight", "1/64"], ["ArrowRight", "1/32"], ["ArrowRight", "1/16"],
      ];
      for (const [key, cycle] of steps) {
        await page.keyboard.press(key);
        await eventually(async () => {
          const s = await shown(page, native);
          return s.cycle === "Rate" ? s.rate : s.cycle;
        }, cycle);
      }
      await native.automate("rate", 4);
      await eventually(async () => (await shown(page, native)).lit, ["1/1"]);
      await page.focus("#rateSeg .opt[data-rate='1/1']");
      for (const cycle of ["2 Bars", "4 Bars", "8 Bars", "8 Bars"]) {
        await page.keyboard.press("ArrowRight");
        await eventually(async () => (await shown(page, native)).cycle, cycle);
      }
    }));

  it("shows what the host's Rate and Cycle controls choose", () =>
    session.with({ backend: {} }, async ({ page, native }) => {
      await page.waitForSelector("#rateSeg .opt.on");
      await native.automate("cycle", 10);
      await eventually(async () => { const s = await shown(page, native); return [s.lit, s.pill]; }, [[], "4 bars"]);
      // The plug-in hands the choice back to the Rate control when it moves after the Cycle control.
      await native.automate("rate", 1);
      await native.automate("cycle", 0);
      await eventually(async () => { const s = await shown(page, native); return [s.lit, s.pill]; }, [["1/8"], ""]);
    }));
});

describe("sync and Hz", () => {
  // Into Hz, exactly the speed at the tempo; back, the nearest cycle of the range.
  const toHz = [
    { why: "1/4 at 120 bpm", relays: {}, bpm: 120, hz: 2 },
    { why: "1/8 triplet at 120 bpm", relays: { rate: { index: 1 }, ratemod: { index: 1 } }, bpm: 120, hz: 6 },
    { why: "1/16 dotted at 93.75 bpm", relays: { rate: { index: 0 }, ratemod: { index: 2 } }, bpm: 93.75, hz: 93.75 / 60 / 0.375 },
    { why: "4 bars of 3/4 at 120 bpm", relays: { cycle: { index: 10 } }, bpm: 120, barQuarters: 3, hz: 2 / 12 },
    { why: "8 bars at 10 bpm, held at 0.05 Hz", relays: { cycle: { index: 11 } }, bpm: 10, hz: 0.05 },
  ];
  for (const c of toHz) {
    it(`switches ${c.why} to ${c.hz.toFixed(4)} Hz`, () =>
      session.with({ backend: { relays: c.relays } }, async ({ page, native }) => {
        await page.waitForSelector("#rateSeg");
        await native.live({ bpm: c.bpm, barQuarters: c.barQuarters ?? 4 });
        await page.click("#moreBtn");
        await page.click("#faceTabs [data-tab='time']");
        await page.click("#ratemodeSeg [data-ratemode='Hz']");
        await eventually(() => native.current("ratemode"), 1);
        const hz = await native.current("ratehz");
        assert.ok(Math.abs(hz - c.hz) <= 1e-9 * c.hz, `${hz} Hz`);
        await eventually(() => page.evaluate(() => document.querySelector("#ratemodeSeg .xopt.on")?.dataset.ratemode), "Hz");
      }));
  }

  const toSync = [
    { hz: 3, bpm: 120, cycle: "Rate", rate: "1/4", mod: "Triplet" },
    { hz: 0.5, bpm: 120, cycle: "Rate", rate: "1/1", mod: "Straight" },
    { hz: 0.1, bpm: 120, cycle: "8 Bars", mod: "Triplet" },
    { hz: 100, bpm: 120, cycle: "1/128", mod: "Triplet" },
    { hz: 0.05, bpm: 300, cycle: "8 Bars", mod: "Dotted" },
  ];
  for (const c of toSync) {
    it(`switches ${c.hz} Hz at ${c.bpm} bpm back to ${c.cycle === "Rate" ? c.rate : c.cycle} ${c.mod}`, () =>
      session.with({ backend: { relays: { ratemode: { index: 1 }, ratehz: { value: c.hz } } } }, async ({ page, native }) => {
        await page.waitForSelector("#rangeText:not(:empty)");
        await native.live({ bpm: c.bpm });
        await page.click("#moreBtn");
        await page.click("#faceTabs [data-tab='time']");
        await page.click("#ratemodeSeg [data-ratemode='Sync']");
        await eventually(async () => {
          const s = await shown(page, native);
          return { hz: s.hz, cycle: s.cycle, mod: s.mod, ...(c.rate && { rate: s.rate }) };
        }, { hz: false, cycle: c.cycle, mod: c.mod, ...(c.rate && { rate: c.rate }) });
      }));
  }

  it("converts nothing when the host or a project moves the mode", () =>
    session.with({ backend: { relays: { ratehz: { value: 7 } } } }, async ({ page, native }) => {
      await page.waitForSelector("#rateSeg .opt.on");
      await native.live({ bpm: 120 });
      await native.automate("ratemode", 1);
      await eventually(() => page.evaluate(() => document.getElementById("rangeText").textContent), "7.00 Hz");
      await native.automate("ratemode", 0);
      await eventually(() => page.evaluate(() => document.querySelectorAll("#rateSeg .opt.on").length), 1);
      assert.deepEqual([await native.current("ratehz"), await native.current("rate"), await native.current("cycle")], [7, 2, 0]);
    }));

  it("goes into Hz from the menu at the speed the cycle has, and the speed slider runs it in Hz", () =>
    session.with({ backend: { relays: { rate: { index: 4 } } } }, async ({ page, native }) => {
      await page.waitForSelector("#rateSeg .opt.on");
      await native.live({ bpm: 120 });
      await openMenu(page);
      await page.click("#rangeMenu [data-range='Hz']");
      await eventually(async () => [await native.current("ratemode"), await native.current("ratehz")], [1, 0.5]);
      await eventually(async () => (await shown(page, native)).pill, "0.50 Hz");

      await native.automate("ratemode", 0);
      await page.click("#moreBtn");
      await page.click("#faceTabs [data-tab='time']");
      await page.focus("#ratehzTrack");
      await page.keyboard.press("End");
      await eventually(async () => [await native.current("ratemode"), await native.current("ratehz")], [1, 100]);
    }));
});

describe("long cycles on the display", () => {
  const scale = (page) => page.evaluate(() => ({
    numbers: [...document.querySelectorAll("#displayScale .beatno")].map((b) => b.textContent),
    bars: document.querySelectorAll("#displayScale .barline").length,
  }));
  const cases = [
    { why: "4 bars of 4/4", relays: { cycle: { index: 10 } }, numbers: ["1", "2", "3", "4", "4 bars"], bars: 3 },
    { why: "2 bars dotted of 3/4", relays: { cycle: { index: 9 }, ratemod: { index: 2 } }, barQuarters: 3, numbers: ["1", "2", "3", "3 bars"], bars: 2 },
    { why: "1/1 dotted, past a bar", relays: { rate: { index: 4 }, ratemod: { index: 2 } }, numbers: ["1", "2", "1.5 bars"], bars: 1 },
    { why: "1/1, one bar: its beats", relays: { rate: { index: 4 } }, numbers: ["1", "2", "3", "4", "4 beats"], bars: 0 },
    { why: "Hz: seconds", relays: { ratemode: { index: 1 }, ratehz: { value: 0.25 } }, numbers: ["4 s"], bars: 0 },
  ];
  for (const c of cases) {
    it(`numbers the bars of ${c.why}`, () =>
      session.with({ backend: { relays: c.relays } }, async ({ page, native }) => {
        await page.waitForSelector("#rateSeg");
        await native.live({ barQuarters: c.barQuarters ?? 4 });
        await eventually(() => scale(page), { numbers: c.numbers, bars: c.bars });
      }));
  }
});

describe("gates over bars", () => {
  const levels = (record) => record.nodes.map((n) => (Array.isArray(n) ? n[1] : n.y));

  it("gives a gate over four bars of 1/16 towers 64 towers", () =>
    session.with({ backend: { relays: { rate: { index: 0 }, cycle: { index: 10 } }, plugin: {} } }, async ({ page, native }) => {
      await shapesShown(page);
      await page.click("#gateTile");
      await eventually(async () => (await lastCustom(native))?.nodes.length, 64);
    }));

  // A one-bar starter gate of 1/16 towers (closed, open, ...) put on a cycle of two bars.
  const fits = [
    { fit: "repeat", does: "repeats", level: (k) => (k % 2 === 0 ? 0 : 1) },
    { fit: "stretch", does: "stretches", level: (k) => (Math.floor(k / 2) % 2 === 0 ? 0 : 1) },
  ];
  for (const { fit, does, level } of fits) {
    it(`${does} a one-bar gate over two bars, and gives it back on one`, () =>
      session.with({ backend: { relays: { rate: { index: 0 } }, plugin: {} } }, async ({ page, native }) => {
        await shapesShown(page);
        await page.click("#moreBtn");
        await page.click("#faceTabs [data-tab='time']");
        await page.click(`#gatefitSeg [data-gatefit='${fit}']`);
        await page.click("#gateTile");
        const drawn = await eventually(async () => (await lastCustom(native))?.nodes.length, 16).then(() => lastCustom(native));
        await native.automate("cycle", 9);
        await eventually(async () => levels(await lastCustom(native)), Array.from({ length: 32 }, (_, k) => level(k)));
        await native.automate("cycle", 0);
        await eventually(async () => levels(await lastCustom(native)), levels(drawn));
        // The choice is kept with the project's page settings.
        assert.equal((await native.stored()).prefs?.gateFit, fit);
      }));
  }
});

describe("the TIME page's trigger choices", () => {
  const segs = [
    { seg: "aftertriggerSeg", attr: "aftertrigger", relay: "aftertrigger", labels: ["One-shot", "Loop"] },
    { seg: "retriggerSeg", attr: "retrigger", relay: "retrigger", labels: ["Restart", "Ignore"] },
  ];
  it("sets After Trigger and Retrigger, and shows what the host sets", () =>
    session.with({ backend: {} }, async ({ page, native }) => {
      await page.waitForSelector("#rateSeg .opt.on");
      await page.click("#moreBtn");
      await page.click("#faceTabs [data-tab='time']");
      for (const { seg, attr, relay, labels } of segs) {
        await page.click(`#${seg} [data-${attr}='${labels[1]}']`);
        await eventually(() => native.current(relay), 1);
        await native.automate(relay, 0);
        await eventually(() => page.evaluate((s) => document.querySelector(`#${s} .xopt.on`)?.textContent, seg), labels[0].toUpperCase());
      }
    }));
});
