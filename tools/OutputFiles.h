#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace velmora::render
{
// Creates or truncates a file, making its folder if needed. Throws RenderError.
std::unique_ptr<juce::FileOutputStream> openForWriting (const juce::File& file);

// The files a render creates; unless it finishes, they are removed again, so a failed run
// never leaves a truncated audio file or an empty picture that looks like a result.
class CreatedFiles
{
public:
    CreatedFiles() = default;
    CreatedFiles (const CreatedFiles&) = delete;
    CreatedFiles& operator= (const CreatedFiles&) = delete;
    ~CreatedFiles();

    void add (const juce::File& file) { files.push_back (file); }
    void keep() noexcept { finished = true; }

private:
    std::vector<juce::File> files;
    bool finished = false;
};
} // namespace velmora::render
