// The "liveState" frames the editor sends 30 times a second: curve, playhead and dot, the
// band-split waveform with its gliding display gain, the sidechain dot, the LED and the bar
// length of the gate grid.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { eventually, startSession } from "./support/browser.mjs";
import { X, attr, curvePaths, handles, outlineOf, parsePath, round1, shapesShown, towersOutline, yAt } from "./support/display.mjs";

let session;
before(async () => (session = await startSession()));
after(async () => session?.close());

const withPage = (backend, body) => session.with({ viewport: { width: 1600, height: 780 }, backend: { plugin: {}, ...backend } }, body);

const playhead = (page) =>
  page.evaluate(() => {
    const line = document.getElementById("playhead");
    const dot = document.getElementById("playDot");
    return {
      line: ["x1", "y1", "x2", "y2"].map((a) => round(Number(line.getAttribute(a)))),
      dot: ["cx", "cy"].map((a) => round(Number(dot.getAttribute(a)))),
    };
    function round(v) {
      return Math.round(v * 1000) / 1000;
    }
  });
const at = (x, y) => [Math.round(x * 1000) / 1000, Math.round(y * 1000) / 1000];

// Bars of a waveform path as [x, top, bottom].
const bars = (d) => {
  const cmds = parsePath(d);
  const out = [];
  for (let i = 0; i < cmds.length; i += 2) {
    assert.deepEqual([cmds[i][0], cmds[i + 1][0], cmds[i][1]], ["M", "L", cmds[i + 1][1]], `a vertical bar: ${d}`);
    out.push([cmds[i][1], cmds[i][2], cmds[i + 1][2]]);
  }
  return out;
};
const wave = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll("#wave > *")].map((p) => ({
      tag: p.localName,
      d: p.getAttribute("d"),
      stroke: p.getAttribute("stroke"),
      width: p.getAttribute("stroke-width"),
      cap: p.getAttribute("stroke-linecap"),
      fill: p.getAttribute("fill"),
    }))
  );
// A bar about the centre line 158 for a bin drawn at half-height a.
const bar = (x, a) => [round1(x), round1(158 - a), round1(158 + a)];

describe("curve, playhead and dot", () => {
  it("draws the frame's levels and puts the dot on the sample at or before the phase", () =>
    withPage({}, async ({ page, native }) => {
      await shapesShown(page);
      const curve = [0, 0.5, 1];
      // phase -> playhead x, dot level
      const cases = [
        [0.5, X(0.5), 0.5],
        [0.49, X(0.49), 0],
        [0.999, X(0.999), 0.5],
        [1.2, 834, 1],
        [-0.1, 26, 0],
      ];
      for (const [phase, x, level] of cases) {
        await native.live({ phase, curve });
        assert.deepEqual(await playhead(page), { line: [...at(x, 10), ...at(x, 290)], dot: at(x, yAt(level)) }, `phase ${phase}`);
      }
      assert.deepEqual(await curvePaths(page), outlineOf([[26, 286], [430, 155], [834, 24]]));
    }));

  it("takes frames with members missing or malformed: only what is there is drawn", () =>
    withPage({}, async ({ page, native }) => {
      await shapesShown(page);
      await native.live({ phase: 0.25, curve: [0.2, 0.2] });
      const first = { lines: await curvePaths(page), head: await playhead(page) };
      assert.deepEqual(first.head, { line: [...at(228, 10), ...at(228, 290)], dot: at(228, yAt(0.2)) });

      // no curve: the playhead moves, the dot stays, the line stays
      await native.live({ phase: 0.75, curve: undefined });
      assert.deepEqual(await playhead(page), { line: [...at(632, 10), ...at(632, 290)], dot: first.head.dot });
      assert.deepEqual(await curvePaths(page), first.lines);
      // an empty curve draws nothing and leaves the dot
      await native.live({ phase: 0.5, curve: [] });
      assert.deepEqual((await playhead(page)).dot, first.head.dot);
      assert.deepEqual(await curvePaths(page), first.lines);
      // no phase, or a phase that is no number: the playhead stays
      await native.live({ phase: undefined, curve: [0.9, 0.9] });
      await native.live({ phase: "0.1", curve: [0.9, 0.9] });
      assert.deepEqual((await playhead(page)).line, [...at(430, 10), ...at(430, 290)]);
      assert.deepEqual(await curvePaths(page), outlineOf([[26, yAt(0.9)], [834, yAt(0.9)]]));
      // nothing at all, or a payload of the wrong kind
      await native.emit("liveState", null);
      await native.emit("liveState", 5);
      await native.live({ phase: undefined, curve: undefined, wlo: undefined, whi: undefined, gain: undefined, sc: undefined, barQuarters: undefined });
      assert.deepEqual((await playhead(page)).line, [...at(430, 10), ...at(430, 290)]);
    }));

  it("shows the page's own towers in step mode, while the dot rides the processor's samples", () =>
    withPage({ relays: { rate: { index: 2 } } }, async ({ page, native }) => {
      await shapesShown(page);
      await page.click("#gateTile");
      const gate = [[0, 0], [0.25, 1], [0.5, 0], [0.75, 1]];
      await eventually(async () => (await handles(page)).length, 4);
      await native.live({ phase: 0.5, curve: [0.3, 0.3, 0.3] });
      assert.deepEqual(await curvePaths(page), towersOutline(gate));
      assert.deepEqual((await playhead(page)).dot, at(430, yAt(0.3)));
      assert.equal((await handles(page)).length, 4, "handles redrawn with the frame");
    }));
});

describe("waveform", () => {
  it("draws the high band behind the low band as round-capped bars, scaled by the gliding display gain", () =>
    withPage({}, async ({ page, native }) => {
      await shapesShown(page);
      assert.deepEqual(await wave(page), [], "nothing before the first frame");
      const wlo = [0.5, 0.5, 0, 0.002];
      const whi = [0.25, 0, -0.3, 0.01];
      await native.live({ wlo, whi });
      // peak 0.5: the gain moves 8 % of the way from 1 towards 0.82 / 0.5
      const g1 = 1 + (0.82 / 0.5 - 1) * 0.08;
      const [high, low] = await wave(page);
      assert.deepEqual(
        [high, low].map(({ d, ...look }) => look),
        [
          { tag: "path", stroke: "rgba(126,170,255,0.34)", width: "5", cap: "round", fill: "none" },
          { tag: "path", stroke: "rgba(255,120,146,0.62)", width: "5", cap: "round", fill: "none" },
        ]
      );
      // bins shorter than 0.4 (0.002 x g1 x 104 = 0.22) are left out; 0.01 x g1 x 104 = 1.09 is drawn
      assert.deepEqual(bars(low.d), [bar(X(0), 0.5 * g1 * 104), bar(X(1 / 3), 0.5 * g1 * 104)]);
      assert.deepEqual(bars(high.d), [bar(X(0), 0.25 * g1 * 104), bar(X(1), 0.01 * g1 * 104)]);

      // the gain carries over; silence leaves it where it was
      await native.live({ wlo: [0, 0, 0.001, 0], whi: [0.001, 0, 0, 0] });
      assert.equal((await wave(page)).length, 2, "the two paths are reused");
      assert.deepEqual((await wave(page)).map((p) => p.d), ["", ""]);
      await native.live({ wlo: [0.2, 0, 0, 0], whi: [0, 0, 0, 0] });
      // 0.82 / 0.2 = 4.1 is held to 3.2
      const g2 = g1 + (3.2 - g1) * 0.08;
      assert.deepEqual(bars((await wave(page))[1].d), [bar(26, 0.2 * g2 * 104)]);
    }));

  it("raises a quiet signal at most 3.2 times and lowers a loud one to at least 0.25 times", () =>
    withPage({}, async ({ page }) => {
      await shapesShown(page);
      const settle = (wlo) =>
        page.evaluate((lo) => {
          for (let i = 0; i < 400; i++) window.__velmoraNative.emit("liveState", { wlo: lo, whi: lo.map(() => 0) });
          return document.querySelectorAll("#wave path")[1].getAttribute("d");
        }, wlo);
      const quiet = bars(await settle([0.01, 0.005]));
      assert.ok(Math.abs(quiet[0][2] - 158 - 0.01 * 3.2 * 104) < 0.06, `quiet bar ${JSON.stringify(quiet)}`);
      const loud = bars(await settle([4, 2]));
      assert.deepEqual(loud, [bar(26, 104), bar(834, 0.5 * 104)]);
    }));
});

describe("indicators", () => {
  // The LED's look as the browser computes it, against the same look set on a probe.
  const led = (page) =>
    page.evaluate(() => {
      const s = getComputedStyle(document.querySelector("#dynBtn .led"));
      return [s.transform, s.backgroundImage, s.boxShadow];
    });
  const looksLike = (page, transform, background, shadow) =>
    page.evaluate(
      ([t, b, sh]) => {
        const probe = document.createElement("span");
        probe.style.transform = t;
        probe.style.background = b;
        probe.style.boxShadow = sh;
        document.body.appendChild(probe);
        const s = getComputedStyle(probe);
        const out = [s.transform, s.backgroundImage, s.boxShadow];
        probe.remove();
        return out;
      },
      [transform, background, shadow]
    );
  const LIT = "radial-gradient(circle at 35% 30%, #fff, #ffd98a)";
  const UNLIT = "radial-gradient(circle at 35% 30%, rgba(255,255,255,0.75), rgba(180,150,160,0.55))";

  it("pulses the LED with the duck while dynamic mode is on, and rests it while off", () =>
    withPage({ relays: { dynamic: { value: true } } }, async ({ page, native }) => {
      await page.waitForFunction(() => !document.getElementById("dynBtn").classList.contains("off"));
      // gain -> scale, glow radius, glow alpha
      const cases = [
        [0, "1.7", 22, "1"],
        [0.5, "1.35", 14, "0.78"],
        [0.75, "1.175", 10, "0.66"],
        [1.3, "1", 6, "0.55"],
        [undefined, "1", 6, "0.55"],
      ];
      for (const [gain, scale, radius, alpha] of cases) {
        await native.live({ gain });
        assert.deepEqual(
          await led(page),
          await looksLike(page, `scale(${scale})`, LIT, `0 0 ${radius}px rgba(255,236,180,${alpha}), 0 0 4px #fff`),
          `gain ${gain}`
        );
      }
      await native.automate("dynamic", false);
      await page.waitForFunction(() => document.getElementById("dynBtn").classList.contains("off"));
      await native.live({ gain: 0 });
      assert.deepEqual(await led(page), await looksLike(page, "scale(0.9)", UNLIT, "none"));
    }));

  it("lights the sidechain dot exactly while a frame says a sidechain is connected", () =>
    withPage({}, async ({ page, native }) => {
      const lit = () => page.evaluate(() => document.getElementById("scDot").classList.contains("lit"));
      for (const [sc, expected] of [[true, true], [false, false], [true, true], ["yes", false], [true, true], [undefined, false]]) {
        await native.live({ sc });
        assert.equal(await lit(), expected, `sc ${sc}`);
      }
    }));

  it("takes the bar length for the gate grid from every frame with a positive number", () =>
    withPage({ relays: { rate: { index: 2 } } }, async ({ page, native }) => {
      await shapesShown(page);
      const starterTowers = async () => {
        await page.click("#gateTile");
        return (await handles(page)).length;
      };
      assert.equal(await starterTowers(), 4);
      await native.live({ barQuarters: 3 });
      assert.equal(await starterTowers(), 3);
      for (const barQuarters of [0, -2, "6", undefined, null]) await native.live({ barQuarters });
      assert.equal(await starterTowers(), 3, "ignored: zero, negative, not a number, missing");
      await native.live({ barQuarters: 7 });
      assert.equal(await starterTowers(), 7);
    }));
});

describe("curve samples on screen", () => {
  it("draws the 160 published samples, the last back at the cycle's starting level", () =>
    withPage({}, async ({ page, native }) => {
      await shapesShown(page);
      await native.live();
      const line = parsePath(await attr(page, "curveLinePath", "d"));
      assert.equal(line.length, 160);
      assert.deepEqual(line.at(-1), ["L", 834, line[0][2]]);
      assert.deepEqual(line[0], ["M", 26, 286], "the first stock shape starts closed");
    }));
});

// The page under a still picture: the editor keeps sending the same frame, and each one
// that changes nothing must leave the document alone, or the view lays out and paints anew.
describe("frames that change nothing", () => {
  // Every change to the document from here on, as [target, attribute or kind].
  const watch = (page) =>
    page.evaluate(() => {
      window.seenChanges = [];
      new MutationObserver((records) =>
        window.seenChanges.push(...records.map((r) => [r.target.id || `${r.target.parentNode?.id}>${r.target.localName}`, r.attributeName ?? r.type]))
      ).observe(document, { subtree: true, attributes: true, childList: true, characterData: true });
    });
  const changes = (page) => page.evaluate(() => new Promise((done) => setTimeout(() => done(window.seenChanges.splice(0)), 50)));

  // frame, mode: what a repeat of the same frame changes (nothing), and what the next frame
  // with the phase moved on changes (the playhead and its dot alone). The waveform's display
  // gain glides over many frames towards the music's level; once there, it stands still too.
  const silence = { wlo: Array(128).fill(0), whi: Array(128).fill(0) };
  const cases = [
    ["a stopped host", { phase: 0.3, gain: 1, det: 0, thr: 0, trig: 0, pattern: 0, edited: 0, ...silence }, {}],
    ["dynamic mode lit, a pattern playing", { phase: 0.3, gain: 0.4, pattern: 2, edited: 2, ...silence }, { relays: { dynamic: { value: true } } }],
    ["a gate", { phase: 0.3, ...silence }, { gate: true }],
    ["music held still, its display gain settled", { phase: 0.3 }, { settle: 300 }],
  ];
  for (const [name, frame, { relays, gate, settle = 2 }] of cases) {
    it(`leaves the document alone on a repeated frame, and moves only the playhead on a new phase: ${name}`, () =>
      withPage({ relays }, async ({ page, native }) => {
        await shapesShown(page);
        // every first answer in (the box shows once they are), so none lands while watching
        await page.waitForSelector("html.shown", { state: "attached" });
        if (gate) {
          await page.click("#gateTile");
          // the plug-in's answers to the click redraw the tiles: they are in before watching
          await eventually(async () => (await native.calls("setCustomCurve")).length > 0 && (await page.evaluate(() => document.getElementById("gateTile").classList.contains("on"))), true);
          await page.waitForTimeout(200);
        }
        for (let i = 0; i < settle; i++) await native.live(frame);
        await watch(page);
        for (let i = 0; i < 3; i++) await native.live(frame);
        assert.deepEqual(await changes(page), []);
        await native.live({ ...frame, phase: 0.55 });
        const moved = new Set((await changes(page)).map(([target]) => target));
        assert.deepEqual([...moved].sort(), ["playDot", "playhead"]);
      }));
  }
});
