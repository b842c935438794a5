// The mix knob, the three sliders, the rate modifier, the dynamic-mode button and the shape
// tiles bound to their relays: what they show for a reported value, what a gesture sends.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { eventually, startSession } from "./support/browser.mjs";
import { STOCK_SHAPES } from "./support/backend.mjs";
import { centreOf, parsePath, round1 } from "./support/display.mjs";

let session;
before(async () => (session = await startSession()));
after(async () => session?.close());

const BIG = { width: 1600, height: 780 };

const knob = (page) =>
  page.evaluate(() => ({
    dash: document.getElementById("mixArc").getAttribute("stroke-dasharray"),
    dot: ["cx", "cy"].map((a) => document.getElementById("mixDot").getAttribute(a)),
    text: document.getElementById("mixVal").textContent,
  }));

// Where a track's fill and handle sit, as fractions of the track.
const track = (page, name) =>
  page.evaluate((n) => {
    const t = document.getElementById(`${n}Track`).getBoundingClientRect();
    const f = document.getElementById(`${n}Fill`).getBoundingClientRect();
    const h = document.getElementById(`${n}Handle`).getBoundingClientRect();
    const at = (x) => Math.round(((x - t.left) / t.width) * 1000) / 1000;
    return { from: at(f.left), width: Math.round((f.width / t.width) * 1000) / 1000, handle: at(h.left + h.width / 2) };
  }, name);

// The gesture and value events the page sent to a slider relay, without its start-up request.
const gestures = async (native, name) =>
  (await native.sent(`__juce__slider${name}`))
    .filter((e) => e.eventType !== "requestInitialUpdate")
    .map((e) => (e.eventType === "valueChanged" ? e.value : e.eventType.replace("slider", "")));

// A point on a track at fraction f of its width, in whole client pixels.
async function onTrack(page, name, f, dy = 0) {
  const r = await page.evaluate((n) => document.getElementById(`${n}Track`).getBoundingClientRect().toJSON(), name);
  return { x: r.left + f * r.width, y: Math.round(r.top + r.height / 2) + dy };
}

describe("mix knob display", () => {
  // value -> arc dash, dot centre and text; 0.125 shows that halves round up
  const cases = [
    { value: 0, dash: "0.0 628", dot: ["45.3", "186.7"], text: "0%" },
    { value: 0.125, dash: "58.9 628", dot: ["17.9", "135.5"], text: "13%" },
    { value: 0.5, dash: "235.5 628", dot: ["116.0", "16.0"], text: "50%" },
    { value: 0.79, dash: "372.1 628", dot: ["213.9", "95.7"], text: "79%" },
    { value: 1, dash: "471.0 628", dot: ["186.7", "186.7"], text: "100%" },
  ];
  it("draws arc, dot and text for each reported value", () =>
    session.with({ backend: {} }, async ({ page, native }) => {
      for (const { value, dash, dot, text } of cases) {
        await native.automate("mix", value);
        await eventually(() => knob(page), { dash, dot, text });
      }
    }));
});

describe("knob gesture", () => {
  it("drags vertically from the start value, 200 px for the whole range, clamped, inside one change gesture", () =>
    session.with({ viewport: BIG, backend: { relays: { mix: { value: 0.5 } } } }, async ({ page, native }) => {
      await eventually(async () => (await knob(page)).text, "50%");
      const c = await centreOf(page, "#mixKnob");
      const x = Math.round(c.x);
      const y = Math.round(c.y);
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x, y - 50); // +0.25
      assert.equal((await knob(page)).text, "75%", "rendered at once, before the backend answers");
      await page.mouse.move(x + 300, y - 250); // past the top; sideways movement counts for nothing
      await page.mouse.move(x, y - 150); // still above the top, measured from the start
      await page.mouse.move(x, y - 80); // 0.5 + 0.4
      await page.mouse.up();
      assert.deepEqual(await gestures(native, "mix"), ["DragStarted", 0.75, 1, 1, 0.9, "DragEnded"]);
      assert.equal((await knob(page)).text, "90%");
      assert.equal(await page.evaluate(() => document.getElementById("mixKnob").style.cursor), "ns-resize");
    }));

  it("drags down to 0 and no further", () =>
    session.with({ viewport: BIG, backend: { relays: { mix: { value: 0.2 } } } }, async ({ page, native }) => {
      await eventually(async () => (await knob(page)).text, "20%");
      const c = await centreOf(page, "#mixKnob");
      await page.mouse.move(Math.round(c.x), Math.round(c.y));
      await page.mouse.down();
      await page.mouse.move(Math.round(c.x), Math.round(c.y) + 100);
      await page.mouse.up();
      assert.deepEqual(await gestures(native, "mix"), ["DragStarted", 0, "DragEnded"]);
      assert.equal(await native.current("mix"), 0);
    }));

  it("double-click sets 100 % at once, with no change gesture of its own", () =>
    session.with({ backend: { relays: { mix: { value: 0.3 } } } }, async ({ page, native }) => {
      await eventually(async () => (await knob(page)).text, "30%");
      const c = await centreOf(page, "#mixKnob");
      await page.mouse.dblclick(c.x, c.y);
      // the two presses make their own (empty) gestures; the double-click's value comes after
      assert.deepEqual(await gestures(native, "mix"), ["DragStarted", "DragEnded", "DragStarted", "DragEnded", 1]);
      assert.equal((await knob(page)).text, "100%");
      assert.equal(await native.current("mix"), 1);
    }));
});

describe("slider display", () => {
  // relay value -> fill and handle; nudge is bipolar over -0.5 .. 0.5
  const cases = [
    { name: "band", value: 0.25, show: { from: 0, width: 0.25, handle: 0.25 } },
    { name: "band", value: 1, show: { from: 0, width: 1, handle: 1 } },
    { name: "swing", value: 0, show: { from: 0, width: 0, handle: 0 } },
    { name: "swing", value: 0.62, show: { from: 0, width: 0.62, handle: 0.62 } },
    { name: "nudge", value: 0.25, show: { from: 0.5, width: 0.25, handle: 0.75 } },
    { name: "nudge", value: -0.3, show: { from: 0.2, width: 0.3, handle: 0.2 } },
    { name: "nudge", value: 0, show: { from: 0.5, width: 0, handle: 0.5 } },
    { name: "nudge", value: -0.5, show: { from: 0, width: 0.5, handle: 0 } },
  ];
  it("places fill and handle for each reported value (nudge's fill spans from the centre to the handle)", () =>
    session.with({ viewport: BIG, backend: {} }, async ({ page, native }) => {
      for (const { name, value, show } of cases) {
        await native.automate(name, value);
        await eventually(() => track(page, name), show);
      }
    }));
});

describe("slider gesture", () => {
  it("jumps to the pressed point before any movement, follows the pointer, clamps, in one gesture", () =>
    session.with({ viewport: BIG, backend: { relays: { band: { value: 0.9 } } } }, async ({ page, native }) => {
      await eventually(async () => (await track(page, "band")).handle, 0.9);
      const press = await onTrack(page, "band", 0.25);
      await page.mouse.move(press.x, press.y);
      await page.mouse.down();
      assert.deepEqual(await gestures(native, "band"), ["DragStarted", 0.25]);
      assert.deepEqual(await track(page, "band"), { from: 0, width: 0.25, handle: 0.25 });
      const mid = await onTrack(page, "band", 0.6, 80); // off the track vertically: still dragging
      await page.mouse.move(mid.x, mid.y);
      const beyond = await onTrack(page, "band", 1.4);
      await page.mouse.move(beyond.x, beyond.y);
      await page.mouse.up();
      const sent = await gestures(native, "band");
      assert.deepEqual([sent[0], sent[1], sent.at(-2), sent.at(-1)], ["DragStarted", 0.25, 1, "DragEnded"]);
      assert.ok(Math.abs(sent[2] - 0.6) < 0.002, `value at 60 %: ${sent[2]}`);
      assert.equal(await native.current("band"), 1);
    }));

  it("sends the swing and nudge parameters their own scaled values", () =>
    session.with({ viewport: BIG, backend: {} }, async ({ page, native }) => {
      for (const [name, f, scaled] of [["swing", 0.5, 0.5], ["nudge", 0.25, -0.25]]) {
        const p = await onTrack(page, name, f);
        await page.mouse.click(p.x, p.y);
        const sent = await gestures(native, name);
        assert.deepEqual(sent.length, 3, name);
        assert.ok(Math.abs(sent[1] - scaled) < 0.002, `${name}: ${sent[1]}`);
      }
    }));

  it("double-click on the nudge track re-centres it", () =>
    session.with({ viewport: BIG, backend: { relays: { nudge: { value: -0.4 } } } }, async ({ page, native }) => {
      const p = await onTrack(page, "nudge", 0.8);
      await page.mouse.dblclick(p.x, p.y);
      const sent = await gestures(native, "nudge");
      assert.equal(sent.at(-1), 0, `the double-click sends the centre last: ${JSON.stringify(sent)}`);
      assert.deepEqual(sent.filter((e) => typeof e === "string"), ["DragStarted", "DragEnded", "DragStarted", "DragEnded"]);
      assert.deepEqual(await track(page, "nudge"), { from: 0.5, width: 0, handle: 0.5 });
      assert.equal(await native.current("nudge"), 0);
    }));
});

describe("rate modifier", () => {
  const LABELS = ["Straight", "Triplet", "Dotted"];
  const BUTTON = { Triplet: "T", Dotted: "dot" };
  const lit = (page) =>
    page.evaluate(() => [...document.querySelectorAll("#modSeg .opt.on")].map((o) => (o.dataset.mod === "Triplet" ? "T" : "dot")));

  // from, button pressed, the choice asked for
  const cases = [
    ["Straight", "T", "Triplet"],
    ["Straight", "dot", "Dotted"],
    ["Triplet", "T", "Straight"],
    ["Triplet", "dot", "Dotted"],
    ["Dotted", "dot", "Straight"],
    ["Dotted", "T", "Triplet"],
  ];
  it("each button toggles its own mode and switches straight across from the other", () =>
    session.with({ backend: {} }, async ({ page, native }) => {
      for (const [from, button, to] of cases) {
        await native.automate("ratemod", LABELS.indexOf(from));
        await eventually(() => lit(page), BUTTON[from] ? [BUTTON[from]] : []);
        const before = (await native.valueRequests("comboBox", "ratemod")).length;
        await page.click(button === "T" ? "#modSeg .opt[data-mod='Triplet']" : "#modSeg .opt[data-mod='Dotted']");
        const sent = await native.valueRequests("comboBox", "ratemod");
        assert.deepEqual(sent.slice(before), [LABELS.indexOf(to) / 2], `${from} + ${button}`);
        await eventually(() => lit(page), BUTTON[to] ? [BUTTON[to]] : []);
      }
    }));
});

describe("dynamic-mode button", () => {
  const look = (page) =>
    page.evaluate(() => {
      const b = document.getElementById("dynBtn");
      const led = b.querySelector(".led");
      return { off: b.classList.contains("off"), scale: led.style.transform, glow: led.style.boxShadow };
    });

  it("is off while the toggle is false; a click asks for the opposite and the look follows the report", () =>
    session.with({ backend: {} }, async ({ page, native }) => {
      await eventually(() => look(page), { off: true, scale: "scale(0.9)", glow: "none" });
      await native.hold();
      await page.click("#dynBtn");
      assert.deepEqual(await native.valueRequests("toggle", "dynamic"), [true]);
      assert.equal((await look(page)).off, true, "the click alone changes nothing");
      await native.release();
      const on = await eventually(async () => (await look(page)).off, false).then(() => look(page));
      // at rest the lit LED is its own size with a 6 px glow
      assert.equal(on.scale, "scale(1)");
      assert.match(on.glow, /0px 0px 6px/);
      await page.click("#dynBtn");
      assert.deepEqual(await native.valueRequests("toggle", "dynamic"), [true, false]);
      await eventually(async () => (await look(page)).off, true);
      await native.automate("dynamic", true);
      await eventually(async () => (await look(page)).off, false);
    }));
});

describe("shape tiles", () => {
  const tiles = (page) =>
    page.evaluate(() =>
      [...document.querySelectorAll("#tiles .tile")].map((t) => ({
        shown: getComputedStyle(t).visibility === "visible",
        on: t.classList.contains("on"),
        icon: t.querySelector("svg path").getAttribute("d"),
      }))
    );

  // The icon of 64 samples: x 2 .. 40, level 0 at y 27 and 1 at y 3.
  const iconOf = (pts) => pts.map((v, i) => [i ? "L" : "M", round1(2 + (38 * i) / 63), round1(27 - 24 * Math.max(0, Math.min(1, v)))]);

  it("wait invisible, in their places and inert, until the stock shapes arrive; then show their icons", () =>
    session.with({ viewport: BIG, backend: { functions: { getShapes: {} } } }, async ({ page, native }) => {
      await eventually(async () => (await tiles(page)).map((t) => t.shown), [false, false, false, false, false, false, true]);
      const cells = await page.evaluate(() => [...document.querySelectorAll("#tiles .tile")].map((t) => t.getBoundingClientRect().width));
      assert.ok(cells.every((w) => w > 40), "hidden tiles keep their grid cells");
      const third = await centreOf(page, "#tiles .tile:nth-child(3)");
      await page.mouse.click(third.x, third.y);
      assert.deepEqual(await native.valueRequests("comboBox", "curve"), []);

      const [call] = await native.calls("getShapes");
      assert.deepEqual(call.params, []);
      // pts of more than one period and out of range show how the icon is built
      const shapes = STOCK_SHAPES.map((s, i) => (i === 5 ? { ...s, pts: [1.4, 0.5, -0.2, 1] } : s));
      await native.complete(call.resultId, shapes);
      await eventually(async () => (await tiles(page)).map((t) => t.shown), [true, true, true, true, true, true, true]);
      const shown = await tiles(page);
      for (let i = 0; i < 5; i++) assert.deepEqual(parsePath(shown[i].icon), iconOf(STOCK_SHAPES[i].pts), `tile ${i}`);
      assert.deepEqual(parsePath(shown[5].icon), [["M", 2, 3], ["L", 14.7, 15], ["L", 27.3, 27], ["L", 40, 3]]);
      assert.equal(shown[6].icon, "M2,27 L11.5,27 L11.5,3 L21,3 L21,27 L30.5,27 L30.5,3 L40,3", "the gate tile's icon is fixed");
      assert.deepEqual(shown.map((t) => t.on), [true, false, false, false, false, false, false]);
    }));

  it("a click on a stock tile asks for its choice; the lit tile follows the report", () =>
    session.with({ backend: { plugin: {} } }, async ({ page, native }) => {
      await page.waitForFunction(() => document.querySelector("#tiles .tile").style.visibility === "");
      await page.click("#tiles .tile:nth-child(4)");
      assert.deepEqual(await native.valueRequests("comboBox", "curve"), [3 / 6]);
      await eventually(async () => (await tiles(page)).map((t) => t.on), [false, false, false, true, false, false, false]);
      await native.automate("curve", 5);
      await eventually(async () => (await tiles(page)).map((t) => t.on), [false, false, false, false, false, true, false]);
    }));
});

describe("outside the plug-in", () => {
  it("shows the library's defaults with its placeholder bridge: 0 %, nothing lit, tiles hidden, nothing answered", () =>
    session.with({}, async ({ page }) => {
      const shown = await page.evaluate(() => ({
        mix: document.getElementById("mixVal").textContent,
        dash: document.getElementById("mixArc").getAttribute("stroke-dasharray"),
        lit: document.querySelectorAll(".opt.on").length,
        tiles: [...document.querySelectorAll("#tiles .tile")].map((t) => getComputedStyle(t).visibility),
        dynamicOff: document.getElementById("dynBtn").classList.contains("off"),
        userRow: document.getElementById("userTiles").childNodes.length,
        handles: document.getElementById("handles").childNodes.length,
      }));
      assert.deepEqual(shown, {
        mix: "0%",
        dash: "0.0 628",
        lit: 0,
        tiles: ["hidden", "hidden", "hidden", "hidden", "hidden", "hidden", "visible"],
        dynamicOff: true,
        userRow: 0,
        handles: 0,
      });
    }));

  it("binds what it finds when elements are missing", () =>
    session.with(
      {
        backend: { plugin: {} },
        html: (text) =>
          text
            .replace(/<div class="knob-wrap" id="mixKnob">[\s\S]*?<\/svg>\s*<div class="knob"><div class="inner"><\/div><\/div>\s*<\/div>/, "")
            .replace(/<div class="hero[^"]*" id="dynBtn">[\s\S]*?<\/span><\/span>\s*<\/div>/, "")
            .replace(/<div class="tiles" id="tiles">[\s\S]*?<div class="userrow">/, '<div class="userrow">'),
      },
      async ({ page, native }) => {
        assert.deepEqual(await page.evaluate(() => ["mixKnob", "mixArc", "dynBtn", "tiles", "gateTile"].map((id) => !!document.getElementById(id))), [
          false, false, false, false, false,
        ]);
        await native.automate("band", 0.4);
        await eventually(async () => (await track(page, "band")).handle, 0.4);
        await eventually(() => page.evaluate(() => document.getElementById("mixVal").textContent), "100%");
        await native.live({ gain: 0.2 });
      }
    ));
});
