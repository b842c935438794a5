#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <array>

class VelmoraAudioProcessor;

namespace velmora::NativeFunctions
{
// The functions the page calls by name. Each takes the page's argument list, acts on the
// processor that owns the editor and calls its completion exactly once, before it returns
// except where a file dialog is shown; none reports an error, so the page's promise always
// resolves (a failure is a result the page reads). Only the number of arguments is checked
// here: what they hold is the engine's to judge.
using Arguments = juce::Array<juce::var>;
using Completion = juce::WebBrowserComponent::NativeFunctionCompletion;
using Function = void (*) (VelmoraAudioProcessor&, const Arguments&, Completion);

struct Entry
{
    const char* name;
    Function function;
};

// Every function, in the order the web view registers them.
const std::array<Entry, 31>& all();

// The stock shapes for the page's tiles and editor: per shape, "pts" (64 levels over one
// cycle, the last equal to the first) and "nodes" (its [x, y] node list).
void getShapes (VelmoraAudioProcessor&, const Arguments&, Completion);

// (nodes, options[, newsSeen]): makes them the custom curve. Fewer than two arguments change
// nothing. A third names a regrid, made knowing of that many changes made elsewhere (the
// "customCurve" events): it changes nothing when the window has told or will tell the page of
// another since.
void setCustomCurve (VelmoraAudioProcessor&, const Arguments&, Completion);

// The recorded custom curve {"nodes", "interp"}, or nothing when none is recorded.
void getCustomCurve (VelmoraAudioProcessor&, const Arguments&, Completion);

// The user's shape library, an array (empty when the file is missing or damaged).
void getUserShapes (VelmoraAudioProcessor&, const Arguments&, Completion);

// (list): stores it whole as the user's shape library. No argument writes nothing.
void setUserShapes (VelmoraAudioProcessor&, const Arguments&, Completion);

// The curve's edit history (see CurveEditHistory). begin: remembers the curve before an
// edit; nothing. end: records the edit when the curve changed; {"undo": n, "redo": m}.
void beginCurveEdit (VelmoraAudioProcessor&, const Arguments&, Completion);
void endCurveEdit (VelmoraAudioProcessor&, const Arguments&, Completion);

// One step back or forward, applied to the processor: {"undo": n, "redo": m, "applied": the
// snapshot now playing, or null when there was no step}.
void undoCurveEdit (VelmoraAudioProcessor&, const Arguments&, Completion);
void redoCurveEdit (VelmoraAudioProcessor&, const Arguments&, Completion);

// {"undo": n, "redo": m}.
void getCurveHistory (VelmoraAudioProcessor&, const Arguments&, Completion);

// The page's own settings for this instance: get gives what set was last given (an empty
// object before); set with no argument changes nothing.
void getEditorPrefs (VelmoraAudioProcessor&, const Arguments&, Completion);
void setEditorPrefs (VelmoraAudioProcessor&, const Arguments&, Completion);

// The curve shown, as CurveRecord text, put on the system clipboard (when there is a display):
// {"ok": true, "text": the text}; the custom record when "Custom" is chosen, else the stock
// shape's nodes as a smooth curve. A custom record that is no CurveRecord (only a caller
// other than the page can set one) gives {"ok": false, "error": a sentence}.
void copyCurve (VelmoraAudioProcessor&, const Arguments&, Completion);

// ([text]): the text given, or without one (or with null) the system clipboard's, read as a
// CurveRecord. A curve becomes the custom curve and is chosen, as one history step:
// {"ok": true, "custom": the record, "undo": n, "redo": m}. Anything else changes nothing:
// {"ok": false, "error": "The clipboard holds no velmora curve"}.
void pasteCurve (VelmoraAudioProcessor&, const Arguments&, Completion);

// Shape files, through the window's file dialogs (see ShapeFileDialogs); each completes when
// its dialog closes, or never when the window closes first. Without a window (or while
// another dialog is open) they complete at once with {"ok": false, "error": a sentence}.
// (which): "library" saves the user's library ("velmora shapes.json"), a shape record that
// one shape ("velmora shape.json"): {"ok": true, "file": path}, {"ok": false, "cancelled":
// true} or {"ok": false, "error": a sentence}.
void exportShapes (VelmoraAudioProcessor&, const Arguments&, Completion);

// Adds a chosen file's shapes to the library: {"ok": true, "shapes": the library, "added": n},
// cancelled, or {"ok": false, "error": "This file is not a velmora shape library"} (or
// another sentence), nothing changed.
void importShapes (VelmoraAudioProcessor&, const Arguments&, Completion);

// The pattern bank. Patterns are numbered 0 to 11; a pattern's "curve" is its choice index
// (the stock shapes, then "Custom") and its "custom" its custom curve record or null.
// getPatterns: {"active", "edited", "followsActive", "patterns": 12 × {"curve", "custom"}}.
void getPatterns (VelmoraAudioProcessor&, const Arguments&, Completion);

// (index): the curve tools edit that pattern from now on; null, nothing or -1: the active
// one, whichever it is. Gives the edited pattern's {"pattern", "curve", "custom"}.
void setEditedPattern (VelmoraAudioProcessor&, const Arguments&, Completion);

// (index, choice): a pattern's choice, as the "curve" control sets the active pattern's:
// {"ok": true, "pattern": {"pattern", "curve", "custom"}}, or {"ok": false, "error"} for an
// index or choice that is not a number, nothing changed.
void setPatternCurve (VelmoraAudioProcessor&, const Arguments&, Completion);

// (index): chooses the pattern to play, as the "Pattern" control does; it takes over at the
// switch point. Nothing for anything but 0 to 11.
void selectPattern (VelmoraAudioProcessor&, const Arguments&, Completion);

// The window's zoom, the user's own (see UserSettings): {"zoom": 1 to 2, "scale": device
// pixels per window pixel}. getZoom: the open window's zoom, or the stored one without a
// window (scale 1 then). setZoom (zoom): stores it, within its limits, for every project and
// instance, and resizes the open window to it; anything but a number changes nothing.
void getZoom (VelmoraAudioProcessor&, const Arguments&, Completion);
void setZoom (VelmoraAudioProcessor&, const Arguments&, Completion);
// Presets (see PresetSession and PresetStore). A preset's state, which each of them gives as
// "state": {"name", "kind": "factory" or "user", "file": a user preset's file or null,
// "changed": whether any setting differs from the preset as it was loaded or saved, "slot":
// "A" or "B", "comparing": whether the other slot holds settings}. A user's preset is named
// by its file. A refusal is {"ok": false, "error": a sentence}, nothing changed.
void getPresetState (VelmoraAudioProcessor&, const Arguments&, Completion);

// {"factory": the eight programs' names, "user": [{"name", "file", "damaged": a file that is
// no preset}] by name, "folder": the presets' folder, "state"}.
void listPresets (VelmoraAudioProcessor&, const Arguments&, Completion);

// ("factory", program index) or ("user", file): loads it as if the user had moved every
// control, as one step of the curve's edit history (its undo gives every pattern its curve
// back): {"ok": true, "state", "undo", "redo"}. A damaged or vanished file is refused.
void loadPreset (VelmoraAudioProcessor&, const Arguments&, Completion);

// (name[, replace]): saves the settings as a user's preset, which becomes the current one:
// {"ok": true, "preset": {"name", "file"}, "state"}. A name another preset has (whatever its
// case) is refused with "exists": true unless replace is true.
void savePreset (VelmoraAudioProcessor&, const Arguments&, Completion);

// (file, name): {"ok": true, "preset": {"name", "file"}, "state"}, or refused as a save is.
void renamePreset (VelmoraAudioProcessor&, const Arguments&, Completion);

// (file): deletes a user's preset: {"ok": true, "state"}.
void deletePreset (VelmoraAudioProcessor&, const Arguments&, Completion);

// ("A" or "B"): plays that slot's settings, keeping this one's in the other slot (the first
// switch finds the other slot a copy of this one), as one history step: {"ok": true, "state",
// "undo", "redo"}.
void switchPresetSlot (VelmoraAudioProcessor&, const Arguments&, Completion);

// Copies this slot's settings into the other one: {"ok": true, "state"}.
void copyPresetSlot (VelmoraAudioProcessor&, const Arguments&, Completion);

// (width, height): the page's resize corner sizes the window, within its limits; the host
// follows where it allows. Gives {"width", "height"}, the window's size afterwards (nothing
// changed for arguments that are not numbers).
void resizeWindow (VelmoraAudioProcessor&, const Arguments&, Completion);
} // namespace velmora::NativeFunctions
