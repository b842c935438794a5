// Shape files as a user exports and imports them: exactly a list of velmora's shapes (or one
// shape) is read, anything else refused whole; what is written reads back.
#include "engine/store/ShapeFile.h"
#include "tests/support/Values.h"

#include <gtest/gtest.h>

namespace
{
using velmora::test::json;
namespace ShapeFile = velmora::ShapeFile;


juce::MemoryBlock bytesOf (const juce::String& text)
{
    // The count leaves out the terminating zero, so the bytes are those of a text file and hold no
    // zero of their own.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

const char* const two = R"([{"interp": "step", "nodes": [[0, 0], [0.5, 1]]},
                            {"nodes": [{"x": 1, "y": 0.5}, {"x": 0, "y": 0.25}], "name": "mine"}])";
const char* const twoAsWritten = R"([{"interp": "step", "nodes": [[0.0, 0.0], [0.5, 1.0]]}, )"
                                 R"({"interp": "smooth", "nodes": [[0.0, 0.25], [1.0, 0.5]], "name": "mine"}])";

juce::String manyShapes (int count)
{
    juce::StringArray shapes;
    for (int i = 0; i < count; ++i)
        shapes.add (R"({"nodes": [[0, 0], [1, 1]]})");
    return "[" + shapes.joinIntoString (",") + "]";
}

TEST (ShapeFile, ReadsOnlyAListOfShapesOrOneShape)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        const char* shapes; // as written, or nullptr when refused
    };
    // The mark goes before the text as three raw bytes; strlen then keeps the terminating zero out
    // of the block.
    juce::MemoryBlock withMark ("\xef\xbb\xbf", 3);
    withMark.append (two, std::strlen (two));
    juce::MemoryBlock zeroInside = bytesOf (two);
    // Byte 10 is the colon after "interp". The block keeps its full size, so the reader meets the
    // zero with more text behind it.
    zeroInside[10] = 0;
    const juce::uint8 junk[] { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0xff, 0xfe, 0xc3 };

    // Several refused rows hold a good shape next to the bad part, so keeping just the good one
    // would fail here. The two rows on the number of shapes sit either side of the limit, and the
    // oversized row is valid JSON padded with spaces, which leaves its size as the reason to
    // refuse it.
    const Case cases[] {
        { "two shapes", bytesOf (two), twoAsWritten },
        { "one shape", bytesOf (R"({"nodes": [[0.5, 0.2], [0, 1]], "interp": "smooth"})"), R"([{"interp": "smooth", "nodes": [[0.0, 1.0], [0.5, 0.2]]}])" },
        { "an empty list", bytesOf ("[]"), "[]" },
        { "a byte-order mark", withMark, twoAsWritten },
        { "the most shapes", bytesOf (manyShapes (ShapeFile::maxShapes)), "" },
        { "an empty file", {}, nullptr },
        { "a list with one thing that is no shape", bytesOf (R"([{"nodes": [[0, 0], [1, 1]]}, 7])"), nullptr },
        { "a shape of one node", bytesOf (R"([{"nodes": [[0, 0], [1, 1]]}, {"nodes": [[0, 0]]}])"), nullptr },
        { "a shape with text for a number", bytesOf (R"([{"nodes": [[0, "0"], [1, 1]]}])"), nullptr },
        { "another object", bytesOf (R"({"shapes": [{"nodes": [[0, 0], [1, 1]]}]})"), nullptr },
        { "a number", bytesOf ("42"), nullptr },
        { "null", bytesOf ("null"), nullptr },
        { "not JSON", bytesOf ("[{\"nodes\": "), nullptr },
        { "plain text", bytesOf ("velmora shapes"), nullptr },
        { "a zero byte inside", zeroInside, nullptr },
        { "binary junk", juce::MemoryBlock (junk, sizeof (junk)), nullptr },
        { "deep nesting", bytesOf (juce::String::repeatedString ("[", 200000)), nullptr },
        { "too many shapes", bytesOf (manyShapes (ShapeFile::maxShapes + 1)), nullptr },
        { "larger than any library", bytesOf (juce::String (two) + juce::String::repeatedString (" ", static_cast<int> (ShapeFile::maxBytes))), nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The empty file arrives here as a null pointer with size 0.
        const auto contents = ShapeFile::parse (c.bytes.getData(), c.bytes.getSize());
        if (c.shapes == nullptr)
        {
            EXPECT_EQ (contents.error, ShapeFile::notAShapeFile);
            EXPECT_TRUE (contents.shapes.isEmpty());
        }
        else
        {
            EXPECT_TRUE (contents.error.isEmpty()) << contents.error;
            // An empty expected text means that the row checks acceptance alone, without comparing
            // the shapes.
            if (juce::String (c.shapes).isNotEmpty())
            {
                EXPECT_EQ (json (contents.shapes), juce::String (c.shapes));
            }
        }
    }
}

// TemporaryFile only picks an unused name, so SetUp makes the directory there. TearDown must empty
// it, since TemporaryFile's own clean-up cannot delete a directory with files in it.
class ShapeFiles : public ::testing::Test
{
protected:
    juce::TemporaryFile folder;
    void SetUp() override { ASSERT_TRUE (folder.getFile().createDirectory()); }
    void TearDown() override { folder.getFile().deleteRecursively(); }
};

TEST_F (ShapeFiles, WhatIsWrittenReadsBackAsTheSameShapes)
{
    const auto list = ShapeFile::shapesOf (juce::JSON::parse (two));
    ASSERT_EQ (list.size(), 2);
    // "sub folder" does not exist yet: write has to create it.
    const auto file = folder.getFile().getChildFile ("sub folder").getChildFile ("velmora shapes.json");
    ASSERT_TRUE (ShapeFile::write (file, list));
    const auto read = ShapeFile::read (file);
    EXPECT_TRUE (read.error.isEmpty());
    EXPECT_EQ (json (read.shapes), twoAsWritten);

    // One shape is written as its record alone, and reads back as a list of one.
    const auto one = folder.getFile().getChildFile ("velmora shape.json");
    ASSERT_TRUE (ShapeFile::write (one, list[1]));
    EXPECT_TRUE (juce::JSON::parse (one.loadFileAsString()).isObject());
    // The lone shape is wrapped in an array to match the list that read returns.
    EXPECT_EQ (json (ShapeFile::read (one).shapes), json (juce::Array<juce::var> { list[1] }));

    // Written over: the file holds the new shapes only, and nothing is left beside it.
    ASSERT_TRUE (ShapeFile::write (file, juce::Array<juce::var> { list[0] }));
    // The new text is shorter than the old, so anything appended to or left over from the first
    // write would spoil this read.
    EXPECT_EQ (ShapeFile::read (file).shapes.size(), 1);
    // The single-shape file lies one directory up and is not counted; a leftover temporary file
    // would be.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (ShapeFiles, WhatCannotBeOpenedIsSaidSo)
{
    EXPECT_EQ (ShapeFile::read (folder.getFile().getChildFile ("missing.json")).error, ShapeFile::cannotRead);
    // A directory counts as unreadable, not as a file with the wrong contents.
    EXPECT_EQ (ShapeFile::read (folder.getFile()).error, ShapeFile::cannotRead);

    // Too large is known from the size alone.
    const auto big = folder.getFile().getChildFile ("big.json");
    {
        // The inner scope closes the stream, so the whole file is on disk before it is read.
        juce::FileOutputStream out (big);
        ASSERT_TRUE (out.openedOk());
        // One byte written at offset maxBytes makes the file maxBytes + 1 long, just over the
        // limit, without writing out all the bytes before it.
        ASSERT_TRUE (out.setPosition (ShapeFile::maxBytes));
        out.writeByte (' ');
    }
    EXPECT_EQ (ShapeFile::read (big).error, ShapeFile::notAShapeFile);
}

// A shape's name travels with it, tidied; what is no name is left out, never the shape.
TEST (ShapeFile, AShapeKeepsItsNameTidied)
{
    const juce::String longest = juce::String::repeatedString ("a", ShapeFile::maxNameLength);
    const std::pair<juce::var, juce::var> cases[] {
        { "kick pump", "kick pump" },
        { "  spaced out \t", "spaced out" },
        { juce::String ("tab\tand\nnew line\x01"), "tab and new line" },
        { juce::String (juce::CharPointer_UTF8 ("d\xc3\xa9j\xc3\xa0 vu")), juce::String (juce::CharPointer_UTF8 ("d\xc3\xa9j\xc3\xa0 vu")) },
        { longest + "b", longest },
        { juce::String::repeatedString ("b", ShapeFile::maxNameLength - 1) + " c", juce::String::repeatedString ("b", ShapeFile::maxNameLength - 1) },
        { "   ", juce::var() },
        { 42, juce::var() },
        { juce::Array<juce::var> { "a" }, juce::var() },
    };
    for (const auto& [given, kept] : cases)
    {
        SCOPED_TRACE (json (given).toStdString());
        auto* element = new juce::DynamicObject();
        element->setProperty ("nodes", juce::JSON::parse ("[[0, 0], [1, 1]]"));
        element->setProperty ("name", given);
        const auto shape = ShapeFile::shapeOf (juce::var (element));
        ASSERT_TRUE (shape.has_value());
        EXPECT_EQ (json ((*shape)["nodes"]), "[[0.0, 0.0], [1.0, 1.0]]");
        EXPECT_EQ (json ((*shape)["name"]), json (kept));
        EXPECT_EQ (shape->getDynamicObject()->hasProperty ("name"), ! kept.isVoid());
    }
    EXPECT_FALSE (ShapeFile::shapeOf (juce::JSON::parse (R"({"name": "no nodes"})")).has_value());
}

TEST (ShapeFile, ShapesOfKeepsOnlyShapes)
{
    // Unlike parse, shapesOf drops the entries that are no shapes and keeps the rest in order: of
    // these four, the first and the last remain, the last with its nodes sorted.
    const auto list = juce::JSON::parse (R"([{"nodes": [[0, 0], [1, 1]]}, "text", {"nodes": []}, {"interp": "step", "nodes": [[1, 0], [0, 1]]}])");
    EXPECT_EQ (json (ShapeFile::shapesOf (list)),
               R"([{"interp": "smooth", "nodes": [[0.0, 0.0], [1.0, 1.0]]}, {"interp": "step", "nodes": [[0.0, 1.0], [1.0, 0.0]]}])");
    EXPECT_TRUE (ShapeFile::shapesOf (juce::var ("not a list")).isEmpty());
}
} // namespace
