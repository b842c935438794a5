// The user's saved shapes: the row of their tiles under the stock shapes, the save button,
// loading a shape by its tile, naming one and removing one. The library is a file the plug-in
// keeps; a shape's name travels in its record ("name"), which versions before names ignore.
import { catmull, recordNodes, stepValAt, toPair } from "./curve-math.js";
import { byId, keyboardButton } from "./dom.js";
import { recordIcon } from "./icons.js";
import { callNative } from "./native.js";

// As long a name as the plug-in keeps, and the naming field's width (the style sheet's).
const MAX_NAME = 64;
const NAME_FIELD_WIDTH = 150;

const escapeHtml = (text) =>
  String(text).replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]);
const nameOf = (record) => (typeof record?.name === "string" ? record.name.trim() : "");

// Two curves are the same shape when they play the same: compared where the processor would
// read them, so a gate's lone tower and the same tower with its end-of-bar partner agree.
const COMPARED = 64;
function playsLike(record, nodes, interp) {
  if ((record?.interp === "step" ? "step" : "smooth") !== interp) return false;
  const level = interp === "step" ? stepValAt : catmull;
  const a = recordNodes(record);
  for (let k = 0; k < COMPARED; k++) {
    const p = k / (COMPARED - 1);
    if (Math.abs(level(a, p) - level(nodes, p)) > 1e-4) return false;
  }
  return true;
}

// `loadRecord` makes a saved shape the curve. Returns count (how many shapes are saved), show
// (the row from a new list, or as it is without one), markCurrent (marks the tiles of the
// curve shown) and load, which asks for the library.
export function bindUserShapes({ editing, loadRecord }) {
  const userRow = byId("userTiles");
  const saveBtn = byId("saveBtn");
  // The saved shapes [{nodes: [[x, y], ...], interp, name?}], in saving order; the position in
  // the list is a shape's only identity.
  let userShapes = [];

  // The tiles whose shape is the custom curve shown: the one loaded, until the curve changes.
  function markCurrent() {
    const custom = editing.isCustom() && editing.nodes.length > 0;
    for (const tile of userRow?.querySelectorAll(".usertile") ?? []) {
      const current = custom && playsLike(userShapes[Number(tile.dataset.u)], editing.nodes, editing.interp);
      tile.classList.toggle("current", current);
      if (current) tile.setAttribute("aria-current", "true");
      else tile.removeAttribute("aria-current");
    }
  }

  function renderUserTiles() {
    if (!userRow) return;
    if (!userShapes.length) {
      userRow.innerHTML = '<span class="uhint">draw a shape and click "save shape"</span>';
      return;
    }
    userRow.innerHTML = userShapes
      .map((record, i) => {
        const name = escapeHtml(nameOf(record));
        const tip = `${name ? `${name}: ` : ""}load this shape (double-click or F2 names it, Delete removes it)`;
        return (
          `<div class="usertile" data-u="${i}" tabindex="0" role="button" aria-label="${name || `saved shape ${i + 1}`}" title="${tip}">` +
          `<svg viewBox="0 0 42 30"><path d="${recordIcon(record)}"/></svg>` +
          `<span class="del" data-del="${i}" title="remove this shape">\u00d7</span></div>`
        );
      })
      .join("");
    markCurrent();
  }

  // The whole list is written on every change; a failed write leaves the page's list as is.
  function persistUsers() {
    callNative("setUserShapes", userShapes).catch(() => {});
  }

  // Removes a shape; from the keyboard, the focus goes to the tile that takes its place, or
  // to the save button once none is left.
  function remove(i, { refocus }) {
    userShapes.splice(i, 1);
    persistUsers();
    renderUserTiles();
    if (!refocus) return;
    const next = userRow.querySelector(`.usertile[data-u="${Math.min(i, userShapes.length - 1)}"]`);
    (next ?? saveBtn)?.focus();
  }

  // Names a shape in a field over its tile: Enter or leaving the field keeps the name (none
  // when left empty), Escape keeps the old one.
  function rename(i) {
    const tile = userRow?.querySelector(`.usertile[data-u="${i}"]`);
    if (!tile || userRow.querySelector(".uname")) return;
    const input = document.createElement("input");
    input.className = "uname pane";
    input.type = "text";
    input.maxLength = MAX_NAME;
    input.value = nameOf(userShapes[i]);
    input.placeholder = "name this shape";
    input.setAttribute("aria-label", "name of this saved shape");
    // Over its tile, as far as the row lets it.
    input.style.left = `${Math.max(0, Math.min(tile.offsetLeft, userRow.clientWidth - NAME_FIELD_WIDTH))}px`;
    userRow.appendChild(input);
    let done = false;
    const finish = (keep) => {
      if (done) return;
      done = true;
      const name = input.value.trim().slice(0, MAX_NAME);
      input.remove();
      if (keep && name !== nameOf(userShapes[i])) {
        const record = { ...userShapes[i] };
        delete record.name;
        userShapes[i] = name ? { ...record, name } : record;
        persistUsers();
        renderUserTiles();
      }
      userRow.querySelector(`.usertile[data-u="${i}"]`)?.focus();
    };
    input.addEventListener("keydown", (e) => {
      e.stopPropagation();
      if (e.key === "Enter") finish(true);
      else if (e.key === "Escape") finish(false);
    });
    input.addEventListener("blur", () => finish(true));
    input.addEventListener("pointerdown", (e) => e.stopPropagation());
    input.focus();
    input.select();
  }

  if (saveBtn) keyboardButton(saveBtn);
  saveBtn?.addEventListener("click", () => {
    if (editing.nodes.length < 2) return;
    userShapes.push({ nodes: editing.nodes.map(toPair), interp: editing.interp });
    persistUsers();
    renderUserTiles();
  });

  userRow?.addEventListener("click", (e) => {
    if (e.target.closest(".uname")) return;
    const del = e.target.closest(".del");
    if (del) {
      // Deleting does not also load the shape, nor touch the current curve.
      e.stopPropagation();
      remove(Number(del.dataset.del), { refocus: false });
      return;
    }
    const tile = e.target.closest(".usertile");
    if (tile) loadRecord(userShapes[Number(tile.dataset.u)]);
  });
  userRow?.addEventListener("dblclick", (e) => {
    const tile = e.target.closest(".usertile");
    if (tile && !e.target.closest(".del")) rename(Number(tile.dataset.u));
  });

  // From the keyboard: Enter or Space loads a focused shape, F2 names it, Delete or Backspace
  // removes it.
  userRow?.addEventListener("keydown", (e) => {
    const tile = e.target.closest?.(".usertile");
    if (!tile) return;
    const i = Number(tile.dataset.u);
    if (e.key === "Enter" || e.key === " ") loadRecord(userShapes[i]);
    else if (e.key === "F2") rename(i);
    else if (e.key === "Delete" || e.key === "Backspace") remove(i, { refocus: true });
    else return;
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
    markCurrent,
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
