// velmora's editor page: fits the fixed-size design into the plug-in window, binds the
// controls to the processor's parameters through the framework's web relays, edits the custom
// curve on the display and draws the live picture the editor sends 30 times a second.
import { getComboBoxState, getNativeFunction, getSliderState, getToggleState } from "./js/juce/index.js";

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

// The box keeps its full layout size inside a smaller window, so the browser would scroll the
// body to bring a focused control to where it would sit unscaled, pushing the picture aside.
// The page never scrolls.
document.addEventListener(
  "scroll",
  (e) => {
    const el = e.target === document ? document.scrollingElement : e.target;
    if (el === document.body || el === document.documentElement) el.scrollTo(0, 0);
  },
  true
);

// ---- Shared helpers -------------------------------------------------------------------------

const byId = (id) => document.getElementById(id);
const clamp = (v, lo = 0, hi = 1) => Math.max(lo, Math.min(hi, v));
// Drawing coordinates are written with one decimal: plenty for the view boxes and short text.
const f1 = (v) => v.toFixed(1);

// The display drawing's user space is 860 x 300; the curve spans 26..834 and stands on the
// floor line at y 286.
const FLOOR = 286;
const PADX = 26;
const X = (p) => PADX + clamp(p) * (860 - 2 * PADX);
const yAt = (v) => FLOOR - clamp(v) * 262;

// A relay reports its choice labels as a property; until its first report there are none.
const choicesOf = (state) => state.properties.choices ?? [];

// Nodes travel as [x, y] pairs, but a stored record may hold {x, y} objects; a missing or
// non-numeric coordinate reads as 0, as it does in the processor.
const num = (v) => (Number.isFinite(Number(v)) ? Number(v) : 0);
const toPoint = (n) => (Array.isArray(n) ? { x: num(n[0]), y: num(n[1]) } : { x: num(n?.x), y: num(n?.y) });
const toPair = (n) => [n.x, n.y];

// "M a L b L c ..." through points given as [x, y] numbers.
const polyline = (points) => points.map(([x, y], i) => `${i ? "L" : "M"}${f1(x)},${f1(y)}`).join(" ");

// The position of sample i of n spread evenly over [0, 1]; a single sample sits at 0.
const spread = (i, n) => (n > 1 ? i / (n - 1) : 0);

// ---- Curve samplers (also draw the user shape icons) ---------------------------------------

// Each node's level holds until the next node; before the first node its level holds too,
// as in the processor's step table.
function stepValAt(nodes, p) {
  if (!nodes.length) return 1;
  let s = 0;
  while (s + 1 < nodes.length && p >= nodes[s + 1].x) s++;
  return clamp(nodes[s].y);
}

// Uniform Catmull-Rom on the levels, the same spline the processor builds its smooth table
// from, so icons look like what plays.
function catmull(nodes, p) {
  const n = nodes.length;
  if (n < 2) return 1;
  let s = 0;
  while (s + 1 < n && p > nodes[s + 1].x) s++;
  const P0 = nodes[Math.max(s - 1, 0)];
  const P1 = nodes[s];
  const P2 = nodes[Math.min(s + 1, n - 1)];
  const P3 = nodes[Math.min(s + 2, n - 1)];
  const seg = Math.max(0.00001, P2.x - P1.x);
  const u = clamp((p - P1.x) / seg);
  return clamp(
    0.5 *
      (2 * P1.y +
        (P2.y - P0.y) * u +
        (2 * P0.y - 5 * P1.y + 4 * P2.y - P3.y) * u * u +
        (3 * P1.y - P0.y - 3 * P2.y + P3.y) * u * u * u)
  );
}

// ---- Gesture binders ------------------------------------------------------------------------

// Capturing keeps a drag alive outside the element; where the view refuses, the drag still
// works while the pointer stays over the page.
function capture(el, e) {
  try {
    el.setPointerCapture(e.pointerId);
  } catch {
    // ignored: see above
  }
}

// Vertical drag: 200 client pixels cover the range whatever the page's scale, and the value
// is always computed from the start of the drag, so overshooting does not drift.
function bindKnob(el, get, set, dragStart, dragEnd, render) {
  if (!el) return;
  el.style.cursor = "ns-resize";
  let start = null;
  el.addEventListener("pointerdown", (e) => {
    start = { y: e.clientY, value: get() };
    capture(el, e);
    dragStart();
    e.preventDefault();
  });
  window.addEventListener("pointermove", (e) => {
    if (!start) return;
    const n = clamp(start.value + (start.y - e.clientY) / 200);
    set(n);
    render(n);
  });
  const end = () => {
    if (!start) return;
    start = null;
    dragEnd();
  };
  // A cancelled pointer ends the drag too, so the host's change gesture is always closed.
  window.addEventListener("pointerup", end);
  window.addEventListener("pointercancel", end);
  el.addEventListener("dblclick", () => {
    set(1);
    render(1);
  });
}

// Horizontal press-and-drag: the value jumps to the pressed point and follows the pointer.
// The track's on-screen rectangle already includes the page's scale.
function bindSlider(track, set, dragStart, dragEnd, render) {
  if (!track) return;
  let dragging = false;
  const at = (e) => {
    const r = track.getBoundingClientRect();
    return r.width > 0 ? clamp((e.clientX - r.left) / r.width) : 0;
  };
  const move = (n) => {
    set(n);
    render(n);
  };
  track.addEventListener("pointerdown", (e) => {
    dragging = true;
    capture(track, e);
    dragStart();
    move(at(e));
    e.preventDefault();
  });
  window.addEventListener("pointermove", (e) => {
    if (dragging) move(at(e));
  });
  const end = () => {
    if (!dragging) return;
    dragging = false;
    dragEnd();
  };
  window.addEventListener("pointerup", end);
  window.addEventListener("pointercancel", end);
}

// Options are matched to the parameter's choices by label, never by position, so the markup's
// order and the parameter's order need not agree. `target` maps a clicked option's label to
// the label to ask for (the rate modifier toggles back to "Straight").
function bindSeg(segId, state, attr, target = (label) => label) {
  const seg = byId(segId);
  if (!seg) return;
  const opts = [...seg.querySelectorAll(".opt, .xopt")];
  const current = () => choicesOf(state)[state.getChoiceIndex()];

  const render = () => {
    const label = current();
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
}

// Registers a render on both events of a state and shows the state's value at once.
function onReport(state, render) {
  state.valueChangedEvent.addListener(render);
  state.propertiesChangedEvent.addListener(render);
  render();
}

// ---- Mix knob and sliders -------------------------------------------------------------------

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

function bindSliderState(name, trackId, render) {
  const state = getSliderState(name);
  const track = byId(trackId);
  const readout = bindReadout(name, state, track, render, { follows: true });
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

// ---- Values you can read, type and step ------------------------------------------------------

// How each continuous parameter reads: the 0..1 amounts as percentages, the rest in their own
// units.
const VALUE_FORMATS = {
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
const noteName = (n) => `${NOTE_NAMES[((n % 12) + 12) % 12]}${Math.floor(n / 12) - 1}`;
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
function valueNumber(name, scaled) {
  const f = VALUE_FORMATS[name];
  if (f.note) return noteName(Math.round(scaled));
  if (f.percent) return String(Math.round(scaled * 100));
  const text = (Math.abs(scaled) < 0.5 * 10 ** -f.digits ? 0 : scaled).toFixed(f.digits);
  return f.signed && Number(text) > 0 ? `+${text}` : text;
}

function valueText(name, scaled) {
  const f = VALUE_FORMATS[name];
  const number = valueNumber(name, scaled);
  if (f.percent) return `${f.label} ${number} %`;
  return f.unit ? `${f.label} ${number} ${f.unit}` : `${f.label} ${number}`;
}

// What the user typed, in the parameter's own units, or null when it holds no number. A
// percentage may be typed with or without its sign.
function parseValue(name, text) {
  if (VALUE_FORMATS[name].note) return parseNote(text);
  const match = String(text).replace(",", ".").match(/[-+]?(\d+\.?\d*|\.\d+)(e[-+]?\d+)?/i);
  const v = match ? Number(match[0]) : NaN;
  if (!Number.isFinite(v)) return null;
  return VALUE_FORMATS[name].percent ? v / 100 : v;
}

const scaledOf = (state, norm) => {
  const { start = 0, end = 1 } = state.properties;
  return start + clamp(norm) * (end - start);
};
const normOf = (state, scaled) => {
  const { start = 0, end = 1 } = state.properties;
  return end > start ? clamp((scaled - start) / (end - start)) : 0;
};

// A control's value bubble: shown while the control is hovered, dragged or focused; a
// double-click on it lets the user type a value. The control also takes the keyboard: arrows
// step by a hundredth of the range (or the parameter's own step), Page keys by a tenth, Home
// and End go to the ends, Enter starts typing. Every keyboard or typed change reaches the host
// as a gesture of its own. `follows` puts the bubble over the handle of a track, else it sits
// at the top of the control. The bubble belongs to the panel, beside the control's own parts.
function bindReadout(name, state, el, render, { follows = false, pageSteps = 10 } = {}) {
  const none = { update() {}, hold() {}, edit() {} };
  const panel = el?.closest(".left");
  if (!el || !panel) return none;
  const bubble = document.createElement("div");
  bubble.className = "bubble";
  panel.appendChild(bubble);
  const reasons = new Set();
  let editing = null;

  const norm = () => state.getNormalisedValue();
  const refresh = () => {
    const shown = reasons.size > 0 || editing !== null;
    if (shown) place(norm());
    bubble.classList.toggle("shown", shown);
  };
  const reason = (key, on) => {
    if (on) reasons.add(key);
    else reasons.delete(key);
    refresh();
  };

  // Placed in the panel's own (unscaled) pixels from where the control is on screen.
  function place(n) {
    const host = panel.getBoundingClientRect();
    const r = el.getBoundingClientRect();
    const s = panel.offsetWidth > 0 ? host.width / panel.offsetWidth : 1;
    if (!s || !r.width) return;
    const x = follows ? r.left + clamp(n) * r.width : r.left + r.width / 2;
    bubble.style.left = `${f1((x - host.left) / s)}px`;
    bubble.style.top = `${f1((r.top - host.top) / s + (follows ? -9 : 10))}px`;
  }

  function update(n = norm()) {
    place(n);
    const text = valueText(name, scaledOf(state, n));
    if (!editing) bubble.textContent = text;
    el.setAttribute("aria-valuenow", String(Math.round(scaledOf(state, n) * 100) / 100));
    el.setAttribute("aria-valuetext", text);
  }

  // One complete gesture: the host records the change as the user's, like a drag.
  function commit(n) {
    state.sliderDragStarted();
    state.setNormalisedValue(clamp(n));
    state.sliderDragEnded();
    render(clamp(n));
    update(clamp(n));
  }

  function edit() {
    if (editing) return;
    const input = document.createElement("input");
    input.type = "text";
    input.value = valueNumber(name, scaledOf(state, norm()));
    input.setAttribute("aria-label", `${VALUE_FORMATS[name].label}: type a value`);
    bubble.textContent = "";
    bubble.appendChild(input);
    editing = input;
    refresh();
    const finish = (accept) => {
      if (editing !== input) return;
      editing = null;
      const scaled = accept ? parseValue(name, input.value) : null;
      input.remove();
      if (scaled !== null) commit(normOf(state, scaled));
      update();
      refresh();
      if (accept) el.focus?.({ preventScroll: true });
    };
    input.addEventListener("keydown", (e) => {
      e.stopPropagation();
      if (e.key === "Enter") finish(true);
      else if (e.key === "Escape") finish(false);
    });
    input.addEventListener("blur", () => finish(false));
    input.addEventListener("pointerdown", (e) => e.stopPropagation());
    input.focus();
    input.select();
  }

  // The bubble sits inside its control: its own presses must not move the control.
  bubble.addEventListener("pointerdown", (e) => e.stopPropagation());
  bubble.addEventListener("dblclick", (e) => {
    e.stopPropagation();
    edit();
  });

  el.tabIndex = 0;
  el.setAttribute("role", "slider");
  el.setAttribute("aria-label", VALUE_FORMATS[name].label);
  el.setAttribute("aria-valuemin", String(scaledOf(state, 0)));
  el.setAttribute("aria-valuemax", String(scaledOf(state, 1)));
  // Hovering the bubble counts as hovering its control, so it can be reached to double-click.
  for (const target of [el, bubble]) {
    target.addEventListener("pointerenter", () => reason(target === el ? "hover" : "bubble", true));
    target.addEventListener("pointerleave", () => reason(target === el ? "hover" : "bubble", false));
  }
  // A press focuses the control, so the keys work on it next; only a focus from the keyboard
  // shows the value, as a press shows it anyway while it lasts.
  let pressed = false;
  el.addEventListener("pointerdown", () => {
    pressed = true;
    el.focus({ preventScroll: true });
    pressed = false;
  });
  el.addEventListener("focus", () => reason("focus", !pressed));
  el.addEventListener("blur", () => reason("focus", false));
  el.addEventListener("keydown", (e) => {
    if (e.target !== el || e.ctrlKey || e.metaKey || e.altKey) return;
    const { start = 0, end = 1, interval = 0 } = state.properties;
    const step = interval > 0 && end > start ? interval / (end - start) : 0.01;
    const moves = {
      ArrowUp: step, ArrowRight: step, ArrowDown: -step, ArrowLeft: -step,
      PageUp: pageSteps * step, PageDown: -pageSteps * step,
    };
    if (e.key in moves) commit(norm() + moves[e.key]);
    else if (e.key === "Home") commit(0);
    else if (e.key === "End") commit(1);
    else if (e.key === "Enter") edit();
    else return;
    e.preventDefault();
  });

  onReport(state, () => update());
  return { update, hold: (on) => reason("drag", on), edit };
}

// ---- Controls past the first picture -------------------------------------------------------

// The window opens on the page's first picture; everything past it is added here, beside the
// panel it belongs to, and shows itself from there (see the style sheet's "reveal").
// One slider row of the second face.
const sliderRow = (name, tag, tip) => `
      <div class="xrow">
        <span class="xtag pane">${tag}</span>
        <div class="xtrack" id="${name}Track" title="${tip}">
          <div class="xfill" id="${name}Fill"></div>
          <div class="xhandle" id="${name}Handle"></div>
        </div>
      </div>`;

const EXTRA_LEFT = `
<button class="gbtn pane flip reveal" id="moreBtn" type="button" aria-expanded="false" aria-controls="moreFace"
        title="more controls: depth, smoothing, lookahead and the trigger">
  <svg class="more-icon" viewBox="0 0 16 16"><path d="M2.5 4.5h11M2.5 11.5h11"/><circle cx="10" cy="4.5" r="1.9" fill="#fff"/><circle cx="6" cy="11.5" r="1.9" fill="#fff"/></svg>
</button>
<div class="face2" id="moreFace" aria-hidden="true">
  <div class="xseg pane" id="faceTabs" role="tablist">
    <div class="xopt on" data-tab="gain" role="tab" title="depth, smoothing and lookahead">GAIN</div>
    <div class="xopt" data-tab="trigger" role="tab" title="what starts the duck in MIDI and AUDIO mode">TRIGGER</div>
    <div class="xopt" data-tab="pattern" role="tab" title="how the twelve patterns take over from each other">PATTERN</div>
  </div>
  <div class="xpage" data-page="gain">
    <div class="xsliders">${[
      sliderRow("depth", "DEPTH", "depth: how far the duck reaches down the curve"),
      sliderRow("smooth", "SMOOTH", "smooth: how softly the gain follows the curve, from sharp to a 22 ms glide"),
      sliderRow("lookahead", "LOOKAHEAD", "lookahead: delays the audio up to 12 ms so the duck lands before the hit (reported to the host as latency)"),
    ].join("")}
    </div>
  </div>
  <div class="xpage" data-page="trigger" hidden>
    <div class="xsliders">
      <div class="xrow">
        <span class="xtag pane">INPUT</span>
        <div class="xline">
          <div class="meter" id="detMeter" title="what the detector hears (AUDIO mode) and the line it must cross to trigger">
            <div class="mfill" id="detFill"></div>
            <div class="mline" id="detLine"></div>
          </div>
          <span class="mflash" id="detFlash" title="flashes at each trigger, and at each triggering note in MIDI mode"></span>
        </div>
      </div>${[
        sliderRow("sensitivity", "SENSITIVITY", "sensitivity: how soft a hit may be and still trigger (AUDIO mode)"),
        sliderRow("holdoff", "HOLD-OFF", "hold-off: how long after a trigger the detector waits before it can fire again"),
      ].join("")}
      <div class="xrow">
        <span class="xtag pane">FOCUS</span>
        <div class="xline">
          <div class="xseg pane" id="focusSeg" title="what the detector listens to: the whole band, the lows (a kick) or the highs (a snare, hats)">
            <div class="xopt" data-focus="Full">FULL</div>
            <div class="xopt" data-focus="Lows">LOWS</div>
            <div class="xopt" data-focus="Highs">HIGHS</div>
          </div>
        </div>
      </div>
      <div class="xrow">
        <span class="xtag pane">LISTEN</span>
        <div class="xline">
          <button class="gbtn" id="listenBtn" type="button" aria-pressed="false"
                  title="listen: hear what the detector hears instead of the processed sound, to tune the focus by ear">OFF</button>
        </div>
      </div>
      <div class="xrow">
        <span class="xtag pane">NOTES</span>
        <div class="xline">
          <span class="notebox" id="notelowBox" title="the lowest note that triggers (MIDI mode); drag or use the arrow keys"></span>
          <span class="notedash">to</span>
          <span class="notebox" id="notehighBox" title="the highest note that triggers (MIDI mode); drag or use the arrow keys"></span>
        </div>
      </div>
    </div>
  </div>
  <div class="xpage" data-page="pattern" hidden>
    <div class="xsliders">
      <div class="xrow">
        <span class="xtag pane">SWITCH</span>
        <div class="xline">
          <div class="xseg pane" id="pswitchSeg" title="when a newly chosen pattern takes over: at the next cycle, the next bar or at once">
            <div class="xopt" data-pswitch="Cycle">CYCLE</div>
            <div class="xopt" data-pswitch="Bar">BAR</div>
            <div class="xopt" data-pswitch="Now">NOW</div>
          </div>
        </div>
      </div>
      <div class="xrow">
        <span class="xtag pane">OCTAVE</span>
        <div class="xline">
          <span class="notebox" id="poctaveBox" title="the MIDI octave whose twelve notes choose the patterns (C plays pattern 1), or off; drag or use the arrow keys"></span>
        </div>
      </div>
      <div class="xrow">
        <span class="xtag pane">NOTES</span>
        <div class="xline">
          <div class="xseg pane" id="pnotesSeg" title="in MIDI mode, whether a note of the pattern octave also starts the duck">
            <div class="xopt" data-pnotes="Select + Trigger">SELECT + TRIGGER</div>
            <div class="xopt" data-pnotes="Select Only">SELECT</div>
          </div>
        </div>
      </div>
    </div>
  </div>
</div>`;

// The twelve patterns over the top of the display: the one playing lit, the one the editor
// shows ringed, one just chosen waiting for its switch point pulsing.
const PATTERN_STRIP = `
<div class="strip pane reveal" id="patternStrip" role="radiogroup" aria-label="patterns"
     title="patterns: click one to play it and edit it (it takes over at the switch point set on the PATTERN page); Shift+click one to edit it while another plays">${Array.from(
       { length: 12 },
       (_, k) =>
         `<span class="pcell" data-p="${k}" role="radio" aria-checked="${k === 0}" aria-label="pattern ${k + 1}" ` +
         `title="pattern ${k + 1}: click to play it, Shift+click (or Shift+Enter) to edit it while another plays">${k + 1}</span>`
     ).join("")}</div>`;

// Over the display while a pattern other than the one playing is open for editing; a click
// goes back to editing the one that plays.
const EDIT_HINT = `
<button class="edithint pane" id="editHint" type="button" hidden
        title="back to editing the pattern that plays (Escape, or click the playing pattern)">
  <span id="editHintText"></span>
  <svg viewBox="0 0 16 16" aria-hidden="true"><path d="M5.5 3.5l-3 3 3 3"/><path d="M2.8 6.5H10a3.5 3.5 0 0 1 0 7H7"/></svg>
</button>`;

const EXTRA_TOOLS = `
<div class="tools pane reveal" id="curveTools">
  <button class="gbtn" id="undoBtn" type="button" title="undo the last curve edit (Ctrl+Z)" aria-label="undo" disabled>
    <svg viewBox="0 0 16 16"><path d="M5.5 3.5l-3 3 3 3"/><path d="M2.8 6.5H10a3.5 3.5 0 0 1 0 7H7"/></svg>
  </button>
  <button class="gbtn" id="redoBtn" type="button" title="redo (Ctrl+Shift+Z or Ctrl+Y)" aria-label="redo" disabled>
    <svg viewBox="0 0 16 16"><path d="M10.5 3.5l3 3-3 3"/><path d="M13.2 6.5H6a3.5 3.5 0 0 0 0 7h3"/></svg>
  </button>
  <span class="sep"></span>
  <button class="gbtn" id="snapBtn" type="button" aria-pressed="false" aria-label="snap to grid"
          title="snap nodes to the grid and to 5 % levels (hold Ctrl or Alt to invert)">
    <svg viewBox="0 0 16 16"><path d="M2.5 2.5h11v11h-11zM6.2 2.5v11M9.8 2.5v11M2.5 6.2h11M2.5 9.8h11"/></svg>
  </button>
  <button class="gbtn" id="gridBtn" type="button" aria-label="grid" title="snapping grid: a quarter of the cycle; click for finer">1/4</button>
  <span class="sep"></span>
  <button class="gbtn" id="copyBtn" type="button" title="copy the curve (Ctrl+C)" aria-label="copy the curve">
    <svg viewBox="0 0 16 16"><rect x="5.5" y="5.5" width="8" height="8" rx="2"/><path d="M10.5 5.5V4A1.5 1.5 0 0 0 9 2.5H4A1.5 1.5 0 0 0 2.5 4v5A1.5 1.5 0 0 0 4 10.5h1.5"/></svg>
  </button>
  <button class="gbtn" id="pasteBtn" type="button" title="paste a copied curve (Ctrl+V)" aria-label="paste a curve">
    <svg viewBox="0 0 16 16"><rect x="3" y="3.5" width="10" height="10.5" rx="2"/><path d="M6 3.5V2.5h4v1M5.5 8h5M5.5 11h3"/></svg>
  </button>
  <span class="sep"></span>
  <button class="gbtn" id="filesBtn" type="button" aria-haspopup="menu" aria-expanded="false" aria-controls="filesMenu"
          title="shape files: export or import saved shapes" aria-label="shape files">
    <svg viewBox="0 0 16 16"><path d="M2 5a1.5 1.5 0 0 1 1.5-1.5h3L8 5h4.5A1.5 1.5 0 0 1 14 6.5v5a1.5 1.5 0 0 1-1.5 1.5h-9A1.5 1.5 0 0 1 2 11.5z"/></svg>
  </button>
  <div class="menu pane" id="filesMenu" role="menu">
    <button type="button" role="menuitem" data-file="exportAll" title="write every saved shape to a file">export all saved shapes&hellip;</button>
    <button type="button" role="menuitem" data-file="exportOne" title="write the curve shown to a file">export this curve&hellip;</button>
    <button type="button" role="menuitem" data-file="import" title="add the shapes of a file to your saved shapes">import shapes&hellip;</button>
  </div>
</div>`;

function addExtras() {
  const place = (selector, html) => document.querySelector(selector)?.insertAdjacentHTML("beforeend", html);
  place(".left", EXTRA_LEFT);
  place(".userrow", EXTRA_TOOLS);
  place(".display", `<div class="toast pane" id="toast" role="status" aria-live="polite"></div>`);
  place(".display", PATTERN_STRIP);
  place(".display", EDIT_HINT);
}

// The left panel turns to its second face and back. The face not shown takes neither pointer
// nor keyboard; Escape on the second face turns back.
function bindFlip(onChange = () => {}) {
  const button = byId("moreBtn");
  const face = byId("moreFace");
  const panel = button?.closest(".left");
  if (!button || !face || !panel) return () => {};
  const set = (flipped) => {
    panel.classList.toggle("flipped", flipped);
    button.setAttribute("aria-expanded", String(flipped));
    face.setAttribute("aria-hidden", String(!flipped));
    button.title = flipped ? "back to mix, band, swing and nudge" : "more controls: depth, smooth and lookahead";
  };
  button.addEventListener("click", () => {
    set(!panel.classList.contains("flipped"));
    onChange(panel.classList.contains("flipped"));
  });
  face.addEventListener("keydown", (e) => {
    if (e.key !== "Escape") return;
    set(false);
    onChange(false);
    button.focus();
  });
  return set;
}

// The second face's pages, one shown at a time.
function bindTabs(onChange = () => {}) {
  const tabs = [...document.querySelectorAll("#faceTabs .xopt")];
  const pages = [...document.querySelectorAll(".face2 .xpage")];
  const show = (tab) => {
    if (!tabs.some((t) => t.dataset.tab === tab)) return;
    for (const t of tabs) {
      t.classList.toggle("on", t.dataset.tab === tab);
      t.setAttribute("aria-selected", String(t.dataset.tab === tab));
    }
    for (const page of pages) page.hidden = page.dataset.page !== tab;
  };
  for (const t of tabs) {
    keyboardButton(t);
    t.setAttribute("role", "tab");
    t.addEventListener("click", () => {
      show(t.dataset.tab);
      onChange(t.dataset.tab);
    });
  }
  return show;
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

// The pattern strip. A click plays the pattern and edits it: the "pattern" control moves to
// it, or when the control shows it already (a MIDI note switched away since) the plug-in is
// asked for it again; the editor then follows the pattern that plays (onChoose). Shift+click,
// Alt+click or Shift+Enter opens a pattern for editing without switching to it (onOpen).
// Returns what each live state frame is given, and setOpened for the pattern the page holds
// open (null while it follows); calls onSwitch when the pattern that plays changes.
function bindPatternStrip({ onSwitch, onOpen, onChoose }) {
  const strip = byId("patternStrip");
  if (!strip) return { live() {}, setOpened() {} };
  const cells = [...strip.querySelectorAll(".pcell")];
  const pattern = getSliderState("pattern");
  let active = null;
  let edited = 0;
  let opened = null;
  let queued = null;
  let queuedTimer = null;

  const render = () => {
    const playing = active ?? 0;
    const ringed = opened ?? edited;
    for (const cell of cells) {
      const k = Number(cell.dataset.p);
      cell.classList.toggle("on", k === playing);
      cell.classList.toggle("edit", k === ringed);
      cell.classList.toggle("queued", k === queued && k !== playing);
      cell.setAttribute("aria-checked", String(k === playing));
      cell.tabIndex = k === playing ? 0 : -1;
    }
    // Stays in view while another pattern than the first plays, one waits to, or another than
    // the one playing is open for editing.
    strip.classList.toggle(
      "lit",
      playing !== 0 || (queued !== null && queued !== playing) || (opened !== null && opened !== playing)
    );
  };

  const choose = (k) => {
    if (Math.round(scaledOf(pattern, pattern.getNormalisedValue())) !== k + 1) {
      pattern.sliderDragStarted();
      pattern.setNormalisedValue(normOf(pattern, k + 1));
      pattern.sliderDragEnded();
    } else {
      getNativeFunction("selectPattern")(k).catch(() => {});
    }
    queued = k;
    clearTimeout(queuedTimer);
    // A switch point a long way off (a slow rate, a stopped host) does not keep it pulsing.
    queuedTimer = setTimeout(() => {
      queued = null;
      render();
    }, 8000);
    onChoose(k);
    render();
  };

  const press = (k, e) => (e.shiftKey || e.altKey ? onOpen(k) : choose(k));

  for (const cell of cells) {
    cell.addEventListener("click", (e) => press(Number(cell.dataset.p), e));
    cell.addEventListener("keydown", (e) => {
      const k = Number(cell.dataset.p);
      if (e.key === "Enter" || e.key === " ") press(k, e);
      else if (e.key === "ArrowRight" || e.key === "ArrowLeft") {
        const next = cells[(k + (e.key === "ArrowRight" ? 1 : 11)) % 12];
        for (const c of cells) c.tabIndex = c === next ? 0 : -1;
        next.focus();
      } else return;
      e.preventDefault();
    });
  }
  render();

  return {
    live(s) {
      if (!Number.isInteger(s.pattern) || s.pattern < 0 || s.pattern > 11) return;
      const switched = active !== null && s.pattern !== active;
      active = s.pattern;
      if (Number.isInteger(s.edited) && s.edited >= 0 && s.edited < 12) edited = s.edited;
      if (queued === active) queued = null;
      render();
      if (switched) onSwitch(active);
    },
    setOpened(k) {
      opened = k;
      // Back to following: the ring moves to the pattern that plays at once, not a frame later.
      if (k === null) edited = active ?? 0;
      render();
    },
  };
}

// Makes an element that is not a button work like one from the keyboard.
function keyboardButton(el) {
  el.tabIndex = 0;
  el.setAttribute("role", "button");
  el.addEventListener("keydown", (e) => {
    if (e.target !== el || (e.key !== "Enter" && e.key !== " ")) return;
    e.preventDefault();
    el.click();
  });
}

// ---- Page bindings --------------------------------------------------------------------------

// Without the native bridge the page keeps its static picture; only the scaling works. The
// framework's library puts a placeholder bridge in place when it finds none, so outside the
// plug-in the block still runs and the controls show the library's defaults.
if (window.__JUCE__) bindPage();

function bindPage() {
  addExtras();

  // ---- Controls -----------------------------------------------------------------------------

  const mix = getSliderState("mix");
  const mixReadout = bindReadout("mix", mix, byId("mixKnob"), setMixVisual);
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
  // The value under the knob is typed into as well.
  byId("mixVal")?.addEventListener("dblclick", () => mixReadout.edit());

  bindSliderState("band", "bandTrack", setBandVisual);
  bindSliderState("swing", "swingTrack", (n) => setTrack("swingFill", "swingHandle", n, false));
  const nudge = bindSliderState("nudge", "nudgeTrack", (n) => setTrack("nudgeFill", "nudgeHandle", n, true));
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
  const showTab = bindTabs((tab) => savePrefs({ tab }));
  const setFlipped = bindFlip((flipped) => savePrefs({ flipped }));

  const rate = getComboBoxState("rate");
  bindSeg("rateSeg", rate, "rate");
  bindSeg("trigSeg", getComboBoxState("trigger"), "trig");
  // Each modifier button toggles its own mode; pressing one while the other is active
  // switches straight across.
  bindSeg("modSeg", getComboBoxState("ratemod"), "mod", (label, current) => (label === current ? "Straight" : label));

  const dynamic = getToggleState("dynamic");
  const dynBtn = byId("dynBtn");
  const led = dynBtn?.querySelector(".led");

  // The LED swells from 1.0 to 1.7 times its size and its glow from 6 to 22 pixels as the
  // duck deepens; with dynamic mode off it rests small and unlit.
  function updateLed(duck) {
    if (!led) return;
    if (dynamic.getValue()) {
      const d = clamp(duck);
      led.style.transform = `scale(${(1 + 0.7 * d).toFixed(3)})`;
      led.style.background = "radial-gradient(circle at 35% 30%, #fff, #ffd98a)";
      led.style.boxShadow = `0 0 ${Math.round(6 + 16 * d)}px rgba(255,236,180,${(0.55 + 0.45 * d).toFixed(2)}), 0 0 4px #fff`;
    } else {
      led.style.transform = "scale(0.9)";
      led.style.background = "radial-gradient(circle at 35% 30%, rgba(255,255,255,0.75), rgba(180,150,160,0.55))";
      led.style.boxShadow = "none";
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

  // ---- Shape tiles --------------------------------------------------------------------------

  const curve = getComboBoxState("curve");
  // The pattern that plays, as the live state last said (null before its first frame).
  let playingPattern = null;
  // A pattern opened for editing without switching to it (Shift+click on its cell), or null
  // while the editor follows the pattern that plays. The host's "curve" control shows the
  // pattern that plays, so the opened one's curve choice is kept here, as the plug-in reports it.
  let opened = null;
  let openedChoice = 0;
  const shownChoice = () => (opened !== null ? openedChoice : curve.getChoiceIndex());
  // The curve drawn is not the one that plays.
  const elsewhere = () => opened !== null && opened !== (playingPattern ?? 0);
  const stockTiles = [...document.querySelectorAll("#tiles .tile:not(.gate)")];
  const gateTile = byId("gateTile");
  // The stock shapes as getShapes answered: [{pts, nodes}, ...] in choice order, or null.
  let allShapes = null;

  // Levels 0..1 in a 42 x 30 icon: x 2..40, y 27 (silence) up to 3 (no ducking).
  const iconPoint = (t, v) => [2 + 38 * t, 27 - 24 * clamp(v)];

  function drawTileIcon(tile, pts) {
    const path = tile.querySelector("svg path");
    if (!path || !Array.isArray(pts) || !pts.length) return;
    path.setAttribute("d", polyline(pts.map((v, i) => iconPoint(spread(i, pts.length), v))));
  }

  // Tiles wait invisible (keeping their grid cells) until the stock shapes arrive.
  function paint() {
    const ci = shownChoice();
    stockTiles.forEach((tile, i) => {
      const shape = allShapes?.[i];
      tile.style.visibility = shape ? "" : "hidden";
      if (shape) drawTileIcon(tile, shape.pts);
      tile.classList.toggle("on", i === ci);
    });
  }

  stockTiles.forEach((tile, i) => {
    keyboardButton(tile);
    tile.addEventListener("click", () => {
      if (!allShapes?.[i]) return;
      beginEdit();
      setChoice(i);
      endEdit();
    });
  });
  onReport(curve, paint);

  // ---- Curve editor -------------------------------------------------------------------------

  const svg = document.querySelector(".display svg");
  const linePath = byId("curveLinePath");
  const fillPath = byId("curveFillPath");
  const handlesGroup = byId("handles");

  // Quarter notes per cycle of the rate choices "1/16" .. "1/1"; the modifier is not part of
  // the gate's grid.
  const RATE_QUARTERS = [0.25, 0.5, 1, 2, 4];
  const GATE_BAR_QUARTERS = 4;
  const MIN_GAP = 0.02;

  let nodes = [];
  let curveInterp = "smooth";
  // A custom curve that changed elsewhere (a program, a restored state) while a stock shape
  // was shown: the editor takes it when the custom choice comes.
  let pendingCustom = null;
  // The gate as it was last drawn, loaded or received. A rate change regrids from it, so
  // passing through a coarser grid (a host's control stepping from 1/8 to 1/2 by way of 1/4)
  // loses nothing: back on the drawn grid, the gate is the one drawn.
  let drawnGate = null;
  // The changes of the custom curve made elsewhere that the plug-in has told of so far. A
  // regrid names it, so the plug-in can refuse one worked out from a gate it has replaced
  // meanwhile (a restored state or a program that changes the rate with the curve).
  let curveNewsSeen = 0;
  let drag = null;
  let gatePaint = null;
  let barQuarters = GATE_BAR_QUARTERS;

  const setCustomCurve = getNativeFunction("setCustomCurve");
  const getCustomCurve = getNativeFunction("getCustomCurve");

  const kCustom = () => Math.max(0, choicesOf(curve).length - 1);
  const isCustom = () => shownChoice() === kCustom();

  // The shown pattern's curve choice: the host's control for the pattern that plays, the
  // plug-in's pattern record for an opened one, which is redrawn here as no control reports it.
  function setChoice(index) {
    if (opened === null) {
      curve.setChoiceIndex(index);
      return;
    }
    openedChoice = index;
    callNative("setPatternCurve", opened, index).catch(() => {});
    if (!isCustom()) {
      curveInterp = "smooth";
      seedFromStock();
    }
    paint();
    redrawEditor();
  }
  const isStep = () => curveInterp === "step";

  // A step gate covers one bar, cut into towers one rate step wide.
  function gateGrid() {
    const q = RATE_QUARTERS[rate.getChoiceIndex()] ?? 1;
    const n = Math.max(1, Math.round(barQuarters / q));
    return { n, w: 1 / n };
  }

  const towers = (n, w, level) => Array.from({ length: n }, (_, k) => ({ x: k * w, y: level(k) }));

  // Keeps a drawn gate that still fits the grid; anything else starts as an all-open grid.
  function enterGateGrid() {
    const { n, w } = gateGrid();
    if (isStep() && nodes.length === n) return;
    nodes = towers(n, w, () => 1);
    curveInterp = "step";
  }

  function paintGateAt(p) {
    const { n, w } = gateGrid();
    const idx = Math.min(n - 1, Math.max(0, Math.floor(p.x / w)));
    if (nodes[idx]) {
      nodes[idx].x = idx * w;
      nodes[idx].y = p.y;
    }
    pushCustom();
    drawStep(nodes);
    drawHandles();
  }

  // Closed on the beat, then alternating open and closed.
  function loadStarterGate() {
    const { n, w } = gateGrid();
    beginEdit();
    curveInterp = "step";
    nodes = towers(n, w, (k) => (k % 2 === 0 ? 0 : 1));
    if (!isCustom()) setChoice(kCustom());
    pushCustom();
    endEdit();
    redrawEditor();
  }

  function seedSmoothDefault() {
    const first = allShapes?.[0]?.nodes;
    nodes = Array.isArray(first)
      ? first.map(toPoint)
      : [
          { x: 0, y: 0 },
          { x: 0.5, y: 0.72 },
          { x: 1, y: 1 },
        ];
  }

  // The shown stock shape becomes the editable nodes, so a drag starts from what is drawn.
  function seedFromStock() {
    const ci = shownChoice();
    const stock = Array.isArray(allShapes) && ci < allShapes.length ? allShapes[ci]?.nodes : null;
    if (Array.isArray(stock) && stock.length) nodes = stock.map(toPoint);
  }

  const keepDrawnGate = () => (drawnGate = isStep() ? nodes.map((node) => ({ ...node })) : null);

  // Each new tower takes the drawn gate's level at its own centre: refining keeps the pattern.
  function resampleGateToGrid() {
    const { n, w } = gateGrid();
    const old = drawnGate ?? nodes;
    nodes = towers(n, w, (k) => stepValAt(old, (k + 0.5) * w));
  }

  // The editor takes a custom curve record as its nodes.
  function adoptCustom(record) {
    if (!Array.isArray(record?.nodes)) return;
    nodes = record.nodes.map(toPoint);
    curveInterp = record.interp === "step" ? "step" : "smooth";
    // A single tower is stored with its end-of-bar partner (see customMessage); the editor
    // holds it as the one tower it is.
    if (isStep() && nodes.length === 2 && nodes[1].x >= 1) nodes.length = 1;
    keepDrawnGate();
  }

  // A stock choice (from a tile, the host or a program) reloads its nodes; the custom choice
  // keeps whatever the editor holds, unless the custom curve changed elsewhere meanwhile.
  function onCurveChange() {
    if (!isCustom()) {
      curveInterp = "smooth";
      seedFromStock();
    } else if (pendingCustom) {
      adoptCustom(pendingCustom);
      pendingCustom = null;
    }
    redrawEditor();
  }

  // The smooth line of the pattern that plays comes from the processor's samples on the next
  // frame; a step curve, and an opened pattern's curve, are drawn from the page's own nodes.
  function redrawEditor() {
    if (isStep()) drawStep(nodes);
    else if (elsewhere()) drawSmooth(nodes);
    drawHandles();
    drawSnapGrid();
    gateTile?.classList.toggle("on", isCustom() && isStep());
  }

  // The drawing stretches without keeping its aspect ratio, so each axis maps linearly.
  function toCurve(e) {
    const r = svg.getBoundingClientRect();
    if (!r.width || !r.height) return { x: 0, y: 0 };
    const vx = ((e.clientX - r.left) / r.width) * 860;
    const vy = ((e.clientY - r.top) / r.height) * 300;
    return { x: clamp((vx - PADX) / 808), y: clamp((FLOOR - vy) / 262) };
  }

  // The processor ignores a list of fewer than two nodes, so a single tower (rate "1/1" in
  // 4/4) goes out with a second node at the bar's end: the step table never reaches x 1, so
  // the whole bar plays the tower's level, as shown.
  function customMessage() {
    const pairs = nodes.map(toPair);
    if (isStep() && pairs.length === 1) pairs.push([1, pairs[0][1]]);
    return pairs;
  }

  // Sent on every edit, unthrottled; calls are never awaited and a failure changes nothing.
  // A regrid sends the gate without making it the drawn one.
  function pushCustom({ regrid = false } = {}) {
    if (!regrid) keepDrawnGate();
    pendingCustom = null;
    const sent = regrid
      ? setCustomCurve(customMessage(), { interp: curveInterp }, curveNewsSeen)
      : setCustomCurve(customMessage(), { interp: curveInterp });
    sent.catch(() => {});
  }

  function toCustom() {
    if (!isCustom()) setChoice(kCustom());
    pushCustom();
  }

  // Rebuilt from markup on every edit and frame; the markup is only parsed again when it
  // changed, which spares the live frames most of the work while nothing moves.
  let handlesMarkup = null;
  function drawHandles() {
    if (!handlesGroup) return;
    const markup =
      nodes.length < 2
        ? ""
        : nodes.map((n, i) => `<circle class="node" data-node="${i}" cx="${f1(X(n.x))}" cy="${f1(yAt(n.y))}" r="7"/>`).join("");
    if (markup === handlesMarkup) return;
    handlesMarkup = markup;
    handlesGroup.innerHTML = markup;
  }

  // Towers: each node's level holds from its x to the next node's, the first from the left
  // edge, the last to the right edge.
  function drawStep(list) {
    if (!list.length) return;
    const s = [...list].sort((a, b) => a.x - b.x);
    const corners = [[X(0), yAt(s[0].y)]];
    for (let i = 1; i < s.length; i++) corners.push([X(s[i].x), yAt(s[i - 1].y)], [X(s[i].x), yAt(s[i].y)]);
    corners.push([X(1), yAt(s[s.length - 1].y)]);
    drawOutline(corners);
  }

  // The processor's spline through the nodes, sampled as the live state samples its curve.
  function drawSmooth(list) {
    if (list.length < 2) return;
    const s = [...list].sort((a, b) => a.x - b.x);
    drawOutline(Array.from({ length: 160 }, (_, i) => [X(spread(i, 160)), yAt(catmull(s, spread(i, 160)))]));
  }

  // Line through the points; fill from the floor up to them and back down.
  function drawOutline(points) {
    linePath?.setAttribute("d", polyline(points));
    fillPath?.setAttribute("d", `${polyline([[X(0), FLOOR], ...points, [X(1), FLOOR]])} Z`);
  }

  // ---- Pointer handling on the display drawing ----

  const handleAt = (e) => e.target.closest?.(".node") ?? null;

  // A double-click lands on the drawing (the pointer is captured there and the handles may
  // have been rebuilt in between), so the handle is found by position.
  const handleUnder = (e) => document.elementFromPoint(e.clientX, e.clientY)?.closest?.(".node") ?? null;

  function onDisplayDown(e) {
    if (e.shiftKey) {
      // Painting takes precedence over a handle under the pointer.
      beginEdit();
      gatePaint = true;
      enterGateGrid();
      if (!isCustom()) setChoice(kCustom());
      paintGateAt(toCurve(e));
    } else {
      const handle = handleAt(e);
      if (!handle) return;
      beginEdit();
      drag = { idx: Number(handle.dataset.node) };
      // Editing the shown shape makes it the custom curve, with the same nodes.
      toCustom();
    }
    capture(svg, e);
    e.preventDefault();
  }

  function onDisplayMove(e) {
    if (gatePaint) {
      paintGateAt(toCurve(e));
      return;
    }
    const node = drag && nodes[drag.idx];
    if (!node) return;
    const p = isStep() ? toCurve(e) : snapped(toCurve(e), e);
    node.y = p.y;
    if (isStep()) {
      pushCustom();
      drawStep(nodes);
      drawHandles();
      return;
    }
    // Neighbours stay at least MIN_GAP apart; the ends may reach 0 and 1.
    const i = drag.idx;
    const lo = i > 0 ? nodes[i - 1].x + MIN_GAP : 0;
    const hi = i < nodes.length - 1 ? nodes[i + 1].x - MIN_GAP : 1;
    node.x = Math.max(lo, Math.min(hi, p.x));
    pushCustom();
    if (elsewhere()) drawSmooth(nodes);
    drawHandles();
  }

  // A drag or a paint stroke is one edit, from press to release.
  function onDisplayUp() {
    if (drag || gatePaint) endEdit();
    drag = null;
    gatePaint = null;
  }

  // Step mode: any double-click leaves the gate for a smooth curve.
  function leaveGate() {
    beginEdit();
    curveInterp = "smooth";
    seedSmoothDefault();
    if (!isCustom()) setChoice(kCustom());
    pushCustom();
    endEdit();
    redrawEditor();
  }

  // Smooth mode: a double-click on an inner handle removes it, elsewhere adds a node.
  function editNodes(e) {
    const handle = handleUnder(e);
    if (handle) {
      const i = Number(handle.dataset.node);
      if (nodes.length <= 2 || i <= 0 || i >= nodes.length - 1) return;
      beginEdit();
      nodes.splice(i, 1);
    } else {
      const p = snapped(toCurve(e), e);
      // A snapped node never lands on one that is there already.
      if (snapActive(e) && nodes.some((n) => Math.abs(n.x - p.x) < MIN_GAP)) return;
      beginEdit();
      const at = nodes.findIndex((n) => n.x >= p.x);
      nodes.splice(at < 0 ? nodes.length : at, 0, p);
    }
    toCustom();
    endEdit();
    redrawEditor();
  }

  if (svg) {
    svg.addEventListener("pointerdown", onDisplayDown);
    svg.addEventListener("pointermove", onDisplayMove);
    svg.addEventListener("pointerup", onDisplayUp);
    svg.addEventListener("pointercancel", onDisplayUp);
    svg.addEventListener("dblclick", (e) => (isStep() ? leaveGate() : editNodes(e)));
  }

  gateTile?.addEventListener("click", loadStarterGate);
  if (gateTile) keyboardButton(gateTile);

  // ---- Edit history ----
  // The history lives in the plug-in, so it outlasts the window. Each committed edit is
  // bracketed by a begin and an end; the plug-in compares what the curve was and became and
  // keeps a step only when they differ. The calls travel in order with the edit's own
  // messages, so the plug-in sees the edit between them.

  const undoBtn = byId("undoBtn");
  const redoBtn = byId("redoBtn");
  const callNative = (name, ...args) => getNativeFunction(name)(...args);

  function showHistory(counts) {
    if (!counts || typeof counts !== "object") return;
    if (undoBtn) undoBtn.disabled = !(counts.undo > 0);
    if (redoBtn) redoBtn.disabled = !(counts.redo > 0);
  }

  // While the editor follows the pattern that plays, an edit stays on the pattern it began on,
  // even if a MIDI note switches patterns under it; an opened pattern is the edited one already.
  const pinsEdit = () => opened === null && playingPattern !== null;

  function beginEdit() {
    if (pinsEdit()) callNative("setEditedPattern", playingPattern).catch(() => {});
    callNative("beginCurveEdit").catch(() => {});
  }

  function endEdit() {
    callNative("endCurveEdit").then(showHistory, () => {});
    if (pinsEdit()) callNative("setEditedPattern", -1).catch(() => {});
    if (switchedDuringEdit) {
      switchedDuringEdit = false;
      // After the gesture has let go of its nodes.
      setTimeout(showPatternCurve);
    }
  }

  // A curve the plug-in applied (an undo, a redo, a paste): shown at once when its choice is
  // already current here, else when the choice's report arrives. A step of a pattern the
  // editor does not show changes nothing here.
  function showApplied(applied) {
    if (!applied || typeof applied !== "object") return;
    const shown = opened ?? playingPattern;
    if (Number.isInteger(applied.pattern) && shown !== null && applied.pattern !== shown) return;
    if (opened !== null) {
      showOpened(applied);
      return;
    }
    const custom = applied.custom;
    if (Array.isArray(custom?.nodes)) {
      if (applied.curve === kCustom() && isCustom()) {
        adoptCustom(custom);
        pendingCustom = null;
      } else {
        pendingCustom = custom;
      }
    }
    redrawEditor();
  }

  function step(name) {
    if (drag || gatePaint) return;
    callNative(name)
      .then((result) => {
        showApplied(result?.applied);
        showHistory(result);
      })
      .catch(() => {});
  }
  const undo = () => step("undoCurveEdit");
  const redo = () => step("redoCurveEdit");
  undoBtn?.addEventListener("click", undo);
  redoBtn?.addEventListener("click", redo);
  callNative("getCurveHistory").then(showHistory, () => {});

  // ---- One-line messages ----

  const toastEl = byId("toast");
  let toastTimer = null;
  function toast(text) {
    if (!toastEl) return;
    toastEl.textContent = String(text);
    toastEl.classList.add("shown");
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => toastEl.classList.remove("shown"), 3500);
  }

  // ---- Copy and paste ----
  // The curve travels as its record's text on the system clipboard, through the plug-in, so
  // it reaches other instances, hosts and text files.

  function copy() {
    callNative("copyCurve")
      .then((result) => toast(result?.ok ? "curve copied" : (result?.error ?? "the curve could not be copied")))
      .catch(() => {});
  }

  function paste() {
    if (drag || gatePaint) return;
    callNative("pasteCurve")
      .then((result) => {
        if (!result?.ok) {
          toast(result?.error ?? "The clipboard holds no velmora curve");
          return;
        }
        showApplied({ curve: kCustom(), custom: result.custom });
        showHistory(result);
      })
      .catch(() => {});
  }
  byId("copyBtn")?.addEventListener("click", copy);
  byId("pasteBtn")?.addEventListener("click", paste);

  // ---- Snapping ----
  // Nodes of the smooth editor snap to a grid of the cycle and to 5 % levels while snapping
  // is on; Ctrl or Alt held (Cmd on macOS) inverts it for that gesture. Shift paints gates.

  const GRIDS = [4, 8, 16, 32];
  const snapBtn = byId("snapBtn");
  const gridBtn = byId("gridBtn");
  let snapOn = false;
  let grid = 4;
  let prefs = {};

  const snapActive = (e) => snapOn !== Boolean(e?.ctrlKey || e?.altKey || e?.metaKey);
  function snapped(p, e) {
    if (!snapActive(e)) return p;
    return { x: clamp(Math.round(p.x * grid) / grid), y: clamp(Math.round(p.y * 20) / 20) };
  }

  // The grid's lines, drawn under the wave only while snapping is on for the smooth editor.
  // Their group joins the drawing the first time snapping is switched on.
  let snapGroup = null;
  function drawSnapGrid() {
    const shown = snapOn && !isStep();
    if (!svg || (!snapGroup && !shown)) return;
    if (!snapGroup) {
      snapGroup = document.createElementNS("http://www.w3.org/2000/svg", "g");
      snapGroup.id = "snapGrid";
      svg.insertBefore(snapGroup, byId("wave"));
    }
    const lines = [];
    for (let k = 1; shown && k < grid; k++)
      lines.push(`<line class="snap-line" x1="${f1(X(k / grid))}" y1="10" x2="${f1(X(k / grid))}" y2="${FLOOR}"/>`);
    snapGroup.innerHTML = lines.join("");
  }

  function showSnap() {
    snapBtn?.setAttribute("aria-pressed", String(snapOn));
    if (gridBtn) {
      gridBtn.textContent = `1/${grid}`;
      gridBtn.title = `snapping grid: 1/${grid} of the cycle; click for ${grid === 32 ? "the coarsest" : "finer"}`;
    }
    drawSnapGrid();
  }

  function savePrefs(change) {
    prefs = { ...prefs, ...change };
    callNative("setEditorPrefs", prefs).catch(() => {});
  }

  snapBtn?.addEventListener("click", () => {
    snapOn = !snapOn;
    savePrefs({ snap: snapOn });
    showSnap();
  });
  gridBtn?.addEventListener("click", () => {
    grid = GRIDS[(GRIDS.indexOf(grid) + 1) % GRIDS.length];
    savePrefs({ grid });
    showSnap();
  });
  showSnap();

  // Snapping, the grid and the panel's face outlast the window, with the plug-in.
  callNative("getEditorPrefs")
    .then((stored) => {
      if (!stored || typeof stored !== "object") return;
      prefs = { ...stored };
      snapOn = stored.snap === true;
      grid = GRIDS.includes(stored.grid) ? stored.grid : 4;
      if (stored.flipped === true) setFlipped(true);
      if (typeof stored.tab === "string") showTab(stored.tab);
      showSnap();
    })
    .catch(() => {});

  // ---- Keyboard shortcuts ----

  window.addEventListener("keydown", (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.altKey || e.target instanceof HTMLInputElement) return;
    const key = e.key.toLowerCase();
    if (key === "z" && !e.shiftKey) undo();
    else if ((key === "z" && e.shiftKey) || key === "y") redo();
    else if (key === "c" && !e.shiftKey) copy();
    else if (key === "v" && !e.shiftKey) paste();
    else return;
    e.preventDefault();
  });

  // Registered after the tile painter, so the tiles repaint first on a curve change. While a
  // pattern is open, the control speaks of the pattern that plays (or moves a program or the
  // page made): the opened pattern's own record is asked for again.
  const onCurveReport = () => (opened !== null ? refreshOpened() : onCurveChange());
  curve.valueChangedEvent.addListener(onCurveReport);
  curve.propertiesChangedEvent.addListener(onCurveReport);

  // A rate change carries a drawn gate onto the new grid; a new bar length alone does not.
  rate.valueChangedEvent.addListener(() => {
    if (!isStep()) return;
    resampleGateToGrid();
    pushCustom({ regrid: true });
    redrawEditor();
  });

  // The stored custom curve is taken only while the custom choice is current.
  getCustomCurve()
    .then((record) => {
      if (isCustom()) adoptCustom(record);
      redrawEditor();
    })
    .catch(() => {});

  // Every change of the custom curve that the page did not make (a program, a restored state)
  // arrives as it happens: shown at once while the custom choice is current, else kept for
  // when it comes (a program sends its gate before it selects the custom choice).
  window.__JUCE__.backend.addEventListener("customCurve", (record) => {
    curveNewsSeen++;
    // A gesture in progress keeps its nodes; its own result is what the processor holds next.
    if (!Array.isArray(record?.nodes) || drag || gatePaint) return;
    if (opened !== null) {
      refreshOpened();
      return;
    }
    if (!isCustom()) {
      pendingCustom = record;
      return;
    }
    adoptCustom(record);
    redrawEditor();
  });

  // Another pattern plays: its curve is fetched and shown as the stored custom curve is above
  // (its choice arrives through the curve control), once any edit in progress has ended. An
  // opened pattern stays shown.
  let switchedDuringEdit = false;
  function showPatternCurve() {
    if (opened !== null) return;
    if (drag || gatePaint) {
      switchedDuringEdit = true;
      return;
    }
    getCustomCurve()
      .then((record) => {
        if (!Array.isArray(record?.nodes) || drag || gatePaint || opened !== null) return;
        if (isCustom()) adoptCustom(record);
        else pendingCustom = record;
        redrawEditor();
      })
      .catch(() => {});
  }

  // ---- Editing a pattern that does not play ----
  // The plug-in routes every curve edit to the edited pattern; the page names it once when it
  // opens a pattern and leaves it until the user goes back to following the one that plays.

  const display = document.querySelector(".display");
  const hint = byId("editHint");
  const hintText = byId("editHintText");

  // A pattern's snapshot {pattern, curve, custom} as the plug-in reported it becomes the
  // opened pattern's choice and the editor's nodes.
  function showOpened(shot) {
    if (opened === null || !shot || typeof shot !== "object") return;
    if (Number.isInteger(shot.pattern) && shot.pattern !== opened) return;
    openedChoice = Number.isInteger(shot.curve) ? clamp(shot.curve, 0, kCustom()) : 0;
    takeRecord(shot.custom);
    paint();
    redrawEditor();
  }

  // The shown choice's nodes, given the pattern's custom record: a stock choice keeps the
  // record for when the custom choice comes; the custom choice without one plays the first
  // stock shape.
  function takeRecord(record) {
    const custom = Array.isArray(record?.nodes) ? record : null;
    pendingCustom = null;
    if (!isCustom()) {
      curveInterp = "smooth";
      seedFromStock();
      pendingCustom = custom;
    } else if (custom) {
      adoptCustom(custom);
    } else {
      curveInterp = "smooth";
      seedSmoothDefault();
    }
  }

  function refreshOpened() {
    const k = opened;
    if (k === null) return;
    callNative("setEditedPattern", k)
      .then((shot) => {
        if (opened === k && !drag && !gatePaint) showOpened(shot);
      })
      .catch(() => {});
  }

  // The ring, the hint and the dimmed playhead follow whether the curve shown is the one
  // that plays.
  let hintShown = null;
  function showEditing() {
    const away = elsewhere();
    patternStrip.setOpened(opened);
    display?.classList.toggle("elsewhere", away);
    if (hint) hint.hidden = !away;
    if (away && hintText) hintText.textContent = `editing pattern ${opened + 1} \u00b7 ${(playingPattern ?? 0) + 1} plays`;
    // The line's source changes between the live frames and the page's nodes.
    if (hintShown !== away) {
      hintShown = away;
      redrawEditor();
    }
  }

  function openPattern(k) {
    if (drag || gatePaint || k === opened) return;
    opened = k;
    showEditing();
    refreshOpened();
  }

  // Back to the pattern that plays: its choice is the control's, its custom curve the
  // plug-in's answer.
  function followPlaying() {
    if (opened === null || drag || gatePaint) return;
    opened = null;
    pendingCustom = null;
    if (!isCustom()) {
      curveInterp = "smooth";
      seedFromStock();
    }
    paint();
    showEditing();
    redrawEditor();
    callNative("setEditedPattern", -1)
      .then((shot) => {
        if (opened !== null || drag || gatePaint) return;
        takeRecord(shot?.custom);
        redrawEditor();
      })
      .catch(() => {});
  }

  const patternStrip = bindPatternStrip({
    onSwitch: showPatternCurve,
    // Opening the pattern that plays is following it.
    onOpen: (k) => (k === (playingPattern ?? 0) ? followPlaying() : openPattern(k)),
    onChoose: followPlaying,
  });
  hint?.addEventListener("click", followPlaying);
  window.addEventListener("keydown", (e) => {
    if (e.key !== "Escape" || opened === null || e.target instanceof HTMLInputElement) return;
    // Escape there closes the panel's second face or the files menu first.
    if (e.target.closest?.(".face2, .menu")) return;
    followPlaying();
  });

  // A pattern left open when the window closed is still the edited one: the page shows it so.
  callNative("getPatterns")
    .then((bank) => {
      const k = bank?.edited;
      if (bank?.followsActive !== false || !Number.isInteger(k) || k < 0 || k > 11 || opened !== null) return;
      if (Number.isInteger(bank.active) && playingPattern === null) playingPattern = bank.active;
      opened = k;
      showEditing();
      showOpened({ pattern: k, ...bank.patterns?.[k] });
    })
    .catch(() => {});

  getNativeFunction("getShapes")()
    .then((shapes) => {
      if (!Array.isArray(shapes)) return;
      allShapes = shapes;
      paint();
      onCurveChange();
    })
    .catch(() => {});

  // ---- User shape row -----------------------------------------------------------------------

  const userRow = byId("userTiles");
  const setUserShapes = getNativeFunction("setUserShapes");
  // The saved shapes [{nodes: [[x, y], ...], interp}], in saving order; the position in the
  // list is a shape's only identity.
  let userShapes = [];

  const recordNodes = (record) => (Array.isArray(record?.nodes) ? record.nodes.map(toPoint) : []);

  function userIcon(record) {
    const list = recordNodes(record);
    const level = record?.interp === "step" ? stepValAt : catmull;
    const points = [];
    for (let k = 0; k < 72; k++) points.push(iconPoint(k / 71, level(list, k / 71)));
    return polyline(points);
  }

  function renderUserTiles() {
    if (!userRow) return;
    if (!userShapes.length) {
      userRow.innerHTML = '<span class="uhint">draw a shape and click "save shape"</span>';
      return;
    }
    userRow.innerHTML = userShapes
      .map(
        (record, i) =>
          `<div class="usertile" data-u="${i}" tabindex="0" role="button" title="load this shape (Delete removes it)">` +
          `<svg viewBox="0 0 42 30"><path d="${userIcon(record)}"/></svg>` +
          `<span class="del" data-del="${i}" title="remove this shape">\u00d7</span></div>`
      )
      .join("");
  }

  // The whole list is written on every change; a failed write leaves the page's list as is.
  function persistUsers() {
    setUserShapes(userShapes).catch(() => {});
  }

  function loadUserShape(i) {
    const record = userShapes[i];
    beginEdit();
    nodes = recordNodes(record);
    curveInterp = record?.interp === "step" ? "step" : "smooth";
    pushCustom();
    // Asked for even when already selected: harmless, and the host sees the curve is custom.
    setChoice(kCustom());
    endEdit();
    redrawEditor();
  }

  const saveBtn = byId("saveBtn");
  if (saveBtn) keyboardButton(saveBtn);
  saveBtn?.addEventListener("click", () => {
    if (nodes.length < 2) return;
    userShapes.push({ nodes: nodes.map(toPair), interp: curveInterp });
    persistUsers();
    renderUserTiles();
  });

  userRow?.addEventListener("click", (e) => {
    const del = e.target.closest(".del");
    if (del) {
      // Deleting does not also load the shape, nor touch the current curve.
      e.stopPropagation();
      userShapes.splice(Number(del.dataset.del), 1);
      persistUsers();
      renderUserTiles();
      return;
    }
    const tile = e.target.closest(".usertile");
    if (tile) loadUserShape(Number(tile.dataset.u));
  });

  // From the keyboard: Enter or Space loads a focused shape, Delete or Backspace removes it.
  userRow?.addEventListener("keydown", (e) => {
    const tile = e.target.closest?.(".usertile");
    if (!tile) return;
    const i = Number(tile.dataset.u);
    if (e.key === "Enter" || e.key === " ") {
      loadUserShape(i);
    } else if (e.key === "Delete" || e.key === "Backspace") {
      userShapes.splice(i, 1);
      persistUsers();
      renderUserTiles();
      userRow.querySelector(`.usertile[data-u="${Math.min(i, userShapes.length - 1)}"]`)?.focus();
    } else {
      return;
    }
    e.preventDefault();
  });

  // ---- Shape files ----
  // Export writes the saved shapes, or the curve shown, to a file the user picks; import adds a
  // file's shapes to the saved ones, leaving out those already there. The plug-in opens the
  // system's file chooser and answers when the user has chosen or cancelled.

  const filesBtn = byId("filesBtn");
  const filesMenu = byId("filesMenu");
  const tools = byId("curveTools");

  function openMenu(open) {
    if (!filesMenu || !filesBtn) return;
    filesMenu.classList.toggle("open", open);
    filesBtn.setAttribute("aria-expanded", String(open));
    // The tools stay shown while their menu is open, wherever the pointer goes.
    tools?.classList.toggle("held", open);
    if (open) filesMenu.querySelector("button")?.focus();
  }

  const plural = (n, word) => `${n} ${word}${n === 1 ? "" : "s"}`;
  // Each runs on the plug-in's answer when the user chose a file and it worked.
  const FILE_ACTIONS = {
    exportAll: {
      call: () => callNative("exportShapes", "library"),
      done: () => toast(`${plural(userShapes.length, "shape")} exported`),
    },
    exportOne: {
      call: () => callNative("exportShapes", { nodes: customMessage(), interp: curveInterp }),
      done: () => toast("curve exported"),
    },
    import: {
      call: () => callNative("importShapes"),
      done: (r) => {
        if (Array.isArray(r.shapes)) userShapes = r.shapes;
        renderUserTiles();
        toast(r.added > 0 ? `${plural(r.added, "shape")} added` : "those shapes are saved already");
      },
    },
  };

  filesBtn?.addEventListener("click", () => openMenu(!filesMenu?.classList.contains("open")));
  filesMenu?.addEventListener("click", (e) => {
    const action = FILE_ACTIONS[e.target.closest("button")?.dataset.file];
    if (!action) return;
    openMenu(false);
    // A refusal or a failed write says why; a cancelled chooser says nothing.
    action
      .call()
      .then((r) => {
        if (r?.ok) action.done(r);
        else if (r && !r.cancelled) toast(r.error ?? "the shape file could not be used");
      })
      .catch(() => {});
  });
  // Escape or a press anywhere else closes the menu.
  filesMenu?.addEventListener("keydown", (e) => {
    if (e.key !== "Escape") return;
    openMenu(false);
    filesBtn?.focus();
  });
  document.addEventListener("pointerdown", (e) => {
    if (filesMenu?.classList.contains("open") && !tools?.contains(e.target)) openMenu(false);
  });

  getNativeFunction("getUserShapes")()
    .then(
      (list) => (userShapes = Array.isArray(list) ? list : []),
      () => (userShapes = [])
    )
    .then(renderUserTiles);

  // ---- Live display -------------------------------------------------------------------------

  const WAVE_CY = 158;
  const WAVE_H = 104;
  const waveGroup = byId("wave");
  const playhead = byId("playhead");
  const playDot = byId("playDot");
  const scDot = byId("scDot");
  // The smoothed display gain of the waveform, carried from frame to frame.
  let waveScale = 1;
  // [high, low]: the low band is painted last, in front.
  let wavePaths = null;

  function makeWavePaths() {
    const NS = "http://www.w3.org/2000/svg";
    return ["rgba(126,170,255,0.34)", "rgba(255,120,146,0.62)"].map((stroke) => {
      const path = document.createElementNS(NS, "path");
      path.setAttribute("fill", "none");
      path.setAttribute("stroke", stroke);
      path.setAttribute("stroke-width", "5");
      path.setAttribute("stroke-linecap", "round");
      waveGroup.appendChild(path);
      return path;
    });
  }

  // One vertical stroke per bin about the centre line; with round caps each is a rounded bar.
  // Strokes too short to see are left out.
  function barPath(values, N) {
    let d = "";
    for (let i = 0; i < N; i++) {
      const a = clamp((Number(values?.[i]) || 0) * waveScale) * WAVE_H;
      if (a < 0.4) continue;
      const x = f1(X(spread(i, N)));
      d += `M${x},${f1(WAVE_CY - a)} L${x},${f1(WAVE_CY + a)} `;
    }
    return d.trimEnd();
  }

  // The display gain glides towards bringing the loudest bin to 82 % of the height, so
  // transients do not make the picture flicker and silence does not blow up the noise floor.
  function drawWave(wlo, whi) {
    if (!waveGroup || !wlo.length) return;
    const N = wlo.length;
    let peak = 0;
    for (let i = 0; i < N; i++) peak = Math.max(peak, Number(wlo[i]) || 0, Number(whi?.[i]) || 0);
    const target = peak > 0.001 ? clamp(0.82 / peak, 0.25, 3.2) : waveScale;
    waveScale += (target - waveScale) * 0.08;
    wavePaths ??= makeWavePaths();
    wavePaths[0].setAttribute("d", barPath(whi, N));
    wavePaths[1].setAttribute("d", barPath(wlo, N));
  }

  function drawCurve(levels) {
    if (!Array.isArray(levels) || !levels.length) return;
    drawOutline(levels.map((v, i) => [X(spread(i, levels.length)), yAt(v)]));
  }

  // The dot shows the level of the sample at or before the phase.
  function movePlayhead(phase, levels) {
    const x = X(phase);
    playhead?.setAttribute("x1", x);
    playhead?.setAttribute("x2", x);
    if (!playDot || !Array.isArray(levels) || !levels.length) return;
    const idx = Math.min(levels.length - 1, Math.floor(clamp(phase) * (levels.length - 1)));
    playDot.setAttribute("cx", x);
    playDot.setAttribute("cy", yAt(levels[idx]));
  }

  // Every member is checked before use: a frame may lack any of them.
  function onLiveState(s) {
    if (!s || typeof s !== "object") return;
    if (Number.isFinite(s.barQuarters) && s.barQuarters > 0) barQuarters = s.barQuarters;
    const wasPlaying = playingPattern;
    if (Number.isInteger(s.pattern) && s.pattern >= 0 && s.pattern < 12) playingPattern = s.pattern;
    scDot?.classList.toggle("lit", s.sc === true);
    if (Array.isArray(s.wlo)) drawWave(s.wlo, s.whi);
    if (Array.isArray(s.curve)) {
      // A gate shows the page's own towers; a smooth curve the processor's samples, unless it
      // is an opened pattern's, drawn from the nodes when they change.
      if (isStep()) drawStep(nodes);
      else if (!elsewhere()) drawCurve(s.curve);
    }
    if (typeof s.phase === "number") movePlayhead(s.phase, s.curve);
    updateLed(typeof s.gain === "number" ? 1 - s.gain : 0);
    drawHandles();
    showDetector(s);
    patternStrip.live(s);
    if (opened !== null && playingPattern !== wasPlaying) showEditing();
  }

  // The detector's meter: level and threshold in dB from -60 to 0, a flash for each trigger.
  // Only AUDIO mode listens, so the level rests dimmed in the other modes.
  const trigger = getComboBoxState("trigger");
  const meter = byId("detMeter");
  const flash = byId("detFlash");
  const dbPosition = (v) => clamp((20 * Math.log10(Math.max(Number(v) || 0, 1e-6)) + 60) / 60);
  let flashTimer = null;
  function showDetector(s) {
    if (!meter) return;
    meter.classList.toggle("quiet", choicesOf(trigger)[trigger.getChoiceIndex()] !== "AUDIO");
    if (Number.isFinite(s.det)) byId("detFill").style.width = `${f1(dbPosition(s.det) * 100)}%`;
    if (Number.isFinite(s.thr)) byId("detLine").style.left = `${f1(dbPosition(s.thr) * 100)}%`;
    if (flash && s.trig > 0) {
      flash.classList.add("fired");
      clearTimeout(flashTimer);
      flashTimer = setTimeout(() => flash.classList.remove("fired"), 90);
    }
  }

  window.__JUCE__.backend.addEventListener("liveState", onLiveState);
}
