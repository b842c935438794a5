#include "editor/NativeFunctions.h"

#include "editor/VelmoraAudioProcessorEditor.h"
#include "engine/store/CurveRecord.h"
#include "engine/dsp/CurveTable.h"
#include "engine/model/FactoryPrograms.h"
#include "engine/model/Parameters.h"
#include "engine/store/PresetStore.h"
#include "engine/store/ShapeFile.h"
#include "engine/store/UserSettings.h"
#include "plugin/VelmoraAudioProcessor.h"


namespace velmora::NativeFunctions
{
namespace
{
// Both ends of the cycle are included, so 64 points leave 63 steps between them.
constexpr std::size_t tilePoints = 64;

// The tile samples of one stock table: the entry each phase j / 63 falls in, no
// interpolation (the tiles are small); the last sample wraps to the first entry.
juce::var tileSamples (const CurveTable& table)
{
    juce::Array<juce::var> pts;
    pts.ensureStorageAllocated (static_cast<int> (tilePoints));
    for (const float level : sampleCycle<tilePoints> (table.data(), curveTableMask, false))
        pts.add (static_cast<double> (level));
    return pts;
}

// Returns a bare reference-counted object; the caller must put it in a var, as passing it to a
// completion does, for it to be owned and freed.
juce::DynamicObject* failure (const juce::String& error)
{
    auto* result = new juce::DynamicObject();
    result->setProperty ("ok", false);
    result->setProperty ("error", error);
    return result;
}

// The system clipboard belongs to the display: a host or test without one has none, and the
// framework's clipboard calls would use a display that is not there.
bool hasClipboard()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// The window the page is shown in, or null without one.
VelmoraAudioProcessorEditor* editorOf (VelmoraAudioProcessor& processor)
{
    return dynamic_cast<VelmoraAudioProcessorEditor*> (processor.getActiveEditor());
}

ShapeFileDialogs* dialogsOf (VelmoraAudioProcessor& processor)
{
    auto* editor = editorOf (processor);
    return editor != nullptr ? &editor->getShapeFileDialogs() : nullptr;
}

juce::var zoomAnswer (VelmoraAudioProcessor& processor)
{
    const auto* editor = editorOf (processor);
    auto* answer = new juce::DynamicObject();
    answer->setProperty ("zoom", editor != nullptr ? editor->getZoom() : UserSettings::getZoom());
    answer->setProperty ("scale", editor != nullptr ? editor->getPixelScale() : 1.0);
    return answer;
}

// An index from the page: a whole number from 0 to count - 1, or nothing.
std::optional<int> indexBelow (const juce::var& value, int count)
{
    if (! (value.isInt() || value.isInt64() || value.isDouble()))
        return {};
    const auto number = static_cast<double> (value);
    if (! (number >= 0.0 && number < count && number == std::floor (number)))
        return {};
    return static_cast<int> (number);
}

// A pattern's index from the page: a whole number from 0 to 11, or nothing.
std::optional<int> patternIndex (const juce::var& value)
{
    return indexBelow (value, numPatterns);
}

// Left as a bare object rather than a var so that applyStep can add its own property before
// handing it over.
juce::DynamicObject* historyCounts (const CurveEditHistory& history)
{
    auto* counts = new juce::DynamicObject();
    counts->setProperty ("undo", history.getNumUndo());
    counts->setProperty ("redo", history.getNumRedo());
    return counts;
}

// Applies the snapshot a step gave, if any, and reports it with the counts. A step of every
// pattern (a preset loaded) reports the edited pattern's part, the one the page shows.
juce::var applyStep (VelmoraAudioProcessor& processor, const juce::var& snapshot)
{
    if (snapshot.isObject())
        processor.getPatterns().applySnapshot (snapshot);
    auto* result = historyCounts (processor.getCurveEditHistory());
    const auto* all = snapshot["patterns"].getArray();
    result->setProperty ("applied", all != nullptr ? all->getReference (processor.getEditedPattern()) : snapshot);
    return result;
}

juce::var presetState (VelmoraAudioProcessor& processor)
{
    const auto status = processor.getPresetSession().status();
    auto* state = new juce::DynamicObject();
    state->setProperty ("name", status.current.name);
    state->setProperty ("kind", status.current.kind);
    state->setProperty ("file", status.current.file.isNotEmpty() ? juce::var (status.current.file) : juce::var());
    state->setProperty ("changed", status.changed);
    state->setProperty ("slot", status.slot == 0 ? "A" : "B");
    state->setProperty ("comparing", status.comparing);
    return state;
}

juce::DynamicObject* succeeded (VelmoraAudioProcessor& processor)
{
    auto* result = new juce::DynamicObject();
    result->setProperty ("ok", true);
    result->setProperty ("state", presetState (processor));
    return result;
}

// Settings loaded from the window are one step of the curve's edit history: undoing it gives
// every pattern the curve it had. Parameters are the host's to undo, as always.
template <typename Load>
juce::String loadAsOneStep (VelmoraAudioProcessor& processor, Load&& load)
{
    auto& history = processor.getCurveEditHistory();
    history.begin (processor.getPatterns().snapshotAll());
    const juce::String error = load();
    history.end (processor.getPatterns().snapshotAll());
    return error;
}

juce::var loaded (VelmoraAudioProcessor& processor, const juce::String& error)
{
    if (error.isNotEmpty())
        return failure (error);
    auto* result = succeeded (processor);
    result->setProperty ("undo", processor.getCurveEditHistory().getNumUndo());
    result->setProperty ("redo", processor.getCurveEditHistory().getNumRedo());
    return result;
}

juce::var stored (VelmoraAudioProcessor& processor, const PresetStore::Result& outcome)
{
    if (outcome.error.isNotEmpty())
    {
        auto* refused = failure (outcome.error);
        if (outcome.exists)
            refused->setProperty ("exists", true);
        return refused;
    }
    auto* preset = new juce::DynamicObject();
    preset->setProperty ("name", outcome.entry.name);
    preset->setProperty ("file", outcome.entry.file);
    auto* result = succeeded (processor);
    result->setProperty ("preset", preset);
    return result;
}

const juce::var& argument (const Arguments& arguments, int index)
{
    static const juce::var none;
    return index < arguments.size() ? arguments.getReference (index) : none;
}

// An argument that must be text, else empty: comparing a var with text turns a number into
// text first, which the framework cannot do for NaN.
juce::String textArgument (const Arguments& arguments, int index)
{
    const auto& given = argument (arguments, index);
    return given.isString() ? given.toString() : juce::String();
}

constexpr const char* noSuchPreset = "There is no such preset";
} // namespace

const std::array<Entry, 31>& all()
{
    static const std::array<Entry, 31> functions { {
        { "getShapes", getShapes },
        { "setCustomCurve", setCustomCurve },
        { "getCustomCurve", getCustomCurve },
        { "getUserShapes", getUserShapes },
        { "setUserShapes", setUserShapes },
        { "beginCurveEdit", beginCurveEdit },
        { "endCurveEdit", endCurveEdit },
        { "undoCurveEdit", undoCurveEdit },
        { "redoCurveEdit", redoCurveEdit },
        { "getCurveHistory", getCurveHistory },
        { "getEditorPrefs", getEditorPrefs },
        { "setEditorPrefs", setEditorPrefs },
        { "copyCurve", copyCurve },
        { "pasteCurve", pasteCurve },
        { "exportShapes", exportShapes },
        { "importShapes", importShapes },
        { "getPatterns", getPatterns },
        { "setEditedPattern", setEditedPattern },
        { "setPatternCurve", setPatternCurve },
        { "selectPattern", selectPattern },
        { "getZoom", getZoom },
        { "setZoom", setZoom },
        { "getPresetState", getPresetState },
        { "listPresets", listPresets },
        { "loadPreset", loadPreset },
        { "savePreset", savePreset },
        { "renamePreset", renamePreset },
        { "deletePreset", deletePreset },
        { "switchPresetSlot", switchPresetSlot },
        { "copyPresetSlot", copyPresetSlot },
        { "resizeWindow", resizeWindow },
    } };
    return functions;
}

void getShapes (VelmoraAudioProcessor& processor, const Arguments&, Completion complete)
{
    const auto& tables = processor.getStockTables();
    juce::Array<juce::var> shapes;
    // A shape's place in the result is its stock table index, the same number a pattern uses as
    // its curve choice, so the order must be kept.
    for (int i = 0; i < processor.getNumStockTables(); ++i)
    {
        auto* shape = new juce::DynamicObject();
        shape->setProperty ("pts", tileSamples (tables[static_cast<size_t> (i)]));
        shape->setProperty ("nodes", processor.getShapeNodes (i));
        shapes.add (juce::var (shape));
    }
    complete (shapes);
}

void setCustomCurve (VelmoraAudioProcessor& processor, const Arguments& arguments, Completion complete)
{
    // A regrid, worked out from a curve that has been replaced meanwhile, would overwrite the
    // curve that replaced it.
    const auto* editor = dynamic_cast<VelmoraAudioProcessorEditor*> (processor.getActiveEditor());
    const bool stale = arguments.size() >= 3 && editor != nullptr && ! editor->pageKnowsTheCustomCurve (arguments[2]);
    if (arguments.size() >= 2 && ! stale)
        processor.setCustomCurve (arguments[0], arguments[1], true);
    complete ({});
}

void getCustomCurve (VelmoraAudioProcessor& processor, const Arguments&, Completion complete)
{
    complete (processor.getCustomCurve());
}

void getUserShapes (VelmoraAudioProcessor& processor, const Arguments&, Completion complete)
{
    complete (processor.getUserShapes());
}

void setUserShapes (VelmoraAudioProcessor& processor, const Arguments& arguments, Completion complete)
{
    if (! arguments.isEmpty())
        processor.setUserShapes (arguments[0]);
    complete ({});
}

void beginCurveEdit (VelmoraAudioProcessor& processor, const Arguments&, Completion complete)
{
    processor.getCurveEditHistory().begin (processor.getPatterns().snapshot());
    complete ({});
}

void endCurveEdit (VelmoraAudioProcessor& processor, const Arguments&, Completion complete)
{
    auto& history = processor.getCurveEditHistory();
    history.end (processor.getPatterns().snapshot());
    complete (historyCounts (history));
}

void undoCurveEdit (VelmoraAudioProcessor& processor, const Arguments&, Completion complete)
{
    // The history steps first, as the argument is evaluated before applyStep runs; the counts
    // reported are therefore those after the step.
    complete (applyStep (processor, processor.getCurveEditHistory().undo()));
}

void redoCurveEdit (VelmoraAudioProcessor& processor, const Arguments&, Completion complete)
{
    complete (applyStep (processor, processor.getCurveEditHistory().redo()));
}

void getCurveHistory (VelmoraAudioProcessor& processor, const Arguments&, Completion complete)
{
    complete (historyCounts (processor.getCurveEditHistory()));
}

void getEditorPrefs (VelmoraAudioProcessor& processor, const Arguments&, Completion complete)
{
    complete (processor.getEditorPrefs());
}

void setEditorPrefs (VelmoraAudioProcessor& processor, const Arguments& arguments, Completion complete)
{
    if (! arguments.isEmpty())
        processor.setEditorPrefs (arguments[0]);
    complete ({});
}

void copyCurve (VelmoraAudioProcessor& processor, const Arguments&, Completion complete)
{
    // Choices below the number of stock tables name a stock shape, and that number itself means
    // "Custom": with 10 tables, 0 to 9 are stock and 10 is custom. The edited pattern is used,
    // which need not be the one playing.
    const int choice = processor.getPatternChoice (processor.getEditedPattern());
    std::optional<CurveRecord> record;
    if (choice >= processor.getNumStockTables())
    {
        record = CurveRecord::fromVar (processor.getCustomCurve());
    }
    else
    {
        // A stock shape has no record of its own, so one is made from its nodes alone and goes
        // through the same conversion as a custom curve.
        auto* stock = new juce::DynamicObject();
        stock->setProperty ("nodes", processor.getShapeNodes (choice));
        record = CurveRecord::fromVar (juce::var (stock));
    }
    // Tested before the clipboard is touched, so a failed copy leaves its content in place.
    if (! record)
    {
        complete (failure ("This curve cannot be copied"));
        return;
    }

    // The text also goes back in the result, so the page has it even where no clipboard could be
    // written.
    const auto text = record->toText();
    if (hasClipboard())
        juce::SystemClipboard::copyTextToClipboard (text);
    auto* result = new juce::DynamicObject();
    result->setProperty ("ok", true);
    result->setProperty ("text", text);
    complete (result);
}

void pasteCurve (VelmoraAudioProcessor& processor, const Arguments& arguments, Completion complete)
{
    const auto& given = arguments.isEmpty() ? juce::var() : arguments.getReference (0);
    std::optional<CurveRecord> record;
    if (given.isString())
        record = CurveRecord::parse (given.toString());
    else if (given.isVoid() && hasClipboard())
        record = CurveRecord::parse (juce::SystemClipboard::getTextFromClipboard());
    if (! record)
    {
        complete (failure ("The clipboard holds no velmora curve"));
        return;
    }

    // Applied as an undo would apply it: the curve, then the "Custom" choice as a gesture.
    auto* pasted = new juce::DynamicObject();
    pasted->setProperty ("pattern", processor.getEditedPattern());
    pasted->setProperty ("curve", processor.getNumStockTables());
    pasted->setProperty ("custom", record->toVar());

    auto& history = processor.getCurveEditHistory();
    history.begin (processor.getPatterns().snapshot());
    processor.getPatterns().applySnapshot (juce::var (pasted));
    history.end (processor.getPatterns().snapshot());

    auto* result = new juce::DynamicObject();
    result->setProperty ("ok", true);
    result->setProperty ("custom", processor.getCustomCurve());
    result->setProperty ("undo", history.getNumUndo());
    result->setProperty ("redo", history.getNumRedo());
    complete (result);
}

void exportShapes (VelmoraAudioProcessor& processor, const Arguments& arguments, Completion complete)
{
    // Either the word "library" or a single shape record; a missing argument becomes an empty var
    // and is tried as a record like anything else.
    const auto& which = arguments.isEmpty() ? juce::var() : arguments.getReference (0);
    juce::var content;
    juce::String name;
    if (which.isString() && which.toString() == "library")
    {
        // Only shapes a shape file can hold, so the file always imports.
        content = ShapeFile::shapesOf (processor.getUserShapes());
        name = "velmora shapes.json";
    }
    else if (const auto record = CurveRecord::fromVar (which))
    {
        content = record->toVar();
        name = "velmora shape.json";
    }
    else
    {
        complete (failure ("There is no such shape to export"));
        return;
    }

    if (auto* dialogs = dialogsOf (processor))
        dialogs->save (content, name, std::move (complete));
    else
        complete (failure ("velmora's window is not open"));
}

void importShapes (VelmoraAudioProcessor& processor, const Arguments&, Completion complete)
{
    if (auto* dialogs = dialogsOf (processor))
        dialogs->open (std::move (complete));
    else
        complete (failure ("velmora's window is not open"));
}

void getPatterns (VelmoraAudioProcessor& processor, const Arguments&, Completion complete)
{
    juce::Array<juce::var> patterns;
    for (int p = 0; p < numPatterns; ++p)
    {
        // Custom curves are asked for by pattern number; the overload without one serves
        // getCustomCurve and the copy and paste functions.
        auto* pattern = new juce::DynamicObject();
        pattern->setProperty ("curve", processor.getPatternChoice (p));
        pattern->setProperty ("custom", processor.getCustomCurve (p));
        patterns.add (juce::var (pattern));
    }
    auto* result = new juce::DynamicObject();
    result->setProperty ("active", processor.getActivePattern());
    result->setProperty ("edited", processor.getEditedPattern());
    result->setProperty ("followsActive", processor.followsActivePattern());
    result->setProperty ("patterns", patterns);
    complete (result);
}

void setEditedPattern (VelmoraAudioProcessor& processor, const Arguments& arguments, Completion complete)
{
    const auto& given = arguments.isEmpty() ? juce::var() : arguments.getReference (0);
    if (const auto index = patternIndex (given))
        processor.setEditedPattern (*index);
    else if (given.isVoid() || given.isUndefined() || (given.isInt() && static_cast<int> (given) == -1))
        processor.setEditedPattern (-1);
    complete (processor.getPatterns().snapshot());
}

void setPatternCurve (VelmoraAudioProcessor& processor, const Arguments& arguments, Completion complete)
{
    const auto index = arguments.size() >= 2 ? patternIndex (arguments[0]) : std::optional<int>();
    const auto& choice = arguments.size() >= 2 ? arguments.getReference (1) : juce::var();
    if (! index || ! (choice.isInt() || choice.isInt64() || choice.isDouble()) || ! std::isfinite (static_cast<double> (choice)))
    {
        complete (failure ("There is no such pattern or curve"));
        return;
    }
    // Any finite number is taken; the pattern clamps it to a curve choice, once it is an int.
    processor.setPatternChoice (*index, static_cast<int> (std::clamp (static_cast<double> (choice), -1.0e6, 1.0e6)));
    auto* result = new juce::DynamicObject();
    result->setProperty ("ok", true);
    result->setProperty ("pattern", processor.getPatterns().snapshot (*index));
    complete (result);
}

void selectPattern (VelmoraAudioProcessor& processor, const Arguments& arguments, Completion complete)
{
    if (const auto index = arguments.isEmpty() ? std::optional<int>() : patternIndex (arguments[0]))
        processor.selectPattern (*index);
    complete ({});
}

void getZoom (VelmoraAudioProcessor& processor, const Arguments&, Completion complete)
{
    complete (zoomAnswer (processor));
}

void setZoom (VelmoraAudioProcessor& processor, const Arguments& arguments, Completion complete)
{
    const auto& given = arguments.isEmpty() ? juce::var() : arguments.getReference (0);
    if (given.isInt() || given.isInt64() || given.isDouble())
    {
        const auto zoom = UserSettings::clampedZoom (given);
        UserSettings::setZoom (zoom);
        if (auto* editor = editorOf (processor))
            editor->setZoom (zoom);
    }
    complete (zoomAnswer (processor));
}

void getPresetState (VelmoraAudioProcessor& processor, const Arguments&, Completion complete)
{
    complete (presetState (processor));
}

void listPresets (VelmoraAudioProcessor& processor, const Arguments&, Completion complete)
{
    juce::Array<juce::var> factory, user;
    for (const auto& program : getFactoryPrograms())
        factory.add (program.name);
    for (const auto& entry : PresetStore::list())
    {
        auto* preset = new juce::DynamicObject();
        preset->setProperty ("name", entry.name);
        preset->setProperty ("file", entry.file);
        if (entry.damaged)
            preset->setProperty ("damaged", true);
        user.add (preset);
    }
    auto* result = new juce::DynamicObject();
    result->setProperty ("factory", factory);
    result->setProperty ("user", user);
    result->setProperty ("folder", PresetStore::getPresetsFolder().getFullPathName());
    result->setProperty ("state", presetState (processor));
    complete (result);
}

void loadPreset (VelmoraAudioProcessor& processor, const Arguments& arguments, Completion complete)
{
    const auto kind = textArgument (arguments, 0);
    const auto& which = argument (arguments, 1);
    if (kind == "factory")
    {
        if (const auto program = indexBelow (which, processor.getNumPrograms()))
        {
            complete (loaded (processor, loadAsOneStep (processor, [&]
            {
                processor.setCurrentProgram (*program);
                return juce::String();
            })));
            processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
            return;
        }
    }
    else if (kind == "user" && which.isString())
    {
        complete (loaded (processor, loadAsOneStep (processor, [&] { return processor.getPresetSession().loadUser (which.toString()); })));
        return;
    }
    complete (failure (noSuchPreset));
}

void savePreset (VelmoraAudioProcessor& processor, const Arguments& arguments, Completion complete)
{
    const auto& name = argument (arguments, 0);
    const auto& replace = argument (arguments, 1);
    if (! name.isString())
    {
        complete (failure (PresetStore::noName));
        return;
    }
    complete (stored (processor, processor.getPresetSession().save (name.toString(), replace.isBool() && static_cast<bool> (replace))));
}

void renamePreset (VelmoraAudioProcessor& processor, const Arguments& arguments, Completion complete)
{
    const auto& file = argument (arguments, 0);
    const auto& name = argument (arguments, 1);
    if (! file.isString() || ! name.isString())
    {
        complete (failure (noSuchPreset));
        return;
    }
    complete (stored (processor, processor.getPresetSession().rename (file.toString(), name.toString())));
}

void deletePreset (VelmoraAudioProcessor& processor, const Arguments& arguments, Completion complete)
{
    const auto& file = argument (arguments, 0);
    const auto error = file.isString() ? PresetStore::remove (file.toString()) : juce::String (noSuchPreset);
    complete (error.isEmpty() ? juce::var (succeeded (processor)) : juce::var (failure (error)));
}

void switchPresetSlot (VelmoraAudioProcessor& processor, const Arguments& arguments, Completion complete)
{
    const auto slot = textArgument (arguments, 0);
    if (slot != "A" && slot != "B")
    {
        complete (failure ("There is no such slot"));
        return;
    }
    complete (loaded (processor, loadAsOneStep (processor, [&]
    {
        processor.getPresetSession().switchSlot (slot == "A" ? 0 : 1);
        return juce::String();
    })));
}

void copyPresetSlot (VelmoraAudioProcessor& processor, const Arguments&, Completion complete)
{
    processor.getPresetSession().copySlot();
    complete (succeeded (processor));
}
void resizeWindow (VelmoraAudioProcessor& processor, const Arguments& arguments, Completion complete)
{
    auto* editor = processor.getActiveEditor();
    if (editor == nullptr)
        return complete ({});
    const auto number = [&] (int i) { return arguments.size() > i && (arguments[i].isInt() || arguments[i].isDouble()); };
    if (number (0) && number (1))
    {
        // The limits as the window's zoom scales them.
        const auto* limits = editor->getConstrainer();
        const auto side = [] (const juce::var& v, int low, int high)
        {
            return juce::jlimit (low, high, static_cast<int> (std::lround (std::clamp (static_cast<double> (v), -1.0e6, 1.0e6))));
        };
        editor->setSize (side (arguments[0], limits->getMinimumWidth(), limits->getMaximumWidth()),
                         side (arguments[1], limits->getMinimumHeight(), limits->getMaximumHeight()));
    }
    auto* result = new juce::DynamicObject();
    result->setProperty ("width", editor->getWidth());
    result->setProperty ("height", editor->getHeight());
    complete (result);
}
} // namespace velmora::NativeFunctions
