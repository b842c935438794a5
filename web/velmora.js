// velmora's editor page: fits the fixed-size design into the plug-in window and binds the
// controls to the processor's parameters through the framework's web relays.
import { getComboBoxState } from "./js/juce/index.js";

// The page is laid out for one fixed box and scaled as a picture, so no geometry depends on
// the window size.
const DESIGN_WIDTH = 1200;
const DESIGN_HEIGHT = 580;
const FIT_MARGIN = 40;

function fit() {
  const box = document.querySelector(".plugin");
  if (!box) return;
  const s = Math.min(
    1,
    (window.innerWidth - FIT_MARGIN) / DESIGN_WIDTH,
    (window.innerHeight - FIT_MARGIN) / DESIGN_HEIGHT
  );
  // The transform origin is the box's centre and the body centres the box, so the scaled
  // picture stays in the middle of the window.
  box.style.transform = `scale(${s})`;
}

fit();
window.addEventListener("resize", fit);

const byId = (id) => document.getElementById(id);

// A relay reports its choice labels as a property; until its first report there are none.
const choicesOf = (state) => state.properties.choices ?? [];

// Options are matched to the parameter's choices by label, never by position, so the markup's
// order and the parameter's order need not agree.
function bindSeg(segId, state, attr) {
  const seg = byId(segId);
  if (!seg) return;
  const opts = [...seg.querySelectorAll(".opt")];

  const render = () => {
    const label = choicesOf(state)[state.getChoiceIndex()];
    for (const opt of opts) opt.classList.toggle("on", opt.dataset[attr] === label);
  };

  for (const opt of opts) {
    opt.addEventListener("click", () => {
      const index = choicesOf(state).indexOf(opt.dataset[attr]);
      // The highlight follows the backend's report of the new value, not the click.
      if (index >= 0) state.setChoiceIndex(index);
    });
  }

  state.valueChangedEvent.addListener(render);
  state.propertiesChangedEvent.addListener(render);
  render();
}

// Without the native bridge the page keeps its static picture; only the scaling works.
if (window.__JUCE__) {
  bindSeg("rateSeg", getComboBoxState("rate"), "rate");
  bindSeg("trigSeg", getComboBoxState("trigger"), "trig");
}
