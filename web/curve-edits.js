// The edits of the shown pattern's curve that are not gestures on the display: choosing a
// shape, loading the starter gate or a saved shape, leaving the gate, and sending the held
// curve to the plug-in. Each whole edit is one step of the history.
import { recordNodes } from "./curve-math.js";
import { regridGate, starterGate } from "./gate.js";
import { callNative } from "./native.js";

// `paint` repaints the shape tiles.
export function createCurveEdits({ editing, view, history, paint }) {
  // The shown pattern's curve choice: the host's control for the pattern that plays, the
  // plug-in's pattern record for an opened one, which is redrawn here as no control reports it.
  function setChoice(index) {
    if (editing.opened === null) {
      editing.curve.setChoiceIndex(index);
      return;
    }
    editing.setOpenedChoice(index);
    callNative("setPatternCurve", editing.opened, index).catch(() => {});
    if (!editing.isCustom()) editing.takeStock();
    paint();
    view.redraw();
  }

  // Sent on every edit, unthrottled. A regrid sends the gate without making it the drawn one.
  function pushCustom({ regrid = false } = {}) {
    if (!regrid) editing.keepDrawnGate();
    editing.setPending(null);
    const options = { interp: editing.interp };
    const sent = regrid
      ? callNative("setCustomCurve", editing.customMessage(), options, editing.news)
      : callNative("setCustomCurve", editing.customMessage(), options);
    sent.catch(() => {});
  }

  const chooseCustom = () => {
    if (!editing.isCustom()) setChoice(editing.customChoice());
  };

  // Editing the shown shape makes it the custom curve, with the same nodes.
  function toCustom() {
    chooseCustom();
    pushCustom();
  }

  return {
    pushCustom,
    toCustom,
    chooseCustom,

    // A stock tile: its shape, once the stock shapes are known.
    pickStock(index) {
      if (!editing.shapes?.[index]) return;
      history.beginEdit();
      setChoice(index);
      history.endEdit();
    },

    loadStarterGate() {
      history.beginEdit();
      editing.setInterp("step");
      editing.setNodes(starterGate(editing));
      toCustom();
      history.endEdit();
      view.redraw();
    },

    // Step mode: any double-click leaves the gate for a smooth curve.
    leaveGate() {
      history.beginEdit();
      editing.takeSmoothDefault();
      toCustom();
      history.endEdit();
      view.redraw();
    },

    // A saved shape record becomes the custom curve. The custom choice is asked for even when
    // already selected: harmless, and the host sees the curve is custom.
    loadRecord(record) {
      history.beginEdit();
      editing.setNodes(recordNodes(record));
      editing.setInterp(record?.interp === "step" ? "step" : "smooth");
      pushCustom();
      setChoice(editing.customChoice());
      history.endEdit();
      view.redraw();
    },

    // A stock choice (from a tile, the host or a program) reloads its nodes; the custom choice
    // keeps whatever the editor holds, unless the custom curve changed elsewhere meanwhile.
    showChoice() {
      if (!editing.isCustom()) {
        editing.takeStock();
      } else if (editing.pending) {
        editing.adopt(editing.pending);
        editing.setPending(null);
      }
      view.redraw();
    },

    // A rate change carries a drawn gate onto the new grid; a new bar length alone does not.
    regrid() {
      if (!editing.isStep()) return;
      regridGate(editing, editing.gateFit);
      pushCustom({ regrid: true });
      view.redraw();
    },
  };
}
