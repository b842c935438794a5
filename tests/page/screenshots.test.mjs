// Pictures of the page for a person to look at, kept as artefacts of the run.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdir, readFile } from "node:fs/promises";
import path from "node:path";
import { startSession } from "./support/browser.mjs";
import { musicFrame } from "./support/backend.mjs";
import { repoRoot } from "./support/server.mjs";

const artefactDir = path.resolve(process.env.VELMORA_ARTEFACT_DIR || path.join(repoRoot, "build/test-artefacts/page"));

let session;
before(async () => {
  session = await startSession();
  await mkdir(artefactDir, { recursive: true });
});
after(async () => session?.close());

// A playing session: dynamic mode on, a sidechain, three saved shapes, the first stock shape.
const LIVE = {
  relays: { dynamic: { value: true }, mix: { value: 0.79 }, band: { value: 0.62 }, swing: { value: 0.2 }, nudge: { value: 0.1 } },
  plugin: {
    userShapes: [
      { nodes: [[0, 0], [0.25, 1], [0.5, 0.3], [0.75, 1]], interp: "step" },
      { nodes: [[0, 1], [0.35, 0.1], [0.7, 0.8], [1, 1]], interp: "smooth" },
      { nodes: [[0, 0.2], [0.5, 1], [1, 0.2]], interp: "smooth", name: "hill" },
    ],
    patterns: { 2: { curve: 2 }, 4: { curve: 6, custom: { nodes: [[0, 0], [0.25, 1], [0.5, 0], [0.75, 1]], interp: "step" } } },
  },
};

// The user's presets, the current one among them.
const PRESETS = {
  presets: [{ name: "Verse pump", values: { mix: 0.79 } }, { name: "Drop gate", values: { rate: 1 } }, { name: "Breakdown, half time" }],
  preset: { name: "Verse pump", kind: "user", file: "Verse pump.json" },
};

// Frames of a cycle playing up to the phase shown, so the waveform's display gain has settled.
async function play({ page, native }) {
  await page.waitForFunction(() => document.querySelector("#tiles .tile path")?.getAttribute("d") && document.querySelector(".usertile"));
  const table = await native.activeTable();
  for (let i = 0; i <= 60; i++) await native.emit("liveState", musicFrame(table, { phase: (i / 60) * 0.62 }));
}

// The controls past the first picture, each in the state a user brings it to.
async function hoverOver({ page }, selector) {
  const r = await page.evaluate((s) => document.querySelector(s).getBoundingClientRect().toJSON(), selector);
  await page.mouse.move(r.left + r.width / 2, r.top + r.height / 2);
}
const moreFace = async (opened) => {
  await play(opened);
  await opened.page.click("#moreBtn");
  await hoverOver(opened, "#smoothTrack");
};
const valueBubble = async (opened) => {
  await play(opened);
  await hoverOver(opened, "#swingTrack");
};
const typing = async (opened) => {
  await play(opened);
  await hoverOver(opened, "#bandTrack");
  await opened.page.dblclick(".bubble.shown");
};
const curveTools = async (opened) => {
  await play(opened);
  await opened.page.click("#snapBtn");
  await hoverOver(opened, "#userTiles");
};
const filesMenu = async (opened) => {
  await play(opened);
  await opened.page.click("#filesBtn");
};
const refusedPaste = async (opened) => {
  await play(opened);
  await opened.page.keyboard.press("Control+V");
  await opened.page.waitForSelector(".toast.shown");
};

// A node of the curve dragged: its place and level over the display.
const dragging = async (opened) => {
  await play(opened);
  const c = await opened.page.evaluate(() => {
    const r = document.querySelectorAll("#handles circle")[2].getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  await opened.page.mouse.move(c.x, c.y);
  await opened.page.mouse.down();
  await opened.page.mouse.move(c.x + 40, c.y + 30, { steps: 3 });
};
const windowMenu = async (opened) => {
  await play(opened);
  await opened.page.click("#winBtn");
};
const tooltip = async (opened) => {
  await play(opened);
  await hoverOver(opened, ".usertile[data-u='2']");
  await opened.page.waitForSelector(".tip.shown");
};
const naming = async (opened) => {
  await play(opened);
  await opened.page.dblclick(".usertile[data-u='1']");
  await opened.page.keyboard.type("soft dip");
};
// The preset menu open on a changed preset of the user's, with two more of theirs.
const presetMenu = async (opened) => {
  await play(opened);
  await opened.native.automate("mix", 0.5);
  await opened.page.click("#presetChip");
  await opened.page.waitForSelector("#presetUser .pitem");
};

// AUDIO mode with the lows in focus: the detector's level over its threshold, a trigger just fired.
const triggerMeter = async (opened) => {
  await opened.native.automate("trigger", 2);
  await opened.native.automate("focus", 1);
  await play(opened);
  await opened.page.click("#moreBtn");
  await opened.page.click("#faceTabs [data-tab='trigger']");
  await opened.native.live({ det: 0.42, thr: 0.09, trig: 1, sc: true });
};

// Pattern 5 plays, 3 was just clicked and waits for its switch point; the pointer over the display.
const patternStrip = async (opened) => {
  await play(opened);
  await opened.native.live({ pattern: 4, edited: 4, phase: 0.62 });
  await opened.page.click(".pcell[data-p='2']");
};
const patternPage = async (opened) => {
  await play(opened);
  await opened.native.live({ pattern: 4, edited: 4, phase: 0.62 });
  await opened.page.click("#moreBtn");
  await opened.page.click("#faceTabs [data-tab='pattern']");
};

// Pattern 2 plays while pattern 5, opened with Shift+click, is made a gate; the pointer over the display.
const patternEdit = async (opened) => {
  const { page, native } = opened;
  await play(opened);
  const frame = { ...musicFrame(await native.activeTable(), { phase: 0.62 }), pattern: 1, edited: 1 };
  await native.emit("liveState", frame);
  await page.keyboard.down("Shift");
  await page.click(".pcell[data-p='4']");
  await page.keyboard.up("Shift");
  await page.click("#gateTile");
  await native.emit("liveState", { ...frame, edited: 4 });
  await hoverOver(opened, ".display");
};

// The rate's whole range: its menu open; a gate over a cycle of four bars in 1/16 towers,
// the bars numbered; free in Hz, with the TIME page.
const rangeMenu = async (opened) => {
  await play(opened);
  await opened.page.click("#rangeBtn");
};
const longGate = async (opened) => {
  const { page, native } = opened;
  await native.automate("rate", 0);
  await native.automate("cycle", 10);
  await play(opened);
  await page.click("#gateTile");
  await native.emit("liveState", { ...musicFrame(await native.activeTable(), { phase: 0.4 }), bpm: 120 });
  await hoverOver(opened, ".display");
};
const hzMode = async (opened) => {
  await opened.native.automate("ratemode", 1);
  await opened.native.automate("ratehz", 0.5);
  await play(opened);
  await opened.page.click("#moreBtn");
  await opened.page.click("#faceTabs [data-tab='time']");
};

const EXTRAS = [
  { name: "range", then: rangeMenu, why: "the rate's whole range in its menu" },
  { name: "long-gate", then: longGate, why: "a gate over four bars, the bars numbered" },
  { name: "hz", then: hzMode, why: "free in Hz, the TIME page" },
  { name: "patterns", then: patternStrip, why: "the pattern strip, one pattern playing and another waiting" },
  { name: "pattern-edit", then: patternEdit, why: "a pattern edited while another plays" },
  { name: "pattern-page", then: patternPage, why: "the PATTERN page of the left panel" },
  { name: "trigger", then: triggerMeter, why: "the trigger page with its meter at work" },
  { name: "more-face", then: moreFace, why: "the left panel's second face, a slider hovered" },
  { name: "value", then: valueBubble, why: "a slider's value while hovered" },
  { name: "typing", then: typing, why: "a value being typed" },
  { name: "tools", then: curveTools, why: "the curve tools with snapping on" },
  { name: "files", then: filesMenu, why: "the shape file menu" },
  { name: "paste-refused", then: refusedPaste, why: "a refused paste's message" },
  { name: "drag", then: dragging, why: "a node dragged, with its place and level" },
  { name: "window-menu", then: windowMenu, why: "the window menu with the zoom" },
  { name: "tooltip", then: tooltip, why: "a named saved shape's tooltip" },
  { name: "naming", then: naming, why: "a saved shape being named" },
  { name: "presets", then: presetMenu, why: "the preset menu, the current preset changed" },
].flatMap(({ name, then, why }) =>
  [{ width: 960, height: 464 }, { width: 1600, height: 780 }].map((viewport) => ({
    file: `page-${viewport.width}x${viewport.height}-${name}.png`,
    viewport,
    backend: { ...LIVE, plugin: { ...LIVE.plugin, clipboard: "not a curve", ...PRESETS } },
    then,
    why,
  }))
);

const SHOTS = [
  { file: "page-960x464-static.png", viewport: { width: 960, height: 464 }, blockScript: true, why: "the markup as served, before any script: the background, the box hidden" },
  { file: "page-960x464.png", viewport: { width: 960, height: 464 }, why: "the editor's opening size, without a backend" },
  { file: "page-1600x780.png", viewport: { width: 1600, height: 780 }, why: "the editor's largest size, without a backend" },
  { file: "page-960x464-bound.png", viewport: { width: 960, height: 464 }, backend: {}, why: "bound to the test backend's defaults" },
  { file: "page-960x464-live.png", viewport: { width: 960, height: 464 }, backend: LIVE, then: play, why: "playing, at the opening size" },
  { file: "page-1600x780-live.png", viewport: { width: 1600, height: 780 }, backend: LIVE, then: play, why: "playing, at the largest size" },
  { file: "page-520x252-live.png", viewport: { width: 520, height: 252 }, backend: LIVE, then: play, why: "playing, at the smallest size" },
  { file: "page-520x252-long-gate.png", viewport: { width: 520, height: 252 }, backend: LIVE, then: longGate, why: "a gate over four bars, at the smallest size" },
  { file: "page-520x252-range.png", viewport: { width: 520, height: 252 }, backend: LIVE, then: rangeMenu, why: "the rate's range menu, at the smallest size" },
  {
    file: "page-1600x780-zoom125-live.png",
    viewport: { width: 1600, height: 780 },
    backend: { ...LIVE, plugin: { ...LIVE.plugin, zoom: 1.25 } },
    then: play,
    why: "playing, the largest window at zoom 125 %",
  },
  {
    file: "page-1440x696-zoom150-live.png",
    viewport: { width: 1440, height: 696 },
    backend: { ...LIVE, plugin: { ...LIVE.plugin, zoom: 1.5 } },
    then: play,
    why: "playing, the opening size zoomed to 150 % with its window",
  },
  ...EXTRAS,
];

describe("screenshots", () => {
  for (const { file, viewport, backend, blockScript, then, why } of SHOTS) {
    it(`${file}: ${why}`, () =>
      session.with({ viewport, backend, blockScript }, async (opened) => {
        const { page } = opened;
        await page.evaluate(() => document.fonts.ready);
        if (backend) await page.waitForSelector("#rateSeg .opt.on");
        await then?.(opened);
        const target = path.join(artefactDir, file);
        await page.screenshot({ path: target, animations: "disabled" });
        // a PNG of the window's size: width and height sit at bytes 16..23 of its header
        const png = await readFile(target);
        assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [viewport.width, viewport.height]);
      }));
  }
});
