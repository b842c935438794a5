// The controls past the first picture: the left panel's second face with depth, smooth and
// lookahead, each control's value over it while hovered or dragged, typed values, the keyboard,
// and the first picture left as it was.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { eventually, startSession } from "./support/browser.mjs";
import { centreOf, paintingOrder } from "./support/display.mjs";

let session;
before(async () => (session = await startSession()));
after(async () => session?.close());

const BIG = { width: 1600, height: 780 };
const withPage = ({ relays = {}, plugin = {}, viewport = BIG } = {}, body) =>
  session.with({ viewport, backend: { relays, plugin } }, body);

const bubble = (page) =>
  page.evaluate(() => {
    const shown = document.querySelector(".bubble.shown");
    return shown ? shown.textContent : null;
  });

// The gesture and value events the page sent to a slider relay, without its start-up request.
const gestures = async (native, name) =>
  (await native.sent(`__juce__slider${name}`))
    .filter((e) => e.eventType !== "requestInitialUpdate")
    .map((e) => (e.eventType === "valueChanged" ? e.value : e.eventType.replace("slider", "")));

// The second face's controls, by the page they are on.
const SECOND_FACE = { depth: "gain", smooth: "gain", lookahead: "gain", sensitivity: "trigger", holdoff: "trigger", notelow: "trigger", notehigh: "trigger" };
const controlOf = (name) => (name === "mix" ? "#mixKnob" : name.startsWith("note") ? `#${name}Box` : `#${name}Track`);

async function hover(page, name) {
  if (SECOND_FACE[name]) {
    await page.click("#moreBtn");
    await page.click(`#faceTabs [data-tab='${SECOND_FACE[name]}']`);
  }
  const c = await centreOf(page, controlOf(name));
  await page.mouse.move(c.x, c.y);
}

describe("the first picture", () => {
  it("shows the tools dimmed until the pointer comes over a panel, nothing else new, and the specified elements untouched", () =>
    withPage({}, async ({ page }) => {
      await page.waitForSelector("#rateSeg .opt.on");
      await page.mouse.move(5, 5);
      const picture = () =>
        page.evaluate(() => ({
          dimmed: [...document.querySelectorAll(".reveal")].map((el) => [el.id, getComputedStyle(el).opacity]),
          shown: [...document.querySelectorAll(".bubble, .face2, .toast, .menu, .nodetip, .tip")]
            .filter((el) => el.checkVisibility({ opacityProperty: true, visibilityProperty: true }))
            .map((el) => el.id || el.className),
          leftTags: [...document.querySelectorAll(".left .tag")].map((t) => t.textContent),
          leftTracks: document.querySelectorAll(".left .track").length,
          glass: document.querySelectorAll(".glass").length,
          // The grid's areas, and what lies over the box outside the grid's flow.
          areas: [...document.querySelector(".plugin").children].filter((e) => getComputedStyle(e).position !== "absolute").map((e) => e.className),
          over: [...document.querySelector(".plugin").children].filter((e) => getComputedStyle(e).position === "absolute").map((e) => e.className),
        }));
      assert.deepEqual(await paintingOrder(page), [
        "line.grid-line", "line.grid-line", "line.grid-line", "line.floor",
        "wave", "curveFillPath", "curveLinePath", "playhead", "playDot", "handles",
      ]);
      await eventually(picture, {
        dimmed: [["rangeWrap", "0.45"], ["moreBtn", "0.45"], ["patternStrip", "0.45"], ["curveTools", "0.45"], ["windowMenu", "0.45"]],
        shown: [],
        leftTags: ["BAND", "SWING", "NUDGE"],
        leftTracks: 3,
        glass: 8,
        areas: ["brand", "header", "left glass", "display", "presets glass"],
        over: ["tip"],
      });
    }));

  it("turns the left panel to its second face and back, by pointer and by Escape, and remembers the face", () =>
    withPage({}, async ({ page, native }) => {
      const faces = () =>
        page.evaluate(() => ({
          first: document.getElementById("mixKnob").checkVisibility({ visibilityProperty: true }),
          second: document.getElementById("depthTrack").checkVisibility({ visibilityProperty: true }),
          expanded: document.getElementById("moreBtn").getAttribute("aria-expanded"),
        }));
      await page.waitForSelector("#rateSeg .opt.on");
      await page.click("#moreBtn");
      await eventually(faces, { first: false, second: true, expanded: "true" });
      await page.focus("#smoothTrack");
      await page.keyboard.press("Escape");
      await eventually(faces, { first: true, second: false, expanded: "false" });
      assert.equal(await page.evaluate(() => document.activeElement.id), "moreBtn", "focus goes back to the button");
      const prefs = (await native.calls("setEditorPrefs")).map((c) => c.params[0].flipped);
      assert.deepEqual(prefs, [true, false]);
    }));

  it("opens on the second face when the plug-in remembers it", () =>
    withPage({ plugin: { prefs: { flipped: true } } }, async ({ page }) => {
      await page.waitForFunction(() => document.querySelector(".left").classList.contains("flipped"));
    }));
});

describe("the left panel's faults, mended", () => {
  it("names the second face's pages on its button, and names it so again once the panel is turned back", () =>
    withPage({}, async ({ page }) => {
      await page.waitForSelector("#rateSeg .opt.on");
      const tip = () => page.evaluate(() => { const b = document.getElementById("moreBtn"); return b.dataset.tip ?? b.title; });
      const first = await tip();
      assert.match(first, /depth/);
      assert.match(first, /trigger/);
      assert.match(first, /pattern/);
      await page.click("#moreBtn");
      assert.match(await tip(), /^back to/);
      await page.click("#moreBtn");
      assert.equal(await tip(), first);
    }));

  it("marks the tab shown as selected from the start, and each tab as the shown one moves", () =>
    withPage({}, async ({ page }) => {
      await page.waitForSelector("#rateSeg .opt.on");
      const selected = () => page.evaluate(() => [...document.querySelectorAll("#faceTabs [role='tab']")].map((t) => t.getAttribute("aria-selected")));
      assert.deepEqual(await selected(), ["true", "false", "false", "false"]);
      await page.click("#moreBtn");
      await page.click("#faceTabs [data-tab='pattern']");
      assert.deepEqual(await selected(), ["false", "false", "true", "false"]);
    }));

  it("turns back on Escape wherever the keyboard is, but in a text field; the Escape goes no further", () =>
    withPage({ plugin: { active: 1, patterns: { 4: { curve: 2 } } } }, async ({ page, native }) => {
      await page.waitForSelector("#rateSeg .opt.on");
      const flipped = () => page.evaluate(() => document.querySelector(".left").classList.contains("flipped"));
      // a pattern open for editing, which an Escape elsewhere would leave
      await native.live({ pattern: 1, edited: 1 });
      await page.keyboard.down("Shift");
      await page.click(".pcell[data-p='4']");
      await page.keyboard.up("Shift");
      await page.click("#moreBtn");
      await page.click(".display", { position: { x: 30, y: 200 } });
      assert.notEqual(await page.evaluate(() => document.activeElement.closest?.(".face2")), true);
      await page.keyboard.press("Escape");
      assert.equal(await flipped(), false, "turned back with the keyboard outside the face");
      assert.equal(await page.evaluate(() => document.getElementById("editHint").hidden), false, "the opened pattern stays open");
      await page.keyboard.press("Escape");
      await eventually(() => page.evaluate(() => document.getElementById("editHint").hidden), true);

      // typing a value, Escape only leaves the field (hover turns the panel to the depth)
      await hover(page, "depth");
      await page.dblclick(".bubble.shown");
      await page.keyboard.press("Escape");
      assert.equal(await flipped(), true);
    }));

  it("shows no focus ring after a press, and shows it once the keyboard is used", () =>
    withPage({}, async ({ page }) => {
      await page.waitForSelector("#rateSeg .opt.on");
      const ring = () => page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
      for (const selector of ["#swingTrack", "#mixKnob", "#rateSeg .opt", "#dynBtn", "#snapBtn", "#moreBtn", "#depthTrack", "#moreBtn"]) {
        await page.click(selector);
        assert.equal(await ring(), "none", `${selector} after a press`);
      }
      await page.click("#swingTrack");
      await page.keyboard.press("ArrowRight");
      assert.equal(await ring(), "solid", "a key on the pressed control");
      await page.keyboard.press("Tab");
      assert.equal(await ring(), "solid", "Tab to the next");
    }));

  // Each value bubble, at both ends of its control and halfway, inside the panel and clear of
  // every other row and of the mix.
  const RANGES = { band: [0, 1], nudge: [-0.5, 0.5], depth: [0, 1], lookahead: [0, 12], holdoff: [5, 500] };
  const EDGES = [
    { name: "band", face: null, others: "#swingTrack, #nudgeTrack, .left .tag, #mixVal, #swingHandle, #nudgeHandle" },
    { name: "nudge", face: null, others: "#bandTrack, #swingTrack, .left .tag, #bandHandle, #swingHandle" },
    { name: "depth", face: "gain", others: "#smoothTrack, #lookaheadTrack, #smoothHandle, #lookaheadHandle, .face2 .xtag, #faceTabs" },
    { name: "lookahead", face: "gain", others: "#depthTrack, #smoothTrack, #depthHandle, #smoothHandle, .face2 .xtag" },
    { name: "holdoff", face: "trigger", others: "#sensitivityTrack, #sensitivityHandle, #detMeter, .face2 .xtag, #focusSeg" },
  ];
  for (const { name, face, others } of EDGES) {
    it(`keeps the ${name} bubble inside the panel and off the other rows`, () =>
      withPage({}, async ({ page, native }) => {
        await page.waitForSelector("#rateSeg .opt.on");
        if (face) {
          await page.click("#moreBtn");
          await page.click(`#faceTabs [data-tab='${face}']`);
        }
        const [lo, hi] = RANGES[name];
        for (const value of [0, 0.5, 1]) {
          await native.automate(name, lo + value * (hi - lo));
          const handle = await page.evaluate((n) => document.getElementById(`${n}Handle`).getBoundingClientRect().toJSON(), name);
          await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
          await page.waitForSelector(".bubble.shown");
          const found = await page.evaluate(
            ([sel, me]) => {
              const b = document.querySelector(".bubble.shown").getBoundingClientRect();
              const panel = document.querySelector(".left").getBoundingClientRect();
              const hit = (r) => Math.min(b.right, r.right) - Math.max(b.left, r.left) > 0.5 && Math.min(b.bottom, r.bottom) - Math.max(b.top, r.top) > 0.5;
              const mine = document.getElementById(`${me}Track`).previousElementSibling;
              return {
                inside: b.left >= panel.left && b.right <= panel.right && b.top >= panel.top,
                covers: [...document.querySelectorAll(sel)].filter((el) => el !== mine && el.checkVisibility({ visibilityProperty: true }) && hit(el.getBoundingClientRect())).map((el) => el.id || el.textContent),
              };
            },
            [others, name]
          );
          assert.deepEqual(found, { inside: true, covers: [] }, `${name} at ${value}`);
          await page.mouse.move(1, 1);
        }
      }));
  }
});

describe("values over the controls", () => {
  // parameter, reported value (the parameter's own), what the bubble reads; `live` is a live
  // frame sent first (the tempo), `relays` more parameters set
  const cases = [
    { name: "depth", value: 1, text: "Depth 100 %" },
    { name: "smooth", value: 0.2, text: "Smooth 4.7 ms" },
    { name: "smooth", value: 1, text: "Smooth 22.0 ms" },
    { name: "smooth", value: 0.05, text: "Smooth 1.5 ms \u00b7 gates 3.0 ms" },
    { name: "swing", value: 0.12, text: "Swing 12 % \u00b7 53/47" },
    { name: "nudge", value: 0.25, text: "Nudge 1/16 note early" },
    { name: "nudge", value: 0.03, text: "Nudge \u22481/128 note early" },
    { name: "nudge", value: -0.004, text: "Nudge under 1/256 note late" },
    { name: "nudge", value: 0, text: "Nudge on the beat" },
    { name: "nudge", value: 0.01, live: { bpm: 120 }, text: "Nudge under 1/256 note early \u00b7 5.0 ms" },
    { name: "nudge", value: -0.25, live: { bpm: 90 }, relays: { rate: { index: 4 } }, text: "Nudge 1/4 note late \u00b7 666.7 ms" },
    { name: "nudge", value: 0.25, relays: { ratemod: { index: 1 } }, text: "Nudge 1/24 note early" },
    { name: "nudge", value: 0.5, relays: { ratemod: { index: 2 }, rate: { index: 1 } }, text: "Nudge 3/32 note early" },
    { name: "lookahead", value: 5, text: "Lookahead 5.0 ms" },
    { name: "band", value: 0.62, text: "Band 62 % \u00b7 split 343 Hz" },
    { name: "band", value: 1, text: "Band 100 % \u00b7 whole band" },
    { name: "sensitivity", value: 50, text: "Sensitivity 50 %" },
    { name: "holdoff", value: 120, text: "Hold-off 120 ms" },
    { name: "notelow", value: 36, text: "Note Low C2" },
    { name: "notehigh", value: 127, text: "Note High G9" },
  ];
  for (const { name, value, text, live, relays = {} } of cases) {
    it(`reads "${text}" while ${name} is hovered, and nothing once the pointer leaves`, () =>
      withPage({ relays: { ...relays, [name]: { value } } }, async ({ page, native }) => {
        await page.waitForSelector("#rateSeg .opt.on");
        if (live) await native.live(live);
        await hover(page, name);
        await eventually(() => bubble(page), text);
        await page.mouse.move(5, 5);
        await eventually(() => bubble(page), null);
      }));
  }

  it("shows the mix once: under the knob as the design has it, with no bubble over it", () =>
    withPage({ relays: { mix: { value: 0.79 } } }, async ({ page }) => {
      await page.waitForSelector("#rateSeg .opt.on");
      await hover(page, "mix");
      await page.mouse.down();
      assert.equal(await bubble(page), null, "hovered and pressed");
      await page.mouse.up();
      await page.keyboard.press("Tab");
      await page.keyboard.press("Shift+Tab");
      await page.keyboard.press("ArrowUp");
      await eventually(() => page.evaluate(() => document.getElementById("mixVal").textContent), "80%");
      assert.equal(await bubble(page), null);
      assert.equal(await page.evaluate(() => document.getElementById("mixKnob").getAttribute("aria-valuetext")), "Mix 80 %");
    }));

  it("follows a drag and stays while the drag goes on outside the control", () =>
    withPage({ relays: { swing: { value: 0 } } }, async ({ page }) => {
      await page.waitForSelector("#rateSeg .opt.on");
      const r = await page.evaluate(() => document.getElementById("swingTrack").getBoundingClientRect().toJSON());
      const y = r.top + r.height / 2;
      await page.mouse.move(r.left + r.width * 0.25, y);
      await page.mouse.down();
      assert.equal(await bubble(page), "Swing 25 % \u00b7 56/44");
      await page.mouse.move(r.left + r.width * 0.5, y + 200);
      assert.equal(await bubble(page), "Swing 50 % \u00b7 63/37");
      await page.mouse.up();
      await eventually(() => bubble(page), null);
    }));
});

describe("typed values", () => {
  // parameter, what is typed, the value the relay is sent (null: nothing sent); `live` is a
  // live frame sent first (the tempo)
  const cases = [
    { name: "band", typed: "35", sent: 0.35 },
    { name: "band", typed: "35 %", sent: 0.35 },
    { name: "band", typed: "250", sent: 1 },
    { name: "nudge", typed: "-1/16", sent: -0.25 },
    { name: "nudge", typed: "1/32 late", sent: -0.125 },
    { name: "nudge", typed: "1/8", sent: 0.5 },
    { name: "nudge", typed: "5 ms", live: { bpm: 120 }, sent: 0.01 },
    { name: "nudge", typed: "-50", live: { bpm: 120 }, sent: -0.1 },
    { name: "nudge", typed: "5 ms", live: { bpm: undefined }, sent: null },
    { name: "smooth", typed: "4,72 ms", sent: 0.2 },
    { name: "smooth", typed: "0.4", sent: 0 },
    { name: "smooth", typed: "50", sent: 1 },
    { name: "lookahead", typed: "5.04 ms", sent: 5 },
    { name: "mix", typed: "40", sent: 0.4 },
    { name: "swing", typed: "abc", sent: null },
    { name: "holdoff", typed: "2", sent: 5 },
    { name: "notelow", typed: "C3", sent: 48 },
    { name: "notelow", typed: "F#-1", sent: 6 },
    { name: "notehigh", typed: "Bb4", sent: 70 },
    { name: "notehigh", typed: "200", sent: 127 },
    { name: "notehigh", typed: "H2", sent: null },
  ];
  for (const { name, typed, sent, live } of cases) {
    it(`takes "${typed}" for ${name} as one gesture${sent === null ? ": nothing, it holds no number" : ""}`, () =>
      withPage({}, async ({ page, native }) => {
        await page.waitForSelector("#rateSeg .opt.on");
        if (live) await native.live(live);
        // The mix is typed over its own number, the rest in their bubbles.
        if (name === "mix") {
          await page.dblclick("#mixVal");
        } else {
          await hover(page, name);
          await page.dblclick(".bubble.shown");
        }
        await page.keyboard.press("Control+A");
        await page.keyboard.type(typed);
        await page.keyboard.press("Enter");
        const expected = sent === null ? [] : ["DragStarted", sent, "DragEnded"];
        const actual = await gestures(native, name);
        assert.equal(actual.length, expected.length, JSON.stringify(actual));
        if (sent !== null) assert.ok(Math.abs(actual[1] - sent) < 1e-9, `${actual[1]} for ${sent}`);
        assert.equal(await page.evaluate(() => document.querySelector(".bubble input")), null, "typing ends");
      }));
  }

  it("leaves the value alone on Escape, and double-clicking the mix readout types too", () =>
    withPage({}, async ({ page, native }) => {
      await page.waitForSelector("#rateSeg .opt.on");
      await page.dblclick("#mixVal");
      await page.keyboard.type("12");
      await page.keyboard.press("Escape");
      assert.deepEqual(await gestures(native, "mix"), []);
      await page.dblclick("#mixVal");
      await page.keyboard.press("Control+A");
      await page.keyboard.type("12");
      await page.keyboard.press("Enter");
      assert.deepEqual(await gestures(native, "mix"), ["DragStarted", 0.12, "DragEnded"]);
    }));
});

describe("the keyboard", () => {
  it("steps a focused control by a hundredth, a tenth with Page keys, to the ends with Home and End, each a gesture", () =>
    withPage({ relays: { band: { value: 0.5 }, lookahead: { value: 2 } } }, async ({ page, native }) => {
      await page.waitForSelector("#rateSeg .opt.on");
      await page.focus("#bandTrack");
      for (const key of ["ArrowRight", "ArrowUp", "ArrowLeft", "PageDown", "End", "Home"]) {
        await page.keyboard.press(key);
        // each step starts from the value reported back
        await page.waitForTimeout(30);
      }
      const sent = (await gestures(native, "band")).filter((e) => typeof e === "number").map((v) => Math.round(v * 100) / 100);
      assert.deepEqual(sent, [0.51, 0.52, 0.51, 0.41, 1, 0]);
      assert.equal(await bubble(page), "Band 0 % \u00b7 split 60 Hz", "a focused control shows its value");
      // the lookahead steps by its own 0.1 ms
      await page.click("#moreBtn");
      await page.focus("#lookaheadTrack");
      await page.keyboard.press("ArrowRight");
      const lookahead = (await gestures(native, "lookahead")).filter((e) => typeof e === "number");
      assert.ok(Math.abs(lookahead[0] - 2.1) < 1e-9, String(lookahead));
    }));

  it("reaches every control of the page with Tab", () =>
    withPage({ plugin: { userShapes: [{ nodes: [[0, 0], [1, 1]], interp: "smooth" }] } }, async ({ page }) => {
      await page.waitForSelector(".usertile");
      const reached = new Set();
      for (let i = 0; i < 40; i++) {
        await page.keyboard.press("Tab");
        reached.add(await page.evaluate(() => document.activeElement.id || document.activeElement.classList[0]));
      }
      const expected = ["opt", "dynBtn", "mixKnob", "bandTrack", "swingTrack", "nudgeTrack", "moreBtn", "tile", "gateTile", "saveBtn", "usertile", "snapBtn", "gridBtn", "copyBtn", "pasteBtn", "filesBtn"];
      for (const id of expected)
        assert.ok(reached.has(id), `${id} not reached: ${[...reached]}`);
    }));
});
