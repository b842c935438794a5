// The small pictures of curves in the 42 x 30 icon space: the stock tiles', the saved shapes'
// and the patterns'.
import { catmull, recordNodes, stepValAt } from "./curve-math.js";
import { iconPoint, polyline, spread } from "./geometry.js";

// Samples along a curve record's icon.
const RECORD_SAMPLES = 72;

// Levels sampled evenly over the cycle, as getShapes gives a stock shape's.
export const levelsIcon = (pts) => polyline(pts.map((v, i) => iconPoint(spread(i, pts.length), v)));

// A curve record {nodes, interp}, played as the processor plays it; no nodes draw flat at 1.
export function recordIcon(record) {
  const list = recordNodes(record);
  const level = record?.interp === "step" ? stepValAt : catmull;
  return polyline(Array.from({ length: RECORD_SAMPLES }, (_, k) => iconPoint(spread(k, RECORD_SAMPLES), level(list, spread(k, RECORD_SAMPLES)))));
}
