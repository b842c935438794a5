// The document as the plug-in serves it, with its script kept out: the head, the elements the
// script and the style rely on, and the values it holds before the script renders: the
// defaults, as the page shows them once the plug-in has told it its state.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { startSession } from "./support/browser.mjs";
import { paintingOrder } from "./support/display.mjs";

// One page serves every check: nothing here changes it.
let session;
let opened;
before(async () => {
  session = await startSession();
  opened = await session.open({ viewport: { width: 1600, height: 780 }, blockScript: true });
});
after(async () => {
  await opened?.close();
  await session?.close();
});

const read = (fn, arg) => opened.page.evaluate(fn, arg);

describe("document head and body frame", () => {
  it("has language, character set, viewport and the title with its em dash", async () => {
    const head = await read(() => ({
      lang: document.documentElement.lang,
      charset: document.characterSet,
      metaCharset: document.querySelector("meta[charset]")?.getAttribute("charset").toLowerCase(),
      viewport: document.querySelector("meta[name=viewport]")?.content,
      title: document.title,
    }));
    assert.deepEqual(head, {
      lang: "en",
      charset: "UTF-8",
      metaCharset: "utf-8",
      viewport: "width=device-width, initial-scale=1.0",
      title: "velmora \u2014 liquid glass sidechain",
    });
  });

  it("styles itself with one inline style sheet and loads nothing but its module script", async () => {
    const refs = await read(() => ({
      styles: document.querySelectorAll("style").length,
      links: document.querySelectorAll("link").length,
      imports: [...document.styleSheets].flatMap((s) => [...s.cssRules]).filter((r) => r instanceof CSSImportRule || r instanceof CSSFontFaceRule).length,
      scripts: [...document.scripts].map((s) => [s.type, s.getAttribute("src")]),
      lastInBody: document.body.lastElementChild.outerHTML,
    }));
    assert.deepEqual(refs, {
      styles: 1,
      links: 0,
      imports: 0,
      scripts: [["module", "velmora.js"]],
      lastInBody: '<script type="module" src="velmora.js"></script>',
    });
  });

  it("holds the two blobs and then the plug-in box with its five areas in order", async () => {
    const frame = await read(() => ({
      body: [...document.body.children].filter((e) => e.tagName !== "SCRIPT").map((e) => e.className),
      areas: [...document.querySelector(".plugin").children].map((e) => e.className),
    }));
    assert.deepEqual(frame, {
      body: ["blob a", "blob b", "plugin"],
      areas: ["brand", "header", "left glass", "display", "presets glass"],
    });
  });
});

describe("elements the script finds", () => {
  // id, element, classes it must carry, and the container it must sit in
  const ELEMENTS = [
    ["rateSeg", "div", ["seg", "glass"], ".header"],
    ["modSeg", "div", ["seg", "glass", "mod"], ".header"],
    ["trigSeg", "div", ["seg", "glass"], ".header"],
    ["scDot", "span", ["scdot"], "#trigSeg"],
    ["dynBtn", "div", ["hero", "off"], ".header"],
    ["mixKnob", "div", ["knob-wrap"], ".left"],
    ["mixArc", "circle", [], "#mixKnob svg"],
    ["mixDot", "circle", [], "#mixKnob svg"],
    ["mixVal", "span", ["val"], ".left .mix"],
    ["bandTrack", "div", ["track"], ".left"],
    ["bandFill", "div", ["fill"], "#bandTrack"],
    ["bandHandle", "div", ["handle"], "#bandTrack"],
    ["swingTrack", "div", ["track"], ".left"],
    ["swingFill", "div", ["fill"], "#swingTrack"],
    ["swingHandle", "div", ["handle"], "#swingTrack"],
    ["nudgeTrack", "div", ["track", "bipolar"], ".left"],
    ["nudgeFill", "div", ["fill"], "#nudgeTrack"],
    ["nudgeHandle", "div", ["handle"], "#nudgeTrack"],
    ["wave", "g", [], ".display svg"],
    ["curveFillPath", "path", [], ".display svg"],
    ["curveLinePath", "path", [], ".display svg"],
    ["playhead", "line", [], ".display svg"],
    ["playDot", "circle", [], ".display svg"],
    ["handles", "g", [], ".display svg"],
    ["tiles", "div", ["tiles"], ".presets"],
    ["gateTile", "div", ["tile", "gate"], "#tiles"],
    ["saveBtn", "div", ["savebtn"], ".presets"],
    ["userTiles", "div", ["usertiles"], ".presets"],
    // gradients and filters the drawings paint with
    ["ring", "linearGradient", [], "#mixKnob svg defs"],
    ["ringglow", "filter", [], "#mixKnob svg defs"],
    ["curveStroke", "linearGradient", [], ".display svg defs"],
    ["curveFill", "linearGradient", [], ".display svg defs"],
    ["glow", "filter", [], ".display svg defs"],
  ];

  it("finds every id once, as the right element with its classes in its container", async () => {
    const found = await read(
      (table) =>
        table.map(([id, , , container]) => {
          const all = document.querySelectorAll(`[id="${id}"]`);
          const el = all[0];
          return el
            ? [id, el.localName, [...el.classList], el.parentElement.closest(container) !== null, all.length]
            : [id, "missing"];
        }),
      ELEMENTS
    );
    assert.deepEqual(
      found,
      ELEMENTS.map(([id, tag, classes]) => [id, tag, classes, true, 1])
    );
  });

  it("paints with gradients and filters that exist", async () => {
    const refs = await read(() =>
      [...document.querySelectorAll("[fill^='url('], [stroke^='url('], [filter^='url(']")].flatMap((el) =>
        ["fill", "stroke", "filter"]
          .map((a) => el.getAttribute(a))
          .filter((v) => v && v.startsWith("url("))
          .map((v) => [el.id || el.localName, v, document.getElementById(v.slice(5, -1))?.localName ?? "missing"])
      )
    );
    assert.deepEqual(refs, [
      ["mixArc", "url(#ring)", "linearGradient"],
      ["mixArc", "url(#ringglow)", "filter"],
      ["mixDot", "url(#ringglow)", "filter"],
      ["curveFillPath", "url(#curveFill)", "linearGradient"],
      ["curveLinePath", "url(#curveStroke)", "linearGradient"],
      ["curveLinePath", "url(#glow)", "filter"],
    ]);
  });
});

describe("segments, button and labels", () => {
  const OPTIONS = [
    ["rateSeg", "rate", ["1/16", "1/8", "1/4", "1/2", "1/1"]],
    ["trigSeg", "trig", ["SYNC", "MIDI", "AUDIO"]],
  ];
  for (const [seg, attr, values] of OPTIONS) {
    it(`#${seg} offers ${values.join(", ")} as options whose data-${attr} equals their text`, async () => {
      const opts = await read(
        ([s, a]) => [...document.querySelectorAll(`#${s} > *`)].map((o) => [o.className.replace(/ on$/, ""), o.getAttribute(`data-${a}`), o.textContent]),
        [seg, attr]
      );
      assert.deepEqual(opts, values.map((v) => ["opt", v, v]));
    });
  }

  it("#modSeg offers T for Triplet and the middle dot for Dotted, with its tooltip", async () => {
    const mod = await read(() => ({
      title: document.getElementById("modSeg").title,
      opts: [...document.querySelectorAll("#modSeg > *")].map((o) => [o.className, o.dataset.mod, o.textContent]),
    }));
    assert.deepEqual(mod, {
      title: "rhythm: T = triplet, dot = dotted",
      opts: [["opt", "Triplet", "T"], ["opt dot", "Dotted", "\u00b7"]],
    });
  });

  it("marks the default choices 1/4 and SYNC in the static picture", async () => {
    const lit = await read(() => [...document.querySelectorAll(".header .opt.on")].map((o) => o.textContent));
    assert.deepEqual(lit, ["1/4", "SYNC"]);
  });

  it("puts the sidechain dot inside the AUDIO option, after its text", async () => {
    const audio = await read(() => {
      const opt = document.querySelector("#trigSeg .opt[data-trig='AUDIO']");
      return [...opt.childNodes].map((n) => (n.nodeType === Node.TEXT_NODE ? n.data : `#${n.id}`));
    });
    assert.deepEqual(audio, ["AUDIO", "#scDot"]);
  });

  it("builds the dynamic button from its LED and two lines of text", async () => {
    const hero = await read(() => {
      const b = document.getElementById("dynBtn");
      return {
        parts: [...b.children].map((c) => c.className),
        main: b.querySelector(".txt .main")?.textContent,
        sub: b.querySelector(".txt .sub")?.textContent,
      };
    });
    assert.deepEqual(hero, { parts: ["led", "txt"], main: "DYNAMIC MODE", sub: "reacts to master" });
  });

  it("labels the mix readout and the three sliders", async () => {
    const labels = await read(() => ({
      mix: [...document.querySelector(".left .mix").children].map((c) => [c.className, c.textContent]),
      rows: ["bandTrack", "swingTrack", "nudgeTrack"].map((id) => {
        const tag = document.getElementById(id).previousElementSibling;
        return [tag.className, tag.textContent];
      }),
    }));
    assert.deepEqual(labels, {
      mix: [["lbl", "MIX"], ["val", "100%"]],
      rows: [["tag glass", "BAND"], ["tag glass", "SWING"], ["tag glass", "NUDGE"]],
    });
  });

  it("lays out six stock tiles with their icons, the first chosen, then the gate tile with its icon and tooltip", async () => {
    const tiles = await read(() =>
      [...document.getElementById("tiles").children].map((t) => [
        t.className,
        t.id,
        t.querySelector("svg")?.getAttribute("viewBox"),
        t.querySelector("svg path")?.getAttribute("d") ?? "",
        t.title,
      ])
    );
    // each stock icon is a polyline of 64 points
    const stock = tiles.slice(0, 6).map(([cls, id, box, d, title]) => [cls, id, box, (d.match(/[ML]/g) ?? []).length, title]);
    assert.deepEqual(stock, [
      ["tile on", "", "0 0 42 30", 64, ""],
      ...Array(5).fill(["tile", "", "0 0 42 30", 64, ""]),
    ]);
    assert.deepEqual(tiles[6], ["tile gate", "gateTile", "0 0 42 30", "M2,27 L11.5,27 L11.5,3 L21,3 L21,27 L30.5,27 L30.5,3 L40,3", "gate \u2014 Shift-drag to draw towers"]);
  });

  it("shows the save button's text with its full-width plus, and an empty user row", async () => {
    const row = await read(() => [document.getElementById("saveBtn").textContent, document.getElementById("userTiles").childNodes.length]);
    assert.deepEqual(row, ["\uff0b save shape", 0]);
  });
});

describe("the values before the script", () => {
  it("draws the mix knob at 100 %: arc dash 471 628 from the lower left, dot at the arc's end", async () => {
    const knob = await read(() => {
      const svg = document.querySelector("#mixKnob svg");
      const arc = document.getElementById("mixArc");
      const dot = document.getElementById("mixDot");
      return {
        viewBox: svg.getAttribute("viewBox"),
        order: [...svg.children].filter((c) => c.localName !== "defs").map((c) => c.id || c.localName),
        ring: ["cx", "cy", "r", "stroke-width"].map((a) => arc.getAttribute(a)),
        dash: arc.getAttribute("stroke-dasharray"),
        rotation: arc.getAttribute("transform"),
        cap: arc.getAttribute("stroke-linecap"),
        dot: ["cx", "cy", "r", "fill"].map((a) => dot.getAttribute(a)),
        text: document.getElementById("mixVal").textContent,
        // the disc and its cap are painted above the drawing
        discAfterDrawing: svg.compareDocumentPosition(document.querySelector("#mixKnob .knob .inner")) === Node.DOCUMENT_POSITION_FOLLOWING,
      };
    });
    assert.deepEqual(knob, {
      viewBox: "0 0 232 232",
      order: ["circle", "mixArc", "mixDot"],
      ring: ["116", "116", "100", "10"],
      dash: "471.0 628",
      rotation: "rotate(135 116 116)",
      cap: "round",
      dot: ["186.7", "186.7", "7", "#fff"],
      text: "100%",
      discAfterDrawing: true,
    });
  });

  it("fills band all the way, leaves swing empty and nudge empty at its centre, the handles there", async () => {
    const tracks = await read(() =>
      ["band", "swing", "nudge"].map((n) => {
        const t = document.getElementById(`${n}Track`).getBoundingClientRect();
        const f = document.getElementById(`${n}Fill`).getBoundingClientRect();
        const h = document.getElementById(`${n}Handle`).getBoundingClientRect();
        const at = (x) => Math.round(((x - t.left) / t.width) * 1000) / 1000;
        return { fillFrom: at(f.left), fillWidth: Math.round((f.width / t.width) * 1000) / 1000, handle: at(h.left + h.width / 2) };
      })
    );
    assert.deepEqual(tracks, [
      { fillFrom: 0, fillWidth: 1, handle: 1 },
      { fillFrom: 0, fillWidth: 0, handle: 0 },
      { fillFrom: 0.5, fillWidth: 0, handle: 0.5 },
    ]);
  });

  it("stretches the display drawing's layers over 860 x 300, one over another in painting order", async () => {
    const drawing = await read(() => {
      const layers = [...document.querySelectorAll(".display > svg")];
      const svg = document.querySelector(".display svg");
      return {
        viewBoxes: layers.map((l) => l.getAttribute("viewBox")),
        aspects: layers.map((l) => l.getAttribute("preserveAspectRatio")),
        boxes: new Set(layers.map((l) => JSON.stringify(l.getBoundingClientRect()))).size,
        // only the top layer, the handles', takes the pointer
        pointer: layers.map((l) => getComputedStyle(l).pointerEvents),
        grid: [...document.querySelectorAll(".display .grid-line")].map((l) => ["x1", "y1", "x2", "y2"].map((a) => l.getAttribute(a))),
        floor: ["x1", "y1", "x2", "y2"].map((a) => document.querySelector(".display .floor").getAttribute(a)),
        emptyGroups: [svg.ownerDocument.querySelector("#wave").childNodes.length, svg.querySelector("#handles").childNodes.length],
      };
    });
    assert.deepEqual(drawing, {
      viewBoxes: Array(4).fill("0 0 860 300"),
      aspects: Array(4).fill("none"),
      boxes: 1,
      pointer: ["auto", "none", "none", "none"],
      grid: [["215", "0", "215", "300"], ["430", "0", "430", "300"], ["645", "0", "645", "300"]],
      floor: ["0", "286", "860", "286"],
      emptyGroups: [0, 0],
    });
    assert.deepEqual(await paintingOrder(opened.page), [
      "line.grid-line", "line.grid-line", "line.grid-line", "line.floor",
      "wave", "curveFillPath", "curveLinePath", "playhead", "playDot", "handles",
    ]);
  });

  it("hides the box until the script has shown it", async () => {
    assert.equal(await read(() => getComputedStyle(document.querySelector(".plugin")).visibility), "hidden");
  });

  // What the page shows once the plug-in at its defaults has answered and sent a first frame
  // (phase 0, the first stock curve), against what the markup held before.
  it("holds what the page shows at the defaults", async () => {
    const shown = (page) =>
      page.evaluate(() => {
        const attrs = (sel, names) => names.map((n) => document.querySelector(sel).getAttribute(n));
        return {
          mix: [...attrs("#mixArc", ["stroke-dasharray"]), ...attrs("#mixDot", ["cx", "cy"]), document.getElementById("mixVal").textContent],
          tracks: ["band", "swing", "nudge"].map((n) => ["Fill", "Handle"].map((p) => {
            const style = document.getElementById(n + p).style;
            return [style.left || "0%", style.width || "-"];
          })),
          curve: [...attrs("#curveLinePath", ["d"]), ...attrs("#curveFillPath", ["d"])],
          playhead: [...attrs("#playhead", ["x1", "x2"]), ...attrs("#playDot", ["cx", "cy"])],
          // the preset box is the script's own, placed in the header
          on: [...document.querySelectorAll(".header .on:not(#presetBox *), #tiles .on")].map((el) => el.textContent || el.className),
          dynamicOff: document.getElementById("dynBtn").classList.contains("off"),
          icons: [...document.querySelectorAll("#tiles .tile path")].map((p) => p.getAttribute("d")),
        };
      });
    await session.with({ viewport: { width: 1600, height: 780 }, backend: { plugin: {} } }, async ({ page, native }) => {
      await page.waitForFunction(() => document.documentElement.classList.contains("shown"));
      await native.live({ phase: 0 });
      assert.deepEqual(await shown(opened.page), await shown(page));
    });
  });
});
