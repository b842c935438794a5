import { focusByPress } from "./dom.js";
import { clamp, f1 } from "./geometry.js";
import { normOf, onReport, scaledOf } from "./relays.js";
import { VALUE_FORMATS, parseValue, valueNumber, valueText } from "./values.js";

// The bubble keeps this far inside its panel's edges.
const EDGE = 8;
// A handle's radius: a bubble that follows one stands just above it, clear of the row above.
const HANDLE_RADIUS = 13;

// A control's value bubble: shown while the control is hovered, dragged or focused; a
// double-click on it lets the user type a value. The control also takes the keyboard: arrows
// step by a hundredth of the range (or the parameter's own step), Page keys by a tenth, Home
// and End go to the ends, Enter starts typing. Every keyboard or typed change reaches the host
// as a gesture of its own. `follows` puts the bubble over the handle of a track, else it sits
// at the top of the control. A control that shows its value itself (`shownIn`, the mix's
// number) has a bubble only while the user types, over that number. `timing` is what readings
// in beats and milliseconds need (see timing.js). The bubble belongs to the panel, beside the
// control's own parts.
export function bindReadout(name, state, el, render, { follows = false, pageSteps = 10, shownIn = null, timing = null } = {}) {
  const none = { update() {}, hold() {}, edit() {} };
  const panel = el?.closest(".left");
  if (!el || !panel) return none;
  const bubble = document.createElement("div");
  bubble.className = "bubble";
  panel.appendChild(bubble);
  const reasons = new Set();
  let editing = null;

  const norm = () => state.getNormalisedValue();
  // Read afresh whenever it shows: what a value reads as can change with the rhythm and tempo.
  const refresh = () => {
    const shown = editing !== null || (!shownIn && reasons.size > 0);
    if (shown) update();
    bubble.classList.toggle("shown", shown);
  };
  const reason = (key, on) => {
    if (on) reasons.add(key);
    else reasons.delete(key);
    refresh();
  };

  // Placed in the panel's own (unscaled) pixels from where the control is on screen, and
  // kept inside the panel whatever the value (a full Depth's handle sits at its edge).
  function place(n) {
    const host = panel.getBoundingClientRect();
    const target = shownIn ?? el;
    const r = target.getBoundingClientRect();
    const s = panel.offsetWidth > 0 ? host.width / panel.offsetWidth : 1;
    if (!s || !r.width) return;
    const x = follows ? r.left + clamp(n) * r.width : r.left + r.width / 2;
    const half = bubble.offsetWidth / 2;
    // A bubble over a track starts no further left than the track, clear of the row tags
    // beside it and above it.
    const lowest = follows ? (r.left - host.left) / s + half : half + EDGE;
    const left = clamp((x - host.left) / s, lowest, panel.clientWidth - half - EDGE);
    const top = shownIn ? r.top + r.height / 2 : follows ? r.top + r.height / 2 - HANDLE_RADIUS - 1 : r.top + 10;
    bubble.style.left = `${f1(left)}px`;
    bubble.style.top = `${f1((top - host.top) / s)}px`;
    bubble.classList.toggle("over", Boolean(shownIn));
  }

  function update(n = norm()) {
    const text = valueText(name, scaledOf(state, n), timing);
    if (!editing) bubble.textContent = text;
    place(n);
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
    input.value = valueNumber(name, scaledOf(state, norm()), timing);
    input.setAttribute("aria-label", `${VALUE_FORMATS[name].label}: type a value`);
    bubble.textContent = "";
    bubble.appendChild(input);
    editing = input;
    refresh();
    const finish = (accept) => {
      if (editing !== input) return;
      editing = null;
      const scaled = accept ? parseValue(name, input.value, timing) : null;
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
  // shows the value (and the focus ring), as a press shows it anyway while it lasts.
  let pressed = false;
  el.addEventListener("pointerdown", () => {
    pressed = true;
    focusByPress(el);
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
