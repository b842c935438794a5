// The cycle's whole range from the page: the rate's five options, the menu under them with the
// finer notes, the cycles of bars and Hz, the arrow keys on the rate stepping through it all,
// and the TIME page's mode, speed and trigger choices. Sync and Hz convert the speed only when
// the user switches between them here; automation and a project's load never do.
import { getComboBoxState } from "./js/juce/index.js";
import { byId, keyboardButton } from "./dom.js";
import { bindMenu } from "./menu.js";
import { choicesOf, onReport } from "./relays.js";
import { RANGE, RATE_LABELS, hzOfCycle, hzText, nearestCycle } from "./timing.js";

// Until the first live frame tells the host's tempo.
const DEFAULT_BPM = 120;

// `timing` holds the relays of the rhythm (see timing.js); `bindSeg` binds a segment of
// choices as the page's other segments are bound.
export function bindRateRange({ timing, bindSeg, savePrefs, editing }) {
  const { rate, ratemod, cycle, ratemode } = timing;
  const rateSeg = byId("rateSeg");
  const button = byId("rangeBtn");
  const text = byId("rangeText");
  const menu = byId("rangeMenu");
  const wrap = byId("rangeWrap");
  let menuOpen = false;

  const choose = (state, label) => {
    const index = choicesOf(state).indexOf(label);
    if (index >= 0 && index !== state.getChoiceIndex()) state.setChoiceIndex(index);
  };
  const bpm = () => timing.bpm ?? DEFAULT_BPM;

  // A cycle of the range chosen as such: one of the five through the Rate control (the Cycle
  // control handing back to it), any other through the Cycle control; in sync.
  function pick(label, modifier = null) {
    if (RATE_LABELS.includes(label)) {
      choose(cycle, "Rate");
      choose(rate, label);
    } else {
      choose(cycle, label);
    }
    if (modifier) choose(ratemod, modifier);
    choose(ratemode, "Sync");
  }

  // The user's switch between sync and Hz keeps the speed: into Hz exactly at the tempo, back
  // to the nearest cycle of the range.
  function switchMode(toHz) {
    if (toHz === timing.inHz()) return;
    if (toHz) {
      timing.setHz(hzOfCycle(timing.syncQuarters(), bpm()));
      choose(ratemode, "Hz");
    } else {
      const nearest = nearestCycle(timing.hz(), bpm(), timing.barQuarters());
      pick(nearest.label, nearest.modifier);
    }
  }

  // The five light only for their own cycle in sync; the button under them names any other.
  const beyond = () => timing.inHz() || (timing.chosen() !== undefined && !RATE_LABELS.includes(timing.chosen()));
  const litRate = () => (beyond() ? null : timing.chosen());
  const renderRate = bindSeg("rateSeg", rate, "rate", undefined, litRate);
  function render() {
    renderRate?.();
    const inHz = timing.inHz();
    const label = inHz ? hzText(timing.hz()) : (timing.chosen() ?? "");
    if (text) text.textContent = beyond() ? label.replace(" Bars", " bars") : "";
    wrap?.classList.toggle("held", beyond() || menuOpen);
    button?.classList.toggle("on", beyond());
    for (const item of menu?.querySelectorAll("[data-range]") ?? []) {
      const checked = item.dataset.range === "Hz" ? inHz : !inHz && item.dataset.range === timing.chosen();
      item.setAttribute("aria-checked", String(checked));
    }
    const hz = byId("rangeHz");
    if (hz) hz.textContent = inHz ? ` \u00b7 ${label}` : "";
  }
  for (const state of [rate, cycle, ratemode, timing.ratehz]) onReport(state, render);

  // The menu stands over the panels below while open (the rate's segment is a layer of its own).
  bindMenu(
    "rangeBtn",
    "rangeMenu",
    null,
    (item) => {
      if (item.dataset.range === "Hz") switchMode(true);
      else pick(item.dataset.range);
    },
    (on) => {
      menuOpen = on;
      rateSeg?.classList.toggle("lifted", on);
      render();
    }
  );

  // The arrow keys on the rate step through the whole range, past its five options.
  rateSeg?.addEventListener("keydown", (e) => {
    if ((e.key !== "ArrowLeft" && e.key !== "ArrowRight") || !e.target.matches?.(".opt")) return;
    e.preventDefault();
    const from = timing.inHz() ? nearestCycle(timing.hz(), bpm(), timing.barQuarters()).label : timing.chosen();
    const at = RANGE.indexOf(from);
    const next = RANGE[Math.min(RANGE.length - 1, Math.max(0, at + (e.key === "ArrowRight" ? 1 : -1)))];
    pick(next);
    // The keyboard stays on the rate, on the option now lit or the first.
    const focus = rateSeg.querySelector(`.opt[data-rate="${next}"]`) ?? e.target;
    focus.focus?.();
  });

  // The TIME page.
  const modeSeg = byId("ratemodeSeg");
  for (const opt of modeSeg?.querySelectorAll(".xopt") ?? []) {
    keyboardButton(opt);
    opt.addEventListener("click", () => switchMode(opt.dataset.ratemode === "Hz"));
  }
  // Moving the speed by hand runs the cycle in Hz, at the speed chosen.
  const speed = byId("ratehzTrack");
  speed?.addEventListener("pointerdown", () => choose(ratemode, "Hz"), true);
  const STEPS = ["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "PageUp", "PageDown", "Home", "End"];
  speed?.addEventListener("keydown", (e) => STEPS.includes(e.key) && choose(ratemode, "Hz"), true);
  onReport(ratemode, () => {
    for (const opt of modeSeg?.querySelectorAll(".xopt") ?? []) opt.classList.toggle("on", opt.dataset.ratemode === (timing.inHz() ? "Hz" : "Sync"));
  });
  bindSeg("aftertriggerSeg", getComboBoxState("aftertrigger"), "aftertrigger");
  bindSeg("retriggerSeg", getComboBoxState("retrigger"), "retrigger");

  // How a gate goes onto a cycle of more bars, a choice of the page kept with the project.
  const fitSeg = byId("gatefitSeg");
  const showFit = () => {
    for (const opt of fitSeg?.querySelectorAll(".xopt") ?? []) opt.classList.toggle("on", opt.dataset.gatefit === editing.gateFit);
  };
  for (const opt of fitSeg?.querySelectorAll(".xopt") ?? []) {
    keyboardButton(opt);
    opt.addEventListener("click", () => {
      editing.setGateFit(opt.dataset.gatefit);
      savePrefs({ gateFit: editing.gateFit });
      showFit();
    });
  }
  showFit();

  return {
    restore(stored) {
      editing.setGateFit(stored.gateFit);
      showFit();
    },
  };
}
