// Small pieces of document handling that every part of the page uses.

export const byId = (id) => document.getElementById(id);

// Capturing keeps a drag alive outside the element; where the view refuses, the drag still
// works while the pointer stays over the page.
export function capture(el, e) {
  try {
    el.setPointerCapture(e.pointerId);
  } catch {
    // ignored: see above
  }
}

// Makes an element that is not a button work like one from the keyboard.
export function keyboardButton(el) {
  el.tabIndex = 0;
  el.setAttribute("role", "button");
  el.addEventListener("keydown", (e) => {
    if (e.target !== el || (e.key !== "Enter" && e.key !== " ")) return;
    e.preventDefault();
    el.click();
  });
}

// A control focused by a press takes the keyboard without the focus ring, which shows where
// the keyboard is; the first key pressed on it brings the ring back.
const pressFocused = new WeakSet();
export function focusByPress(el) {
  el.classList.add("pressed");
  el.focus({ preventScroll: true });
  if (pressFocused.has(el)) return;
  pressFocused.add(el);
  const clear = (e) => {
    if (e.type === "blur" || !["Shift", "Control", "Alt", "Meta"].includes(e.key)) el.classList.remove("pressed");
  };
  el.addEventListener("keydown", clear);
  el.addEventListener("blur", clear);
}

// Gives an element a tooltip, or a new one; an element whose tooltip reads so already is
// left alone (the page's tooltips keep the text in data-tip, see tooltips.js).
export function setTitle(el, text) {
  if ((el.dataset.tip ?? el.getAttribute("title")) !== text) el.title = text;
}

// Writes an attribute or an inline style property only when it changes: the live frames
// rewrite the same values 30 times a second, and each write, even of the same value, makes
// the view style, lay out and paint the drawing again.
export function setAttr(el, name, value) {
  const text = String(value);
  if (el && el.getAttribute(name) !== text) el.setAttribute(name, text);
}
// The style as last written, since the view reads a property back in a form of its own.
const written = new WeakMap();
export function setStyle(el, property, value) {
  if (!el) return;
  const styles = written.get(el) ?? {};
  if (styles[property] === value) return;
  el.style[property] = value;
  styles[property] = value;
  written.set(el, styles);
}

// Whether two lists of a frame hold the same values, so that what they drew need not be
// worked out again.
export function sameValues(a, b) {
  if (a === b) return true;
  if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}
