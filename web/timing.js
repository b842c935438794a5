// The rhythm the curve plays in, for readings in beats, notes and milliseconds: how long a
// cycle is, in quarter notes, and the tempo the last live frame reported.
import { getComboBoxState } from "./js/juce/index.js";
import { RATE_QUARTERS } from "./gate.js";
import { choicesOf } from "./relays.js";

const MODIFIERS = { Triplet: 2 / 3, Dotted: 1.5 };

// follow(editing) gives it the shared editing state, made after the controls that read the
// timing: a gate shown loops over the host's bar instead of a cycle.
export function createTiming() {
  const rate = getComboBoxState("rate");
  const ratemod = getComboBoxState("ratemod");
  let editing = null;
  let bpm = null;
  return {
    follow(state) {
      editing = state;
    },
    quartersPerCycle() {
      if (editing?.isCustom() && editing.isStep()) return editing.barQuarters;
      const q = RATE_QUARTERS[rate.getChoiceIndex()] ?? 1;
      return q * (MODIFIERS[choicesOf(ratemod)[ratemod.getChoiceIndex()]] ?? 1);
    },
    // Tells of a new rate or modifier.
    onChange(listener) {
      rate.valueChangedEvent.addListener(listener);
      ratemod.valueChangedEvent.addListener(listener);
    },
    get bpm() {
      return bpm;
    },
    setBpm(value) {
      if (Number.isFinite(value) && value > 0) bpm = value;
    },
  };
}
