#include "tools/OutputFiles.h"

#include "tools/RenderError.h"

namespace velmora::render
{
std::unique_ptr<juce::FileOutputStream> openForWriting (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (file.isDirectory())
        throw RenderError ("cannot write '" + path + "': it is a folder");
    if (const auto parent = file.getParentDirectory(); parent.existsAsFile())
        throw RenderError ("cannot write '" + path + "': '" + parent.getFullPathName() + "' is not a folder");
    // A batch's workers may make the same folder at once: one of them finding it made is fine.
    if (const auto made = file.getParentDirectory().createDirectory(); made.failed() && ! file.getParentDirectory().isDirectory())
        throw RenderError ("cannot write '" + path + "': " + made.getErrorMessage());

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    // FileOutputStream appends to an existing file.
    if (stream->failedToOpen() || ! stream->setPosition (0) || stream->truncate().failed())
        throw RenderError ("cannot write '" + path + "': " + stream->getStatus().getErrorMessage());
    return stream;
}

CreatedFiles::~CreatedFiles()
{
    if (! finished)
        for (const auto& file : files)
            file.deleteFile();
}
} // namespace velmora::render
