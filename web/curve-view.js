// The curve on the display: its line and the fill under it, and the node handles.
import { catmull } from "./curve-math.js";
import { byId, sameValues, setAttr } from "./dom.js";
import { FLOOR, X, f1, polyline, spread, yAt } from "./geometry.js";

// The smooth line is drawn with as many samples as the live state sends of its curve.
const SMOOTH_SAMPLES = 160;

// Draws the editor's nodes. `drawGrid` and `showGate` bring the snapping grid and the gate
// tile up to date on each redraw; so do the listeners onRedraw registers, for what else shows
// the curve.
export function createCurveView(editing, { drawGrid, showGate }) {
  const redrawn = [];
  const linePath = byId("curveLinePath");
  const fillPath = byId("curveFillPath");
  const handlesGroup = byId("handles");

  // Line through the points; fill from the floor up to them and back down.
  function drawOutline(points) {
    setAttr(linePath, "d", polyline(points));
    setAttr(fillPath, "d", `${polyline([[X(0), FLOOR], ...points, [X(1), FLOOR]])} Z`);
  }

  // Towers: each node's level holds from its x to the next node's, the first from the left
  // edge, the last to the right edge.
  function drawStep() {
    const list = editing.nodes;
    if (!list.length) return;
    const s = [...list].sort((a, b) => a.x - b.x);
    const corners = [[X(0), yAt(s[0].y)]];
    for (let i = 1; i < s.length; i++) corners.push([X(s[i].x), yAt(s[i - 1].y)], [X(s[i].x), yAt(s[i].y)]);
    corners.push([X(1), yAt(s[s.length - 1].y)]);
    drawOutline(corners);
  }

  // The processor's spline through the nodes, sampled as the live state samples its curve.
  function drawSmooth() {
    const list = editing.nodes;
    if (list.length < 2) return;
    const s = [...list].sort((a, b) => a.x - b.x);
    drawOutline(
      Array.from({ length: SMOOTH_SAMPLES }, (_, i) => [X(spread(i, SMOOTH_SAMPLES)), yAt(catmull(s, spread(i, SMOOTH_SAMPLES)))])
    );
  }

  // The levels the processor sampled over one cycle. The same levels, with the line still
  // as they drew it, are not drawn again.
  let drawnLevels = null;
  let drawnLine = null;
  function drawLevels(levels) {
    if (!Array.isArray(levels) || !levels.length) return;
    if (drawnLine !== null && linePath?.getAttribute("d") === drawnLine && sameValues(levels, drawnLevels)) return;
    drawOutline(levels.map((v, i) => [X(spread(i, levels.length)), yAt(v)]));
    drawnLevels = [...levels];
    drawnLine = linePath?.getAttribute("d") ?? null;
  }

  // Rebuilt from markup on every edit and frame; the markup is only parsed again when it
  // changed, which spares the live frames most of the work while nothing moves.
  let handlesMarkup = null;
  function drawHandles() {
    if (!handlesGroup) return;
    const nodes = editing.nodes;
    const markup =
      nodes.length < 2
        ? ""
        : nodes.map((n, i) => `<circle class="node" data-node="${i}" cx="${f1(X(n.x))}" cy="${f1(yAt(n.y))}" r="7"/>`).join("");
    if (markup === handlesMarkup) return;
    handlesMarkup = markup;
    handlesGroup.innerHTML = markup;
  }

  // The smooth line of the pattern that plays comes from the processor's samples on the next
  // frame; a step curve, and an opened pattern's curve, are drawn from the page's own nodes.
  function redraw() {
    if (editing.isStep()) drawStep();
    else if (editing.elsewhere()) drawSmooth();
    drawHandles();
    drawGrid();
    showGate();
    for (const listener of redrawn) listener();
  }

  return { drawStep, drawSmooth, drawLevels, drawHandles, redraw, onRedraw: (listener) => redrawn.push(listener) };
}
