// The user's zoom: the keys and the window menu ask the plug-in for it, the box is fitted in its
// units (and in the display's, where the web view does not scale the page itself), and the
// stored zoom is the one the page opens with.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { eventually, startSession } from "./support/browser.mjs";

let session;
before(async () => (session = await startSession()));
after(async () => session?.close());

const boxScale = (page) =>
  page.evaluate(() => Math.round(new DOMMatrixReadOnly(getComputedStyle(document.querySelector(".plugin")).transform).a * 1e4) / 1e4);
const zoomAsked = async (native) => (await native.calls("setZoom")).map((c) => c.params[0]);
const fitted = (width, height, unit) => Math.round(unit * Math.min(1, (width / unit - 40) / 1200, (height / unit - 40) / 580) * 1e4) / 1e4;

describe("the zoom", () => {
  it("steps up and down with Ctrl + and Ctrl −, back with Ctrl 0, within 100 % and 200 %", () =>
    session.with({ viewport: { width: 1600, height: 780 }, backend: { plugin: {} } }, async ({ page, native }) => {
      await page.waitForSelector("#rateSeg .opt.on");
      await eventually(() => boxScale(page), 1);
      const label = () => page.evaluate(() => document.getElementById("zoomLabel").textContent);
      const steps = [
        ["Control+=", "zoom 110 %"],
        ["Control+Shift+Equal", "zoom 125 %"],
        ["Control+-", "zoom 110 %"],
        ["Control+0", "zoom 100 %"],
        ["Control+0", "zoom 100 %"],
        ["Control+-", "zoom 100 %"],
      ];
      for (const [key, shown] of steps) {
        await page.keyboard.press(key);
        await eventually(label, shown);
      }
      // at 100 % there is nothing smaller, and Ctrl 0 asks for nothing new
      assert.deepEqual(await zoomAsked(native), [1.1, 1.25, 1.1, 1]);
      for (let i = 0; i < 8; i++) await page.keyboard.press("Control+=");
      await eventually(async () => (await native.stored()).zoom, 2);
      await eventually(() => boxScale(page), fitted(1600, 780, 2));
      assert.ok((await zoomAsked(native)).every((z) => z <= 2));
    }));

  // window size, zoom, the window's device pixels per pixel and the page's, the box's scale
  const cases = [
    { width: 960, height: 464, zoom: 1, scale: 1, ratio: 1, why: "the opening size, as before" },
    { width: 520, height: 252, zoom: 1, scale: 1, ratio: 1, why: "the smallest window" },
    { width: 1600, height: 780, zoom: 1, scale: 1, ratio: 1, why: "a large window keeps the design's size at 100 %" },
    { width: 1600, height: 780, zoom: 1.25, scale: 1, ratio: 1, why: "zoomed, the box grows past its design size" },
    { width: 1440, height: 696, zoom: 1.5, scale: 1, ratio: 1, why: "the opening size zoomed with its window" },
    { width: 1920, height: 928, zoom: 1, scale: 2, ratio: 1, why: "a 2x display the web view does not scale itself" },
    { width: 960, height: 464, zoom: 1, scale: 2, ratio: 2, why: "a 2x display the web view scales itself" },
    { width: 1600, height: 780, zoom: 1.25, scale: 2, ratio: 2, why: "both" },
  ];
  for (const { width, height, zoom, scale, ratio, why } of cases) {
    it(`fits the box at ${width}x${height}, zoom ${zoom}, scale ${scale}, device pixel ratio ${ratio}: ${why}`, () =>
      session.with({ viewport: { width, height }, backend: { plugin: { zoom, scale } }, ...(ratio !== 1 && { beforeLoad: (page) => emulateRatio(page, ratio) }) }, async ({ page }) => {
        await page.waitForSelector("#rateSeg .opt.on");
        await eventually(() => boxScale(page), fitted(width, height, (zoom * scale) / ratio));
        // centred, the page still never scrolls
        const offCentre = await page.evaluate(() => {
          const r = document.querySelector(".plugin").getBoundingClientRect();
          return Math.abs(r.left + r.width / 2 - innerWidth / 2) + Math.abs(r.top + r.height / 2 - innerHeight / 2);
        });
        assert.ok(offCentre < 1, `off centre by ${offCentre}`);
      }));
  }

  it("keeps every text at the opening size as large as the design makes it there", () =>
    session.with({ viewport: { width: 960, height: 464 }, backend: { plugin: {} } }, async ({ page }) => {
      await page.waitForSelector("#rateSeg .opt.on");
      const smallest = await page.evaluate(() => {
        const s = new DOMMatrixReadOnly(getComputedStyle(document.querySelector(".plugin")).transform).a;
        let least = Infinity;
        for (const el of document.querySelectorAll(".plugin *")) {
          if (![...el.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.data.trim())) continue;
          least = Math.min(least, parseFloat(getComputedStyle(el).fontSize) * s);
        }
        return { least, design: 9.5 * s };
      });
      assert.ok(smallest.least >= smallest.design - 1e-6, JSON.stringify(smallest));
    }));
});

// The page's device pixel ratio, as a display of that density gives it.
async function emulateRatio(page, ratio) {
  const session = await page.context().newCDPSession(page);
  const { width, height } = page.viewportSize();
  await session.send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: ratio, mobile: false });
}

describe("the window menu", () => {
  it("waits dimmed in the window's top right corner, clear of the box, at the zoom's size, and zooms from its entries", () =>
    session.with({ viewport: { width: 1600, height: 780 }, backend: { plugin: { zoom: 1.25 } } }, async ({ page, native }) => {
      await page.waitForSelector("#rateSeg .opt.on");
      const place = await page.evaluate(() => {
        const r = (el) => el.getBoundingClientRect();
        const button = r(document.getElementById("winBtn"));
        const box = r(document.querySelector(".plugin"));
        const header = [...document.querySelectorAll(".header > *")].map(r);
        return { button, box, clear: header.every((h) => h.top >= button.bottom), opacity: getComputedStyle(document.getElementById("windowMenu")).opacity };
      });
      assert.equal(place.opacity, "0.45");
      assert.ok(place.clear, "the button sits above every header item");
      assert.ok(place.button.bottom <= place.box.top || place.button.left >= place.box.right, `outside the box: ${JSON.stringify(place)}`);
      assert.deepEqual([place.button.top, place.button.right], [0, 1600], "in the window's corner");
      assert.equal(Math.round(place.button.height), 25, "the button's 20 units at 125 %");

      await page.click("#winBtn");
      await eventually(() => page.evaluate(() => document.getElementById("zoomLabel").textContent), "zoom 125 %");
      assert.equal(await page.evaluate(() => document.activeElement.id), "zoomIn", "the first entry takes the keyboard");
      await page.click("#zoomIn");
      await eventually(async () => (await native.stored()).zoom, 1.5);
      assert.equal(await page.evaluate(() => document.getElementById("winMenu").classList.contains("open")), false, "choosing closes it");

      await page.click("#winBtn");
      await page.click("#zoomReset");
      await eventually(async () => (await native.stored()).zoom, 1);
      await page.click("#winBtn");
      await eventually(
        () => page.evaluate(() => ["zoomIn", "zoomOut", "zoomReset"].map((id) => document.getElementById(id).disabled)),
        [false, true, true]
      );
    }));

  it("is reached with Tab and worked from the keyboard: Enter opens it, arrows walk it, Escape closes it", () =>
    session.with({ viewport: { width: 960, height: 464 }, backend: { plugin: {} } }, async ({ page, native }) => {
      await page.waitForSelector("#rateSeg .opt.on");
      let reached = false;
      for (let i = 0; i < 60 && !reached; i++) {
        await page.keyboard.press("Tab");
        reached = await page.evaluate(() => document.activeElement.id === "winBtn");
      }
      assert.ok(reached, "Tab reaches the window menu");
      await eventually(() => page.evaluate(() => getComputedStyle(document.getElementById("windowMenu")).opacity), "1");
      await page.keyboard.press("Enter");
      await page.keyboard.press("ArrowUp");
      assert.equal(await page.evaluate(() => document.activeElement.id), "zoomIn", "only the entries that do something are walked");
      await page.keyboard.press("Enter");
      await eventually(async () => (await native.stored()).zoom, 1.1);
      assert.equal(await page.evaluate(() => document.activeElement.id), "winBtn", "the keyboard goes back to the button");
      await page.keyboard.press("Enter");
      await page.keyboard.press("Escape");
      assert.deepEqual(
        await page.evaluate(() => [document.getElementById("winMenu").classList.contains("open"), document.activeElement.id]),
        [false, "winBtn"]
      );
    }));
});
