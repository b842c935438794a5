#include "editor/VelmoraAudioProcessorEditor.h"

#include "editor/LiveStatePublisher.h"
#include "editor/NativeFunctions.h"
#include "editor/PageResources.h"
#include "editor/WebEngineResidency.h"
#include "engine/store/UserSettings.h"
#include "engine/dsp/VolumeShaper.h"
#include "plugin/VelmoraAudioProcessor.h"

#include <utility>

namespace
{
// The page's own background tone, shown wherever and whenever the web view has not drawn.
const juce::Colour pageBackground { 0xfffef6f4 };

// Without a primary display, as on a headless machine, createWebView returns null instead of
// building a browser.
bool canShowWindows()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// On Linux the framework runs WebKitGTK in a child process and embeds its window; without
// the library, or when the child cannot start, the web view is left with nothing inside.
bool webViewStarted (const juce::WebBrowserComponent& view)
{
   #if JUCE_LINUX || JUCE_BSD
    // An embedded browser window appears as a child component, so a count of zero means the page
    // has nowhere to draw.
    return view.getNumChildComponents() > 0;
   #else
    juce::ignoreUnused (view);
    // No start-up sign is checked on other platforms: a view that exists counts as started.
    return true;
   #endif
}
} // namespace

VelmoraAudioProcessorEditor::VelmoraAudioProcessorEditor (VelmoraAudioProcessor& p)
    : AudioProcessorEditor (p),
      processorRef (p),
      webView (createWebView()),
      attachments (p.getParameterState(), relays)
{
    pageAvailable = webView != nullptr && webViewStarted (*webView);
    if (webView != nullptr)
    {
        // A web view that did not start would only cover the explanation with white.
        addChildComponent (*webView);
        webView->setVisible (pageAvailable);
    }

    // Read first: the limits resize the still empty window, and resized() stores every size.
    const auto size = processorRef.getEditorSize();
    zoom = velmora::UserSettings::getZoom();
    setResizable (true, true);
    sizeToZoom (size);

    if (webView != nullptr)
        webView->goToURL (juce::WebBrowserComponent::getResourceProviderRoot());

    pageCurveRevision = processorRef.getCustomCurveStamp().revision;
    processorRef.getShaper().getLiveCapture().captureEnabled.store (true);
    followVisibility();
}

VelmoraAudioProcessorEditor::~VelmoraAudioProcessorEditor()
{
    processorRef.getShaper().getLiveCapture().captureEnabled.store (false);
    stopTimer();
    if (watchedTopLevel != nullptr)
        watchedTopLevel->removeComponentListener (this);
}

std::unique_ptr<juce::WebBrowserComponent> VelmoraAudioProcessorEditor::createWebView()
{
    if (! canShowWindows())
        return nullptr;

    auto options = juce::WebBrowserComponent::Options {}
                       .withNativeIntegrationEnabled()
                       .withResourceProvider ([] (const juce::String& path) { return getResource (path); });

    for (const auto& function : velmora::NativeFunctions::all())
    {
        options = options.withNativeFunction (function.name,
                                              [this, call = function.function] (const auto& arguments, auto complete)
                                              {
                                                  const bool firstCall = ! std::exchange (pageListens, true);
                                                  call (processorRef, arguments, std::move (complete));
                                                  // The page shows its box once it has a frame:
                                                  // it listens now, so it gets one at once.
                                                  if (firstCall && sendingLiveState)
                                                      timerCallback();
                                              });
    }

    options = relays.addTo (options);

   #if JUCE_WINDOWS
    options = options.withBackend (juce::WebBrowserComponent::Options::Backend::webview2);
   #endif

    std::unique_ptr<juce::WebBrowserComponent> view;
    velmora::WebEngineResidency::loadAndKeep ([&] { view = std::make_unique<juce::WebBrowserComponent> (options); });
    return view;
}

std::optional<juce::WebBrowserComponent::Resource> VelmoraAudioProcessorEditor::getResource (const juce::String& path)
{
    // An empty optional tells the web view that there is no resource at this path.
    return velmora::PageResources::find (path);
}

void VelmoraAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Filled even when the page is available, so the window has the page's tone until the browser
    // covers it.
    g.fillAll (pageBackground);
    if (pageAvailable)
        return;

    g.setColour (juce::Colour (0xff4c4350));
    g.setFont (juce::FontOptions (17.0f));
    // Wraps to at most 10 lines inside a 40 pixel margin; drawFittedText can squeeze the text when
    // the window is small.
    g.drawFittedText ("velmora cannot show its controls in this window: the web view it is drawn in "
                      "(WebKitGTK) could not start.\n\n"
                      "The sound is not affected, and every setting can still be changed from your "
                      "host's generic controls for velmora. To get the window back, install WebKitGTK "
                      "(on Debian or Ubuntu: the package libwebkit2gtk-4.1-0) and open the window again; "
                      "velmora's README has more under \"Troubleshooting\".",
                      getLocalBounds().reduced (40), juce::Justification::centred, 10);
}

void VelmoraAudioProcessorEditor::resized()
{
    if (webView != nullptr)
        webView->setBounds (getLocalBounds());
    if (! zooming)
        processorRef.setEditorSize (juce::roundToInt (getWidth() / zoom), juce::roundToInt (getHeight() / zoom));
}

void VelmoraAudioProcessorEditor::sizeToZoom (velmora::EditorSize unzoomed)
{
    zooming = true;
    const auto scaled = [this] (int side) { return juce::roundToInt (side * zoom); };
    setResizeLimits (scaled (minWidth), scaled (minHeight), scaled (maxWidth), scaled (maxHeight));
    setSize (scaled (unzoomed.width), scaled (unzoomed.height));
    processorRef.setEditorSize (unzoomed.width, unzoomed.height);
    zooming = false;
}

void VelmoraAudioProcessorEditor::setZoom (double newZoom)
{
    const auto clamped = velmora::UserSettings::clampedZoom (newZoom);
    if (clamped == zoom)
        return;
    zoom = clamped;
    // The page asks from inside the web view's own message: the view is resized once that has
    // been answered, not while it waits. Until then, the sizes it passes through are not the
    // user's either.
    zooming = true;
    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<VelmoraAudioProcessorEditor> (this)]
    {
        if (self != nullptr)
            self->sizeToZoom (self->processorRef.getEditorSize());
    });
}

double VelmoraAudioProcessorEditor::getPixelScale() const
{
    const auto* peer = getPeer();
    if (peer == nullptr)
        return 1.0;
    const juce::Component& drawn = webView != nullptr ? static_cast<const juce::Component&> (*webView) : *this;
    return peer->getPlatformScaleFactor() * juce::Component::getApproximateScaleFactorForComponent (&drawn);
}

void VelmoraAudioProcessorEditor::visibilityChanged()
{
    followVisibility();
}

void VelmoraAudioProcessorEditor::parentHierarchyChanged()
{
    watchTopLevel();
    followVisibility();
}

void VelmoraAudioProcessorEditor::componentVisibilityChanged (juce::Component&)
{
    followVisibility();
}

void VelmoraAudioProcessorEditor::watchTopLevel()
{
    auto* top = getTopLevelComponent();
    if (top == this)
        top = nullptr;
    if (top == watchedTopLevel.getComponent())
        return;
    if (watchedTopLevel != nullptr)
        watchedTopLevel->removeComponentListener (this);
    watchedTopLevel = top;
    if (top != nullptr)
        top->addComponentListener (this);
}

void VelmoraAudioProcessorEditor::followVisibility()
{
    // A page nobody sees still lays out and paints every frame it is sent.
    const bool shown = webView != nullptr && webView->isVisible() && isShowing();
    if (shown == sendingLiveState)
    {
        if (! isTimerRunning())
            startTimer (visibilityWatchMs);
        return;
    }
    sendingLiveState = shown;
    if (webView != nullptr)
        webView->emitEventIfBrowserIsVisible ("windowShown", shown);
    if (! shown)
        return startTimer (visibilityWatchMs);
    startTimerHz (30);
    timerCallback();
}

void VelmoraAudioProcessorEditor::timerCallback()
{
    // On Linux the framework tells no component of its window being minimised or restored,
    // so the timer asks: at every frame while sending, a few times a second while not.
    followVisibility();
    if (! sendingLiveState)
        return;

    webView->emitEventIfBrowserIsVisible ("liveState", velmora::LiveState::build (processorRef));

    // The page asks for the custom curve only when it loads; every later change it did not
    // make itself (a program, a restored state) is sent to it.
    // Until the page listens it reads the curve when it loads.
    if (const auto stamp = processorRef.getCustomCurveStamp(); stamp.revision != pageCurveRevision && pageListens)
    {
        pageCurveRevision = stamp.revision;
        if (! stamp.fromPage)
        {
            webView->emitEventIfBrowserIsVisible ("customCurve", processorRef.getCustomCurve());
            ++curveNewsSent;
        }
    }
}

bool VelmoraAudioProcessorEditor::pageKnowsTheCustomCurve (const juce::var& newsSeen) const
{
    const auto stamp = processorRef.getCustomCurveStamp();
    const bool untold = stamp.revision != pageCurveRevision && ! stamp.fromPage;
    return ! untold && newsSeen.isInt() && static_cast<int> (newsSeen) == curveNewsSent;
}
