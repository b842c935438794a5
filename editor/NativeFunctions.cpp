#include "editor/NativeFunctions.h"

#include "editor/VelmoraAudioProcessorEditor.h"
#include "engine/store/CurveRecord.h"
#include "engine/dsp/CurveTable.h"
#include "engine/model/Parameters.h"
#include "engine/store/ShapeFile.h"
#include "plugin/VelmoraAudioProcessor.h"


namespace velmora::NativeFunctions
{
namespace
{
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

// The dialogs of the window the page is shown in, or null without one.
ShapeFileDialogs* dialogsOf (VelmoraAudioProcessor& processor)
{
    auto* editor = dynamic_cast<VelmoraAudioProcessorEditor*> (processor.getActiveEditor());
    return editor != nullptr ? &editor->getShapeFileDialogs() : nullptr;
}

// A pattern's index from the page: a whole number from 0 to 11, or nothing.
std::optional<int> patternIndex (const juce::var& value)
{
    if (! (value.isInt() || value.isInt64() || value.isDouble()))
        return {};
    const auto number = static_cast<double> (value);
    if (! (number >= 0.0 && number < numPatterns && number == std::floor (number)))
        return {};
    return static_cast<int> (number);
}

juce::DynamicObject* historyCounts (const CurveEditHistory& history)
{
    auto* counts = new juce::DynamicObject();
    counts->setProperty ("undo", history.getNumUndo());
    counts->setProperty ("redo", history.getNumRedo());
    return counts;
}

// Applies the snapshot a step gave, if any, and reports it with the counts.
juce::var applyStep (VelmoraAudioProcessor& processor, const juce::var& snapshot)
{
    if (snapshot.isObject())
        processor.getPatterns().applySnapshot (snapshot);
    auto* result = historyCounts (processor.getCurveEditHistory());
    result->setProperty ("applied", snapshot);
    return result;
}
} // namespace

const std::array<Entry, 21>& all()
{
    static const std::array<Entry, 21> functions { {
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
        { "resizeWindow", resizeWindow },
    } };
    return functions;
}

void getShapes (VelmoraAudioProcessor& processor, const Arguments&, Completion complete)
{
    const auto& tables = processor.getStockTables();
    juce::Array<juce::var> shapes;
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
    const int choice = processor.getPatternChoice (processor.getEditedPattern());
    std::optional<CurveRecord> record;
    if (choice >= processor.getNumStockTables())
    {
        record = CurveRecord::fromVar (processor.getCustomCurve());
    }
    else
    {
        auto* stock = new juce::DynamicObject();
        stock->setProperty ("nodes", processor.getShapeNodes (choice));
        record = CurveRecord::fromVar (juce::var (stock));
    }
    if (! record)
    {
        complete (failure ("This curve cannot be copied"));
        return;
    }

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

void resizeWindow (VelmoraAudioProcessor& processor, const Arguments& arguments, Completion complete)
{
    auto* editor = processor.getActiveEditor();
    if (editor == nullptr)
        return complete ({});
    const auto number = [&] (int i) { return arguments.size() > i && (arguments[i].isInt() || arguments[i].isDouble()); };
    if (number (0) && number (1))
    {
        using Editor = VelmoraAudioProcessorEditor;
        const auto side = [] (const juce::var& v, int low, int high)
        {
            return juce::jlimit (low, high, static_cast<int> (std::lround (std::clamp (static_cast<double> (v), -1.0e6, 1.0e6))));
        };
        editor->setSize (side (arguments[0], Editor::minWidth, Editor::maxWidth), side (arguments[1], Editor::minHeight, Editor::maxHeight));
    }
    auto* result = new juce::DynamicObject();
    result->setProperty ("width", editor->getWidth());
    result->setProperty ("height", editor->getHeight());
    complete (result);
}
} // namespace velmora::NativeFunctions
