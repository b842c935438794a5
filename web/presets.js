// The preset menu: a chip beside the brand naming the preset the settings came from (a factory
// program or one of the user's own, in italics once anything changed since), and the menu it
// opens: load, save, rename and delete presets, and compare two settings (A/B). The plug-in
// keeps the presets, the current one and the two slots; the page shows what it answers.
import { getComboBoxState, getSliderState, getToggleState } from "./js/juce/index.js";
import { byId } from "./dom.js";
import { callNative } from "./native.js";

const DELETE = "\u00d7";

const MARKUP = `
<div class="presetbox" id="presetBox">
  <button class="pchip pane" id="presetChip" type="button" aria-haspopup="menu" aria-expanded="false" aria-controls="presetMenu"
          title="presets: the factory programs and your own; load, save, rename, delete and compare two settings (A/B)">
    <span class="pslot" id="presetSlot" hidden></span><span class="pname" id="presetName">presets</span>
    <svg viewBox="0 0 10 10" aria-hidden="true"><path d="M2.5 4l2.5 2.5 2.5-2.5"/></svg>
  </button>
  <div class="pmenu pane" id="presetMenu" role="menu" aria-label="presets">
    <div class="pcompare">
      <span class="plabel">COMPARE</span>
      <span class="pslots" role="group" aria-label="compare slots">
        <button type="button" class="popt on" data-slot="A" role="menuitemradio" aria-checked="true"
                title="slot A: switch to the settings kept in A (the other slot keeps these)">A</button>
        <button type="button" class="popt" data-slot="B" role="menuitemradio" aria-checked="false"
                title="slot B: switch to the settings kept in B (the other slot keeps these)">B</button>
      </span>
      <button type="button" class="pcopy" id="presetCopy" role="menuitem" title="copy these settings (slot A) into slot B">A &rarr; B</button>
    </div>
    <div class="pbody">
      <div class="plabel">FACTORY</div>
      <div class="plist pfactory" id="presetFactory" role="group" aria-label="factory programs"></div>
      <div class="plabel">YOUR PRESETS</div>
      <div class="plist" id="presetUser" role="group" aria-label="your presets"></div>
    </div>
    <form class="pform" id="presetForm" hidden>
      <input id="presetInput" type="text" maxlength="64" autocomplete="off" spellcheck="false" aria-label="preset name"
             placeholder="name of the preset" title="the new preset's name (Enter saves, Escape cancels)">
      <button type="submit" class="gbtn" id="presetSubmit" title="save the settings under this name">save</button>
    </form>
    <div class="psaves">
      <button type="button" id="presetSave" role="menuitem" hidden>save</button>
      <button type="button" id="presetSaveAs" role="menuitem" title="save the settings as a new preset of your own">save as&hellip;</button>
    </div>
    <div class="pnote" id="presetNote" role="status" aria-live="polite"></div>
  </div>
</div>`;

// An element with a class and a text of its own: names come from files and are never markup.
function element(tag, className, text) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

function menuButton(text, title, attributes = {}) {
  const button = element("button", "pitem", text);
  button.type = "button";
  button.title = title;
  for (const [name, value] of Object.entries(attributes)) button.setAttribute(name, value);
  return button;
}

// `showHistory` shows the curve history's step counts, which a load changes.
export function bindPresets({ showHistory }) {
  // Held by the rate control, first, and placed to its left: the box's areas and the header's
  // controls stay as they are, and the chip comes first from the keyboard.
  const brand = document.querySelector(".brand");
  const rate = byId("rateSeg");
  rate?.insertAdjacentHTML("afterbegin", MARKUP);
  const box = byId("presetBox");
  const chip = byId("presetChip");
  const menu = byId("presetMenu");
  if (!brand || !rate || !box || !chip || !menu) return { load() {} };
  const [nameEl, slotEl, note] = ["presetName", "presetSlot", "presetNote"].map(byId);
  const [factoryList, userList, form, input, submit] = ["presetFactory", "presetUser", "presetForm", "presetInput", "presetSubmit"].map(byId);
  const [saveBtn, saveAsBtn, copyBtn] = ["presetSave", "presetSaveAs", "presetCopy"].map(byId);
  const slotBtns = [...menu.querySelectorAll("[data-slot]")];

  // The chip starts after the brand's text, whatever the font makes of it, and ends before the
  // rate control, level with it. Measured from where the box lands at 0, 0, in the design's
  // pixels (the page is scaled as one picture).
  const GAP = 10;
  function place() {
    const word = brand.firstChild;
    if (!word || !brand.offsetWidth) return;
    box.style.left = box.style.top = "0px";
    const origin = box.getBoundingClientRect();
    const scale = brand.getBoundingClientRect().width / brand.offsetWidth;
    const text = document.createRange();
    text.selectNodeContents(word);
    const end = text.getBoundingClientRect().right;
    const level = rate.getBoundingClientRect();
    box.style.left = `${(end - origin.left) / scale + GAP}px`;
    box.style.top = `${(level.top + level.height / 2 - origin.top) / scale - 15}px`;
    box.style.maxWidth = `${Math.max(0, (level.left - end) / scale - 2 * GAP)}px`;
  }
  place();
  document.fonts?.ready.then(place);

  let state = null;
  let busy = false;

  function showState(next) {
    if (!next || typeof next !== "object" || typeof next.name !== "string") return;
    state = next;
    nameEl.textContent = next.name;
    // Changed since it was loaded or saved: the name in italics.
    chip.classList.toggle("changed", Boolean(next.changed));
    slotEl.hidden = !next.comparing;
    slotEl.textContent = next.slot;
    const other = next.slot === "A" ? "B" : "A";
    const about = `${next.name}${next.changed ? " (changed)" : ""}${next.comparing ? `, slot ${next.slot}` : ""}`;
    chip.title = `${about}: presets, the factory programs and your own; load, save, rename, delete and compare two settings (A/B)`;
    chip.setAttribute("aria-label", `preset ${about}`);
    for (const b of slotBtns) {
      b.classList.toggle("on", b.dataset.slot === next.slot);
      b.setAttribute("aria-checked", String(b.dataset.slot === next.slot));
    }
    copyBtn.textContent = `${next.slot} \u2192 ${other}`;
    copyBtn.title = `copy these settings (slot ${next.slot}) into slot ${other}`;
    const own = next.kind === "user" && typeof next.file === "string";
    saveBtn.hidden = !own;
    saveBtn.title = `save the settings into your preset \u201c${next.name}\u201d`;
    for (const item of menu.querySelectorAll(".pitem[data-kind]")) {
      const current = item.dataset.kind === next.kind && (next.kind === "factory" ? item.textContent === next.name : item.dataset.file === next.file);
      item.setAttribute("aria-checked", String(current));
    }
  }

  const say = (text, refused = false) => {
    note.textContent = text ?? "";
    note.classList.toggle("refused", refused);
  };

  // The settings change through many ways (the page's own controls, the host's automation, a
  // curve edit, a restored project): the state is asked for again once a burst of them ends.
  let asking = null;
  function askSoon() {
    clearTimeout(asking);
    asking = setTimeout(() => callNative("getPresetState").then(showState, () => {}), 40);
  }
  const init = window.__JUCE__?.initialisationData ?? {};
  for (const [names, get] of [
    [init.__juce__sliders, getSliderState],
    [init.__juce__comboBoxes, getComboBoxState],
    [init.__juce__toggles, getToggleState],
  ])
    for (const name of names ?? []) get(name).valueChangedEvent.addListener(askSoon);
  window.__JUCE__?.backend?.addEventListener("customCurve", askSoon);
  document.addEventListener("pointerup", askSoon);
  document.addEventListener("keyup", (e) => {
    if (!box.contains(e.target)) askSoon();
  });

  // One call at a time from the menu; its answer brings the state.
  function act(name, args, done) {
    if (busy) return;
    busy = true;
    callNative(name, ...args)
      .then((result) => {
        busy = false;
        if (result?.state) showState(result.state);
        if ("undo" in (result ?? {})) showHistory(result);
        done(result ?? { ok: false, error: "velmora did not answer" });
      })
      .catch(() => (busy = false));
  }

  function renderList(list) {
    const factory = Array.isArray(list?.factory) ? list.factory : [];
    const user = Array.isArray(list?.user) ? list.user : [];
    factoryList.replaceChildren(
      ...factory.map((name, k) =>
        menuButton(String(name), `load the factory program \u201c${name}\u201d`, { role: "menuitemradio", "data-kind": "factory", "data-program": k })
      )
    );
    userList.replaceChildren(
      ...(user.length ? user.map(userRow) : [element("div", "pempty", "none yet: save the settings as your own")])
    );
    if (list?.state) showState(list.state);
    else if (state) showState(state);
  }

  function userRow(preset) {
    const row = element("div", "puser");
    const name = String(preset?.name ?? "");
    const file = String(preset?.file ?? "");
    const load = menuButton(name, preset?.damaged ? `\u201c${file}\u201d cannot be loaded: it is damaged` : `load your preset \u201c${name}\u201d (F2 renames it, Delete deletes it)`, {
      role: "menuitemradio",
      "data-kind": "user",
      "data-file": file,
    });
    if (preset?.damaged) load.classList.add("damaged");
    const rename = menuButton("\u270e", `rename \u201c${name}\u201d`, { "data-rename": file, "aria-label": `rename ${name}` });
    const remove = menuButton(DELETE, `delete \u201c${name}\u201d`, { "data-delete": file, "aria-label": `delete ${name}` });
    rename.classList.add("pside");
    remove.classList.add("pside");
    rename.hidden = Boolean(preset?.damaged);
    row.append(load, rename, remove);
    return row;
  }

  const refresh = () => callNative("listPresets").then(renderList, () => {});

  function open(show) {
    if (show === menu.classList.contains("open")) return;
    menu.classList.toggle("open", show);
    // The rate control paints under the panels that follow it; the open menu goes over them.
    rate.classList.toggle("lifted", show);
    chip.setAttribute("aria-expanded", String(show));
    if (!show) {
      endForm();
      return;
    }
    say("");
    refresh().then(() => (menu.querySelector(".pitem[aria-checked='true']") ?? menu.querySelector(".pitem"))?.focus());
  }

  chip.addEventListener("click", () => open(!menu.classList.contains("open")));
  chip.addEventListener("keydown", (e) => {
    if (e.key !== "ArrowDown" || menu.classList.contains("open")) return;
    e.preventDefault();
    open(true);
  });
  document.addEventListener("pointerdown", (e) => {
    if (menu.classList.contains("open") && !box.contains(e.target)) open(false);
  });
  box.addEventListener("focusout", (e) => {
    if (e.relatedTarget && !box.contains(e.relatedTarget)) open(false);
  });

  // Saving: as a new preset through the name field, or into the current one of the user's.
  let replacing = false;
  function startForm() {
    form.hidden = false;
    input.value = state?.kind === "user" ? state.name : "";
    setReplacing(false);
    input.focus();
    input.select();
  }
  function endForm() {
    form.hidden = true;
    setReplacing(false);
  }
  function setReplacing(on) {
    replacing = on;
    submit.textContent = on ? "replace" : "save";
    submit.title = on ? "replace the preset of that name with these settings" : "save the settings under this name";
  }
  function saved(result) {
    if (!result.ok) {
      say(result.exists ? `${result.error}: replace it?` : result.error, true);
      setReplacing(Boolean(result.exists));
      return;
    }
    endForm();
    say(`saved \u201c${result.preset?.name}\u201d`);
    refresh().then(() => userList.querySelector(`.pitem[data-file='${CSS.escape(result.preset?.file ?? "")}']`)?.focus());
  }
  form.addEventListener("submit", (e) => {
    e.preventDefault();
    act("savePreset", [input.value, replacing], saved);
  });
  input.addEventListener("input", () => setReplacing(false));
  saveAsBtn.addEventListener("click", startForm);
  saveBtn.addEventListener("click", () => state && act("savePreset", [state.name, true], saved));

  // Renaming in place: the name becomes a field, Enter renames, Escape leaves it as it was.
  function startRename(file) {
    const item = userList.querySelector(`.pitem[data-kind='user'][data-file='${CSS.escape(file)}']`);
    if (!item) return;
    const field = element("input", "prename");
    field.type = "text";
    field.maxLength = 64;
    field.value = item.textContent;
    field.setAttribute("aria-label", `new name for ${item.textContent}`);
    field.title = "the new name (Enter renames, Escape cancels)";
    field.addEventListener("keydown", (e) => {
      if (e.key === "Enter") {
        e.preventDefault();
        act("renamePreset", [file, field.value], (result) => {
          if (!result.ok) return say(result.error, true);
          say(`renamed to \u201c${result.preset?.name}\u201d`);
          refresh().then(() => userList.querySelector(`.pitem[data-file='${CSS.escape(result.preset?.file ?? "")}']`)?.focus());
        });
      } else if (e.key === "Escape") {
        e.preventDefault();
        e.stopPropagation();
        refresh().then(() => userList.querySelector(`.pitem[data-file='${CSS.escape(file)}']`)?.focus());
      }
    });
    item.replaceWith(field);
    field.focus();
    field.select();
  }

  // Deleting asks once more on the same button, until the focus goes elsewhere.
  menu.addEventListener("focusin", (e) => {
    for (const b of menu.querySelectorAll(".confirm"))
      if (b !== e.target) {
        b.classList.remove("confirm");
        b.textContent = DELETE;
        b.title = b.dataset.title;
      }
  });
  function askDelete(button) {
    if (button.classList.contains("confirm")) {
      act("deletePreset", [button.dataset.delete], (result) => {
        if (!result.ok) return say(result.error, true);
        say("deleted");
        refresh().then(() => (userList.querySelector(".pitem") ?? saveAsBtn).focus());
      });
      return;
    }
    button.classList.add("confirm");
    button.dataset.title = button.title;
    button.textContent = "delete?";
    button.title = "press again to delete this preset for good";
    button.focus();
  }

  menu.addEventListener("click", (e) => {
    const target = e.target.closest("button");
    if (!target || target === submit || !menu.contains(target)) return;
    if (target.dataset.slot) {
      act("switchPresetSlot", [target.dataset.slot], (result) => (result.ok ? say(`slot ${target.dataset.slot}`) : say(result.error, true)));
    } else if (target === copyBtn) {
      const from = state?.slot ?? "A";
      act("copyPresetSlot", [], (result) => result.ok && say(`copied ${from} into ${from === "A" ? "B" : "A"}`));
    } else if (target.dataset.rename) {
      startRename(target.dataset.rename);
    } else if (target.dataset.delete) {
      askDelete(target);
    } else if (target.dataset.kind) {
      const args = target.dataset.kind === "factory" ? ["factory", Number(target.dataset.program)] : ["user", target.dataset.file];
      act("loadPreset", args, (result) => {
        if (!result.ok) return say(result.error, true);
        open(false);
        chip.focus();
      });
    }
  });

  // The keyboard: arrows move through the menu, Home and End to its ends, Escape closes it (or
  // leaves the name field), F2 renames and Delete deletes the preset in focus.
  menu.addEventListener("keydown", (e) => {
    const items = [...menu.querySelectorAll("button, input")].filter((el) => el.offsetParent !== null && !el.disabled);
    const at = items.indexOf(document.activeElement);
    const item = document.activeElement;
    if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      if (item === input) {
        endForm();
        saveAsBtn.focus();
      } else {
        open(false);
        chip.focus();
      }
    } else if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      items[(at + (e.key === "ArrowDown" ? 1 : items.length - 1)) % items.length]?.focus();
    } else if ((e.key === "Home" || e.key === "End") && !(item instanceof HTMLInputElement)) {
      e.preventDefault();
      items[e.key === "Home" ? 0 : items.length - 1]?.focus();
    } else if (item?.dataset?.kind === "user" && e.key === "F2") {
      e.preventDefault();
      startRename(item.dataset.file);
    } else if (item?.dataset?.kind === "user" && e.key === "Delete") {
      e.preventDefault();
      const remove = item.parentElement.querySelector("[data-delete]");
      if (remove) askDelete(remove);
    }
  });

  return {
    // Asks for the current preset, once the page listens.
    load() {
      return callNative("getPresetState").then(showState, () => {});
    },
  };
}
