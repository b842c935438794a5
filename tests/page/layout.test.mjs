// Scaling of the fixed-size box to the window, and where the grid puts every area.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { startSession } from "./support/browser.mjs";

let session;
before(async () => (session = await startSession()));
after(async () => session?.close());

// The box's scale and its centre against the window's.
const measureBox = (page) =>
  page.evaluate(() => {
    const box = document.querySelector(".plugin");
    const r = box.getBoundingClientRect();
    return {
      scale: new DOMMatrixReadOnly(getComputedStyle(box).transform).a,
      width: r.width,
      height: r.height,
      dx: r.left + r.width / 2 - window.innerWidth / 2,
      dy: r.top + r.height / 2 - window.innerHeight / 2,
    };
  });

function assertFitted(box, scale, label) {
  // the computed transform carries six significant digits
  assert.ok(Math.abs(box.scale - scale) < 1e-5, `${label}: scale ${box.scale}, expected ${scale}`);
  assert.ok(Math.abs(box.width - 1200 * scale) < 0.5, `${label}: width ${box.width}`);
  assert.ok(Math.abs(box.height - 580 * scale) < 0.5, `${label}: height ${box.height}`);
  assert.ok(Math.abs(box.dx) < 0.5 && Math.abs(box.dy) < 0.5, `${label}: off centre by ${box.dx}, ${box.dy}`);
}

describe("fit without a native backend", () => {
  const cases = [
    { width: 1240, height: 620, scale: 1, why: "exactly the box plus its margin" },
    { width: 1600, height: 780, scale: 1, why: "never enlarged beyond 1" },
    { width: 640, height: 620, scale: 0.5, why: "the width decides" },
    { width: 960, height: 464, scale: (464 - 40) / 580, why: "the editor's opening size: the height decides" },
    { width: 520, height: 252, scale: (252 - 40) / 580, why: "the editor's smallest size" },
  ];
  for (const { width, height, scale, why } of cases) {
    it(`scales the box by ${scale.toFixed(4)} at ${width}x${height} (${why}), centred`, () =>
      session.with({ viewport: { width, height } }, async ({ page }) => {
        assertFitted(await measureBox(page), scale, `${width}x${height}`);
      }));
  }

  it("follows every window resize", () =>
    session.with({ viewport: { width: 1240, height: 620 } }, async ({ page }) => {
      for (const { width, height, scale } of [
        { width: 960, height: 464, scale: (464 - 40) / 580 },
        { width: 640, height: 620, scale: 0.5 },
        { width: 1600, height: 780, scale: 1 },
      ]) {
        await page.setViewportSize({ width, height });
        await page.waitForFunction(
          (s) => Math.abs(new DOMMatrixReadOnly(getComputedStyle(document.querySelector(".plugin")).transform).a - s) < 1e-5,
          scale,
          { timeout: 3000 }
        );
        assertFitted(await measureBox(page), scale, `after resize to ${width}x${height}`);
      }
    }));
});

describe("fit while the page is used in a small window", () => {
  it("keeps the box centred at 520 x 252 when controls take the focus by pointer and by Tab", () =>
    session.with({ viewport: { width: 520, height: 252 }, backend: {} }, async ({ page }) => {
      await page.waitForSelector("#rateSeg .opt.on");
      const scale = (252 - 40) / 580;
      await page.click("#moreBtn");
      await page.click("#faceTabs [data-tab='trigger']");
      assertFitted(await measureBox(page), scale, "after the trigger page's tab was clicked");
      await page.click("#faceTabs [data-tab='gain']");
      for (let i = 0; i < 30; i++) await page.keyboard.press("Tab");
      assertFitted(await measureBox(page), scale, "after focus went round the page");
    }));
});

describe("grid of the plug-in box at full size", () => {
  // Rectangles of the areas and of the parts that must fit inside them, in page pixels.
  const measureLayout = (page) =>
    page.evaluate(() => {
      const rect = (el) => {
        const r = el.getBoundingClientRect();
        return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
      };
      const one = (sel) => rect(document.querySelector(sel));
      const all = (sel) => [...document.querySelectorAll(sel)].map(rect);
      const overflowing = [...document.querySelectorAll(".opt, .tag, .savebtn, .brand, .hero, .mix")]
        .filter((el) => el.scrollWidth > el.clientWidth)
        .map((el) => el.id || el.className + ": " + el.textContent.trim());
      return {
        plugin: one(".plugin"),
        brand: one(".brand"),
        header: one(".header"),
        headerItems: all(".header > *"),
        left: one(".left"),
        leftParts: all(".left .knob-wrap, .left .mix, .left .tag, .left .track"),
        handles: all(".left .handle"),
        knob: one("#mixKnob"),
        tags: all(".left .tag"),
        display: one(".display"),
        drawing: one(".display svg"),
        presets: one(".presets"),
        tiles: all("#tiles > *"),
        userRow: all(".presets .savebtn, #userTiles"),
        overflowing,
        pageScrolls: document.scrollingElement.scrollWidth > window.innerWidth ||
          document.scrollingElement.scrollHeight > window.innerHeight,
      };
    });

  const near = (actual, expected, what) =>
    assert.ok(Math.abs(actual - expected) < 1, `${what}: ${actual}, expected ${expected}`);
  const inside = (inner, outer, what) =>
    assert.ok(
      inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5 &&
        inner.top >= outer.top - 0.5 && inner.bottom <= outer.bottom + 0.5,
      `${what} ${JSON.stringify(inner)} is not inside ${JSON.stringify(outer)}`
    );

  let layout;
  before(() =>
    session.with({ viewport: { width: 1600, height: 780 }, backend: {} }, async ({ page }) => {
      layout = await measureLayout(page);
    }));

  it("places the five areas on two columns (330 px and the rest) and three rows", () => {
    const { plugin, brand, header, left, display, presets } = layout;
    // 1 px border, then 30 px padding
    const inner = { left: plugin.left + 31, top: plugin.top + 31, right: plugin.right - 31, bottom: plugin.bottom - 31 };
    const col2 = inner.left + 330 + 30;

    near(brand.left, inner.left, "brand left");
    near(header.left, col2, "header left");
    near(header.right, inner.right, "header right");
    near(header.top, inner.top, "header top");
    near(brand.bottom, header.bottom, "brand sits on the bottom of the first row");

    near(left.left, inner.left, "left column left");
    near(left.width, 330, "left column width");
    near(left.top, header.bottom + 24, "left column top");
    near(left.bottom, inner.bottom, "left column spans the lower two rows");

    near(display.left, col2, "display left");
    near(display.right, inner.right, "display right");
    near(display.top, left.top, "display top");
    near(presets.top, display.bottom + 24, "presets under the display");
    near(presets.left, col2, "presets left");
    near(presets.right, inner.right, "presets right");
    near(presets.bottom, inner.bottom, "presets bottom");
    assert.ok(display.height > 200, `the display takes the remaining height (${display.height})`);
  });

  it("lines the header up left to right, the dynamic button at the right end, nothing overlapping", () => {
    const { header, headerItems } = layout;
    assert.equal(headerItems.length, 4);
    for (let i = 1; i < headerItems.length; i++)
      assert.ok(headerItems[i].left >= headerItems[i - 1].right + 7.5, `header item ${i} overlaps or crowds item ${i - 1}`);
    for (const [i, item] of headerItems.entries()) {
      inside(item, header, `header item ${i}`);
      near(item.top + item.height / 2, header.top + header.height / 2, `header item ${i} centred vertically`);
    }
    near(headerItems[3].right, header.right, "dynamic button at the right end");
  });

  it("fits the knob, mix readout and sliders inside the left panel's padding", () => {
    const { left, leftParts, handles, knob, tags } = layout;
    const content = { left: left.left + 23, top: left.top + 23, right: left.right - 23, bottom: left.bottom - 23 };
    for (const [i, part] of leftParts.entries()) inside(part, content, `left column part ${i}`);
    // a handle at either end may reach into the padding, never past the panel
    for (const [i, handle] of handles.entries()) inside(handle, left, `slider handle ${i}`);
    near(knob.width, 186, "knob area width");
    near(knob.height, 186, "knob area height");
    near(knob.left + knob.width / 2, left.left + left.width / 2, "knob centred");
    for (let i = 1; i < tags.length; i++) near(tags[i].top - tags[i - 1].bottom, 17, `slider rows ${i - 1} and ${i} apart`);
  });

  it("insets the display drawing 18 px top and bottom and 24 px at the sides", () => {
    const { display, drawing } = layout;
    near(drawing.left, display.left + 1 + 24, "drawing left");
    near(drawing.right, display.right - 1 - 24, "drawing right");
    near(drawing.top, display.top + 1 + 18, "drawing top");
    near(drawing.bottom, display.bottom - 1 - 18, "drawing bottom");
  });

  it("gives the seven tiles equal 56 px cells and keeps the user row inside the presets panel", () => {
    const { presets, tiles, userRow } = layout;
    assert.equal(tiles.length, 7);
    for (const [i, tile] of tiles.entries()) {
      near(tile.width, tiles[0].width, `tile ${i} width`);
      near(tile.height, 56, `tile ${i} height`);
      inside(tile, presets, `tile ${i}`);
      if (i > 0) near(tile.left - tiles[i - 1].right, 10, `gap before tile ${i}`);
    }
    for (const part of userRow) inside(part, presets, "user row");
    near(userRow[1].height, 42, "empty user tile area keeps its 42 px");
  });

  it("lets no text run out of its pill or label and the page does not scroll", () => {
    assert.deepEqual(layout.overflowing, []);
    assert.equal(layout.pageScrolls, false);
  });
});

describe("looks set by run-time classes", () => {
  // One page with the markup as served; each case touches elements of its own.
  let opened;
  before(async () => {
    opened = await session.open({ viewport: { width: 1600, height: 780 }, blockScript: true });
    // The box shows once the script says so; these looks need none of its work.
    await opened.page.evaluate(() => document.documentElement.classList.add("shown"));
  });
  after(async () => {
    const errors = opened?.errors.map(String);
    await opened?.close();
    assert.deepEqual(errors, []);
  });

  // Each case: what to change, and a computed style that must differ before and after.
  const cases = [
    { name: "dynamic button .off is desaturated", sel: "#dynBtn", cls: "off", prop: "filter" },
    { name: "sidechain dot .lit glows", sel: "#scDot", cls: "lit", prop: "box-shadow" },
    { name: "selected option .on turns white on the accent", sel: "#rateSeg .opt[data-rate='1/8']", cls: "on", prop: "color" },
    { name: "selected tile .on takes the tile gradient", sel: "#tiles .tile", cls: "on", prop: "background-image" },
    { name: "lit gate tile .on takes the tile gradient", sel: "#gateTile", cls: "on", prop: "background-image" },
  ];
  for (const { name, sel, cls, prop } of cases) {
    it(name, async () => {
      const [before, after] = await opened.page.evaluate(
        ([s, c, p]) => {
          const el = document.querySelector(s);
          el.style.transition = "none";
          el.classList.remove(c);
          const b = getComputedStyle(el).getPropertyValue(p);
          el.classList.add(c);
          return [b, getComputedStyle(el).getPropertyValue(p)];
        },
        [sel, cls, prop]
      );
      assert.notEqual(after, before, `${prop} unchanged by .${cls}`);
    });
  }

  it("shows a user tile's delete badge only while the pointer is over that tile", async () => {
    const { page } = opened;
    await page.evaluate(() => {
      document.getElementById("userTiles").innerHTML = [0, 1]
        .map((i) => `<div class="usertile" data-u="${i}"><svg viewBox="0 0 42 30"><path d="M2,3 L40,27"/></svg><span class="del" data-del="${i}">×</span></div>`)
        .join("");
    });
    const shown = () => page.evaluate(() => [...document.querySelectorAll(".usertile .del")].map((d) => d.checkVisibility()));
    assert.deepEqual(await shown(), [false, false]);
    await page.hover(".usertile[data-u='1']");
    assert.deepEqual(await shown(), [false, true]);
    // the badge stands 6 px beyond the tile's top right corner
    const [tile, badge] = await page.evaluate(() =>
      [".usertile[data-u='1']", ".usertile[data-u='1'] .del"].map((s) => document.querySelector(s).getBoundingClientRect().toJSON())
    );
    assert.ok(Math.abs(badge.right - (tile.right + 6)) < 1 && Math.abs(badge.top - (tile.top - 6)) < 1);
  });

  it("draws curve handles of class node as white discs with a coral outline", async () => {
    const style = await opened.page.evaluate(() => {
      const c = document.createElementNS("http://www.w3.org/2000/svg", "circle");
      c.setAttribute("class", "node");
      c.setAttribute("r", "7");
      document.getElementById("handles").appendChild(c);
      const s = getComputedStyle(c);
      return [s.fill, s.stroke, s.strokeWidth, s.cursor];
    });
    assert.deepEqual(style, ["rgb(255, 255, 255)", "rgb(255, 126, 150)", "2.6px", "grab"]);
  });
});
