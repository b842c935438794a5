// The display's scale, faint and out of the curve's way: under the floor line, the cycle's
// beats (a tick at every sixteenth, the beats numbered, the cycle's length at its end), or
// over a cycle of more than a bar its bars, or in Hz its length in seconds; in
// the margin right of the drawing, the gain the levels give at the mix and depth set.
import { byId } from "./dom.js";
import { VIEW_HEIGHT, VIEW_WIDTH, X, yAt } from "./geometry.js";
import { beatsText, secondsText } from "./values.js";

const MINUS = "\u2212";
// Gains marked on the level scale, in dB, where the mix and depth let the curve reach them;
// marks closer than this (in the drawing's units) to the one below are left out.
const DB_MARKS = [0, -6, -12, -24];
const MIN_MARK_GAP = 28;
// Sixteenths are ticked only while there are few enough to tell apart.
const MOST_TICKS = 32;

const across = (p) => `${((X(p) / VIEW_WIDTH) * 100).toFixed(2)}%`;
const down = (v) => `${((yAt(v) / VIEW_HEIGHT) * 100).toFixed(2)}%`;
const beats = (n) => `${beatsText(n)} beat${n === 1 ? "" : "s"}`;

// `timing` gives the cycle's length, `levels` the gain of a level (see levels.js). Returns
// refresh, which redraws the scale when what it shows has changed.
export function bindDisplayScale({ timing, levels }) {
  const scale = byId("displayScale");
  if (!scale) return { refresh() {} };
  let shown = null;

  // A cycle longer than a bar: its bars numbered, a faint line across the drawing at each
  // (a gate's grid per bar), and its beats ticked while few enough.
  function barMarks(q, bar) {
    const marks = [];
    const beatsShown = q <= MOST_TICKS;
    for (let b = 1; b < q - 1e-9 && beatsShown; b++) {
      if (Math.abs(b / bar - Math.round(b / bar)) > 1e-9) marks.push(`<span class="tick" style="left:${across(b / q)}"></span>`);
    }
    const bars = q / bar;
    for (let k = 0; k < bars - 1e-9; k++) {
      const at = across((k * bar) / q);
      if (k > 0) marks.push(`<span class="barline" style="left:${at}"></span>`);
      marks.push(`<span class="tick beat" style="left:${at}"></span><span class="beatno" style="left:${at}">${k + 1}</span>`);
    }
    const whole = Math.abs(bars - Math.round(bars)) < 1e-9;
    marks.push(`<span class="beatno end" style="left:${across(1)}">${whole ? Math.round(bars) : beatsText(bars)} bars</span>`);
    return marks;
  }

  // Free in Hz: the cycle's length in seconds alone, as no beat holds still in it.
  const secondsMark = (hz) => [`<span class="beatno end" style="left:${across(1)}">${secondsText(1 / hz)}</span>`];

  function beatMarks(q) {
    const marks = [];
    const sixteenths = Math.ceil(q * 4 - 1e-9);
    for (let k = 0; k < sixteenths && sixteenths <= MOST_TICKS; k++) {
      if (k % 4 !== 0) marks.push(`<span class="tick" style="left:${across(k / 4 / q)}"></span>`);
    }
    for (let b = 0; b < q - 1e-9; b++) {
      marks.push(`<span class="tick beat" style="left:${across(b / q)}"></span><span class="beatno" style="left:${across(b / q)}">${b + 1}</span>`);
    }
    marks.push(`<span class="beatno end" style="left:${across(1)}">${beats(q)}</span>`);
    return marks;
  }

  function levelMarks() {
    const floorGain = levels.gainAt(0);
    const reach = 1 - floorGain;
    const marks = [];
    let lastY = yAt(0);
    const floorDb = Math.round(-20 * Math.log10(Math.max(floorGain, 1e-6)));
    const floorText = floorGain <= 1e-6 ? `${MINUS}\u221e` : floorDb === 0 ? "0" : `${MINUS}${floorDb}`;
    marks.push(`<span class="db" style="top:${down(0)}">${floorText}</span>`);
    for (const db of [...DB_MARKS].reverse()) {
      // Without a duck every level gives 0 dB.
      if (reach <= 0 && db !== 0) continue;
      const level = reach > 0 ? 1 - (1 - 10 ** (db / 20)) / reach : 1;
      if (level < 0 || level > 1 || lastY - yAt(level) < MIN_MARK_GAP) continue;
      lastY = yAt(level);
      marks.push(`<span class="db" style="top:${down(level)}">${db === 0 ? "0 dB" : `${MINUS}${-db}`}</span>`);
    }
    return marks;
  }

  function cycleMarks() {
    if (timing.inHz()) return secondsMark(timing.hz());
    const q = timing.quartersPerCycle();
    const bar = timing.barQuarters();
    return q > bar + 1e-9 ? barMarks(q, bar) : beatMarks(q);
  }

  function refresh() {
    const key = `${timing.inHz() ? `${timing.hz()} Hz` : timing.quartersPerCycle()}|${timing.barQuarters()}|${levels.gainAt(0)}`;
    if (key === shown) return;
    shown = key;
    scale.innerHTML = [...cycleMarks(), ...levelMarks()].join("");
  }

  levels.onChange(refresh);
  timing.onChange(refresh);
  refresh();
  return { refresh };
}
