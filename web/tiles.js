// The shape tiles under the display: the six stock shapes, drawn from the plug-in's samples,
// and the gate tile. The shown pattern's choice is lit.
import { byId, keyboardButton } from "./dom.js";
import { iconPoint, polyline, spread } from "./geometry.js";
import { onReport } from "./relays.js";

function drawTileIcon(tile, pts) {
  const path = tile.querySelector("svg path");
  if (!path || !Array.isArray(pts) || !pts.length) return;
  path.setAttribute("d", polyline(pts.map((v, i) => iconPoint(spread(i, pts.length), v))));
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
    stockTiles.forEach((tile, i) => {
      const shape = editing.shapes?.[i];
      tile.style.visibility = shape ? "" : "hidden";
      if (shape) drawTileIcon(tile, shape.pts);
      tile.classList.toggle("on", i === ci);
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
