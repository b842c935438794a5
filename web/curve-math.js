// Curves as the processor reads them: node records and the two ways it plays between nodes.
// The editor, the shape icons and the user shapes all sample curves with these.
import { clamp } from "./geometry.js";

// Nodes travel as [x, y] pairs, but a stored record may hold {x, y} objects; a missing or
// non-numeric coordinate reads as 0, as it does in the processor.
const num = (v) => (Number.isFinite(Number(v)) ? Number(v) : 0);
export const toPoint = (n) => (Array.isArray(n) ? { x: num(n[0]), y: num(n[1]) } : { x: num(n?.x), y: num(n?.y) });
export const toPair = (n) => [n.x, n.y];

// A curve record's nodes as points; none when it holds no list.
export const recordNodes = (record) => (Array.isArray(record?.nodes) ? record.nodes.map(toPoint) : []);

// Each node's level holds until the next node; before the first node its level holds too,
// as in the processor's step table.
export function stepValAt(nodes, p) {
  if (!nodes.length) return 1;
  let s = 0;
  while (s + 1 < nodes.length && p >= nodes[s + 1].x) s++;
  return clamp(nodes[s].y);
}

// Uniform Catmull-Rom on the levels, the same spline the processor builds its smooth table
// from, so icons look like what plays.
export function catmull(nodes, p) {
  const n = nodes.length;
  if (n < 2) return 1;
  let s = 0;
  while (s + 1 < n && p > nodes[s + 1].x) s++;
  const P0 = nodes[Math.max(s - 1, 0)];
  const P1 = nodes[s];
  const P2 = nodes[Math.min(s + 1, n - 1)];
  const P3 = nodes[Math.min(s + 2, n - 1)];
  const seg = Math.max(0.00001, P2.x - P1.x);
  const u = clamp((p - P1.x) / seg);
  return clamp(
    0.5 *
      (2 * P1.y +
        (P2.y - P0.y) * u +
        (2 * P0.y - 5 * P1.y + 4 * P2.y - P3.y) * u * u +
        (3 * P1.y - P0.y - 3 * P2.y + P3.y) * u * u * u)
  );
}
