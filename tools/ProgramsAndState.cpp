#include "tools/ProgramsAndState.h"

#include "engine/model/CurveLibrary.h"
#include "engine/store/ShapeFile.h"
#include "engine/store/StatePersistence.h"
#include "tools/Numbers.h"
#include "tools/OutputFiles.h"
#include "tools/RenderError.h"

namespace velmora::render
{
void loadState (VelmoraAudioProcessor& processor, const juce::File& file)
{
    if (! file.existsAsFile())
        throw RenderError ("state file '" + file.getFullPathName() + "' does not exist");
    juce::MemoryBlock blob;
    if (! file.loadFileAsData (blob))
        throw RenderError ("cannot read state file '" + file.getFullPathName() + "'");

    // The same acceptance test the processor applies, so a refused blob can be reported.
    const auto size = static_cast<int> (std::min (blob.getSize(), static_cast<size_t> (std::numeric_limits<int>::max())));
    // The parsed result is dropped; only null or not matters here. setStateInformation returns
    // nothing, so a refusal could not be noticed after the call.
    if (StatePersistence::readBlob (blob.getData(), size) == nullptr)
        throw RenderError ("'" + file.getFullPathName() + "' is not a velmora state");
    processor.setStateInformation (blob.getData(), size);
}

void selectProgram (VelmoraAudioProcessor& processor, const juce::String& nameOrNumber)
{
    const int count = processor.getNumPrograms();
    int index = -1;
    // A whole number is taken as an index before names are tried, so "3" means program 3 even if
    // some program were named "3". Its range is checked further down, together with the -1 that
    // stays when no name matched.
    if (const auto number = parseInteger (nameOrNumber))
        index = *number;
    else
        for (int i = 0; i < count; ++i)
            if (processor.getProgramName (i).equalsIgnoreCase (nameOrNumber.trim()))
                index = i;

    if (index < 0 || index >= count)
        throw RenderError ("no program '" + nameOrNumber + "'; the programs are " + describePrograms (processor));
    processor.setCurrentProgram (index);
}

void setPatternCurve (VelmoraAudioProcessor& processor, int pattern, const juce::String& shape)
{
    const auto& stock = CurveLibrary::getStockShapes();
    juce::StringArray names;
    for (size_t i = 0; i < stock.size(); ++i)
    {
        // Stock names win over files: "drop" picks the stock shape Drop even if the working folder
        // holds a file called drop. The names gathered on the way serve the error message, which
        // is reached only after the whole list was tried.
        if (stock[i].name.equalsIgnoreCase (shape))
        {
            processor.setPatternChoice (pattern, static_cast<int> (i));
            return;
        }
        names.add (stock[i].name);
    }

    const auto what = "--pattern " + juce::String (pattern + 1) + ": ";
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (shape);
    if (! file.existsAsFile())
        throw RenderError (what + "'" + shape + "' is neither a stock shape (" + names.joinIntoString (", ")
                           + ") nor a shape file");
    const auto contents = ShapeFile::read (file);
    if (contents.error.isNotEmpty())
        throw RenderError (what + "'" + file.getFullPathName() + "': " + contents.error);
    if (contents.shapes.size() != 1)
        throw RenderError (what + "'" + file.getFullPathName() + "' holds " + juce::String (contents.shapes.size())
                           + " shapes; give a file with one");
    const auto& record = contents.shapes.getReference (0);
    processor.setCustomCurve (record["nodes"], record, false, pattern);
    // Stock choices count from 0, so the number of stock tables is the first index after them; it
    // selects the custom curve stored by the line above.
    processor.setPatternChoice (pattern, processor.getNumStockTables());
}

void saveState (VelmoraAudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    auto out = openForWriting (file);
    out->write (blob.getData(), blob.getSize());
    out->flush();
    // Writes are buffered, so the status is read only after the flush, when a full disk has had
    // its chance to show.
    if (out->getStatus().failed())
        throw RenderError ("cannot write state file '" + file.getFullPathName() + "'");
}

juce::String describePrograms (VelmoraAudioProcessor& processor)
{
    juce::StringArray programs;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        programs.add (juce::String (i) + " \"" + processor.getProgramName (i) + "\"");
    return programs.joinIntoString (", ");
}
} // namespace velmora::render
