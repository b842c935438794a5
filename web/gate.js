// The step gate's grid: the bar, or a cycle of bars, cut into towers one rate step wide.
import { stepValAt } from "./curve-math.js";

// The bar, in quarter notes, until the host tells its own.
export const GATE_BAR_QUARTERS = 4;
// As many towers as a custom curve may have nodes.
const MOST_TOWERS = 1024;

// The towers' count and width for the rhythm chosen and the host's bar.
export function gateGrid(editing) {
  const { timing } = editing;
  const n = Math.min(MOST_TOWERS, Math.max(1, Math.round(timing.gateQuarters() / timing.towerQuarters())));
  return { n, w: 1 / n };
}

const towers = (n, w, level) => Array.from({ length: n }, (_, k) => ({ x: k * w, y: level(k) }));

// Keeps a drawn gate that still fits the grid; anything else starts as an all-open grid.
export function enterGateGrid(editing) {
  const { n, w } = gateGrid(editing);
  if (editing.isStep() && editing.nodes.length === n) return;
  editing.setNodes(towers(n, w, () => 1));
  editing.setInterp("step");
}

// The tower under a curve point takes the point's level. Returns the tower, if there is one.
export function paintTower(editing, p) {
  const { n, w } = gateGrid(editing);
  const idx = Math.min(n - 1, Math.max(0, Math.floor(p.x / w)));
  const tower = editing.nodes[idx];
  if (tower) {
    tower.x = idx * w;
    tower.y = p.y;
  }
  return tower ?? null;
}

// Closed on the beat, then alternating open and closed.
export function starterGate(editing) {
  const { n, w } = gateGrid(editing);
  return towers(n, w, (k) => (k % 2 === 0 ? 0 : 1));
}

// Each new tower takes the drawn gate's level at its own centre: refining keeps the pattern.
// A gate drawn over fewer bars than it now spans repeats bar by bar, or stretches over them
// ("stretch"); over more, it keeps its first bars, or squeezes them in.
export function regridGate(editing, fit = "repeat") {
  const { n, w } = gateGrid(editing);
  const old = editing.drawnGate ?? editing.nodes;
  const ratio = fit === "stretch" ? 1 : editing.timing.gateBars() / (editing.drawnGateBars ?? editing.timing.gateBars());
  editing.setNodes(towers(n, w, (k) => stepValAt(old, ((k + 0.5) * w * ratio) % 1)));
}
