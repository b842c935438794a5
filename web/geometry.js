// Where things sit in the page's drawings: the curve display's mapping between curve space
// (position and level, each 0..1) and the drawing's user space, the shape icons' mapping, and
// how coordinates are written into path data.

export const clamp = (v, lo = 0, hi = 1) => Math.max(lo, Math.min(hi, v));

// Drawing coordinates are written with one decimal: plenty for the view boxes and short text.
export const f1 = (v) => v.toFixed(1);

// The display drawing's user space, its view box in index.html. The curve spans PAD_X to
// VIEW_WIDTH - PAD_X and stands on the floor line, a level of 1 reaching LEVEL_HEIGHT above it.
export const VIEW_WIDTH = 860;
export const VIEW_HEIGHT = 300;
const PAD_X = 26;
const CURVE_WIDTH = VIEW_WIDTH - 2 * PAD_X;
export const FLOOR = 286;
const LEVEL_HEIGHT = 262;

// A position in the cycle and a level as drawing coordinates.
export const X = (p) => PAD_X + clamp(p) * CURVE_WIDTH;
export const yAt = (v) => FLOOR - clamp(v) * LEVEL_HEIGHT;

// The curve point under a pointer, given the drawing's on-screen rectangle: the inverse of X
// and yAt. The drawing stretches without keeping its aspect ratio, so each axis maps linearly.
export function curvePointAt(clientX, clientY, rect) {
  if (!rect.width || !rect.height) return { x: 0, y: 0 };
  const vx = ((clientX - rect.left) / rect.width) * VIEW_WIDTH;
  const vy = ((clientY - rect.top) / rect.height) * VIEW_HEIGHT;
  return { x: clamp((vx - PAD_X) / CURVE_WIDTH), y: clamp((FLOOR - vy) / LEVEL_HEIGHT) };
}

// Levels 0..1 in a 42 x 30 shape icon: x 2..40, y 27 (silence) up to 3 (no ducking).
export const iconPoint = (t, v) => [2 + 38 * t, 27 - 24 * clamp(v)];

// "M a L b L c ..." through points given as [x, y] numbers.
export const polyline = (points) => points.map(([x, y], i) => `${i ? "L" : "M"}${f1(x)},${f1(y)}`).join(" ");

// The position of sample i of n spread evenly over [0, 1]; a single sample sits at 0.
export const spread = (i, n) => (n > 1 ? i / (n - 1) : 0);
