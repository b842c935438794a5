// The cycle's whole range as the page shows it: the Rate control's five notes, the Cycle
// control's finer notes and bars, and the free speed in Hz, with the conversions between them.

// The Rate control's choices, the Cycle control's after its "Rate", in quarter notes; bars
// are counted in the host's bars.
export const RATE_LABELS = ["1/16", "1/8", "1/4", "1/2", "1/1"];
const NOTE_QUARTERS = {
  "1/128": 1 / 32,
  "1/64": 1 / 16,
  "1/32": 1 / 8,
  "1/16": 1 / 4,
  "1/8": 1 / 2,
  "1/4": 1,
  "1/2": 2,
  "1/1": 4,
};
const BAR_COUNTS = { "2 Bars": 2, "4 Bars": 4, "8 Bars": 8 };
// Shortest first: the order the keyboard steps through.
export const RANGE = [...Object.keys(NOTE_QUARTERS), ...Object.keys(BAR_COUNTS)];
const MODIFIERS = { Straight: 1, Triplet: 2 / 3, Dotted: 1.5 };

// A bar count, or 0 for a note.
export const barsOf = (label) => BAR_COUNTS[label] ?? 0;

// The cycle's length in quarter notes for a label of RANGE, a modifier's label and the bar.
export function quartersOf(label, modifier, barQuarters) {
  const factor = MODIFIERS[modifier] ?? 1;
  const bars = barsOf(label);
  return factor * (bars > 0 ? bars * barQuarters : NOTE_QUARTERS[label] ?? 1);
}

// Rate Hz's range, even in ratios; a value comes back rounded to six significant digits, as
// the plug-in rounds it.
export const HZ_LOW = 0.05;
export const HZ_HIGH = 100;
const HZ_RATIO = HZ_HIGH / HZ_LOW;
export function hzOfNorm(norm) {
  const value = HZ_LOW * Math.pow(HZ_RATIO, Math.min(1, Math.max(0, norm)));
  const scale = Math.pow(10, 5 - Math.floor(Math.log10(value)));
  return Math.round(value * scale) / scale;
}
export function normOfHz(hz) {
  const v = Number.isFinite(hz) ? Math.min(HZ_HIGH, Math.max(HZ_LOW, hz)) : HZ_LOW;
  return Math.log(v / HZ_LOW) / Math.log(HZ_RATIO);
}

// Sync to Hz: the speed of the cycle at the tempo, within Rate Hz's range.
export const hzOfCycle = (quarters, bpm) => Math.min(HZ_HIGH, Math.max(HZ_LOW, bpm / 60 / quarters));

// Hz to sync: the cycle of the whole range, straight, triplet or dotted, nearest the speed
// (in ratio; a straight one where two are as near).
export function nearestCycle(hz, bpm, barQuarters) {
  const quarters = bpm / 60 / hz;
  let best = null;
  for (const modifier of Object.keys(MODIFIERS))
    for (const label of RANGE) {
      const distance = Math.abs(Math.log(quartersOf(label, modifier, barQuarters) / quarters));
      if (best === null || distance < best.distance - 1e-9) best = { label, modifier, distance };
    }
  return { label: best.label, modifier: best.modifier };
}

// How a speed in Hz reads: three significant digits, at most two decimals.
export function hzText(hz) {
  const digits = hz < 1 ? 2 : hz < 10 ? 2 : hz < 100 ? 1 : 0;
  return `${hz.toFixed(digits)} Hz`;
}
