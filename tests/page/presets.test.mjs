// The preset menu: the chip beside the brand names the preset the settings came from and marks
// any change; its menu loads the factory programs and the user's own presets (one curve undo
// step each), saves, renames and deletes them, and compares two settings (A/B), by pointer and
// by keyboard.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { eventually, startSession } from "./support/browser.mjs";
import { centreOf, clientOfCurve, shapesShown } from "./support/display.mjs";

let session;
before(async () => (session = await startSession()));
after(async () => session?.close());

const BIG = { width: 1600, height: 780 };
const CUSTOM = 6;

const withMenu = (plugin, body, viewport = BIG) => session.with({ viewport, backend: { plugin } }, body);

// The chip as a person reads it: the name, whether it is marked changed (in italics) and the
// slot, if shown.
const chip = (page) =>
  page.evaluate(() => {
    const slot = document.getElementById("presetSlot");
    const name = document.getElementById("presetName");
    return { name: name.textContent, changed: getComputedStyle(name).fontStyle === "italic", slot: slot.hidden ? null : slot.textContent };
  });
const menuOpen = (page) => page.evaluate(() => document.getElementById("presetMenu").classList.contains("open"));
const note = (page) => page.evaluate(() => document.getElementById("presetNote").textContent);
const userNames = (page) => page.evaluate(() => [...document.querySelectorAll("#presetUser .pitem[data-kind]")].map((b) => b.textContent));
const focused = (page) => page.evaluate(() => document.activeElement?.dataset?.file ?? document.activeElement?.id ?? null);

async function openMenu(page) {
  await page.click("#presetChip");
  await page.waitForSelector("#presetFactory .pitem");
}

describe("the preset chip", () => {
  it("names the preset the settings came from and marks any change, from the host or the page", () =>
    withMenu({}, async ({ page, native }) => {
      await shapesShown(page);
      await eventually(() => chip(page), { name: "Classic Pump", changed: false, slot: null });

      await native.automate("mix", 0.4);
      await eventually(() => chip(page), { name: "Classic Pump", changed: true, slot: null });
      await native.automate("mix", 1);
      await eventually(() => chip(page), { name: "Classic Pump", changed: false, slot: null });

      // A curve dragged on the display is a change too.
      const from = await clientOfCurve(page, 0.5, 0.72);
      const to = await clientOfCurve(page, 0.4, 0.3);
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(to.x, to.y, { steps: 4 });
      await page.mouse.up();
      await eventually(async () => (await chip(page)).changed, true);
      // The page's tooltips keep an element's title as its data-tip (see tooltips.js).
      assert.match(await page.$eval("#presetChip", (el) => el.dataset.tip ?? el.title), /^Classic Pump \(changed\): presets/);
    }));

  it("stays dimmed at rest beside the brand, covering nothing, at every window size", async () => {
    for (const viewport of [{ width: 520, height: 252 }, { width: 960, height: 464 }, BIG]) {
      await withMenu(
        {},
        async ({ page }) => {
          await eventually(async () => (await chip(page)).name, "Classic Pump");
          const [chipBox, brandText, rate, plugin, opacity] = await page.evaluate(() => {
            const range = document.createRange();
            range.selectNodeContents(document.querySelector(".brand").firstChild);
            const rect = (el) => el.getBoundingClientRect().toJSON();
            return [
              rect(document.getElementById("presetChip")),
              range.getBoundingClientRect().toJSON(),
              rect(document.getElementById("rateSeg")),
              rect(document.querySelector(".plugin")),
              getComputedStyle(document.getElementById("presetChip")).opacity,
            ];
          });
          const what = `${viewport.width} x ${viewport.height}`;
          assert.ok(chipBox.left > brandText.right, `${what}: the chip starts after the brand's text`);
          assert.ok(chipBox.right < rate.left, `${what}: the chip ends before the rate control`);
          assert.ok(chipBox.top >= plugin.top && chipBox.bottom <= rate.bottom + 1, `${what}: the chip sits in the header row`);
          assert.ok(Math.abs(chipBox.top + chipBox.height / 2 - (rate.top + rate.height / 2)) < 1, `${what}: level with the rate control`);
          assert.ok(Number(opacity) < 1, `${what}: dimmed at rest`);
        },
        viewport
      );
    }
  });
});

describe("the preset menu", () => {
  it("loads a factory program as one undo step of the curves", () =>
    withMenu({}, async ({ page, native }) => {
      await shapesShown(page);
      await openMenu(page);
      assert.deepEqual(
        await page.evaluate(() => [...document.querySelectorAll("#presetFactory .pitem")].map((b) => [b.textContent, b.getAttribute("aria-checked")])),
        [["Classic Pump", "true"], ["Long Pump", "false"], ["Keep the Air", "false"], ["Pre-Duck", "false"], ["Subtle Glue", "false"],
          ["Trance Gate 1/8", "false"], ["Trance Gate 1/16", "false"], ["Stutter", "false"]]
      );
      await page.click("#presetFactory .pitem >> text=Trance Gate 1/8");
      await eventually(() => chip(page), { name: "Trance Gate 1/8", changed: false, slot: null });
      assert.equal(await menuOpen(page), false);
      assert.equal(await native.current("rate"), 1);
      assert.equal(await native.current("curve"), CUSTOM);
      assert.deepEqual((await native.stored()).history, { undo: 1, redo: 0 });
      await eventually(() => page.evaluate(() => document.getElementById("undoBtn").disabled), false);

      // Undo brings every pattern's curve back; the program's other settings stay, so it shows as changed.
      await page.click("#undoBtn");
      await eventually(() => native.current("curve"), 0);
      assert.deepEqual((await native.stored()).patterns.map((p) => p.curve), Array(12).fill(0));
      assert.equal(await native.current("rate"), 1);
      await eventually(() => chip(page), { name: "Trance Gate 1/8", changed: true, slot: null });
    }));

  it("loads the user's presets and refuses a damaged one in plain words, changing nothing", () =>
    withMenu({ presets: [{ name: "Verse", values: { mix: 0.6, rate: 3 } }, { name: "mangled", damaged: true }] }, async ({ page, native }) => {
      await shapesShown(page);
      await openMenu(page);
      assert.deepEqual(await userNames(page), ["mangled", "Verse"]);

      await page.click("#presetUser .pitem[data-file='mangled.json']");
      await eventually(() => note(page), "This file is not a velmora preset");
      assert.equal(await menuOpen(page), true);
      assert.equal(await native.current("mix"), 1);
      assert.deepEqual((await native.stored()).history, { undo: 0, redo: 0 });

      await page.click("#presetUser .pitem[data-file='Verse.json']");
      await eventually(() => chip(page), { name: "Verse", changed: false, slot: null });
      assert.equal(await native.current("mix"), 0.6);
      assert.equal(await native.current("rate"), 3);
      await openMenu(page);
      assert.equal(await page.getAttribute("#presetUser .pitem[data-file='Verse.json']", "aria-checked"), "true");
    }));

  it("saves the settings under a name, and replaces a preset of that name only when asked", () =>
    withMenu({}, async ({ page, native }) => {
      await shapesShown(page);
      await native.automate("mix", 0.3);
      await openMenu(page);
      await page.click("#presetSaveAs");
      assert.equal(await focused(page), "presetInput");
      await page.keyboard.type("Drop");
      await page.keyboard.press("Enter");
      await eventually(() => note(page), "saved \u201cDrop\u201d");
      await eventually(() => chip(page), { name: "Drop", changed: false, slot: null });
      assert.deepEqual(await userNames(page), ["Drop"]);
      assert.equal((await native.stored()).presets["Drop.json"].settings.values.mix, 0.3);

      // The same name again (whatever its case) asks first; the button then replaces.
      await native.automate("mix", 0.8);
      await eventually(async () => (await chip(page)).changed, true);
      await page.click("#presetSaveAs");
      await page.fill("#presetInput", "DROP");
      await page.keyboard.press("Enter");
      await eventually(() => note(page), 'There is already a preset named "Drop": replace it?');
      assert.equal(await page.textContent("#presetSubmit"), "replace");
      assert.equal((await native.stored()).presets["Drop.json"].settings.values.mix, 0.3);
      await page.click("#presetSubmit");
      await eventually(() => chip(page), { name: "DROP", changed: false, slot: null });
      assert.equal((await native.stored()).presets["Drop.json"].settings.values.mix, 0.8);

      // Into the current preset straight away; a name of nothing is refused.
      await native.automate("mix", 0.5);
      await page.click("#presetSave");
      await eventually(async () => (await native.stored()).presets["Drop.json"].settings.values.mix, 0.5);
      await page.click("#presetSaveAs");
      await page.fill("#presetInput", "   ");
      await page.keyboard.press("Enter");
      await eventually(() => note(page), "A preset needs a name");
      assert.deepEqual(Object.keys((await native.stored()).presets), ["Drop.json"]);
    }));

  it("renames and deletes a preset with the keyboard alone", () =>
    withMenu({ presets: [{ name: "Alpha" }, { name: "Beta" }] }, async ({ page, native }) => {
      await shapesShown(page);
      await page.focus("#presetChip");
      await page.keyboard.press("ArrowDown");
      await eventually(() => page.evaluate(() => document.activeElement?.textContent), "Classic Pump");

      // Down through the programs to Beta, the last preset.
      const step = async (key, times) => {
        for (let i = 0; i < times; i++) await page.keyboard.press(key);
      };
      await step("ArrowDown", 8);
      assert.equal(await focused(page), "Alpha.json");
      await step("ArrowDown", 3);
      assert.equal(await focused(page), "Beta.json");

      await page.keyboard.press("F2");
      await eventually(() => page.evaluate(() => document.activeElement?.className), "prename");
      await page.keyboard.type("Gamma / live");
      await page.keyboard.press("Enter");
      await eventually(() => userNames(page), ["Alpha", "Gamma / live"]);
      assert.equal(await focused(page), "Gamma _ live.json");
      assert.deepEqual(Object.keys((await native.stored()).presets).sort(), ["Alpha.json", "Gamma _ live.json"]);

      // Delete asks once more on its own button; Enter there deletes.
      await page.keyboard.press("Delete");
      await eventually(() => page.evaluate(() => document.activeElement?.textContent), "delete?");
      await page.keyboard.press("Enter");
      await eventually(() => userNames(page), ["Alpha"]);
      assert.deepEqual(Object.keys((await native.stored()).presets), ["Alpha.json"]);

      // Escape closes the menu and gives the keyboard back to the chip.
      await page.keyboard.press("Escape");
      assert.equal(await menuOpen(page), false);
      assert.equal(await focused(page), "presetChip");
    }));

  it("compares two settings: switches between the slots and copies one into the other", () =>
    withMenu({}, async ({ page, native }) => {
      await shapesShown(page);
      await openMenu(page);
      await page.click("#presetMenu [data-slot='B']");
      await eventually(() => chip(page), { name: "Classic Pump", changed: false, slot: "B" });
      assert.equal(await page.textContent("#presetCopy"), "B \u2192 A");

      await native.automate("mix", 0.25);
      await native.automate("rate", 4);
      await page.click("#presetMenu [data-slot='A']");
      await eventually(() => chip(page), { name: "Classic Pump", changed: false, slot: "A" });
      assert.deepEqual([await native.current("mix"), await native.current("rate")], [1, 2]);

      await page.click("#presetMenu [data-slot='B']");
      await eventually(() => chip(page), { name: "Classic Pump", changed: true, slot: "B" });
      assert.deepEqual([await native.current("mix"), await native.current("rate")], [0.25, 4]);

      await page.click("#presetCopy");
      await eventually(() => note(page), "copied B into A");
      await page.click("#presetMenu [data-slot='A']");
      await eventually(async () => [await native.current("mix"), await native.current("rate")], [0.25, 4]);
    }));

  it("gives every control a tooltip and closes when the pointer presses elsewhere", () =>
    withMenu({ presets: [{ name: "Alpha" }] }, async ({ page }) => {
      await shapesShown(page);
      await openMenu(page);
      await page.click("#presetSaveAs");
      const untitled = await page.evaluate(() =>
        [document.getElementById("presetChip"), ...document.querySelectorAll("#presetMenu button, #presetMenu input")]
          .filter((el) => el.offsetParent !== null && !el.title && !el.dataset.tip)
          .map((el) => el.outerHTML)
      );
      assert.deepEqual(untitled, []);

      const away = await centreOf(page, ".display");
      await page.mouse.click(away.x, away.y);
      assert.equal(await menuOpen(page), false);
    }));
});
