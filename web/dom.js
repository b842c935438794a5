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
