import { startSession } from "./support/browser.mjs";
import { musicFrame } from "./support/backend.mjs";
const [w, h, out, mode] = process.argv.slice(2);
const s = await startSession();
const o = await s.open({ viewport: { width: Number(w), height: Number(h) }, backend: { relays: { dynamic: { value: true }, mix: { value: 0.79 }, band: { value: 0.62 }, swing: { value: 0.2 }, nudge: { value: 0.1 } }, plugin: { userShapes: [
      { nodes: [[0, 0], [0.25, 1], [0.5, 0.3], [0.75, 1]], interp: "step", name: "stutter" },
      { nodes: [[0, 1], [0.35, 0.1], [0.7, 0.8], [1, 1]], interp: "smooth" },
      { nodes: [[0, 0.2], [0.5, 1], [1, 0.2]], interp: "smooth" }], patterns: { 2: { curve: 2 }, 4: { curve: 6, custom: { nodes: [[0,0],[0.25,1],[0.5,0],[0.75,1]], interp: "step" } } } } } });
const { page, native } = o;
page.on("console", (m) => console.log("console:", m.text()));
await page.waitForFunction(() => document.querySelector("#tiles .tile path")?.getAttribute("d") && document.querySelector(".usertile"));
const table = await native.activeTable();
for (let i = 0; i <= 60; i++) await native.emit("liveState", { ...musicFrame(table, { phase: (i / 60) * 0.62 }), bpm: 120 });
if (mode === "hover") await page.mouse.move(Number(w)/2, Number(h)/2);
if (mode === "drag") {
  const c = await page.evaluate(() => { const r = document.querySelectorAll("#handles circle")[2].getBoundingClientRect(); return { x: r.x + r.width/2, y: r.y + r.height/2 }; });
  await page.mouse.move(c.x, c.y); await page.mouse.down(); await page.mouse.move(c.x + 30, c.y + 40);
}
await page.waitForTimeout(300);
await page.screenshot({ path: out });
console.log(JSON.stringify(o.errors.map(String)));
await o.close(); await s.close();
