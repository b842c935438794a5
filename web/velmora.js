// velmora's editor page: fits the fixed-size design into the plug-in window, binds the
// controls to the processor's parameters through the framework's web relays, edits the custom
// curve on the display and draws the live picture the editor sends 30 times a second. This is
// the one script the document loads; it puts together the page's modules, each of which holds
// one part (docs/architecture.md has the list).
import { getComboBoxState } from "./js/juce/index.js";
import { bindClipboard } from "./clipboard.js";
import { bindControls, bindSeg } from "./controls.js";
import { bindCurveEditor } from "./curve-editor.js";
import { createCurveEdits } from "./curve-edits.js";
import { bindCurveSync } from "./curve-sync.js";
import { createCurveView } from "./curve-view.js";
import { bindDisplayScale } from "./display-scale.js";
import { createEditing } from "./editing.js";
import { addExtras } from "./extras.js";
import { fitToWindow } from "./fit.js";
import { revealWhenReady } from "./first-frame.js";
import { bindGrip } from "./grip.js";
import { bindHistory } from "./history.js";
import { createLevels } from "./levels.js";
import { bindLive } from "./live.js";
import { createNodeReadout } from "./node-readout.js";
import { createOpenedPattern } from "./opened-pattern.js";
import { bindPatternStrip } from "./pattern-strip.js";
import { bindRateRange } from "./rate-range.js";
import { createPrefs } from "./prefs.js";
import { bindPresets } from "./presets.js";
import { bindShapeFiles } from "./shape-files.js";
import { bindShortcuts } from "./shortcuts.js";
import { bindSnapping } from "./snapping.js";
import { createTiles } from "./tiles.js";
import { createTiming } from "./timing.js";
import { createToast } from "./toast.js";
import { bindTooltips } from "./tooltips.js";
import { bindUserShapes } from "./user-shapes.js";
import { bindZoom } from "./zoom.js";

const fit = fitToWindow();

// Without the native bridge the page keeps its static picture; only the scaling works. The
// framework's library puts a placeholder bridge in place when it finds none, one without
// native functions, so outside the plug-in the block still runs, the controls show the
// library's defaults and the box shows at once.
if (window.__JUCE__) bindPage();

// Each part is given the parts it uses, so it is made after them.
function bindPage() {
  addExtras();
  const zoom = bindZoom(fit);
  bindGrip();

  const prefs = createPrefs();
  const timing = createTiming();
  const controls = bindControls(prefs.save, timing);
  const editing = createEditing({ curve: getComboBoxState("curve"), rate: controls.rate, timing });
  timing.follow(editing);
  const time = bindRateRange({ timing, bindSeg, savePrefs: prefs.save, editing });
  const levels = createLevels();
  const scale = bindDisplayScale({ timing, levels });
  const tiles = createTiles(editing);
  const snapping = bindSnapping(editing, prefs.save);
  const view = createCurveView(editing, { drawGrid: snapping.drawGrid, showGate: tiles.showGate });
  view.onRedraw(scale.refresh);
  const patterns = createOpenedPattern({ editing, view, paint: tiles.paint });
  // The strip's pictures and the saved shapes' marks follow every edit, made after them.
  const edited = [];
  const afterEdit = () => {
    patterns.afterEdit();
    for (const listener of edited) listener();
  };
  const showApplied = (applied) => {
    patterns.showApplied(applied);
    for (const listener of edited) listener();
  };
  const history = bindHistory({ editing, showApplied, afterEdit });
  const edits = createCurveEdits({ editing, view, history, paint: tiles.paint });
  tiles.bind({ pickStock: edits.pickStock, pickGate: edits.loadStarterGate });
  bindCurveEditor({ editing, view, edits, history, snapping, readout: createNodeReadout({ timing, levels }) });

  const toast = createToast();
  const clipboard = bindClipboard({ editing, showHistory: history.showHistory, showApplied, toast });
  bindShortcuts({ undo: history.undo, redo: history.redo, copy: clipboard.copy, paste: clipboard.paste });
  const sync = bindCurveSync({ editing, edits, view, paint: tiles.paint, refreshOpened: patterns.refreshOpened });

  const strip = bindPatternStrip({
    editing,
    onSwitch: patterns.showPatternCurve,
    onOpen: patterns.open,
    onChoose: patterns.followPlaying,
  });
  const users = bindUserShapes({ editing, loadRecord: edits.loadRecord });
  edited.push(strip.refreshIcons, users.markCurrent);
  view.onRedraw(users.markCurrent);
  bindShapeFiles({ editing, users, toast });
  const live = bindLive({ editing, view, updateLed: controls.updateLed, strip, timing, scale });
  const presets = bindPresets({ showHistory: history.showHistory });
  bindTooltips();

  // What the plug-in holds, asked for once everything that shows it is bound. The answers
  // come in the order asked, and the later ones build on the earlier: the stock shapes find
  // the stored custom curve taken and a pattern left open shown.
  const answers = [
    zoom.load(),
    history.load(),
    prefs.load((stored) => {
      snapping.restore(stored);
      controls.face.restore(stored);
      time.restore(stored);
    }),
    sync.loadCustom(),
    patterns.restore(),
    sync.loadShapes(strip.refreshIcons),
    users.load(),
    presets.load(),
  ];
  revealWhenReady([...answers, live.firstFrame]);
}
