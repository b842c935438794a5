// libFuzzer target: arbitrary bytes as the user's shape library file, which anything can
// have written (another version, an editor, a damaged disk). HOME points at a private folder,
// so the library is the fuzzer's own. Besides crashes and sanitizer reports:
//   - reading the file always yields an array;
//   - writing what was read and reading it back gives the same value, and another round
//     changes nothing more;
//   - a processor reads the same library, and its shapes, applied as the page applies one
//     (its nodes and its record to setCustomCurve), leave a well-formed curve record and a
//     processor that plays sound within bounds.
// The same bytes are also a shape file a user imports into a library of one known shape:
//   - refused, the library is left byte for byte as it was;
//   - taken, each shape is a curve record whose own text reads back the same, the library
//     gains exactly the shapes it lacked, once each, and importing again adds none.
#include "engine/store/CurveRecord.h"
#include "engine/store/ShapeFile.h"
#include "engine/store/UserShapeStore.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdint>
#include <set>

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
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

void checkImport (const uint8_t* data, size_t size)
{
    static const auto known = juce::JSON::parse (R"({"interp": "smooth", "nodes": [[0.0, 0.0], [1.0, 1.0]]})");
    writeLibrary (juce::Array<juce::var> { known });
    const auto libraryBefore = bytesOf (libraryFile());

    const auto file = libraryFile().getSiblingFile ("import.json");
    file.deleteFile();
    if (! file.create() || ! file.appendData (data, size))
        fail ("cannot write the file to import");

    const auto contents = velmora::ShapeFile::parse (data, size);
    const auto imported = velmora::UserShapeStore::importFile (file);
    if (imported.error != contents.error)
        fail ("the import said '" + imported.error + "', reading the bytes '" + contents.error + "'");

    if (contents.error.isNotEmpty())
    {
        if (contents.error != velmora::ShapeFile::notAShapeFile || ! contents.shapes.isEmpty() || imported.added != 0)
            fail ("a refused file said '" + contents.error + "' and gave " + juce::String (contents.shapes.size()) + " shapes");
        if (bytesOf (libraryFile()) != libraryBefore)
            fail ("a refused file changed the library");
        return;
    }

    std::set<juce::String> expected { juce::JSON::toString (known, true) };
    int added = 0;
    for (const auto& shape : contents.shapes)
    {
        const auto record = velmora::CurveRecord::fromVar (shape);
        if (! record || record->toText() != velmora::CurveRecord::parse (record->toText())->toText())
            fail ("a shape read from the file is no curve record that reads back: '" + juce::JSON::toString (shape, true).substring (0, 300) + "'");
        added += expected.insert (juce::JSON::toString (record->toVar(), true)).second ? 1 : 0;
    }
    if (imported.added != added || imported.library.size() != 1 + added)
        fail ("the import added " + juce::String (imported.added) + " shapes to make " + juce::String (imported.library.size())
              + ", not " + juce::String (added));
    if (const auto difference = jsonDifference (imported.library, readLibrary()); difference.isNotEmpty())
        fail ("the library read back differently after an import: " + difference);
    if (velmora::UserShapeStore::importFile (file).added != 0)
        fail ("importing the same file again added shapes");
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

    checkImport (data, size);
    return 0;
}
