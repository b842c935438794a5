// The second face's trigger page: its pages, the focus and Listen, the note range, and the
// detector's meter drawn from the live state.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { eventually, startSession } from "./support/browser.mjs";
import { centreOf } from "./support/display.mjs";

let session;
before(async () => (session = await startSession()));
after(async () => session?.close());

const BIG = { width: 1600, height: 780 };
const withTriggerPage = ({ relays = {}, plugin = {} } = {}, body) =>
  session.with({ viewport: BIG, backend: { relays, plugin } }, async (opened) => {
    await opened.page.waitForSelector("#rateSeg .opt.on");
    await opened.page.click("#moreBtn");
    await opened.page.click("#faceTabs [data-tab='trigger']");
    await body(opened);
  });

const meter = (page) =>
  page.evaluate(() => {
    const m = document.getElementById("detMeter");
    const part = (id) => Math.round((document.getElementById(id).getBoundingClientRect().left - m.getBoundingClientRect().left) / m.getBoundingClientRect().width * 100);
    return {
      fill: Math.round((document.getElementById("detFill").getBoundingClientRect().width / m.getBoundingClientRect().width) * 100),
      line: part("detLine") + 0, // the line's left edge sits 1 px before its position
      quiet: m.classList.contains("quiet"),
      fired: document.getElementById("detFlash").classList.contains("fired"),
    };
  });

describe("the trigger page", () => {
  it("shows one page at a time, and the plug-in remembers which", () =>
    withTriggerPage({}, async ({ page, native }) => {
      const shown = () => page.evaluate(() => [...document.querySelectorAll(".face2 .xpage")].filter((p) => !p.hidden).map((p) => p.dataset.page));
      assert.deepEqual(await shown(), ["trigger"]);
      await page.click("#faceTabs [data-tab='gain']");
      assert.deepEqual(await shown(), ["gain"]);
      const tabs = (await native.calls("setEditorPrefs")).map((c) => c.params[0].tab).filter(Boolean);
      assert.deepEqual(tabs, ["trigger", "gain"]);
    }));

  it("sets the focus by its label and toggles Listen, each shown as the plug-in reports it", () =>
    withTriggerPage({}, async ({ page, native }) => {
      await page.click("#focusSeg [data-focus='Lows']");
      await eventually(() => page.evaluate(() => document.querySelector("#focusSeg .xopt.on")?.dataset.focus), "Lows");
      assert.deepEqual(await native.valueRequests("comboBox", "focus"), [0.5]);
      await page.click("#listenBtn");
      await eventually(() => page.evaluate(() => document.getElementById("listenBtn").getAttribute("aria-pressed")), "true");
      await native.automate("listen", false);
      await eventually(() => page.evaluate(() => document.getElementById("listenBtn").getAttribute("aria-pressed")), "false");
    }));

  it("drags a note a semitone every 6 pixels, and steps it an octave with Page Up", () =>
    withTriggerPage({ relays: { notelow: { value: 36 } } }, async ({ page, native }) => {
      await eventually(() => page.evaluate(() => document.getElementById("notelowBox").textContent), "C2");
      const c = await centreOf(page, "#notelowBox");
      await page.mouse.move(c.x, c.y);
      await page.mouse.down();
      await page.mouse.move(c.x, c.y - 30, { steps: 3 });
      await page.mouse.up();
      assert.equal(await page.evaluate(() => document.getElementById("notelowBox").textContent), "F2");
      await page.keyboard.press("PageUp");
      const sent = (await native.sent("__juce__slidernotelow")).filter((e) => e.eventType === "valueChanged").map((e) => e.value);
      assert.deepEqual(sent.slice(-2), [41, 53]);
    }));
});

describe("the detector's meter", () => {
  // live state -> fill and line as percentages of the meter (dB from -60 to 0)
  const frames = [
    { det: 1, thr: 0.02, fill: 100, line: 43 },
    { det: 0.1, thr: 0.5, fill: 67, line: 90 },
    { det: 0, thr: 0.001, fill: 0, line: 0 },
  ];
  for (const { det, thr, fill, line } of frames) {
    it(`draws a level of ${det} with its threshold ${thr}`, () =>
      withTriggerPage({ relays: { trigger: { index: 2 } } }, async ({ page, native }) => {
        await native.live({ det, thr, trig: 0 });
        await eventually(async () => {
          const m = await meter(page);
          return [m.fill, Math.abs(m.line - line) <= 1, m.quiet];
        }, [fill, true, false]);
      }));
  }

  it("flashes for each trigger, in MIDI mode too, and rests dimmed outside AUDIO mode", () =>
    withTriggerPage({ relays: { trigger: { index: 1 } } }, async ({ page, native }) => {
      await native.live({ det: 0.2, thr: 0.02, trig: 2 });
      await eventually(async () => {
        const m = await meter(page);
        return [m.quiet, m.fired];
      }, [true, true]);
      await eventually(async () => (await meter(page)).fired, false);
      await native.live({ det: 0.2, thr: 0.02, trig: 0 });
      assert.equal((await meter(page)).fired, false, "no trigger, no flash");
    }));
});
