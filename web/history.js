// The curve's edit history. It lives in the plug-in, so it outlasts the window. Each committed
// edit is bracketed by a begin and an end; the plug-in compares what the curve was and became
// and keeps a step only when they differ. The calls travel in order with the edit's own
// messages, so the plug-in sees the edit between them.
import { byId } from "./dom.js";
import { callNative } from "./native.js";

// Binds the undo and redo buttons. `showApplied` shows the curve a step brought back;
// `afterEdit` is called at the end of every edit.
export function bindHistory({ editing, showApplied, afterEdit }) {
  const undoBtn = byId("undoBtn");
  const redoBtn = byId("redoBtn");

  function showHistory(counts) {
    if (!counts || typeof counts !== "object") return;
    if (undoBtn) undoBtn.disabled = !(counts.undo > 0);
    if (redoBtn) redoBtn.disabled = !(counts.redo > 0);
  }

  // While the editor follows the pattern that plays, an edit stays on the pattern it began on,
  // even if a MIDI note switches patterns under it; an opened pattern is the edited one already.
  const pinsEdit = () => editing.opened === null && editing.playing !== null;

  function beginEdit() {
    if (pinsEdit()) callNative("setEditedPattern", editing.playing).catch(() => {});
    callNative("beginCurveEdit").catch(() => {});
  }

  function endEdit() {
    callNative("endCurveEdit").then(showHistory, () => {});
    if (pinsEdit()) callNative("setEditedPattern", -1).catch(() => {});
    afterEdit();
  }

  function step(name) {
    if (editing.busy) return;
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

  return {
    beginEdit,
    endEdit,
    showHistory,
    undo,
    redo,
    // Asks the plug-in for the step counts the buttons show.
    load() {
      return callNative("getCurveHistory").then(showHistory, () => {});
    },
  };
}
