// The user's saved shapes: the row of their tiles under the stock shapes, the save button,
// loading a shape by its tile and removing one. The library is a file the plug-in keeps.
import { catmull, recordNodes, stepValAt, toPair } from "./curve-math.js";
import { byId, keyboardButton } from "./dom.js";
import { iconPoint, polyline } from "./geometry.js";
import { callNative } from "./native.js";

// Samples along a saved shape's icon.
const ICON_SAMPLES = 72;

function userIcon(record) {
  const list = recordNodes(record);
  const level = record?.interp === "step" ? stepValAt : catmull;
  const points = [];
  for (let k = 0; k < ICON_SAMPLES; k++) {
    const t = k / (ICON_SAMPLES - 1);
    points.push(iconPoint(t, level(list, t)));
  }
  return polyline(points);
}

// `loadRecord` makes a saved shape the curve. Returns count (how many shapes are saved), show
// (the row from a new list, or as it is without one) and load, which asks for the library.
export function bindUserShapes({ editing, loadRecord }) {
  const userRow = byId("userTiles");
  // The saved shapes [{nodes: [[x, y], ...], interp}], in saving order; the position in the
  // list is a shape's only identity.
  let userShapes = [];

  function renderUserTiles() {
    if (!userRow) return;
    if (!userShapes.length) {
      userRow.innerHTML = '<span class="uhint">draw a shape and click "save shape"</span>';
      return;
    }
    userRow.innerHTML = userShapes
      .map(
        (record, i) =>
          `<div class="usertile" data-u="${i}" tabindex="0" role="button" title="load this shape (Delete removes it)">` +
          `<svg viewBox="0 0 42 30"><path d="${userIcon(record)}"/></svg>` +
          `<span class="del" data-del="${i}" title="remove this shape">\u00d7</span></div>`
      )
      .join("");
  }

  // The whole list is written on every change; a failed write leaves the page's list as is.
  function persistUsers() {
    callNative("setUserShapes", userShapes).catch(() => {});
  }

  const saveBtn = byId("saveBtn");
  if (saveBtn) keyboardButton(saveBtn);
  saveBtn?.addEventListener("click", () => {
    if (editing.nodes.length < 2) return;
    userShapes.push({ nodes: editing.nodes.map(toPair), interp: editing.interp });
    persistUsers();
    renderUserTiles();
  });

  userRow?.addEventListener("click", (e) => {
    const del = e.target.closest(".del");
    if (del) {
      // Deleting does not also load the shape, nor touch the current curve.
      e.stopPropagation();
      userShapes.splice(Number(del.dataset.del), 1);
      persistUsers();
      renderUserTiles();
      return;
    }
    const tile = e.target.closest(".usertile");
    if (tile) loadRecord(userShapes[Number(tile.dataset.u)]);
  });

  // From the keyboard: Enter or Space loads a focused shape, Delete or Backspace removes it.
  userRow?.addEventListener("keydown", (e) => {
    const tile = e.target.closest?.(".usertile");
    if (!tile) return;
    const i = Number(tile.dataset.u);
    if (e.key === "Enter" || e.key === " ") {
      loadRecord(userShapes[i]);
    } else if (e.key === "Delete" || e.key === "Backspace") {
      userShapes.splice(i, 1);
      persistUsers();
      renderUserTiles();
      userRow.querySelector(`.usertile[data-u="${Math.min(i, userShapes.length - 1)}"]`)?.focus();
    } else {
      return;
    }
    e.preventDefault();
  });

  return {
    get count() {
      return userShapes.length;
    },
    show(list) {
      if (Array.isArray(list)) userShapes = list;
      renderUserTiles();
    },
    load() {
      return callNative("getUserShapes")
        .then(
          (list) => (userShapes = Array.isArray(list) ? list : []),
          () => (userShapes = [])
        )
        .then(renderUserTiles);
    },
  };
}
