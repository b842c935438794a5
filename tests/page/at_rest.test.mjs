// What the page shows at rest beside its first picture: the tools, dimmed, and the display's
// faint scale, each where it covers and moves nothing of that picture, at every window size;
// the tools brighten under the pointer and the keyboard; the strip pictures each pattern.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { eventually, startSession } from "./support/browser.mjs";
import { STOCK_SHAPES } from "./support/backend.mjs";
import { parsePath, shapesShown } from "./support/display.mjs";

let session;
before(async () => (session = await startSession()));
after(async () => session?.close());

const SIZES = [
  { width: 520, height: 252 },
  { width: 960, height: 464 },
  { width: 1600, height: 780 },
];

// Saved shapes and a curve whose nodes lie on the floor, at the top and at both ends.
const BACKEND = {
  relays: { curve: { index: 0 }, mix: { value: 0.79 } },
  plugin: { userShapes: [{ nodes: [[0, 0], [0.5, 1], [1, 0.2]], interp: "smooth" }, { nodes: [[0, 1], [0.5, 0]], interp: "step" }] },
};

// The rectangles, in client pixels, of what the page added at rest and of the first picture's
// elements (by selector), measured with the pointer away from the page.
const measure = (page) =>
  page.evaluate(() => {
    const rects = (selector) =>
      [...document.querySelectorAll(selector)]
        .filter((el) => el.checkVisibility({ visibilityProperty: true }))
        .map((el) => ({ what: el.id || el.getAttribute("class") || el.localName, ...el.getBoundingClientRect().toJSON() }));
    return {
      added: rects("#moreBtn, #patternStrip, #curveTools > *, #winBtn, #displayScale > *"),
      picture: rects(
        [
          ".brand", ".header > *", ".knob-wrap", ".mix > *", ".left .tag", ".left .track", ".left .handle",
          ".display > svg > line", "#curveLinePath", "#curveFillPath", "#playDot", "#handles circle", "#tiles > *", "#saveBtn", ".usertile",
        ].join(", ")
      ),
      drawing: document.querySelector(".display > svg").getBoundingClientRect().toJSON(),
      display: document.querySelector(".display").getBoundingClientRect().toJSON(),
      box: document.querySelector(".plugin").getBoundingClientRect().toJSON(),
    };
  });

// Rectangles that share more than a hairline of area.
const overlap = (a, b) => Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5 && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0.5;

describe("the tools at rest", () => {
  for (const viewport of SIZES) {
    it(`cover and move nothing of the first picture at ${viewport.width}x${viewport.height}`, () =>
      session.with({ viewport, backend: BACKEND }, async ({ page, native }) => {
        await shapesShown(page);
        await page.waitForSelector(".usertile");
        await native.live({ phase: 0.3 });
        await page.mouse.move(1, 1);
        const shown = await measure(page);
        assert.ok(shown.added.length > 20, `the tools and the scale are there: ${shown.added.map((a) => a.what)}`);

        const covered = [];
        for (const added of shown.added)
          for (const part of shown.picture) if (overlap(added, part)) covered.push(`${added.what} covers ${part.what}`);
        assert.deepEqual(covered, []);
        const strip = shown.added.find((a) => a.what === "patternStrip");
        assert.ok(strip.bottom <= shown.drawing.top + 0.5 && strip.top >= shown.display.top, "the strip stays in the display's top margin");
        // The box's tools inside it; the window's menu in the window's corner, clear of the box.
        for (const added of shown.added) {
          const inside = added.left >= shown.box.left - 0.5 && added.right <= shown.box.right + 0.5 && added.top >= shown.box.top - 0.5 && added.bottom <= shown.box.bottom + 0.5;
          if (added.what !== "winBtn") assert.ok(inside, `${added.what} is inside the box`);
          else assert.ok(!overlap(added, shown.box) && added.right <= viewport.width + 0.5 && added.top >= -0.5, `the window's menu clear of the box: ${JSON.stringify(added)}`);
        }

        // Without them, the first picture's elements are where they were.
        await page.addStyleTag({ content: ".reveal, .winmenu, #displayScale { display: none !important; }" });
        const without = await measure(page);
        assert.deepEqual(without.picture, shown.picture);
      }));
  }

  it("wait dimmed and brighten while the pointer is over their panel or the keyboard is on them", () =>
    session.with({ viewport: { width: 960, height: 464 }, backend: BACKEND }, async ({ page }) => {
      await shapesShown(page);
      const opacity = (id) => page.evaluate((i) => getComputedStyle(document.getElementById(i)).opacity, id);
      await page.mouse.move(1, 1);
      for (const id of ["moreBtn", "patternStrip", "curveTools", "windowMenu"]) await eventually(() => opacity(id), "0.45");
      for (const [over, id] of [[".left", "moreBtn"], [".display", "patternStrip"], [".presets", "curveTools"], ["#winBtn", "windowMenu"]]) {
        await page.hover(over, { position: over === "#winBtn" ? undefined : { x: 5, y: 60 } });
        await eventually(() => opacity(id), "1");
        await page.mouse.move(1, 1);
        await eventually(() => opacity(id), "0.45");
      }
      await page.focus("#snapBtn");
      await page.keyboard.press("Shift+Tab");
      await page.keyboard.press("Tab");
      await eventually(() => opacity("curveTools"), "1");
    }));
});

describe("the pattern strip's pictures", () => {
  // The icon of a stock shape: its samples as the tiles draw them.
  const stockIcon = (k) =>
    parsePath(STOCK_SHAPES[k].pts.map((v, i, all) => `${i ? "L" : "M"}${(2 + (38 * i) / (all.length - 1)).toFixed(1)},${(27 - 24 * v).toFixed(1)}`).join(" "));
  const icon = (page, k) => page.evaluate((p) => document.querySelector(`.pcell[data-p='${p}'] path`).getAttribute("d"), k);
  const gate = { nodes: [[0, 0], [0.25, 1], [0.5, 0], [0.75, 1]], interp: "step" };

  it("draws each pattern's curve, names it and follows an edit of the pattern shown", () =>
    session.with({ viewport: { width: 1600, height: 780 }, backend: { plugin: { patterns: { 2: { curve: 4 }, 5: { curve: 6, custom: gate }, 7: { curve: 6 } } } } }, async ({ page }) => {
      await shapesShown(page);
      await eventually(async () => parsePath(await icon(page, 2)), stockIcon(4));
      assert.deepEqual(parsePath(await icon(page, 0)), stockIcon(0));
      // the custom choice without a curve of its own plays the first stock shape
      assert.deepEqual(parsePath(await icon(page, 7)), stockIcon(0));
      const towers = parsePath(await icon(page, 5)).map(([, , y]) => y);
      assert.deepEqual([towers[0], towers[20], towers[40], towers[60]], [27, 3, 27, 3], "the gate's towers");
      const names = await page.evaluate(() => [2, 5, 7].map((k) => document.querySelector(`.pcell[data-p='${k}']`).getAttribute("aria-label")));
      assert.deepEqual(names, ["pattern 3, Mountain", "pattern 6, a gate", "pattern 8, Classic"]);

      // pattern 1 takes the Drop tile
      await page.click("#tiles .tile:nth-child(3)");
      await eventually(async () => parsePath(await icon(page, 0)), stockIcon(2));
    }));
});
