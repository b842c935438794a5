/*
 * Renders many input files in parallel and reports each one as it ends. First plan builds one task
 * per input and rejects clashing paths, then a probe processor tries the settings, so such errors
 * surface before any thread starts. After that the calling thread loops: it fills free worker
 * slots, waits briefly for a finish, then joins, reports and frees whatever has finished. Workers
 * touch only their own task and hand it back by setting its state under the shared mutex. All
 * printing stays on the calling thread.
 */
#include "tools/BatchRender.h"

#include "tools/Numbers.h"
#include "tools/ProgramsAndState.h"
#include "tools/RenderError.h"
#include "tools/RenderJob.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace velmora::render
{
namespace
{
    // An input's output: the same name in the output folder, a WAV or FLAC keeping its
    // extension and anything else (MP3, Ogg Vorbis) becoming a WAV, unless --format says.
    juce::File outputFor (const juce::File& input, const RenderOptions& options)
    {
        // With no --format, "Kick.WAV" keeps its upper-case extension, while "take.1.mp3" loses
        // only the last part and becomes "take.1.wav".
        juce::String extension = ".wav";
        if (options.batchFormat)
            extension = *options.batchFormat == OutputFormat::flac ? ".flac" : ".wav";
        else if (const auto own = input.getFileExtension(); own.equalsIgnoreCase (".wav") || own.equalsIgnoreCase (".flac"))
            extension = own;
        return options.outputFolder.getChildFile (input.getFileNameWithoutExtension() + extension);
    }

    // For messages only: a path below the working directory is shown relative to it, any other in
    // full.
    juce::String shortPath (const juce::File& file)
    {
        const auto here = juce::File::getCurrentWorkingDirectory();
        return file.isAChildOf (here) ? file.getRelativePathFrom (here) : file.getFullPathName();
    }

    // One input's journey through the batch. The worker's lambda holds a reference to its task and
    // the atomic cannot be moved, so tasks live behind unique_ptr and keep their address when the
    // vector grows.
    struct Task
    {
        enum class State
        {
            waiting,
            rendering,
            finished, // rendered or failed, not yet reported
            reported
        };

        RenderJob job;
        std::unique_ptr<VelmoraAudioProcessor> processor;
        std::thread thread;
        // Written by the worker and read by the calling thread for the progress line, without the
        // mutex.
        std::atomic<int> percent { 0 };
        State state = State::waiting; // guarded by the batch's mutex
        // Set only when the render returned normally; an empty result on a finished task means
        // failure, with the reason in error.
        std::optional<RenderResult> result;
        juce::String error;
    };

    // Builds the tasks in input order and creates nothing on disk, so a refused batch leaves the
    // folder as it was. Paths are compared as full path strings.
    std::vector<std::unique_ptr<Task>> plan (const RenderOptions& options)
    {
        if (options.outputFolder.existsAsFile())
            throw RenderError ("cannot write into '" + options.outputFolder.getFullPathName() + "': it is a file, not a folder");
        if (options.gainPng != juce::File() && options.gainPng.existsAsFile())
            throw RenderError ("--gain-png with -O needs a folder for the pictures, and '" + options.gainPng.getFullPathName()
                               + "' is a file");

        // Every file the batch reads, none of which it may write.
        std::set<juce::String> read;
        for (const auto& source : options.inputs)
            read.insert (source.getFullPathName());
        for (const auto& source : { options.sidechain, options.midi, options.state })
            if (source != juce::File())
                read.insert (source.getFullPathName());
        const auto mustNotBeRead = [&read] (const juce::File& output)
        {
            if (read.count (output.getFullPathName()) > 0)
                throw RenderError ("'" + output.getFullPathName() + "' would be overwritten while it is read; choose another output folder");
        };
        if (options.saveState != juce::File())
            mustNotBeRead (options.saveState);

        std::vector<std::unique_ptr<Task>> tasks;
        std::map<juce::String, juce::File> claimed; // an output path, and the input that writes it
        // Gives an output path to one input, and throws if it is a file the batch reads or if
        // another input already has it. For example, kick.wav and kick.mp3 would both become
        // kick.wav by default.
        const auto claim = [&claimed, &mustNotBeRead] (const juce::File& output, const juce::File& input)
        {
            mustNotBeRead (output);
            const auto [at, added] = claimed.emplace (output.getFullPathName(), input);
            if (! added)
                throw RenderError ("'" + at->second.getFullPathName() + "' and '" + input.getFullPathName() + "' would both be written to '"
                                   + output.getFullPathName() + "'; render them into different folders");
        };
        for (const auto& input : options.inputs)
        {
            auto task = std::make_unique<Task>();
            task->job.input = input;
            task->job.output = outputFor (input, options);
            claim (task->job.output, input);
            if (options.gainPng != juce::File())
            {
                // Pictures can clash where the audio does not: kick.wav and kick.flac keep
                // separate outputs, but both ask for kick.png.
                task->job.gainPng = options.gainPng.getChildFile (input.getFileNameWithoutExtension() + ".png");
                claim (task->job.gainPng, input);
            }
            tasks.push_back (std::move (task));
        }
        return tasks;
    }
} // namespace

int renderBatch (const RenderOptions& options, ProgressLine& progress)
{
    auto tasks = plan (options);

    // The settings are checked once, before any file is rendered, and the state they make is
    // saved once.
    {
        // Lives only in this block, so the probe is gone before the tasks' processors are made.
        VelmoraAudioProcessor probe;
        configure (probe, options);
        if (options.saveState != juce::File())
            saveState (probe, options.saveState);
    }

    std::mutex mutex;
    std::condition_variable finishedOne;
    // hardware_concurrency may return 0 when the count is unknown, and the lower bound turns that
    // into one worker. More workers than tasks would have nothing to do.
    const auto workers = static_cast<size_t> (std::clamp (std::thread::hardware_concurrency(), 1u, static_cast<unsigned int> (tasks.size())));
    // next is the first task not yet started, rendering counts threads not yet joined, and done
    // counts reported tasks. Only the calling thread uses them, so they need no lock.
    size_t next = 0, rendering = 0, done = 0;
    int failed = 0;

    const auto stateOf = [&mutex] (const Task& task)
    {
        const std::scoped_lock lock (mutex);
        return task.state;
    };
    const auto setState = [&mutex] (Task& task, Task::State state)
    {
        const std::scoped_lock lock (mutex);
        task.state = state;
    };

    // A task leaves the count only by being reported, failed ones included, so the loop ends once
    // each has had its turn.
    while (done < tasks.size())
    {
        // Each processor is made and set up here, on the thread that owns the framework's
        // messages, and only renders on its worker.
        for (; rendering < workers && next < tasks.size(); ++next)
        {
            auto& task = *tasks[next];
            try
            {
                task.processor = std::make_unique<VelmoraAudioProcessor>();
                configure (*task.processor, options);
            }
            catch (const std::exception& e)
            {
                // A failed setup skips the thread and goes straight to finished. It takes no
                // worker slot, so rendering stays as it is and the reporting pass below handles
                // the task like any other failure.
                task.error = juce::String::fromUTF8 (e.what());
                setState (task, Task::State::finished);
                continue;
            }
            setState (task, Task::State::rendering);
            ++rendering;
            // An exception leaving a thread's function would end the whole process, so both catch
            // clauses turn it into this task's error and the other files go on.
            task.thread = std::thread ([&task, &options, &mutex, &finishedOne]
            {
                try
                {
                    RenderCallbacks callbacks;
                    callbacks.progress = [&task] (int percent, double) { task.percent = percent; };
                    task.result = render (*task.processor, options, task.job, callbacks);
                }
                catch (const std::exception& e)
                {
                    task.error = juce::String::fromUTF8 (e.what());
                }
                catch (...)
                {
                    task.error = "the render failed unexpectedly";
                }
                // The result or error is written before this lock is taken, so the calling thread,
                // reading the state under the same mutex, also sees them complete.
                const std::scoped_lock lock (mutex);
                task.state = Task::State::finished;
                finishedOne.notify_one();
            });
        }

        {
            std::unique_lock lock (mutex);
            // The time limit wakes the loop about ten times a second even when no file ends, which
            // keeps the percentage moving. A task that finished before the wait began satisfies
            // the predicate at once, so a missed notification does no harm.
            finishedOne.wait_for (lock, std::chrono::milliseconds (100), [&]
            {
                return std::any_of (tasks.begin(), tasks.end(), [] (const auto& task) { return task->state == Task::State::finished; });
            });
        }

        int percentSum = 0;
        for (auto& pointer : tasks)
        {
            auto& task = *pointer;
            // The state is read once per pass. A worker finishing just after this is counted by
            // its percentage now and reported on the next pass.
            const auto state = stateOf (task);
            if (state == Task::State::rendering)
                percentSum += task.percent;
            if (state != Task::State::finished)
                continue;

            // Tasks whose setup failed have no thread, and only a joined one frees a slot.
            if (task.thread.joinable())
            {
                task.thread.join();
                --rendering;
            }
            if (task.result)
            {
                if (! options.quiet)
                    progress.print ("velmora-render: " + shortPath (task.job.input) + " -> " + shortPath (task.job.output) + ": ok, "
                                    + formatNumber (std::round (task.result->seconds * 10.0) / 10.0) + " s, " + task.result->format
                                    + (task.job.gainPng != juce::File() ? ", picture " + shortPath (task.job.gainPng) : juce::String()));
            }
            else
            {
                progress.print ("velmora-render: " + shortPath (task.job.input) + ": error: " + task.error);
                ++failed;
            }
            // Frees the processor on the thread that made it, after the join, so finished files
            // don't keep theirs until the batch ends.
            task.processor.reset();
            setState (task, Task::State::reported);
            ++done;
        }
        // Each reported file counts as 100 and each running one as its own percentage: with 4
        // files, one done and two at 50, this is (100 + 100) / 4 = 50 %.
        progress.show ("velmora-render: " + juce::String (done) + " of " + juce::String (tasks.size()) + " files done, "
                       + juce::String ((static_cast<int> (done) * 100 + percentSum) / static_cast<int> (tasks.size())) + " %");
    }

    // Removes the progress line so that the summary does not land on it.
    progress.clear();
    if (failed > 0)
        progress.print ("velmora-render: error: " + juce::String (failed) + " of " + juce::String (tasks.size()) + " files failed");
    return failed;
}
} // namespace velmora::render
