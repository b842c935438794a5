// Helpers for tests that work on the page's drawings: the display's coordinate mappings,
// pointer positions for gestures, and readers of paths, handles and native calls.
import { eventually } from "./browser.mjs";

// The display drawing's mappings: phase to x, level to y in its 860 x 300 user space.
const clamp = (v) => Math.max(0, Math.min(1, v));
export const X = (p) => 26 + 808 * clamp(p);
export const yAt = (v) => 286 - 262 * clamp(v);

// The client position of a point of the display's user space (the drawing stretches to its
// box without keeping its aspect ratio).
export async function clientAt(page, vx, vy) {
  const r = await page.evaluate(() => document.querySelector(".display svg").getBoundingClientRect().toJSON());
  return { x: r.left + (vx / 860) * r.width, y: r.top + (vy / 300) * r.height };
}

// The client position of curve point (p, v); p and v may lie outside [0, 1].
export const clientOfCurve = (page, p, v) => clientAt(page, 26 + 808 * p, 286 - 262 * v);

// The display drawing's parts in painting order: its layers (the svg elements over one
// another, all of one size) bottom to top by their stacking, each layer's children in order;
// each part is named by its id, or as element.class.
export const paintingOrder = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll(".display > svg")]
      .map((svg, i) => ({ svg, z: Number(getComputedStyle(svg).zIndex) || 0, i }))
      .sort((a, b) => a.z - b.z || a.i - b.i)
      .flatMap(({ svg }) => [...svg.children].filter((c) => c.localName !== "defs"))
      .map((c) => c.id || `${c.localName}.${c.getAttribute("class")}`)
  );

// The centre of an element, in client pixels.
export async function centreOf(page, selector) {
  const r = await page.evaluate((s) => document.querySelector(s).getBoundingClientRect().toJSON(), selector);
  return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
}

// The curve handles as [cx, cy] numbers, in node order, with their data-node indices checked.
export const handles = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll("#handles circle")].map((c, i) => {
      if (c.getAttribute("data-node") !== String(i) || c.getAttribute("class") !== "node" || c.getAttribute("r") !== "7")
        throw new Error(`handle ${i} is malformed: ${c.outerHTML}`);
      return [Number(c.getAttribute("cx")), Number(c.getAttribute("cy"))];
    })
  );

// Where the handles of a node list must sit, rounded to one decimal as the page writes them.
export const handlesOf = (nodes) => nodes.map(([x, y]) => [round1(X(x)), round1(yAt(y))]);
export const round1 = (v) => Number(v.toFixed(1));

// A path's commands as [letter, numbers...], whatever the spacing.
export function parsePath(d) {
  return [...(d ?? "").matchAll(/([MLHVZ])([^MLHVZ]*)/gi)].map(([, c, rest]) => [
    c,
    ...rest
      .trim()
      .split(/[\s,]+/)
      .filter(Boolean)
      .map(Number),
  ]);
}

export const attr = (page, id, name) => page.evaluate(([i, n]) => document.getElementById(i)?.getAttribute(n), [id, name]);

// The curve line and fill as parsed paths.
export async function curvePaths(page) {
  return {
    line: parsePath(await attr(page, "curveLinePath", "d")),
    fill: parsePath(await attr(page, "curveFillPath", "d")),
  };
}

// The expected paths through drawing points: the line, and the fill from the floor up to the
// points and back down.
export function outlineOf(points) {
  const line = points.map(([x, y], i) => [i ? "L" : "M", round1(x), round1(y)]);
  const fill = [["M", 26, 286], ...line.map(([, x, y]) => ["L", x, y]), ["L", 834, 286], ["Z"]];
  return { line, fill };
}

// The step curve of towers [x, y] (sorted by x), as the display must draw it.
export function towersOutline(towers) {
  const points = [[X(0), yAt(towers[0][1])]];
  for (let i = 1; i < towers.length; i++) points.push([X(towers[i][0]), yAt(towers[i - 1][1])], [X(towers[i][0]), yAt(towers[i][1])]);
  points.push([X(1), yAt(towers.at(-1)[1])]);
  return outlineOf(points);
}

// The arguments of every "setCustomCurve" call the page made, in order.
export async function customCalls(native) {
  return (await native.calls("setCustomCurve")).map((c) => ({ nodes: c.params[0], options: c.params[1] }));
}

export async function lastCustom(native) {
  return (await customCalls(native)).at(-1);
}

// Waits until the page has bound its controls and the stock shapes have arrived (the first
// stock tile shows an icon).
export async function shapesShown(page) {
  await page.waitForFunction(() => document.querySelector("#tiles .tile path")?.getAttribute("d"), null, { timeout: 5000 });
}

// Waits until the curve choice the page shows (the lit tile, or none) is `index`.
export async function curveShown(native, index) {
  await eventually(() => native.current("curve"), index);
}

// Node lists compared with a tolerance (pointer positions carry pixel rounding).
export function assertNodesNear(assert, actual, expected, tolerance = 0.004, what = "nodes") {
  assert.equal(actual.length, expected.length, `${what}: ${JSON.stringify(actual)}`);
  actual.forEach(([x, y], i) => {
    const [ex, ey] = expected[i];
    assert.ok(
      Math.abs(x - ex) <= tolerance && Math.abs(y - ey) <= tolerance,
      `${what}[${i}] = ${x},${y}, expected ${ex},${ey} (${JSON.stringify(actual)})`
    );
  });
}
