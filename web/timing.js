// The rhythm the curve plays in: how long a cycle is, what a gate spans and how wide its
// towers are, and the tempo the last live frame reported; with the cycle's whole range (the
// Rate control's five notes, the Cycle control's finer notes and bars, a free speed in Hz)
// and the conversions between sync and Hz.
import { getComboBoxState, getSliderState } from "./js/juce/index.js";
import { GATE_BAR_QUARTERS } from "./gate.js";
import { choicesOf, normOf } from "./relays.js";

// The Rate control's choices, then the Cycle control's after its "Rate", in quarter notes;
// bars are counted in the host's bars.
export const RATE_QUARTERS = [0.25, 0.5, 1, 2, 4];
const NOTE_QUARTERS = { "1/128": 1 / 32, "1/64": 1 / 16, "1/32": 1 / 8, "1/16": 0.25, "1/8": 0.5, "1/4": 1, "1/2": 2, "1/1": 4 };
const BAR_COUNTS = { "2 Bars": 2, "4 Bars": 4, "8 Bars": 8 };
// Shortest first, as the keyboard steps through them.
export const RANGE = [...Object.keys(NOTE_QUARTERS), ...Object.keys(BAR_COUNTS)];
export const RATE_LABELS = RANGE.slice(3, 8);
const MODIFIERS = { Straight: 1, Triplet: 2 / 3, Dotted: 1.5 };

export const barsOf = (label) => BAR_COUNTS[label] ?? 0;

// A cycle's length in quarter notes: a label of RANGE, a modifier's label, the host's bar.
export function quartersOf(label, modifier, barQuarters) {
  const bars = barsOf(label);
  return (MODIFIERS[modifier] ?? 1) * (bars > 0 ? bars * barQuarters : (NOTE_QUARTERS[label] ?? 1));
}

// Rate Hz, even in ratios; a value comes back rounded to six significant digits, as the
// plug-in rounds it.
const HZ_LOW = 0.05;
const HZ_HIGH = 100;
const HZ_RATIO = HZ_HIGH / HZ_LOW;
const inHzRange = (hz) => Math.min(HZ_HIGH, Math.max(HZ_LOW, hz));
export function hzOfNorm(norm) {
  const value = HZ_LOW * Math.pow(HZ_RATIO, Math.min(1, Math.max(0, norm)));
  const scale = Math.pow(10, 5 - Math.floor(Math.log10(value)));
  return Math.round(value * scale) / scale;
}
export const normOfHz = (hz) => (Number.isFinite(hz) ? Math.log(inHzRange(hz) / HZ_LOW) / Math.log(HZ_RATIO) : 0);
export const hzText = (hz) => `${hz.toFixed(hz < 10 ? 2 : hz < 100 ? 1 : 0)} Hz`;

// The speed's relay seen even in ratios, for a slider and its readout: a position from 0 to 1
// along the range, each doubling the same travel. The relay itself speaks in Hz, and its own
// normalised value is linear in them.
export function speedView(state) {
  return {
    get properties() {
      return { ...state.properties, start: 0, end: 1, interval: 0 };
    },
    valueChangedEvent: state.valueChangedEvent,
    propertiesChangedEvent: state.propertiesChangedEvent,
    getNormalisedValue: () => normOfHz(state.getScaledValue()),
    setNormalisedValue: (p) => state.setNormalisedValue(normOf(state, hzOfNorm(p))),
    sliderDragStarted: () => state.sliderDragStarted(),
    sliderDragEnded: () => state.sliderDragEnded(),
  };
}

// Sync to Hz: the cycle's speed at the tempo.
export const hzOfCycle = (quarters, bpm) => inHzRange(bpm / 60 / quarters);

// Hz to sync: the cycle of the whole range, straight, triplet or dotted, nearest the speed in
// ratio (the first found, straight before triplet and dotted, where two are as near).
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

// follow(editing) gives it the shared editing state, made after the controls that read the
// timing: a gate loops over the host's bar, or over the cycle where that is bars.
export function createTiming() {
  const rate = getComboBoxState("rate");
  const ratemod = getComboBoxState("ratemod");
  const cycle = getComboBoxState("cycle");
  const ratemode = getComboBoxState("ratemode");
  const ratehz = getSliderState("ratehz");
  const labelOf = (state) => choicesOf(state)[state.getChoiceIndex()];
  let editing = null;
  let bpm = null;

  // The label of RANGE that decides the cycle: the Cycle control's, unless it leaves it to
  // the Rate control (the plug-in sets it back to "Rate" when Rate moved after it).
  // Nothing before the rate's first report.
  const chosen = () => {
    const c = labelOf(cycle);
    return c && c !== "Rate" && RANGE.includes(c) ? c : labelOf(rate);
  };
  const modifier = () => labelOf(ratemod) ?? "Straight";
  const inHz = () => labelOf(ratemode) === "Hz";
  const hz = () => inHzRange(Number(ratehz.getScaledValue()) || HZ_LOW);
  const bar = () => editing?.barQuarters ?? GATE_BAR_QUARTERS;

  const timing = {
    rate,
    ratemod,
    cycle,
    ratemode,
    ratehz,
    chosen,
    modifier,
    inHz,
    hz,
    // Sets the speed, in Hz, as one gesture.
    setHz(value) {
      ratehz.sliderDragStarted();
      ratehz.setNormalisedValue(normOf(ratehz, inHzRange(value)));
      ratehz.sliderDragEnded();
    },
    barQuarters: bar,
    follow(state) {
      editing = state;
    },
    // The synced cycle in quarter notes, whatever the mode.
    syncQuarters: () => quartersOf(chosen(), modifier(), bar()),
    // What a gate spans, in bars: one, or the cycle when that is bars; and in quarter notes.
    gateBars: () => (!inHz() && barsOf(chosen()) > 0 ? quartersOf(chosen(), modifier(), 1) : 1),
    gateQuarters: () => timing.gateBars() * bar(),
    // A gate's tower: the cycle's note, or for a cycle of bars the Rate control's.
    towerQuarters: () => (barsOf(chosen()) > 0 || inHz() ? (RATE_QUARTERS[rate.getChoiceIndex()] ?? 1) : quartersOf(chosen(), "Straight", bar())),
    // The cycle the display shows, in quarter notes: in Hz at the host's tempo, once known.
    quartersPerCycle() {
      if (editing?.isCustom() && editing.isStep()) return inHz() && bpm ? (bpm / 60 / hz()) : timing.gateQuarters();
      if (inHz()) return bpm ? bpm / 60 / hz() : 1;
      return timing.syncQuarters();
    },
    // Tells of any change of the rhythm.
    onChange(listener) {
      for (const state of [rate, ratemod, cycle, ratemode]) state.valueChangedEvent.addListener(listener);
      ratehz.valueChangedEvent.addListener(listener);
    },
    get bpm() {
      return bpm;
    },
    setBpm(value) {
      if (Number.isFinite(value) && value > 0) bpm = value;
    },
  };
  return timing;
}
