// Copy and paste: the curve travels as its record's text on the system clipboard, through the
// plug-in, so it reaches other instances, hosts and text files.
import { byId } from "./dom.js";
import { callNative } from "./native.js";

// Binds the copy and paste buttons; returns copy and paste for the keyboard as well.
export function bindClipboard({ editing, showHistory, showApplied, toast }) {
  function copy() {
    callNative("copyCurve")
      .then((result) => toast(result?.ok ? "curve copied" : (result?.error ?? "the curve could not be copied")))
      .catch(() => {});
  }

  function paste() {
    if (editing.busy) return;
    callNative("pasteCurve")
      .then((result) => {
        if (!result?.ok) {
          toast(result?.error ?? "The clipboard holds no velmora curve");
          return;
        }
        showApplied({ curve: editing.customChoice(), custom: result.custom });
        showHistory(result);
      })
      .catch(() => {});
  }

  byId("copyBtn")?.addEventListener("click", copy);
  byId("pasteBtn")?.addEventListener("click", paste);
  return { copy, paste };
}
