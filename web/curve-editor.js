// The gestures on the display: dragging a node's handle, painting a gate with Shift, and
// double-clicks that add or remove nodes or leave the gate. A drag or a paint stroke is one
// edit, from press to release; while it lasts, the node's place and level show over it.
import { capture } from "./dom.js";
import { enterGateGrid, paintTower } from "./gate.js";
import { curvePointAt } from "./geometry.js";

// Neighbouring nodes of the smooth curve stay at least this far apart.
const MIN_GAP = 0.02;

const handleAt = (e) => e.target.closest?.(".node") ?? null;

// A double-click lands on the drawing (the pointer is captured there and the handles may
// have been rebuilt in between), so the handle is found by position.
const handleUnder = (e) => document.elementFromPoint(e.clientX, e.clientY)?.closest?.(".node") ?? null;

export function bindCurveEditor({ editing, view, edits, history, snapping, readout }) {
  const svg = document.querySelector(".display svg");
  if (!svg) return;
  const toCurve = (e) => curvePointAt(e.clientX, e.clientY, svg.getBoundingClientRect());

  function paintGateAt(p) {
    const tower = paintTower(editing, p);
    if (tower) readout.show(tower);
    edits.pushCustom();
    view.drawStep();
    view.drawHandles();
  }

  function onDisplayDown(e) {
    if (e.shiftKey) {
      // Painting takes precedence over a handle under the pointer.
      history.beginEdit();
      editing.setPainting(true);
      enterGateGrid(editing);
      edits.chooseCustom();
      paintGateAt(toCurve(e));
    } else {
      const handle = handleAt(e);
      if (!handle) return;
      history.beginEdit();
      editing.setDrag({ idx: Number(handle.dataset.node) });
      edits.toCustom();
      const node = editing.nodes[editing.drag.idx];
      if (node) readout.show(node);
    }
    capture(svg, e);
    e.preventDefault();
  }

  function onDisplayMove(e) {
    if (editing.painting) {
      paintGateAt(toCurve(e));
      return;
    }
    const drag = editing.drag;
    const nodes = editing.nodes;
    const node = drag && nodes[drag.idx];
    if (!node) return;
    const p = editing.isStep() ? toCurve(e) : snapping.snapped(toCurve(e), e);
    node.y = p.y;
    if (editing.isStep()) {
      readout.show(node);
      edits.pushCustom();
      view.drawStep();
      view.drawHandles();
      return;
    }
    // The ends may reach 0 and 1.
    const i = drag.idx;
    const lo = i > 0 ? nodes[i - 1].x + MIN_GAP : 0;
    const hi = i < nodes.length - 1 ? nodes[i + 1].x - MIN_GAP : 1;
    node.x = Math.max(lo, Math.min(hi, p.x));
    readout.show(node);
    edits.pushCustom();
    if (editing.elsewhere()) view.drawSmooth();
    view.drawHandles();
  }

  function onDisplayUp() {
    if (!editing.busy) return;
    history.endEdit();
    editing.setDrag(null);
    editing.setPainting(false);
    readout.hide();
  }

  // Smooth mode: a double-click on an inner handle removes it, elsewhere adds a node.
  function editNodes(e) {
    const nodes = editing.nodes;
    const handle = handleUnder(e);
    if (handle) {
      const i = Number(handle.dataset.node);
      if (nodes.length <= 2 || i <= 0 || i >= nodes.length - 1) return;
      history.beginEdit();
      nodes.splice(i, 1);
    } else {
      const p = snapping.snapped(toCurve(e), e);
      // A snapped node never lands on one that is there already.
      if (snapping.active(e) && nodes.some((n) => Math.abs(n.x - p.x) < MIN_GAP)) return;
      history.beginEdit();
      const at = nodes.findIndex((n) => n.x >= p.x);
      nodes.splice(at < 0 ? nodes.length : at, 0, p);
    }
    edits.toCustom();
    history.endEdit();
    view.redraw();
  }

  // Moves and the release are heard on the window: a view that refuses the capture still
  // delivers them there, wherever the pointer goes, and the edit always ends.
  svg.addEventListener("pointerdown", onDisplayDown);
  window.addEventListener("pointermove", (e) => {
    if (editing.busy) onDisplayMove(e);
  });
  window.addEventListener("pointerup", onDisplayUp);
  window.addEventListener("pointercancel", onDisplayUp);
  svg.addEventListener("dblclick", (e) => (editing.isStep() ? edits.leaveGate() : editNodes(e)));
}
