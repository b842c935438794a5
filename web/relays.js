// Reading the framework's relays: a control's choices, its value in the parameter's own units,
// and its reports.
import { clamp } from "./geometry.js";

// A relay reports its choice labels as a property; until its first report there are none.
export const choicesOf = (state) => state.properties.choices ?? [];

// Registers a render on both events of a state and shows the state's value at once.
export function onReport(state, render) {
  state.valueChangedEvent.addListener(render);
  state.propertiesChangedEvent.addListener(render);
  render();
}

// A slider relay's normalised value in the parameter's units, and back.
export const scaledOf = (state, norm) => {
  const { start = 0, end = 1 } = state.properties;
  return start + clamp(norm) * (end - start);
};
export const normOf = (state, scaled) => {
  const { start = 0, end = 1 } = state.properties;
  return end > start ? clamp((scaled - start) / (end - start)) : 0;
};
