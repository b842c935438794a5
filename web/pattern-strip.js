// The twelve patterns over the top of the display, each with a small picture of its curve:
// the one playing lit, the one the editor shows ringed, one just chosen waiting for its
// switch point pulsing.
import { getSliderState } from "./js/juce/index.js";
import { byId, setTitle } from "./dom.js";
import { levelsIcon, recordIcon } from "./icons.js";
import { callNative } from "./native.js";
import { choicesOf, normOf, scaledOf } from "./relays.js";

// The pattern strip. A click plays the pattern and edits it: the "pattern" control moves to
// it, or when the control shows it already (a MIDI note switched away since) the plug-in is
// asked for it again; the editor then follows the pattern that plays (onChoose). Shift+click,
// Alt+click or Shift+Enter opens a pattern for editing without switching to it (onOpen).
// The ring follows the pattern the editor holds open, or the edited one while it follows.
// Returns live, what each live state frame is given, and refreshIcons, which asks for the
// patterns' curves again after they may have changed; calls onSwitch when the pattern that
// plays changes.
export function bindPatternStrip({ editing, onSwitch, onOpen, onChoose }) {
  const strip = byId("patternStrip");
  if (!strip) return { live() {}, refreshIcons() {} };
  const cells = [...strip.querySelectorAll(".pcell")];
  const pattern = getSliderState("pattern");
  let active = null;
  let edited = 0;
  let queued = null;
  let queuedTimer = null;

  const render = () => {
    const playing = active ?? 0;
    const opened = editing.opened;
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
      callNative("selectPattern", k).catch(() => {});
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
  // Each pattern's picture and name from its record: a stock shape's own samples, a custom
  // curve drawn as it plays (the custom choice without one plays the first stock shape).
  function showIcons(bank) {
    const records = bank?.patterns;
    if (!Array.isArray(records) || !Array.isArray(editing.shapes)) return;
    const names = choicesOf(editing.curve);
    for (const cell of cells) {
      const k = Number(cell.dataset.p);
      const record = records[k];
      const choice = Number.isInteger(record?.curve) ? record.curve : 0;
      const custom = choice >= editing.shapes.length;
      const played = custom && Array.isArray(record.custom?.nodes) ? record.custom : null;
      const path = cell.querySelector("path");
      path?.setAttribute("d", played ? recordIcon(played) : levelsIcon(editing.shapes[custom ? 0 : choice]?.pts ?? []));
      const name = played ? (played.interp === "step" ? "a gate" : "a drawn curve") : (names[custom ? 0 : choice] ?? "");
      cell.setAttribute("aria-label", `pattern ${k + 1}, ${name}`);
      setTitle(cell, `pattern ${k + 1} (${name}): click to play it, Shift+click (or Shift+Enter) to edit it while another plays`);
    }
  }

  // One question at a time; a change while one is out asks again once it is answered.
  let asking = false;
  let askAgain = false;
  function refreshIcons() {
    if (asking) {
      askAgain = true;
      return;
    }
    asking = true;
    callNative("getPatterns")
      .then(showIcons, () => {})
      .finally(() => {
        asking = false;
        if (askAgain) {
          askAgain = false;
          refreshIcons();
        }
      });
  }
  // The curve control speaks of the pattern that plays, "customCurve" of a curve changed
  // elsewhere (a program, a restored state, an undo).
  editing.curve.valueChangedEvent.addListener(refreshIcons);
  window.__JUCE__.backend.addEventListener("customCurve", refreshIcons);

  editing.on("opened", (k) => {
    // Back to following: the ring moves to the pattern that plays at once, not a frame later.
    if (k === null) edited = active ?? 0;
    render();
  });
  render();

  return {
    refreshIcons,
    live(s) {
      if (!Number.isInteger(s.pattern) || s.pattern < 0 || s.pattern > 11) return;
      const switched = active !== null && s.pattern !== active;
      const before = [active, edited, queued];
      active = s.pattern;
      if (Number.isInteger(s.edited) && s.edited >= 0 && s.edited < 12) edited = s.edited;
      if (queued === active) queued = null;
      // Most frames change none of them, and then leave the cells as they are.
      if ([active, edited, queued].some((v, i) => v !== before[i])) render();
      if (switched) onSwitch(active);
    },
  };
}

