// The controls bound to the processor's parameters: the mix knob, the sliders, the segmented
// choices, the second face's controls and the dynamic mode button with its LED.
import { getComboBoxState, getSliderState, getToggleState } from "./js/juce/index.js";
import { byId, capture, keyboardButton, setStyle } from "./dom.js";
import { bindFace } from "./face.js";
import { clamp, f1 } from "./geometry.js";
import { bindKnob, bindSlider } from "./gestures.js";
import { bindReadout } from "./readouts.js";
import { choicesOf, normOf, onReport, scaledOf } from "./relays.js";
import { speedView } from "./timing.js";
import { noteName } from "./values.js";

// The arc sweeps 270 degrees: 471 is three quarters of the ring's circumference, and the gap
// of 628 (the whole circumference) hides the rest.
function setMixVisual(norm) {
  byId("mixArc")?.setAttribute("stroke-dasharray", `${f1(norm * 471)} 628`);
  const angle = ((135 + 270 * norm) * Math.PI) / 180;
  const dot = byId("mixDot");
  dot?.setAttribute("cx", f1(116 + 100 * Math.cos(angle)));
  dot?.setAttribute("cy", f1(116 + 100 * Math.sin(angle)));
  const text = byId("mixVal");
  if (text) text.textContent = `${Math.round(norm * 100)}%`;
}

// A bipolar fill always spans between the centre tick and the handle.
function setTrack(fillId, handleId, norm, bipolar) {
  const fill = byId(fillId);
  const handle = byId(handleId);
  if (handle) handle.style.left = `${norm * 100}%`;
  if (!fill) return;
  if (!bipolar) {
    fill.style.width = `${norm * 100}%`;
  } else if (norm >= 0.5) {
    fill.style.left = "50%";
    fill.style.width = `${(norm - 0.5) * 100}%`;
  } else {
    fill.style.left = `${norm * 100}%`;
    fill.style.width = `${(0.5 - norm) * 100}%`;
  }
}

const setBandVisual = (norm) => setTrack("bandFill", "bandHandle", norm, false);

// `state` is the relay, or a view of it (see timing.js's speedView).
function bindSliderState(name, trackId, render, timing, state = getSliderState(name)) {
  const track = byId(trackId);
  const readout = bindReadout(name, state, track, render, { follows: true, timing });
  const shown = (n) => {
    render(n);
    readout.update(n);
  };
  const show = () => shown(state.getNormalisedValue());
  bindSlider(
    track,
    (n) => state.setNormalisedValue(n),
    () => {
      readout.hold(true);
      state.sliderDragStarted();
    },
    () => {
      readout.hold(false);
      state.sliderDragEnded();
    },
    shown
  );
  onReport(state, show);
  return { state, show };
}

// Options are matched to the parameter's choices by label, never by position, so the markup's
// order and the parameter's order need not agree. `target` maps a clicked option's label to
// the label to ask for (the rate modifier toggles back to "Straight"); `lit` gives the label
// to light, where another control may decide (the rate's five light for their own cycle
// alone). Returns the render, for what else changes the lit option.
export function bindSeg(segId, state, attr, target = (label) => label, lit = null) {
  const seg = byId(segId);
  if (!seg) return null;
  const opts = [...seg.querySelectorAll(".opt, .xopt")];
  const current = () => choicesOf(state)[state.getChoiceIndex()];

  const render = () => {
    const label = lit ? lit() : current();
    for (const opt of opts) opt.classList.toggle("on", opt.dataset[attr] === label);
  };

  for (const opt of opts) {
    keyboardButton(opt);
    opt.addEventListener("click", () => {
      const index = choicesOf(state).indexOf(target(opt.dataset[attr], current()));
      // The highlight follows the backend's report of the new value, not the click.
      if (index >= 0) state.setChoiceIndex(index);
    });
  }

  onReport(state, render);
  return render;
}

// Listen: the detector's signal instead of the processed sound, a toggle of its own.
function bindListen() {
  const button = byId("listenBtn");
  if (!button) return;
  const listen = getToggleState("listen");
  button.addEventListener("click", () => listen.setValue(!listen.getValue()));
  onReport(listen, () => {
    const on = Boolean(listen.getValue());
    button.setAttribute("aria-pressed", String(on));
    button.textContent = on ? "ON" : "OFF";
  });
}

// A MIDI note, shown by name: dragged up or down a semitone every 6 pixels, stepped from the
// keyboard (Page keys by an octave), or typed as a name (C3, F#-1) or a number.
function bindNoteBox(name) {
  const el = byId(`${name}Box`);
  const state = getSliderState(name);
  if (!el) return;
  const render = (n) => (el.textContent = noteName(Math.round(scaledOf(state, n))));
  const readout = bindReadout(name, state, el, render, { pageSteps: 12 });
  let start = null;
  el.addEventListener("pointerdown", (e) => {
    start = { y: e.clientY, note: Math.round(scaledOf(state, state.getNormalisedValue())) };
    capture(el, e);
    readout.hold(true);
    state.sliderDragStarted();
    e.preventDefault();
  });
  window.addEventListener("pointermove", (e) => {
    if (!start) return;
    const n = normOf(state, clamp(start.note + Math.round((start.y - e.clientY) / 6), 0, 127));
    state.setNormalisedValue(n);
    render(n);
    readout.update(n);
  });
  const end = () => {
    if (!start) return;
    start = null;
    readout.hold(false);
    state.sliderDragEnded();
  };
  window.addEventListener("pointerup", end);
  window.addEventListener("pointercancel", end);
  onReport(state, () => render(state.getNormalisedValue()));
}

// A choice stepped through in a note box: dragged up or down a choice every 12 pixels, or
// stepped with the arrow keys (Home and End for the ends).
function bindChoiceBox(id, state) {
  const el = byId(id);
  if (!el) return;
  el.tabIndex = 0;
  el.setAttribute("role", "spinbutton");
  const count = () => choicesOf(state).length;
  const set = (index) => {
    const i = clamp(index, 0, count() - 1);
    if (i !== state.getChoiceIndex()) state.setChoiceIndex(i);
  };
  let start = null;
  el.addEventListener("pointerdown", (e) => {
    start = { y: e.clientY, index: state.getChoiceIndex() };
    capture(el, e);
    e.preventDefault();
  });
  window.addEventListener("pointermove", (e) => {
    if (start) set(start.index + Math.round((start.y - e.clientY) / 12));
  });
  const end = () => (start = null);
  window.addEventListener("pointerup", end);
  window.addEventListener("pointercancel", end);
  el.addEventListener("keydown", (e) => {
    const steps = { ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1 };
    if (e.key in steps) set(state.getChoiceIndex() + steps[e.key]);
    else if (e.key === "Home") set(0);
    else if (e.key === "End") set(count() - 1);
    else return;
    e.preventDefault();
  });
  onReport(state, () => {
    const label = choicesOf(state)[state.getChoiceIndex()] ?? "";
    el.textContent = label.toUpperCase();
    el.setAttribute("aria-valuetext", label);
  });
}

// The mix knob and its value under it, which is its readout: typing (a double-click on the
// number, or Enter on the knob) happens over the number.
function bindMix() {
  const mix = getSliderState("mix");
  const mixReadout = bindReadout("mix", mix, byId("mixKnob"), setMixVisual, { shownIn: byId("mixVal") });
  bindKnob(
    byId("mixKnob"),
    () => mix.getNormalisedValue(),
    (n) => mix.setNormalisedValue(n),
    () => {
      mixReadout.hold(true);
      mix.sliderDragStarted();
    },
    () => {
      mixReadout.hold(false);
      mix.sliderDragEnded();
    },
    (n) => {
      setMixVisual(n);
      mixReadout.update(n);
    }
  );
  onReport(mix, () => setMixVisual(mix.getNormalisedValue()));
  byId("mixVal")?.addEventListener("dblclick", () => mixReadout.edit());
}

// Dynamic mode, and its LED. Returns the LED's update for each live frame: the LED swells from
// 1.0 to 1.7 times its size and its glow from 6 to 22 pixels as the duck deepens; with dynamic
// mode off it rests small and unlit.
function bindDynamic() {
  const dynamic = getToggleState("dynamic");
  const dynBtn = byId("dynBtn");
  const led = dynBtn?.querySelector(".led");

  function updateLed(duck) {
    if (!led) return;
    if (dynamic.getValue()) {
      const d = clamp(duck);
      setStyle(led, "transform", `scale(${(1 + 0.7 * d).toFixed(3)})`);
      setStyle(led, "background", "radial-gradient(circle at 35% 30%, #fff, #ffd98a)");
      setStyle(led, "boxShadow", `0 0 ${Math.round(6 + 16 * d)}px rgba(255,236,180,${(0.55 + 0.45 * d).toFixed(2)}), 0 0 4px #fff`);
    } else {
      setStyle(led, "transform", "scale(0.9)");
      setStyle(led, "background", "radial-gradient(circle at 35% 30%, rgba(255,255,255,0.75), rgba(180,150,160,0.55))");
      setStyle(led, "boxShadow", "none");
    }
  }

  if (dynBtn) {
    keyboardButton(dynBtn);
    dynBtn.addEventListener("click", () => dynamic.setValue(!dynamic.getValue()));
    onReport(dynamic, () => {
      dynBtn.classList.toggle("off", !dynamic.getValue());
      updateLed(0);
    });
  }
  return updateLed;
}

// Binds every control, in the order the markup shows them; `timing` is what the nudge's
// reading takes its notes and milliseconds from. Returns the "rate" relay (the gate's grid
// follows it), the LED's update and the second face's restore.
export function bindControls(savePrefs, timing) {
  bindMix();

  bindSliderState("band", "bandTrack", setBandVisual);
  bindSliderState("swing", "swingTrack", (n) => setTrack("swingFill", "swingHandle", n, false));
  const nudge = bindSliderState("nudge", "nudgeTrack", (n) => setTrack("nudgeFill", "nudgeHandle", n, true), timing);
  // Double-click re-centres the nudge; no change gesture, like a host reset.
  byId("nudgeTrack")?.addEventListener("dblclick", () => {
    nudge.state.setNormalisedValue(0.5);
    nudge.show();
  });

  // The left panel's second face, and the controls on it.
  bindSliderState("depth", "depthTrack", (n) => setTrack("depthFill", "depthHandle", n, false));
  bindSliderState("smooth", "smoothTrack", (n) => setTrack("smoothFill", "smoothHandle", n, false));
  bindSliderState("lookahead", "lookaheadTrack", (n) => setTrack("lookaheadFill", "lookaheadHandle", n, false));
  bindSliderState("sensitivity", "sensitivityTrack", (n) => setTrack("sensitivityFill", "sensitivityHandle", n, false));
  bindSliderState("holdoff", "holdoffTrack", (n) => setTrack("holdoffFill", "holdoffHandle", n, false));
  bindSeg("focusSeg", getComboBoxState("focus"), "focus");
  bindListen();
  bindNoteBox("notelow");
  bindNoteBox("notehigh");
  bindSeg("pswitchSeg", getComboBoxState("patternswitch"), "pswitch");
  bindChoiceBox("poctaveBox", getComboBoxState("patternoctave"));
  bindSeg("pnotesSeg", getComboBoxState("patternnotes"), "pnotes");
  bindSliderState("ratehz", "ratehzTrack", (n) => setTrack("ratehzFill", "ratehzHandle", n, false), null,
                  speedView(getSliderState("ratehz")));
  const face = bindFace(savePrefs);

  // The rate's five options are bound with the rest of the range (see rate-range.js).
  const rate = getComboBoxState("rate");
  bindSeg("trigSeg", getComboBoxState("trigger"), "trig");
  // Each modifier button toggles its own mode; pressing one while the other is active
  // switches straight across.
  bindSeg("modSeg", getComboBoxState("ratemod"), "mod", (label, current) => (label === current ? "Straight" : label));

  return { rate, updateLed: bindDynamic(), face };
}
