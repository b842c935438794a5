// While a node is dragged or a tower painted, its place and level over the display: where in
// the cycle it sits, in beats from the cycle's start, its level and the gain that level gives
// at the mix and depth set (see levels.js).
import { byId } from "./dom.js";
import { VIEW_HEIGHT, VIEW_WIDTH, X, clamp, yAt } from "./geometry.js";
import { beatsText, decibels, secondsText } from "./values.js";

// Between the bubble and the handle it tells of, and the display's edges.
const CLEARANCE = 12;
const EDGE = 8;
// The strip of patterns along the display's top edge, which the bubble keeps below.
const STRIP_BOTTOM = 20;

export function createNodeReadout({ timing, levels }) {
  const bubble = byId("nodeTip");
  const display = bubble?.closest(".display");
  const svg = display?.querySelector("svg");
  if (!bubble || !svg) return { show() {}, hide() {} };

  return {
    show(node) {
      const q = timing.quartersPerCycle();
      // Free in Hz, the place is in seconds, as no beat holds still.
      const place = timing.inHz()
        ? `${secondsText(clamp(node.x) / timing.hz())} of ${secondsText(1 / timing.hz())}`
        : `${(clamp(node.x) * q).toFixed(2)} of ${beatsText(q)} beat${q === 1 ? "" : "s"}`;
      bubble.textContent =
        `${place} \u00b7 ` +
        `${Math.round(clamp(node.y) * 100)} % \u00b7 ${decibels(levels.gainAt(node.y))}`;
      bubble.classList.add("shown");
      // In the display's own (unscaled) pixels, from where the drawing is on screen.
      const host = display.getBoundingClientRect();
      const r = svg.getBoundingClientRect();
      const s = display.offsetWidth > 0 ? host.width / display.offsetWidth : 1;
      const x = (r.left - host.left + (X(node.x) / VIEW_WIDTH) * r.width) / s;
      const y = (r.top - host.top + (yAt(node.y) / VIEW_HEIGHT) * r.height) / s;
      const w = bubble.offsetWidth;
      const h = bubble.offsetHeight;
      const above = y - CLEARANCE - h;
      bubble.style.left = `${clamp(x - w / 2, EDGE, display.clientWidth - w - EDGE).toFixed(1)}px`;
      bubble.style.top = `${(above >= STRIP_BOTTOM ? above : y + CLEARANCE).toFixed(1)}px`;
    },
    hide() {
      bubble.classList.remove("shown");
    },
  };
}
