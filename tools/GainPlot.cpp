/*
 * Collects a render's gain, audio, triggers and pattern switches, and draws them as one picture
 * over a shared time axis. The add methods sort samples into one bucket per pixel column as they
 * arrive, so memory depends on the picture's width and not on the audio's length. Afterwards draw
 * turns the columns into three lanes, with a grid of bars and beats or of seconds. It paints from
 * back to front, so the order of its steps decides what covers what.
 */
#include "tools/GainPlot.h"

#include "tools/Numbers.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace velmora::render
{
namespace
{
    const juce::Colour paper { 0xffffffff };
    const juce::Colour ink { GainPlot::inkColour };
    const juce::Colour quietInk { 0xff5f6368 };
    const juce::Colour frame { 0xffb4b4b4 };
    const juce::Colour scaleLine { 0xffe6e6e6 };
    const juce::Colour gainLine { GainPlot::gainColour };
    // Translucent, because the fill is painted over the scale's lines and they must show through.
    const juce::Colour gainFill = gainLine.withAlpha (0.14f);
    const juce::Colour inputWave { 0xff9aa0a6 };
    const juce::Colour barLine { GainPlot::barColour };
    const juce::Colour beatLine { GainPlot::beatColour };
    constexpr int plotRight = GainPlot::plotLeft + GainPlot::plotWidth;

    juce::Font font (float height, int style = juce::Font::plain)
    {
        return juce::Font (juce::FontOptions (height, style));
    }

    // Maps 0 dB to zeroDbY and floorDb to floorY, linear in between. As y grows downwards, the
    // negative dB value is subtracted to move down; anything below the floor is drawn on it.
    float yForDb (float db)
    {
        const float pixelsPerDb = static_cast<float> (GainPlot::floorY - GainPlot::zeroDbY) / -GainPlot::floorDb;
        // A little room above 0 dB, in case a gain ever rises over unity.
        return static_cast<float> (GainPlot::zeroDbY) - std::clamp (db, GainPlot::floorDb, 1.5f) * pixelsPerDb;
    }

    float yForGain (float gain)
    {
        // A gain of 0.5 is about -6 dB. Zero and negative gains have no usable logarithm, so they
        // go to the floor.
        return yForDb (gain > 0.0f ? 20.0f * std::log10 (gain) : GainPlot::floorDb);
    }

    // The scale's marks: every dbStep from 0 dB down, then the floor, which also holds every
    // lower gain.
    std::vector<int> scaleMarks()
    {
        std::vector<int> marks;
        // Stops short of the floor, which is added once below; a floor of -30 with steps of 6
        // would give 0, -6 and so on to -24, then -30, without a double mark.
        for (int db = 0; static_cast<float> (db) > GainPlot::floorDb; db -= GainPlot::dbStep)
            marks.push_back (db);
        marks.push_back (static_cast<int> (GainPlot::floorDb));
        return marks;
    }

    // "1:05" past a minute, "45 s" or "2.5 s" below.
    juce::String timeLabel (double seconds, bool minutes)
    {
        if (! minutes)
            return formatNumber (seconds) + " s";
        // Rounds before splitting, so 119.6 s becomes 120 and reads "2:00", not "1:60".
        const auto whole = static_cast<int> (std::lround (seconds));
        return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
    }

    // One vertical line of the time grid, in picture pixels. The same list serves the three lanes
    // and the axis, which keeps them aligned.
    struct GridLine
    {
        int x;
        bool strong;         // a bar, or a labelled second
        juce::String label;  // may be empty
    };

    // Bars and beats while the transport plays; the labelled bars spread so their numbers
    // never crowd, and beats numbered "bar.beat" where there is room.
    std::vector<GridLine> musicalGrid (const Transport& transport, double sampleRate, juce::int64 totalSamples)
    {
        std::vector<GridLine> lines;
        const double pixelsPerQuarter = transport.samplesPerQuarter (sampleRate) * GainPlot::plotWidth / static_cast<double> (totalSamples);
        const double beatPixels = transport.beatQuarters() * pixelsPerQuarter;
        const double barPixels = beatPixels * transport.numerator;
        juce::int64 barStep = 1;
        // Doubles the gap between labelled bars until it spans at least 48 pixels. Bars 10 pixels
        // wide go through 1, 2 and 4 to 8, so the labels read 1, 9, 17.
        while (barPixels * static_cast<double> (barStep) < 48.0)
            barStep *= 2;

        const double endPpq = transport.startPpq + GainPlot::plotWidth / pixelsPerQuarter;
        // Beats are counted from position 0 of the song, not from the start of the audio, so a
        // render that begins mid-bar still gets true bar numbers. The first is the earliest beat
        // at or after the start, and the small tolerance keeps one that falls exactly on the end.
        for (auto beat = static_cast<juce::int64> (std::ceil (transport.startPpq / transport.beatQuarters()));
             static_cast<double> (beat) * transport.beatQuarters() <= endPpq + 1.0e-9; ++beat)
        {
            const int x = GainPlot::plotLeft
                        + juce::roundToInt ((static_cast<double> (beat) * transport.beatQuarters() - transport.startPpq) * pixelsPerQuarter);
            const auto numerator = static_cast<juce::int64> (transport.numerator);
            // C++'s remainder is negative for negative beats, so it is shifted into 0 to numerator
            // - 1. Beat -2 in 4/4 gives beat 2 of bar -1, which is labelled bar 0.
            const auto beatInBar = ((beat % numerator) + numerator) % numerator;
            const auto bar = (beat - beatInBar) / numerator; // from 0, negative before the song's start
            // Labelled bars are strong. Other bars and beats get a thin line only where their
            // spacing is at least 6 pixels, or they would blur into a block; from 40 pixels per
            // beat they are numbered too, beat 6 in 4/4 as "2.3".
            if (beatInBar == 0 && ((bar % barStep) + barStep) % barStep == 0)
                lines.push_back ({ x, true, juce::String (bar + 1) });
            else if (beatInBar == 0 ? barPixels >= 6.0 : beatPixels >= 6.0)
                lines.push_back ({ x, false, beatInBar != 0 && beatPixels >= 40.0 ? juce::String (bar + 1) + "." + juce::String (beatInBar + 1)
                                                                                 : juce::String() });
        }
        return lines;
    }

    // Seconds from the start when the transport stands still and has no beat to show.
    std::vector<GridLine> secondsGrid (double sampleRate, juce::int64 totalSamples)
    {
        const double seconds = static_cast<double> (totalSamples) / sampleRate;
        const double pixelsPerSecond = GainPlot::plotWidth / seconds;
        double step = 600.0;
        // The candidates rise, so the first to give 80 pixels is the finest grid with room for its
        // labels. At 20 pixels per second, 2 s gives only 40 pixels and 5 s gives 100, so 5 s
        // wins. The starting value of 600 s serves when none is wide enough.
        for (const double candidate : { 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0 })
            if (candidate * pixelsPerSecond >= 80.0)
            {
                step = candidate;
                break;
            }
        std::vector<GridLine> lines;
        // Multiplying i by step avoids the drift of adding it up, and the tolerance keeps a line
        // on the very end. The total length picks the label style, so one axis does not mix "45 s"
        // with "2:05".
        for (int i = 0; i * step <= seconds + 1.0e-9; ++i)
            lines.push_back ({ GainPlot::plotLeft + juce::roundToInt (i * step * pixelsPerSecond), true, timeLabel (i * step, seconds >= 120.0) });
        return lines;
    }

    void drawLegend (juce::Graphics& g, int y)
    {
        struct Item
        {
            juce::Colour colour;
            int w, h;
            const char* text;
        };
        const Item items[] {
            { gainLine, 24, 3, "gain" },
            { juce::Colour (GainPlot::triggerColour), 3, 14, "trigger" },
            { juce::Colour (GainPlot::switchColour), 3, 14, "pattern switch" },
            { inputWave, 24, 10, "input" },
            { gainLine, 24, 10, "output" },
        };
        g.setFont (font (15.0f));
        int x = GainPlot::plotLeft;
        for (const auto& item : items)
        {
            g.setColour (item.colour);
            // Centres the swatch on y + 10, the middle of the 20-pixel text row.
            g.fillRect (x, y + 10 - item.h / 2, item.w, item.h);
            x += item.w + 8;
            g.setColour (ink);
            const auto textWidth = juce::GlyphArrangement::getStringWidthInt (g.getCurrentFont(), item.text);
            g.drawText (item.text, x, y, textWidth + 4, 20, juce::Justification::centredLeft, false);
            x += textWidth + 32;
        }
    }
} // namespace

// Widens the range to take in value. A NaN fails both comparisons and, as the second argument, is
// then not chosen, so it leaves the range unchanged.
void GainPlot::Range::add (float value) noexcept
{
    low = std::min (low, value);
    high = std::max (high, value);
}

// At least one sample, so that an empty render does not make columnOf divide by zero.
GainPlot::GainPlot (juce::int64 total)
    : totalSamples (std::max<juce::int64> (total, 1)),
      gain (plotWidth),
      input (plotWidth),
      output (plotWidth),
      lastGain (plotWidth, 1.0f),
      triggered (plotWidth, false),
      switched (plotWidth, false)
{
}

// Multiplies before dividing, since sample / totalSamples alone would be 0 in whole numbers for
// each sample before the end. Positions before the start or past the end fall into the first or
// last column, so the index is always valid.
size_t GainPlot::columnOf (juce::int64 sample) const
{
    return static_cast<size_t> (std::clamp<juce::int64> (sample * plotWidth / totalSamples, 0, plotWidth - 1));
}

// Several triggers in one column share a single mark.
void GainPlot::addTrigger (juce::int64 sample)
{
    triggered[columnOf (sample)] = true;
}

void GainPlot::addPatternSwitch (juce::int64 sample)
{
    switched[columnOf (sample)] = true;
}

// Blocks must arrive in time order: lastGain keeps whichever value came last for a column, and
// draw takes it as the gain at the column's right edge.
void GainPlot::addGain (juce::int64 firstSample, const float* gains, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto column = columnOf (firstSample + i);
        gain[column].add (gains[i]);
        lastGain[column] = gains[i];
    }
}

// Merges the channels into one range per column, so a lane shows the widest swing of them all.
// Infinities are left out because a single one would stretch its column to the lane's edge.
void GainPlot::addAudio (std::vector<Range>& columns, const GainPlot& plot, juce::int64 firstSample,
                         const juce::AudioBuffer<float>& audio, int startSample, int numChannels, int numSamples)
{
    for (int c = 0; c < numChannels; ++c)
    {
        const float* samples = audio.getReadPointer (c, startSample);
        for (int i = 0; i < numSamples; ++i)
            if (std::isfinite (samples[i]))
                columns[plot.columnOf (firstSample + i)].add (samples[i]);
    }
}

void GainPlot::addInput (juce::int64 firstSample, const juce::AudioBuffer<float>& audio, int startSample, int numChannels, int numSamples)
{
    addAudio (input, *this, firstSample, audio, startSample, numChannels, numSamples);
}

void GainPlot::addOutput (juce::int64 firstSample, const juce::AudioBuffer<float>& audio, int startSample, int numChannels, int numSamples)
{
    addAudio (output, *this, firstSample, audio, startSample, numChannels, numSamples);
}

juce::Image GainPlot::draw (const Transport& transport, double sampleRate, const juce::String& title,
                            const juce::StringArray& settings) const
{
    // One picture at a time: the framework's text layout reads the display language by
    // setting the process's locale and back, which a batch's other workers would race.
    static std::mutex drawing;
    // Held until draw returns, since the legend at the end lays out text as well.
    const std::lock_guard<std::mutex> held (drawing);

    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (paper);

    g.setColour (ink);
    g.setFont (font (24.0f, juce::Font::bold));
    g.drawText (title, 16, 6, width - 32, 30, juce::Justification::centredLeft, true);
    g.setColour (quietInk);
    g.setFont (font (17.0f));
    const juce::String separator (juce::CharPointer_UTF8 ("  \xc2\xb7  ")); // a middle dot
    g.drawFittedText (settings.joinIntoString (separator), 16, 40, width - 32, 40, juce::Justification::topLeft, 2, 1.0f);

    // The lanes' frames lie just outside them; the grid's lines at the edges go over them.
    g.setColour (frame);
    for (const auto& [top, bottom] : { std::pair { gainTop, gainBottom }, std::pair { inputTop, inputTop + waveHeight },
                                       std::pair { outputTop, outputTop + waveHeight } })
        g.drawRect (plotLeft - 1, top - 1, plotWidth + 2, bottom - top + 2, 1);

    g.setColour (scaleLine);
    for (const int db : scaleMarks())
        g.fillRect (plotLeft, juce::roundToInt (yForDb (static_cast<float> (db))), plotWidth, 1);

    // Each column spans its own lowest to highest gain and reaches back to where the previous
    // column ended, so steep edges stay joined; an empty column holds the previous value.
    std::vector<std::pair<float, float>> spans; // low and high gain
    // Starts at the first column's own high, so that column spans only what it measured, with no
    // false edge from unity gain.
    float previous = gain[0].empty() ? 1.0f : gain[0].high;
    for (size_t c = 0; c < gain.size(); ++c)
    {
        const bool empty = gain[c].empty();
        // If the last column ended at 0.2 and this one runs from 0.9 to 1.0, its span is 0.2 to
        // 1.0 and the jump is drawn as a solid vertical line.
        spans.emplace_back (empty ? previous : std::min (gain[c].low, previous), empty ? previous : std::max (gain[c].high, previous));
        previous = empty ? previous : lastGain[c];
    }

    g.setColour (gainFill);
    for (int x = 0; x < plotWidth; ++x)
    {
        const float top = yForGain (spans[static_cast<size_t> (x)].second);
        g.fillRect (static_cast<float> (plotLeft + x), top, 1.0f, static_cast<float> (gainBottom) - top);
    }

    // The time grid, over the fill and under the traces.
    const auto grid = transport.playing ? musicalGrid (transport, sampleRate, totalSamples) : secondsGrid (sampleRate, totalSamples);
    for (const int laneTop : { gainTop, inputTop, outputTop })
    {
        // The gain lane has its own height; the two wave lanes share waveHeight.
        const int laneBottom = laneTop == gainTop ? gainBottom : laneTop + waveHeight;
        for (const auto& line : grid)
        {
            g.setColour (line.strong ? barLine : beatLine);
            // Strong lines are two pixels wide and start one pixel early, so they stay centred on
            // their time. The axis marks below do the same.
            g.fillRect (line.strong ? line.x - 1 : line.x, laneTop, line.strong ? 2 : 1, laneBottom - laneTop);
        }
    }

    g.setColour (ink);
    // Drawn again over the fill and grid, as unity is the line the gain is read against; the trace
    // then goes on top.
    g.fillRect (plotLeft, zeroDbY - 1, plotWidth, 2);

    g.setColour (gainLine);
    for (int x = 0; x < plotWidth; ++x)
    {
        const auto [low, high] = spans[static_cast<size_t> (x)];
        // One extra pixel above and below, so a steady gain, whose span has no height, still shows
        // as a line two pixels thick.
        g.fillRect (static_cast<float> (plotLeft + x), yForGain (high) - 1.0f, 1.0f, yForGain (low) - yForGain (high) + 2.0f);
    }

    const auto drawWave = [&] (const std::vector<Range>& columns, int laneTop, juce::Colour colour)
    {
        const float centre = static_cast<float> (laneTop) + waveHeight / 2.0f;
        // Leaves two pixels free at the top and bottom, so full-scale audio does not touch the
        // frame.
        const float halfHeight = waveHeight / 2.0f - 2.0f;
        g.setColour (frame);
        g.fillRect (plotLeft, laneTop + waveHeight / 2, plotWidth, 1);
        g.setColour (colour);
        // Whole pixels, so a quiet or steady stretch still draws a crisp line.
        for (int x = 0; x < plotWidth; ++x)
            if (const auto& range = columns[static_cast<size_t> (x)]; ! range.empty())
            {
                // The highest sample gives the top because y grows downwards. Samples beyond full
                // scale are held at ±1, so they cannot run into another lane.
                const int top = static_cast<int> (std::floor (centre - std::clamp (range.high, -1.0f, 1.0f) * halfHeight));
                const int bottom = static_cast<int> (std::ceil (centre - std::clamp (range.low, -1.0f, 1.0f) * halfHeight));
                // Silence can make top and bottom equal, and without the minimum height its line
                // would vanish.
                g.fillRect (plotLeft + x, top, 1, std::max (bottom - top, 1));
            }
    };
    drawWave (input, inputTop, inputWave);
    drawWave (output, outputTop, gainLine);

    // The scale and the lanes' names, left of the plots.
    g.setFont (font (16.0f));
    for (const int db : scaleMarks())
    {
        const int y = juce::roundToInt (yForDb (static_cast<float> (db)));
        g.setColour (ink);
        // The 0 dB mark is two pixels thick and starts one higher, to meet the thicker line inside
        // the plot.
        g.fillRect (plotLeft - 8, y - (db == 0 ? 1 : 0), 7, db == 0 ? 2 : 1);
        g.drawText (db == 0 ? juce::String ("0 dB") : juce::String (db), 4, y - 10, plotLeft - 16, 20, juce::Justification::centredRight, false);
    }
    g.setColour (ink);
    for (const auto& [top, name] : { std::pair { inputTop, "input" }, std::pair { outputTop, "output" } })
        g.drawText (name, 4, top + waveHeight / 2 - 10, plotLeft - 16, 20, juce::Justification::centredRight, false);

    // Triggers and switches over everything at the gain's top and bottom: a tick is never hidden.
    g.setColour (juce::Colour (triggerColour));
    for (int x = 0; x < plotWidth; ++x)
        if (triggered[static_cast<size_t> (x)])
            g.fillRect (plotLeft + x, gainTop, 2, tickHeight);
    g.setColour (juce::Colour (switchColour));
    for (int x = 0; x < plotWidth; ++x)
        if (switched[static_cast<size_t> (x)])
            g.fillRect (plotLeft + x, gainBottom - tickHeight, 2, tickHeight);

    // The time axis: each labelled line's number or time just right of it.
    g.setColour (ink);
    g.drawText (transport.playing ? "bar" : "time", 4, timeAxisY + 6, plotLeft - 16, 20, juce::Justification::centredRight, false);
    for (const auto& line : grid)
    {
        // Lines without a label get no mark on the axis either, only their line in the lanes.
        if (line.label.isEmpty())
            continue;
        g.setColour (line.strong ? ink : quietInk);
        g.setFont (font (line.strong ? 16.0f : 13.0f, line.strong ? juce::Font::bold : juce::Font::plain));
        g.fillRect (line.strong ? line.x - 1 : line.x, timeAxisY, line.strong ? 2 : 1, line.strong ? 8 : 5);
        g.drawText (line.label, line.x + 3, timeAxisY + 6, 80, 20, juce::Justification::centredLeft, false);
    }

    drawLegend (g, height - 32);
    return image;
}
} // namespace velmora::render
