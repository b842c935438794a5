// How the editor's curve follows the plug-in: the curve control's reports, rate changes, the
// custom curve changed elsewhere, and what the plug-in holds when the page opens.
import { callNative } from "./native.js";

// `paint` repaints the shape tiles; `refreshOpened` asks for the opened pattern's record again.
// Returns loadCustom and loadShapes, which ask for the stored custom curve and the stock shapes.
export function bindCurveSync({ editing, edits, view, paint, refreshOpened }) {
  // Registered after the tile painter, so the tiles repaint first on a curve change. While a
  // pattern is open, the control speaks of the pattern that plays (or moves a program or the
  // page made): the opened pattern's own record is asked for again.
  const onCurveReport = () => (editing.opened !== null ? refreshOpened() : edits.showChoice());
  editing.curve.valueChangedEvent.addListener(onCurveReport);
  editing.curve.propertiesChangedEvent.addListener(onCurveReport);

  editing.rate.valueChangedEvent.addListener(() => edits.regrid());
  // So does a change of the cycle, its modifier or its mode that changes the gate's grid: the
  // bars a gate spans or its towers' width (not the host's bar, as for the rate).
  const { timing } = editing;
  const gridOf = () => `${timing.gateBars()} ${timing.towerQuarters()}`;
  let grid = gridOf();
  for (const state of [timing.cycle, timing.ratemod, timing.ratemode])
    state.valueChangedEvent.addListener(() => {
      if (gridOf() === grid) return;
      grid = gridOf();
      edits.regrid();
    });
  editing.rate.valueChangedEvent.addListener(() => (grid = gridOf()));

  // Every change of the custom curve that the page did not make (a program, a restored state)
  // arrives as it happens: shown at once while the custom choice is current, else kept for
  // when it comes (a program sends its gate before it selects the custom choice).
  window.__JUCE__.backend.addEventListener("customCurve", (record) => {
    editing.heardNews();
    // A gesture in progress keeps its nodes; its own result is what the processor holds next.
    if (!Array.isArray(record?.nodes) || editing.busy) return;
    if (editing.opened !== null) {
      refreshOpened();
      return;
    }
    if (!editing.isCustom()) {
      editing.setPending(record);
      return;
    }
    editing.adopt(record);
    view.redraw();
  });

  return {
    // The stored custom curve is taken only while the custom choice is current.
    loadCustom() {
      return callNative("getCustomCurve")
        .then((record) => {
          if (editing.isCustom()) editing.adopt(record);
          view.redraw();
        })
        .catch(() => {});
    },
    // `then` is called once the stock shapes are known.
    loadShapes(then) {
      return callNative("getShapes")
        .then((shapes) => {
          if (!Array.isArray(shapes)) return;
          editing.setShapes(shapes);
          paint();
          edits.showChoice();
          then();
        })
        .catch(() => {});
    },
  };
}
