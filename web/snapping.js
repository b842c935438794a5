// Snapping: nodes of the smooth editor snap to a grid of the cycle and to 5 % levels while
// snapping is on; Ctrl or Alt held (Cmd on macOS) inverts it for that gesture. Shift paints
// gates. Snapping and its grid are saved with the editor's prefs.
import { byId } from "./dom.js";
import { FLOOR, X, clamp, f1 } from "./geometry.js";

const GRIDS = [4, 8, 16, 32];
// The grid's lines reach from near the drawing's top down to the floor line.
const LINE_TOP = 10;

// Binds the snap and grid buttons. Returns active(e) and snapped(p, e) for a gesture's event,
// drawGrid for each redraw of the editor and restore, which takes snapping from stored prefs.
export function bindSnapping(editing, savePrefs) {
  const svg = document.querySelector(".display svg");
  const snapBtn = byId("snapBtn");
  const gridBtn = byId("gridBtn");
  let snapOn = false;
  let grid = 4;

  const active = (e) => snapOn !== Boolean(e?.ctrlKey || e?.altKey || e?.metaKey);
  function snapped(p, e) {
    if (!active(e)) return p;
    return { x: clamp(Math.round(p.x * grid) / grid), y: clamp(Math.round(p.y * 20) / 20) };
  }

  // The grid's lines, drawn under the wave only while snapping is on for the smooth editor.
  // Their group joins the drawing the first time snapping is switched on.
  let snapGroup = null;
  function drawGrid() {
    const shown = snapOn && !editing.isStep();
    if (!svg || (!snapGroup && !shown)) return;
    if (!snapGroup) {
      snapGroup = document.createElementNS("http://www.w3.org/2000/svg", "g");
      snapGroup.id = "snapGrid";
      const wave = byId("wave");
      wave.parentNode.insertBefore(snapGroup, wave);
    }
    const lines = [];
    for (let k = 1; shown && k < grid; k++)
      lines.push(`<line class="snap-line" x1="${f1(X(k / grid))}" y1="${LINE_TOP}" x2="${f1(X(k / grid))}" y2="${FLOOR}"/>`);
    snapGroup.innerHTML = lines.join("");
  }

  function show() {
    snapBtn?.setAttribute("aria-pressed", String(snapOn));
    if (gridBtn) {
      gridBtn.textContent = `1/${grid}`;
      gridBtn.title = `snapping grid: 1/${grid} of the cycle; click for ${grid === 32 ? "the coarsest" : "finer"}`;
    }
    drawGrid();
  }

  snapBtn?.addEventListener("click", () => {
    snapOn = !snapOn;
    savePrefs({ snap: snapOn });
    show();
  });
  gridBtn?.addEventListener("click", () => {
    grid = GRIDS[(GRIDS.indexOf(grid) + 1) % GRIDS.length];
    savePrefs({ grid });
    show();
  });
  show();

  return {
    active,
    snapped,
    drawGrid,
    restore(stored) {
      snapOn = stored.snap === true;
      grid = GRIDS.includes(stored.grid) ? stored.grid : 4;
      show();
    },
  };
}
