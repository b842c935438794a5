// How each continuous parameter reads and is typed back, in the unit a producer thinks in:
// amounts as percentages, times in milliseconds, the nudge as a part of a note. Readings that
// depend on the tempo or the rhythm take a timing (see timing.js): { quartersPerCycle(), bpm }.
import { hzOfNorm, normOfHz } from "./timing.js";

const MINUS = "\u2212";
const signed = (text) => (text.startsWith("-") ? MINUS + text.slice(1) : text);
const trimmed = (v, digits) => String(Number(v.toFixed(digits)));

// The gain stage's smoothing: a time constant from 0.4 ms at 0 to 22 ms at 1, and never less
// than that of 0.12 while a gate plays (its towers' edges would click).
const SMOOTH_FASTEST_MS = 0.4;
const SMOOTH_SLOWEST_MS = 22;
const GATE_SMOOTH = 0.12;
const smoothMs = (smooth) => SMOOTH_FASTEST_MS + smooth * (SMOOTH_SLOWEST_MS - SMOOTH_FASTEST_MS);
const smoothOf = (ms) => (ms - SMOOTH_FASTEST_MS) / (SMOOTH_SLOWEST_MS - SMOOTH_FASTEST_MS);

// The band control's crossover (60 Hz at 0, 1 kHz at 1); at the top the whole signal ducks.
const crossoverHz = (band) => 60 * 16.666666 ** band;
const bandDetail = (band) => (1 - band < 0.001 ? "whole band" : `split ${Math.round(crossoverHz(band))} Hz`);

// Swing moves the end of the first cycle of each pair from 50 % of the pair to 75 %.
const swingDetail = (swing) => {
  const first = Math.round(50 + 25 * swing);
  return `${first}/${100 - first}`;
};

// A part of a whole note: the simplest of these (a straight or triplet note, or a few of
// them) within 2 %, else the nearest single note, marked as near; less than the shortest
// note is said so.
const NOTE_DIVISIONS = [1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256];
const SHORTEST = NOTE_DIVISIONS.at(-1);
function noteFraction(whole) {
  if (whole * SHORTEST < 0.75) return `under 1/${SHORTEST}`;
  for (const n of NOTE_DIVISIONS) {
    const k = Math.round(whole * n);
    if (k >= 1 && k <= 3 && Math.abs(whole * n - k) <= 0.02 * whole * n) return k === n ? "1" : `${k}/${n}`;
  }
  const nearest = NOTE_DIVISIONS.reduce((a, b) => (Math.abs(Math.log(whole * b)) < Math.abs(Math.log(whole * a)) ? b : a));
  return `\u2248${nearest === 1 ? "1" : `1/${nearest}`}`;
}

// The nudge: a part of the cycle, which a positive value plays earlier. Read as the part of a
// note it moves the curve by and, once the tempo is known, in milliseconds.
const nudgeQuarters = (nudge, timing) => nudge * (timing?.quartersPerCycle() ?? 1);
const nudgeMs = (nudge, timing) => (timing?.bpm ? (nudgeQuarters(nudge, timing) * 60000) / timing.bpm : null);
function nudgeText(nudge, timing) {
  const q = nudgeQuarters(nudge, timing);
  if (Math.abs(nudge) < 0.0005) return "Nudge on the beat";
  const ms = nudgeMs(nudge, timing);
  const time = ms === null ? "" : ` \u00b7 ${Math.abs(ms).toFixed(1)} ms`;
  return `Nudge ${noteFraction(Math.abs(q) / 4)} note ${q > 0 ? "early" : "late"}${time}`;
}
// Typed back: a part of a note ("1/64", "-1/32"; "late" or a minus for later), or without a
// slash milliseconds, once the tempo is known.
function parseNudge(text, timing) {
  const t = String(text).replace(",", ".").trim();
  const late = /late/i.test(t) || /^[-\u2212]/.test(t);
  const part = t.match(/(\d+(?:\.\d+)?)\s*\/\s*(\d+(?:\.\d+)?)/);
  const quarters = timing?.quartersPerCycle() ?? 1;
  if (part) {
    const whole = Number(part[1]) / Number(part[2]);
    return Number.isFinite(whole) ? ((late ? -1 : 1) * whole * 4) / quarters : null;
  }
  const number = t.match(/(\d+(?:\.\d+)?|\.\d+)/);
  if (!number || !timing?.bpm) return null;
  return ((late ? -1 : 1) * Number(number[0]) * timing.bpm) / 60000 / quarters;
}

export const VALUE_FORMATS = {
  mix: { label: "Mix", percent: true },
  depth: { label: "Depth", percent: true },
  band: { label: "Band", percent: true, detail: bandDetail },
  swing: { label: "Swing", percent: true, detail: swingDetail },
  smooth: {
    label: "Smooth",
    digits: 1,
    unit: "ms",
    shown: smoothMs,
    fromShown: smoothOf,
    detail: (smooth) => (smooth < GATE_SMOOTH ? `gates ${smoothMs(GATE_SMOOTH).toFixed(1)} ms` : null),
  },
  nudge: { label: "Nudge", nudge: true },
  lookahead: { label: "Lookahead", digits: 1, unit: "ms" },
  sensitivity: { label: "Sensitivity", digits: 0, unit: "%" },
  holdoff: { label: "Hold-off", digits: 0, unit: "ms" },
  // Read through the speed's view (timing.js), whose value is a place along the range.
  ratehz: { label: "Speed", digits: 2, unit: "Hz", shown: hzOfNorm, fromShown: normOfHz },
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

// The number alone, as typed back: "79", "4.7", "+5.0", "1/64".
export function valueNumber(name, scaled, timing) {
  const f = VALUE_FORMATS[name];
  if (f.note) return noteName(Math.round(scaled));
  if (f.percent) return String(Math.round(scaled * 100));
  if (f.nudge) {
    const ms = nudgeMs(scaled, timing);
    if (ms === null) {
      const part = noteFraction(Math.abs(nudgeQuarters(scaled, timing)) / 4).replace(/^\u2248|^under /, "");
      return `${scaled < 0 ? "-" : ""}${part}`;
    }
    const text = (Math.abs(ms) < 0.05 ? 0 : ms).toFixed(1);
    return Number(text) > 0 ? `+${text}` : text;
  }
  const shown = f.shown ? f.shown(scaled) : scaled;
  return (Math.abs(shown) < 0.5 * 10 ** -f.digits ? 0 : shown).toFixed(f.digits);
}

export function valueText(name, scaled, timing) {
  const f = VALUE_FORMATS[name];
  if (f.nudge) return nudgeText(scaled, timing);
  const number = valueNumber(name, scaled, timing);
  const main = f.percent ? `${f.label} ${number} %` : f.unit ? `${f.label} ${number} ${f.unit}` : `${f.label} ${number}`;
  const detail = f.detail?.(scaled);
  return detail ? `${main} \u00b7 ${detail}` : main;
}

// What the user typed, in the parameter's own units, or null when it holds no number. A
// percentage may be typed with or without its sign, a time with or without its unit.
export function parseValue(name, text, timing) {
  const f = VALUE_FORMATS[name];
  if (f.note) return parseNote(text);
  if (f.nudge) return parseNudge(text, timing);
  const match = String(text).replace(",", ".").replace(MINUS, "-").match(/[-+]?(\d+\.?\d*|\.\d+)(e[-+]?\d+)?/i);
  const v = match ? Number(match[0]) : NaN;
  if (!Number.isFinite(v)) return null;
  if (f.percent) return v / 100;
  return f.fromShown ? f.fromShown(v) : v;
}

// A gain as the display's scale and the node readout write it: "0.0 dB", "-6.0 dB" (with a minus
// sign), "-inf dB" (the infinity sign).
export function decibels(gain) {
  if (gain <= 1e-6) return `${MINUS}\u221e dB`;
  const db = (20 * Math.log10(gain)).toFixed(1);
  return `${Number(db) === 0 ? "0.0" : signed(db)} dB`;
}

// A length in beats, as short as it reads: "4", "0.25", "0.67".
export const beatsText = (beats) => trimmed(beats, 2);
// A length in seconds: "20 s", "0.5 s", "10 ms".
export const secondsText = (seconds) => (seconds < 0.1 ? `${trimmed(seconds * 1000, 1)} ms` : `${trimmed(seconds, 2)} s`);
