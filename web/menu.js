// A button's drop-down menu: the button opens and closes it, the arrow keys move between its
// items (its items, and the choices of a menu of choices), Escape or a press anywhere else
// closes it, and choosing an item closes it too.
import { byId } from "./dom.js";

// Binds button `buttonId` to menu `menuId`; `holder` is the element that stays shown while
// the menu is open (it gets the class "held"). `choose(item)` is given the item clicked;
// `opened(on)` is told each time the menu opens or closes.
export function bindMenu(buttonId, menuId, holder, choose, opened = () => {}) {
  const button = byId(buttonId);
  const menu = byId(menuId);
  if (!button || !menu) return;
  const ITEM = "[role='menuitem'], [role='menuitemradio']";
  const items = () => [...menu.querySelectorAll(ITEM)].filter((item) => !item.disabled);

  function open(on) {
    menu.classList.toggle("open", on);
    button.setAttribute("aria-expanded", String(on));
    holder?.classList.toggle("held", on);
    opened(on);
    // A menu of choices starts at the one chosen.
    if (on) (items().find((item) => item.getAttribute("aria-checked") === "true") ?? items()[0])?.focus();
  }

  button.addEventListener("click", () => open(!menu.classList.contains("open")));
  menu.addEventListener("click", (e) => {
    const item = e.target.closest(ITEM);
    if (!item || item.disabled) return;
    choose(item);
    // A menu opened from the keyboard gives the keyboard back to its button.
    const focused = menu.contains(document.activeElement);
    open(false);
    if (focused) button.focus();
  });
  menu.addEventListener("keydown", (e) => {
    const list = items();
    const at = list.indexOf(document.activeElement);
    if (e.key === "Escape") {
      open(false);
      button.focus();
    } else if (["ArrowDown", "ArrowUp", "ArrowRight", "ArrowLeft"].includes(e.key)) {
      const down = e.key === "ArrowDown" || e.key === "ArrowRight";
      const next = at < 0 ? (down ? 0 : list.length - 1) : (at + (down ? 1 : list.length - 1)) % list.length;
      list[next]?.focus();
    } else {
      return;
    }
    e.preventDefault();
    e.stopPropagation();
  });
  document.addEventListener("pointerdown", (e) => {
    if (menu.classList.contains("open") && !button.contains(e.target) && !menu.contains(e.target)) open(false);
  });
}
