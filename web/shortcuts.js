// The curve's keyboard shortcuts, wherever the focus is but in a text field: Ctrl+Z undoes,
// Ctrl+Shift+Z or Ctrl+Y redoes, Ctrl+C and Ctrl+V copy and paste (Cmd on macOS).
export function bindShortcuts({ undo, redo, copy, paste }) {
  window.addEventListener("keydown", (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.altKey || e.target instanceof HTMLInputElement) return;
    const key = e.key.toLowerCase();
    if (key === "z" && !e.shiftKey) undo();
    else if ((key === "z" && e.shiftKey) || key === "y") redo();
    else if (key === "c" && !e.shiftKey) copy();
    else if (key === "v" && !e.shiftKey) paste();
    else return;
    e.preventDefault();
  });
}
