// Which pattern's curve the editor shows: the one that plays, followed as it changes, or one
// opened for editing without switching to it. The plug-in routes every curve edit to the
// edited pattern; the page names it once when it opens a pattern and leaves it until the user
// goes back to following the one that plays.
import { byId } from "./dom.js";
import { clamp } from "./geometry.js";
import { callNative } from "./native.js";

// `paint` repaints the shape tiles. Returns what the strip, the edit history and the curve's
// news call, and restore, which shows a pattern the window left open.
export function createOpenedPattern({ editing, view, paint }) {
  const display = document.querySelector(".display");
  const hint = byId("editHint");
  const hintText = byId("editHintText");

  // A pattern's snapshot {pattern, curve, custom} as the plug-in reported it becomes the
  // opened pattern's choice and the editor's nodes.
  function showOpened(shot) {
    const opened = editing.opened;
    if (opened === null || !shot || typeof shot !== "object") return;
    if (Number.isInteger(shot.pattern) && shot.pattern !== opened) return;
    editing.setOpenedChoice(Number.isInteger(shot.curve) ? clamp(shot.curve, 0, editing.customChoice()) : 0);
    editing.takeRecord(shot.custom);
    paint();
    view.redraw();
  }

  // The opened pattern's record, asked for again: the curve control speaks of the pattern that
  // plays, so its reports say nothing of the opened one's.
  function refreshOpened() {
    const k = editing.opened;
    if (k === null) return;
    callNative("setEditedPattern", k)
      .then((shot) => {
        if (editing.opened === k && !editing.busy) showOpened(shot);
      })
      .catch(() => {});
  }

  // A curve the plug-in applied (an undo, a redo, a paste): shown at once when its choice is
  // already current here, else when the choice's report arrives. A step of a pattern the
  // editor does not show changes nothing here.
  function showApplied(applied) {
    if (!applied || typeof applied !== "object") return;
    const shown = editing.opened ?? editing.playing;
    if (Number.isInteger(applied.pattern) && shown !== null && applied.pattern !== shown) return;
    if (editing.opened !== null) {
      showOpened(applied);
      return;
    }
    const custom = applied.custom;
    if (Array.isArray(custom?.nodes)) {
      if (applied.curve === editing.customChoice() && editing.isCustom()) {
        editing.adopt(custom);
        editing.setPending(null);
      } else {
        editing.setPending(custom);
      }
    }
    view.redraw();
  }

  // Another pattern plays: its curve is fetched and shown as the stored custom curve is (its
  // choice arrives through the curve control), once any edit in progress has ended. An opened
  // pattern stays shown.
  let switchedDuringEdit = false;
  function showPatternCurve() {
    if (editing.opened !== null) return;
    if (editing.busy) {
      switchedDuringEdit = true;
      return;
    }
    callNative("getCustomCurve")
      .then((record) => {
        if (!Array.isArray(record?.nodes) || editing.busy || editing.opened !== null) return;
        if (editing.isCustom()) editing.adopt(record);
        else editing.setPending(record);
        view.redraw();
      })
      .catch(() => {});
  }

  // Called at the end of every edit: a switch that came during it is shown now, after the
  // gesture has let go of its nodes.
  function afterEdit() {
    if (!switchedDuringEdit) return;
    switchedDuringEdit = false;
    setTimeout(showPatternCurve);
  }

  // The hint and the dimmed playhead follow whether the curve shown is the one that plays.
  let hintShown = null;
  function showEditing() {
    const away = editing.elsewhere();
    display?.classList.toggle("elsewhere", away);
    if (hint) hint.hidden = !away;
    if (away && hintText)
      hintText.textContent = `editing pattern ${editing.opened + 1} \u00b7 ${(editing.playing ?? 0) + 1} plays`;
    // The line's source changes between the live frames and the page's nodes.
    if (hintShown !== away) {
      hintShown = away;
      view.redraw();
    }
  }
  editing.on("opened", showEditing);
  editing.on("playing", () => {
    if (editing.opened !== null) showEditing();
  });

  function openPattern(k) {
    if (editing.busy || k === editing.opened) return;
    editing.setOpened(k);
    refreshOpened();
  }

  // Back to the pattern that plays: its choice is the control's, its custom curve the
  // plug-in's answer.
  function followPlaying() {
    if (editing.opened === null || editing.busy) return;
    editing.setOpened(null);
    editing.setPending(null);
    if (!editing.isCustom()) editing.takeStock();
    paint();
    view.redraw();
    callNative("setEditedPattern", -1)
      .then((shot) => {
        if (editing.opened !== null || editing.busy) return;
        editing.takeRecord(shot?.custom);
        view.redraw();
      })
      .catch(() => {});
  }

  hint?.addEventListener("click", followPlaying);
  window.addEventListener("keydown", (e) => {
    if (e.key !== "Escape" || e.defaultPrevented || editing.opened === null || e.target instanceof HTMLInputElement) return;
    // Escape there closes the panel's second face or a menu first.
    if (e.target.closest?.(".face2, .menu")) return;
    followPlaying();
  });

  return {
    refreshOpened,
    showApplied,
    showPatternCurve,
    afterEdit,
    followPlaying,
    // Opening the pattern that plays is following it.
    open: (k) => (k === (editing.playing ?? 0) ? followPlaying() : openPattern(k)),
    // A pattern left open when the window closed is still the edited one: the page shows it so.
    restore() {
      return callNative("getPatterns")
        .then((bank) => {
          const k = bank?.edited;
          if (bank?.followsActive !== false || !Number.isInteger(k) || k < 0 || k > 11 || editing.opened !== null) return;
          if (Number.isInteger(bank.active) && editing.playing === null) editing.setPlaying(bank.active);
          editing.setOpened(k);
          showOpened({ pattern: k, ...bank.patterns?.[k] });
        })
        .catch(() => {});
    },
  };
}
