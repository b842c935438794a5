// The shape tiles under the display: the six stock shapes, drawn from the plug-in's samples,
// and the gate tile, each named by its tooltip. The shown pattern's choice is lit.
import { byId, keyboardButton, setTitle } from "./dom.js";
import { levelsIcon } from "./icons.js";
import { choicesOf, onReport } from "./relays.js";

function drawTileIcon(tile, pts) {
  const path = tile.querySelector("svg path");
  if (!path || !Array.isArray(pts) || !pts.length) return;
  path.setAttribute("d", levelsIcon(pts));
}

// Paints the tiles now and on each report of the curve control. Returns paint, for the other
// times the shown choice or the stock shapes change; showGate, which lights the gate tile
// while the custom curve shown is a gate; and bind, which gives the tiles' clicks and keys
// what they do: pickStock(index) for a stock tile, pickGate() for the gate tile.
export function createTiles(editing) {
  const stockTiles = [...document.querySelectorAll("#tiles .tile:not(.gate)")];
  const gateTile = byId("gateTile");

  // Tiles wait invisible (keeping their grid cells) until the stock shapes arrive.
  function paint() {
    const ci = editing.shownChoice();
    const names = choicesOf(editing.curve);
    stockTiles.forEach((tile, i) => {
      const shape = editing.shapes?.[i];
      tile.style.visibility = shape ? "" : "hidden";
      if (shape) drawTileIcon(tile, shape.pts);
      tile.classList.toggle("on", i === ci);
      if (names[i]) {
        setTitle(tile, `${names[i]}: click to use this shape`);
        tile.setAttribute("aria-label", names[i]);
      }
    });
  }

  onReport(editing.curve, paint);

  return {
    paint,
    showGate: () => gateTile?.classList.toggle("on", editing.isCustom() && editing.isStep()),
    bind({ pickStock, pickGate }) {
      stockTiles.forEach((tile, i) => {
        keyboardButton(tile);
        tile.addEventListener("click", () => pickStock(i));
      });
      gateTile?.addEventListener("click", pickGate);
      if (gateTile) keyboardButton(gateTile);
    },
  };
}
