// Shape files: export writes the saved shapes, or the curve shown, to a file the user picks;
// import adds a file's shapes to the saved ones, leaving out those already there. The plug-in
// opens the system's file chooser and answers when the user has chosen or cancelled.
import { byId } from "./dom.js";
import { callNative } from "./native.js";

const plural = (n, word) => `${n} ${word}${n === 1 ? "" : "s"}`;

// Binds the files button and its menu; `users` is the saved shapes' row.
export function bindShapeFiles({ editing, users, toast }) {
  const filesBtn = byId("filesBtn");
  const filesMenu = byId("filesMenu");
  const tools = byId("curveTools");

  function openMenu(open) {
    if (!filesMenu || !filesBtn) return;
    filesMenu.classList.toggle("open", open);
    filesBtn.setAttribute("aria-expanded", String(open));
    // The tools stay shown while their menu is open, wherever the pointer goes.
    tools?.classList.toggle("held", open);
    if (open) filesMenu.querySelector("button")?.focus();
  }

  // Each runs on the plug-in's answer when the user chose a file and it worked.
  const FILE_ACTIONS = {
    exportAll: {
      call: () => callNative("exportShapes", "library"),
      done: () => toast(`${plural(users.count, "shape")} exported`),
    },
    exportOne: {
      call: () => callNative("exportShapes", { nodes: editing.customMessage(), interp: editing.interp }),
      done: () => toast("curve exported"),
    },
    import: {
      call: () => callNative("importShapes"),
      done: (r) => {
        users.show(r.shapes);
        toast(r.added > 0 ? `${plural(r.added, "shape")} added` : "those shapes are saved already");
      },
    },
  };

  filesBtn?.addEventListener("click", () => openMenu(!filesMenu?.classList.contains("open")));
  filesMenu?.addEventListener("click", (e) => {
    const action = FILE_ACTIONS[e.target.closest("button")?.dataset.file];
    if (!action) return;
    openMenu(false);
    // A refusal or a failed write says why; a cancelled chooser says nothing.
    action
      .call()
      .then((r) => {
        if (r?.ok) action.done(r);
        else if (r && !r.cancelled) toast(r.error ?? "the shape file could not be used");
      })
      .catch(() => {});
  });
  // Escape or a press anywhere else closes the menu.
  filesMenu?.addEventListener("keydown", (e) => {
    if (e.key !== "Escape") return;
    openMenu(false);
    filesBtn?.focus();
  });
  document.addEventListener("pointerdown", (e) => {
    if (filesMenu?.classList.contains("open") && !tools?.contains(e.target)) openMenu(false);
  });
}
