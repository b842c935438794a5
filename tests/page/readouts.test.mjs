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
  it("shows nothing new until the pointer comes over a panel, and the specified elements are untouched", () =>
    withPage({}, async ({ page }) => {
      await page.waitForSelector("#rateSeg .opt.on");
      await page.mouse.move(5, 5);
      const picture = await page.evaluate(() => ({
        visible: [...document.querySelectorAll(".reveal, .bubble, .face2, .toast, .menu")]
          .filter((el) => el.checkVisibility({ opacityProperty: true, visibilityProperty: true }))
          .map((el) => el.id || el.className),
        leftTags: [...document.querySelectorAll(".left .tag")].map((t) => t.textContent),
        leftTracks: document.querySelectorAll(".left .track").length,
        glass: document.querySelectorAll(".glass").length,
        areas: [...document.querySelector(".plugin").children].map((e) => e.className),
      }));
      assert.deepEqual(await paintingOrder(page), [
        "line.grid-line", "line.grid-line", "line.grid-line", "line.floor",
        "wave", "curveFillPath", "curveLinePath", "playhead", "playDot", "handles",
      ]);
      assert.deepEqual(picture, {
        visible: [],
        leftTags: ["BAND", "SWING", "NUDGE"],
        leftTracks: 3,
        glass: 8,
        areas: ["brand", "header", "left glass", "display", "presets glass"],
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

describe("values over the controls", () => {
  // parameter, reported value (the parameter's own), what the bubble reads
  const cases = [
    { name: "mix", value: 0.79, text: "Mix 79 %" },
    { name: "depth", value: 1, text: "Depth 100 %" },
    { name: "smooth", value: 0.2, text: "Smooth 0.20" },
    { name: "swing", value: 0.12, text: "Swing 12 %" },
    { name: "nudge", value: 0.03, text: "Nudge +0.03" },
    { name: "nudge", value: -0.004, text: "Nudge 0.00" },
    { name: "lookahead", value: 5, text: "Lookahead 5.0 ms" },
    { name: "band", value: 0.62, text: "Band 62 %" },
    { name: "sensitivity", value: 50, text: "Sensitivity 50 %" },
    { name: "holdoff", value: 120, text: "Hold-off 120 ms" },
    { name: "notelow", value: 36, text: "Note Low C2" },
    { name: "notehigh", value: 127, text: "Note High G9" },
  ];
  for (const { name, value, text } of cases) {
    it(`reads "${text}" while ${name} is hovered, and nothing once the pointer leaves`, () =>
      withPage({ relays: { [name]: { value } } }, async ({ page }) => {
        await page.waitForSelector("#rateSeg .opt.on");
        await hover(page, name);
        await eventually(() => bubble(page), text);
        await page.mouse.move(5, 5);
        await eventually(() => bubble(page), null);
      }));
  }

  it("follows a drag and stays while the drag goes on outside the control", () =>
    withPage({ relays: { swing: { value: 0 } } }, async ({ page }) => {
      await page.waitForSelector("#rateSeg .opt.on");
      const r = await page.evaluate(() => document.getElementById("swingTrack").getBoundingClientRect().toJSON());
      const y = r.top + r.height / 2;
      await page.mouse.move(r.left + r.width * 0.25, y);
      await page.mouse.down();
      assert.equal(await bubble(page), "Swing 25 %");
      await page.mouse.move(r.left + r.width * 0.5, y + 200);
      assert.equal(await bubble(page), "Swing 50 %");
      await page.mouse.up();
      await eventually(() => bubble(page), null);
    }));
});

describe("typed values", () => {
  // parameter, what is typed, the value the relay is sent (null: nothing sent)
  const cases = [
    { name: "band", typed: "35", sent: 0.35 },
    { name: "band", typed: "35 %", sent: 0.35 },
    { name: "band", typed: "250", sent: 1 },
    { name: "nudge", typed: "-0.2", sent: -0.2 },
    { name: "smooth", typed: "0,5", sent: 0.5 },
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
  for (const { name, typed, sent } of cases) {
    it(`takes "${typed}" for ${name} as one gesture${sent === null ? ": nothing, it holds no number" : ""}`, () =>
      withPage({}, async ({ page, native }) => {
        await page.waitForSelector("#rateSeg .opt.on");
        await hover(page, name);
        await page.dblclick(".bubble.shown");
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
      assert.equal(await bubble(page), "Band 0 %", "a focused control shows its value");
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
