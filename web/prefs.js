// The editor's prefs (snapping, its grid, the left panel's face and page) outlast the window,
// with the plug-in: each change sends the whole set.
import { callNative } from "./native.js";

export function createPrefs() {
  let prefs = {};
  return {
    save(change) {
      prefs = { ...prefs, ...change };
      callNative("setEditorPrefs", prefs).catch(() => {});
    },
    // Asks the plug-in for the stored set; `apply` is given it when there is one.
    load(apply) {
      return callNative("getEditorPrefs")
        .then((stored) => {
          if (!stored || typeof stored !== "object") return;
          prefs = { ...stored };
          apply(stored);
        })
        .catch(() => {});
    },
  };
}
