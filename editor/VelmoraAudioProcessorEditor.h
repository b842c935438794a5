#pragma once

#include "editor/ShapeFileDialogs.h"
#include "engine/store/EditorSize.h"
#include "editor/ParameterRelays.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <optional>

class VelmoraAudioProcessor;

// velmora's window: one embedded web view showing the page compiled into the plug-in. Every
// parameter reaches the page through the framework's web relays; the page calls the native
// functions for curve data, the edit history, the clipboard and the user's shapes, and the
// timer sends it the live state (the detector's meter among it) while the window shows.
class VelmoraAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer, private juce::ComponentListener
{
public:
    explicit VelmoraAudioProcessorEditor (VelmoraAudioProcessor&);
    ~VelmoraAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The web view's resource provider: the compiled-in page files.
    static std::optional<juce::WebBrowserComponent::Resource> getResource (const juce::String& path);

    // The web view, or null when the window cannot show one (no display).
    juce::WebBrowserComponent* getWebView() const noexcept { return webView.get(); }

    // The shape files' dialogs the page opens; they close with the window.
    velmora::ShapeFileDialogs& getShapeFileDialogs() noexcept { return shapeFileDialogs; }

    // Whether the page is shown; when not, the window says so in words instead.
    bool isPageAvailable() const noexcept { return pageAvailable; }

    // Whether a curve the page worked out from the one it holds (a gate carried onto a new
    // rate's grid), knowing of newsSeen changes made elsewhere, still rests on the curve the
    // processor holds: not while a change made elsewhere waits to be told, nor when one was
    // told that the page had not yet heard of.
    bool pageKnowsTheCustomCurve (const juce::var& newsSeen) const;

    // The user's zoom (see UserSettings): the window is that much larger than the size the
    // project keeps, and so are its limits. setZoom takes it within its limits and resizes
    // the window to it soon after (on the message thread's next turn); the project keeps the
    // size it had.
    double getZoom() const noexcept { return zoom; }
    void setZoom (double newZoom);

    // Device pixels per window pixel, as the display and the host scale the window; 1 while
    // the window is not on screen. The page may be drawn with fewer (see web/fit.js).
    double getPixelScale() const;

    static constexpr int defaultWidth = velmora::EditorSize::defaultWidth, defaultHeight = velmora::EditorSize::defaultHeight;
    static constexpr int minWidth = velmora::EditorSize::minWidth, minHeight = velmora::EditorSize::minHeight;
    static constexpr int maxWidth = velmora::EditorSize::maxWidth, maxHeight = velmora::EditorSize::maxHeight;

    // Whether the live state is being sent: while the page is shown in a window that shows,
    // not hidden and not minimised.
    bool isSendingLiveState() const noexcept { return sendingLiveState; }

private:
    void timerCallback() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void componentVisibilityChanged (juce::Component&) override;
    // Starts or stops the live state as the window shows or not; the page is told either way,
    // and given the whole state at once when it shows again.
    void followVisibility();
    void watchTopLevel();
    std::unique_ptr<juce::WebBrowserComponent> createWebView();
    // The limits and the size of the project's size at the current zoom.
    void sizeToZoom (velmora::EditorSize unzoomed);

    VelmoraAudioProcessor& processorRef;

    // Declared in the order they are made; they go in the reverse: the attachments, the web
    // view, the relays.
    velmora::ParameterRelays relays;

    // Held by pointer only because a window without a display (a plug-in scanner or build
    // step that opens the editor headless) must not start a web view.
    std::unique_ptr<juce::WebBrowserComponent> webView;

    // Declared after the web view, so an open dialog goes, unanswered, before the view does.
    velmora::ShapeFileDialogs shapeFileDialogs;

    velmora::ParameterAttachments attachments;

    bool pageAvailable = false;

    double zoom = 1.0;
    // While the window is resized to a new zoom, the sizes it passes through are not the
    // user's: the project keeps the one it had.
    bool zooming = false;
    // The window this editor is in: it, not the editor, hears of being hidden.
    juce::Component::SafePointer<juce::Component> watchedTopLevel;
    bool sendingLiveState = false;
    // How often a window out of sight is asked whether it shows again.
    static constexpr int visibilityWatchMs = 250;

    // The custom curve's revision the page was last sent, or read when it loaded.
    juce::uint32 pageCurveRevision = 0;
    // The changes made elsewhere told to the page, once it listens: from its first call of a
    // native function on, as its script has registered every listener by then.
    int curveNewsSent = 0;
    bool pageListens = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoraAudioProcessorEditor)
};
