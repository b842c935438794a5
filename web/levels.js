// What a curve level does to the sound: the gain it gives at the mix and depth set, as the
// gain stage works it out (1 - mix x depth x (1 - level)), dynamic mode aside.
import { getSliderState } from "./js/juce/index.js";
import { clamp } from "./geometry.js";
import { scaledOf } from "./relays.js";

// Returns gainAt(level), and onChange, which registers a listener for mix and depth changes.
export function createLevels() {
  const mix = getSliderState("mix");
  const depth = getSliderState("depth");
  const amount = () => clamp(scaledOf(mix, mix.getNormalisedValue())) * clamp(scaledOf(depth, depth.getNormalisedValue()));
  return {
    gainAt: (level) => 1 - amount() * (1 - clamp(level)),
    onChange(listener) {
      for (const state of [mix, depth]) {
        state.valueChangedEvent.addListener(listener);
        state.propertiesChangedEvent.addListener(listener);
      }
    },
  };
}
