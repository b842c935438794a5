// libFuzzer target: arbitrary bytes as the user's shape library file, which anything can
// have written (another version, an editor, a damaged disk). HOME points at a private folder,
// so the library is the fuzzer's own. Besides crashes and sanitizer reports:
//   - reading the file always yields an array;
//   - writing what was read and reading it back gives the same value, and another round
//     changes nothing more;
//   - a processor reads the same library, and its shapes, applied as the page applies one
//     (its nodes and its record to setCustomCurve), leave a well-formed curve record and a
//     processor that plays sound within bounds.
#include "engine/UserShapeStore.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdint>

namespace
{
using velmora::fuzz::fail;
using velmora::fuzz::jsonDifference;

juce::File& libraryFile()
{
    static auto* file = new juce::File (velmora::UserShapeStore::getUserShapesFile());
    return *file;
}

// Never destroyed: at exit the processor would outlive JUCE's own statics.
velmora::fuzz::PlayingRig& rig()
{
    static auto* instance = new velmora::fuzz::PlayingRig();
    return *instance;
}

juce::var readLibrary()
{
    auto list = velmora::UserShapeStore::getUserShapes();
    if (! list.isArray())
        fail ("the library read as '" + juce::JSON::toString (list, true) + "', not an array");
    return list;
}

void writeLibrary (const juce::var& list)
{
    if (! velmora::UserShapeStore::setUserShapes (list))
        fail ("writing the library failed");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    const auto home = velmora::fuzz::usePrivateHome();
    velmora::fuzz::startJuce();
    if (! libraryFile().isAChildOf (home) || ! libraryFile().getParentDirectory().createDirectory())
        fail ("the library file " + libraryFile().getFullPathName() + " is not in the private home " + home.getFullPathName());
    rig();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! libraryFile().replaceWithData (data, size))
        fail ("cannot write the library file");

    const auto read = readLibrary();
    writeLibrary (read);
    const auto again = readLibrary();
    if (const auto difference = jsonDifference (read, again); difference.isNotEmpty())
        fail ("the library read differently after writing it back: " + difference);
    writeLibrary (again);
    if (const auto difference = jsonDifference (again, readLibrary()); difference.isNotEmpty())
        fail ("a second write changed the library: " + difference);

    auto& r = rig();
    r.processor.setUserShapes (read);
    if (const auto difference = jsonDifference (again, r.processor.getUserShapes()); difference.isNotEmpty())
        fail ("the processor read the library differently: " + difference);

    for (int i = 0; i < std::min (read.size(), 4); ++i)
    {
        const auto& shape = read[i];
        r.processor.setCustomCurve (shape.getProperty ("nodes", {}), shape);
        r.checkRecordShape();
    }
    r.playBlock();
    return 0;
}
