// How each continuous parameter reads and is typed back: the 0..1 amounts as percentages, the
// rest in their own units.
export const VALUE_FORMATS = {
  mix: { label: "Mix", percent: true },
  depth: { label: "Depth", percent: true },
  band: { label: "Band", percent: true },
  swing: { label: "Swing", percent: true },
  smooth: { label: "Smooth", digits: 2 },
  nudge: { label: "Nudge", digits: 2, signed: true },
  lookahead: { label: "Lookahead", digits: 1, unit: "ms" },
  sensitivity: { label: "Sensitivity", digits: 0, unit: "%" },
  holdoff: { label: "Hold-off", digits: 0, unit: "ms" },
  notelow: { label: "Note Low", note: true },
  notehigh: { label: "Note High", note: true },
};

// MIDI notes by name, middle C (60) being C4, so note 0 is C-1.
const NOTE_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"];
export const noteName = (n) => `${NOTE_NAMES[((n % 12) + 12) % 12]}${Math.floor(n / 12) - 1}`;
const NOTE_STEPS = { C: 0, D: 2, E: 4, F: 5, G: 7, A: 9, B: 11 };
function parseNote(text) {
  const named = String(text).trim().match(/^([A-Ga-g])([#b]?)\s*(-?\d+)$/);
  if (named) {
    const accidental = named[2] === "#" ? 1 : named[2] === "b" ? -1 : 0;
    return NOTE_STEPS[named[1].toUpperCase()] + accidental + (Number(named[3]) + 1) * 12;
  }
  const number = String(text).trim().match(/^\d+$/);
  return number ? Number(number[0]) : null;
}

// The number alone, as typed back: "79", "0.20", "+0.03", "5.0".
export function valueNumber(name, scaled) {
  const f = VALUE_FORMATS[name];
  if (f.note) return noteName(Math.round(scaled));
  if (f.percent) return String(Math.round(scaled * 100));
  const text = (Math.abs(scaled) < 0.5 * 10 ** -f.digits ? 0 : scaled).toFixed(f.digits);
  return f.signed && Number(text) > 0 ? `+${text}` : text;
}

export function valueText(name, scaled) {
  const f = VALUE_FORMATS[name];
  const number = valueNumber(name, scaled);
  if (f.percent) return `${f.label} ${number} %`;
  return f.unit ? `${f.label} ${number} ${f.unit}` : `${f.label} ${number}`;
}

// What the user typed, in the parameter's own units, or null when it holds no number. A
// percentage may be typed with or without its sign.
export function parseValue(name, text) {
  if (VALUE_FORMATS[name].note) return parseNote(text);
  const match = String(text).replace(",", ".").match(/[-+]?(\d+\.?\d*|\.\d+)(e[-+]?\d+)?/i);
  const v = match ? Number(match[0]) : NaN;
  if (!Number.isFinite(v)) return null;
  return VALUE_FORMATS[name].percent ? v / 100 : v;
}
