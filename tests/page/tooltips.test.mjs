// The page's own tooltips: shown once the pointer rests on an element or the keyboard comes to
// it, always with the element's current text, gone when the element is pressed, hidden or
// removed; the engine's own tooltips never show, as no element keeps a title.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { eventually, startSession } from "./support/browser.mjs";
import { shapesShown } from "./support/display.mjs";

let session;
before(async () => (session = await startSession()));
after(async () => session?.close());

const BIG = { width: 1600, height: 780 };
const tooltip = (page) =>
  page.evaluate(() => {
    const tip = document.getElementById("tip");
    return tip?.classList.contains("shown") ? tip.textContent : null;
  });
const withPage = (plugin, body) =>
  session.with({ viewport: BIG, backend: { plugin } }, async (opened) => {
    await shapesShown(opened.page);
    await body(opened);
  });

describe("tooltips", () => {
  it("show an element's text once the pointer rests on it, and leave no title for the engine to show", () =>
    withPage({}, async ({ page }) => {
      await page.hover("#gateTile");
      await eventually(() => tooltip(page), "gate \u2014 Shift-drag to draw towers");
      assert.equal(await page.evaluate(() => document.querySelectorAll(".plugin [title]").length), 0);
      assert.equal(await page.evaluate(() => document.getElementById("gateTile").getAttribute("aria-description")), "gate \u2014 Shift-drag to draw towers");
      await page.mouse.move(1, 1);
      await eventually(() => tooltip(page), null);
    }));

  it("go at a press, and never show the text a click replaced", () =>
    withPage({}, async ({ page }) => {
      const seen = [];
      await page.exposeFunction("sawTooltip", (text) => seen.push(text));
      await page.evaluate(() => {
        const tip = document.getElementById("tip");
        new MutationObserver(() => tip.classList.contains("shown") && window.sawTooltip(tip.textContent)).observe(tip, { attributes: true, childList: true });
      });
      await page.hover("#moreBtn");
      await eventually(() => tooltip(page).then((t) => t?.startsWith("more controls")), true);
      await page.mouse.down();
      assert.equal(await tooltip(page), null, "gone at the press");
      await page.mouse.up();
      // resting on the button that turned back again shows its new text only
      await page.mouse.move(1, 1);
      await page.hover("#moreBtn");
      await eventually(() => tooltip(page).then((t) => t?.startsWith("back to")), true);
      assert.ok(seen.filter((t) => t.startsWith("more controls")).length >= 1);
      assert.ok(seen.slice(seen.findIndex((t) => t.startsWith("back to"))).every((t) => t.startsWith("back to")), JSON.stringify(seen));
    }));

  it("follow their element's new text while shown, and go with an element that goes", () =>
    withPage({ userShapes: [{ nodes: [[0, 0], [1, 1]], interp: "smooth" }, { nodes: [[0, 1], [1, 0]], interp: "smooth" }] }, async ({ page }) => {
      await page.hover("#gridBtn");
      await eventually(() => tooltip(page).then((t) => t?.includes("1/4")), true);
      await page.evaluate(() => (document.getElementById("gridBtn").title = "snapping grid: something else"));
      await eventually(() => tooltip(page), "snapping grid: something else");

      await page.hover(".usertile[data-u='1']");
      await eventually(() => tooltip(page).then((t) => t?.startsWith("load this shape")), true);
      // removed from the keyboard, the pointer never moving
      await page.focus(".usertile[data-u='1']");
      await page.keyboard.press("Delete");
      await eventually(() => tooltip(page), null);
    }));

  it("show for the keyboard too, and name the stock tiles", () =>
    withPage({}, async ({ page }) => {
      const names = await page.evaluate(() => [...document.querySelectorAll("#tiles .tile:not(.gate)")].map((t) => [t.getAttribute("aria-label"), t.dataset.tip]));
      assert.deepEqual(
        names.map(([label]) => label),
        ["Classic", "Long", "Drop", "Notch", "Mountain", "Valley"]
      );
      assert.ok(names.every(([label, tip]) => tip.startsWith(`${label}:`)));
      await page.focus("#tiles .tile:nth-child(2)");
      await page.keyboard.press("Shift+Tab");
      await page.keyboard.press("Tab");
      await eventually(() => tooltip(page), "Long: click to use this shape");
    }));
});
