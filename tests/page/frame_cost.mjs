// Frame cost of the editor page: how long Chromium's page takes to handle one "liveState"
// frame while the user is dragging on the curve display. A measurement, not a test; the
// budget is 2 ms per frame (the editor sends 30 frames a second).
//
//   node tests/page/frame_cost.mjs [frames]      (default 300 frames per scenario)
//
// Needs what run.sh needs (npm ci done, /usr/bin/chromium, VELMORA_JUCE_JS_DIR when the
// framework's library is not in deps/). Each frame is a realistic payload: the 160 samples
// of the curve being dragged (as the processor would publish them), 128 + 128 waveform bins
// of a pumping mix, the phase advancing, sidechain, bar length and gain. Between frames the
// pointer moves (real input events), so every frame finds the drag's work done before it:
// new nodes sent, handles rebuilt.
//
// Per frame, in the page: "handler" is the bridge's JSON parse of the event plus the page's
// listener; "with style and layout" adds the style recalculation and layout it causes,
// forced at once. Paint and compositing happen after and are not included. Chromium rounds
// performance.now() to 0.1 ms here, and on a busy machine the worst frames mostly measure
// the scheduler: compare medians, and run it on a quiet machine for the tails.
// Scenarios: a smooth stock shape with a node being dragged, and a 16-tower gate being
// painted with Shift.
import { startSession } from "./support/browser.mjs";
import { musicFrame } from "./support/backend.mjs";
import { clientOfCurve, handles } from "./support/display.mjs";

const FRAMES = Number(process.argv[2] ?? 300);
const WARM_UP = 30;

// Sends one frame and times it inside the page.
const timeFrame = (page, json) =>
  page.evaluate((j) => {
    const t0 = performance.now();
    window.__JUCE__.backend.emitByBackend("liveState", j);
    const t1 = performance.now();
    document.querySelector(".display svg").getBoundingClientRect();
    return [t1 - t0, performance.now() - t0];
  }, json);

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return { median: sorted[Math.floor(sorted.length / 2)], p95: sorted[Math.floor(sorted.length * 0.95)], worst: sorted.at(-1) };
};

async function scenario(session, name, { relays, start, path }) {
  const { page, native, close } = await session.open({ backend: { plugin: {}, relays: { dynamic: { value: true }, ...relays } } });
  try {
    await page.waitForFunction(() => document.querySelector("#tiles .tile path")?.getAttribute("d"));
    await start(page);
    const handler = [];
    const full = [];
    for (let i = 0; i < WARM_UP + FRAMES; i++) {
      const p = await clientOfCurve(page, ...path(i));
      await page.mouse.move(p.x, p.y);
      const table = await native.activeTable();
      const json = JSON.stringify(musicFrame(table, { phase: (i % 90) / 90 }));
      const [h, f] = await timeFrame(page, json);
      if (i >= WARM_UP) handler.push(h), full.push(f);
    }
    await page.mouse.up();
    const nodes = (await handles(page)).length;
    return { name, frames: FRAMES, handles: nodes, handler: stats(handler), withStyleAndLayout: stats(full) };
  } finally {
    await close();
  }
}

const session = await startSession();
try {
  const results = [
    await scenario(session, "smooth shape, node drag", {
      relays: {},
      async start(page) {
        const [x, y] = (await handles(page))[2];
        const c = await clientOfCurve(page, (x - 26) / 808, (286 - y) / 262);
        await page.mouse.move(c.x, c.y);
        await page.mouse.down();
      },
      path: (i) => [0.5 + 0.3 * Math.sin(i / 17), 0.5 + 0.4 * Math.cos(i / 11)],
    }),
    await scenario(session, "16-tower gate, Shift-paint", {
      relays: { rate: { index: 0 } },
      async start(page) {
        await page.click("#gateTile");
        const c = await clientOfCurve(page, 0.02, 0.5);
        await page.mouse.move(c.x, c.y);
        await page.keyboard.down("Shift");
        await page.mouse.down();
        await page.keyboard.up("Shift");
      },
      path: (i) => [(i % 100) / 100, 0.5 + 0.45 * Math.sin(i / 5)],
    }),
  ];
  const ms = (v) => `${v.toFixed(3)} ms`;
  for (const r of results) {
    console.log(`${r.name}: ${r.frames} frames, ${r.handles} handles`);
    for (const key of ["handler", "withStyleAndLayout"])
      console.log(`  ${key.padEnd(20)} median ${ms(r[key].median)}  p95 ${ms(r[key].p95)}  worst ${ms(r[key].worst)}`);
  }
  const worst = Math.max(...results.map((r) => r.withStyleAndLayout.median));
  console.log(`budget 2 ms per frame: ${worst <= 2 ? "met" : "NOT met"} (largest median ${ms(worst)})`);
} finally {
  await session.close();
}
