#include "ui/editor/PluginEditor.h"

#include "engine/Parameters.h"
#include "ui/editor/KnobTexts.h"
#include "ui/editor/Tooltips.h"
#include "ui/theme/Palette.h"
#include "ui/theme/Typography.h"

#include <cmath>

namespace
{
using tolvakor::ui::KnobStyle;
using tolvakor::ui::Lane;
using Label = tolvakor::ui::SegmentedControl::Label;
namespace colors = tolvakor::ui::colors;
namespace layout = tolvakor::ui::layout;
namespace type = tolvakor::ui::type;

constexpr KnobStyle hero {88, 96, 10, 0};
constexpr KnobStyle standard {56, 70, 10, 0};
constexpr KnobStyle square {56, 56, 10, 0};
constexpr KnobStyle chorusStyle {44, 46, 10, 0};
constexpr KnobStyle compactRow {44, 44, 0, 2};
constexpr KnobStyle matrixStyle {46, 52, 4, 1};

constexpr int timerIntervalMs = 33;
constexpr float ringStep = 0.002f;
} // namespace

PluginEditor::PluginEditor (PluginProcessor& p)
    : juce::AudioProcessorEditor (p)
    , processorRef (p)
    , tooltipWindow (this, 600)
    , resizeHandle (*this)
    , brandLink (tolvakor::ui::SystemLauncher::system())
    , subGlow (colors::subAccent, 0.17f)
    , draskGlow (colors::draskAccent, 0.17f)
    , voiceSection ("VOICE", "no note", Lane::voice, 18)
    , subSection ("SUB PATH", "mono", Lane::sub, 18)
    , draskSection ("DRASK PATH", "stereo", Lane::drask, 20)
    , modSection ("MOD", "", Lane::mod, 20)
    , masterSection ("MASTER", "", Lane::master, 20)
    , outputReadout (p.meterFeed)
    , presetNavigator (p, p.presetManager)
    , statusFooter (p)
    , spectrumMeter (p.meterFeed, "SPECTRUM", 60, true)
    , correlationMeter (p.meterFeed)
    , loudnessMeter (p.meterFeed, "PER-NOTE LOUDNESS", 24, false)
{
    setLookAndFeel (&lookAndFeel.get());

    voiceSection.setName ("voice");
    masterSection.setName ("master");
    subSection.setName ("sub");
    draskSection.setName ("drask");
    modSection.setName ("mod");
    metersRow.setName ("meters");
    outputReadout.setName ("outputReadout");
    presetNavigator.setName ("presets");
    statusFooter.setName ("status");
    spectrumMeter.setName ("spectrum");
    correlationMeter.setName ("correlation");
    loudnessMeter.setName ("loudness");
    oscPanel.setName ("osc");
    filterPanel.setName ("filter");
    shaperPanel.setName ("shaper");
    busPanel.setName ("bus");

    startTimer (timerIntervalMs);

    addAndMakeVisible (content);
    content.painter = [this] (juce::Graphics& g) { paintContent (g); };
    content.overlay = [this] (juce::Graphics& g) { paintRules (g); };
    subSection.background = [this] (juce::Graphics& g) { subGlow.paint (g); };
    draskSection.background = [this] (juce::Graphics& g) { draskGlow.paint (g); };

    for (auto* c : std::initializer_list<juce::Component*> {
             &voiceSection, &subSection, &draskSection, &modSection, &masterSection, &metersRow,
             &outputReadout, &presetNavigator, &statusFooter, &brandLink})
        content.addAndMakeVisible (c);
    outputReadout.setInterceptsMouseClicks (false, false);

    for (auto* meter : std::initializer_list<juce::Component*> {&spectrumMeter, &correlationMeter,
                                                                &loudnessMeter})
        metersRow.addAndMakeVisible (meter);
    for (auto* panel : {&oscPanel, &filterPanel, &shaperPanel, &busPanel})
        draskSection.addAndMakeVisible (panel);
    draskSection.foreground = [this] (juce::Graphics& g) { paintDraskForeground (g); };
    modSection.foreground = [this] (juce::Graphics& g) { paintModForeground (g); };

    buildVoice();
    buildMaster();
    buildSub();
    subGated = {subWave, subOct, subDrive, subRelOfs};
    buildDrask();
    buildMod();
    buildGateRules();

    setResizable (true, false);
    addAndMakeVisible (resizeHandle);
    setConstrainer (&sizeConstrainer);
    const auto size = tolvakor::ui::editorSize::forScale (processorRef.editorScale.load());
    setSize (size.x, size.y);
}

PluginEditor::~PluginEditor()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

//==============================================================================
tolvakor::ui::Knob* PluginEditor::addKnob (juce::Component& parent, const juce::String& label,
                                           const juce::String& id, Lane lane, KnobStyle style,
                                           bool bipolar)
{
    auto* knob = knobs.add (std::make_unique<tolvakor::ui::Knob> (label, lane, style, bipolar));

    knob->attach (processorRef.apvts, id);
    knob->refreshText();
    knob->setName (id);
    knob->setTooltip (tolvakor::ui::tooltips::forId (id));
    knob->setBufferedToImage (true);
    parent.addAndMakeVisible (knob);
    return knob;
}

tolvakor::ui::ToggleSwitch* PluginEditor::addSwitch (juce::Component& parent,
                                                     const juce::String& label,
                                                     const juce::String& id, Lane lane,
                                                     std::optional<Lane> accent)
{
    auto* toggle =
        switches.add (std::make_unique<tolvakor::ui::ToggleSwitch> (label, accent.value_or (lane)));
    toggle->setSize (tolvakor::ui::ToggleSwitch::naturalWidth (label), 21);
    toggle->attach (processorRef.apvts, id);
    toggle->setName (id);
    toggle->setTooltip (tolvakor::ui::tooltips::forId (id));
    toggle->setBufferedToImage (true);
    parent.addAndMakeVisible (toggle);
    return toggle;
}

tolvakor::ui::SegmentedControl* PluginEditor::addSegmented (juce::Component& parent,
                                                            const juce::String& label,
                                                            const juce::String& id, Lane lane,
                                                            juce::StringArray options, int padding,
                                                            bool compact, Label labelMode)
{
    auto* control = segmenteds.add (std::make_unique<tolvakor::ui::SegmentedControl> (
        label, std::move (options), lane, padding, compact, labelMode));
    control->setSize (control->preferredWidth(),
                      (labelMode == Label::above ? 52 : 27) + (compact ? 0 : 4));
    control->attach (processorRef.apvts, id);
    control->setName (id);
    control->setTooltip (tolvakor::ui::tooltips::forId (id));
    control->setBufferedToImage (true);
    parent.addAndMakeVisible (control);
    return control;
}

void PluginEditor::addGateRule (std::vector<juce::String> ids,
                                std::function<bool (float)> predicate,
                                std::vector<tolvakor::ui::Gateable*> targets)
{
    auto* rule = gateRules.add (std::make_unique<GateRule>());
    rule->predicate = std::move (predicate);
    rule->targets = std::move (targets);
    rule->values.assign (ids.size(), 0.0f);

    for (size_t i = 0; i < ids.size(); ++i)
    {
        auto* parameter = processorRef.apvts.getParameter (ids[i]);
        if (parameter == nullptr)
            continue;

        rule->attachments.push_back (std::make_unique<juce::ParameterAttachment> (
            *parameter,
            [rule, i] (float value)
            {
                rule->values[i] = value;
                const bool open =
                    std::any_of (rule->values.begin(), rule->values.end(), rule->predicate);
                for (auto* target : rule->targets)
                    target->setGateOpen (open);
            }));
    }

    for (auto& attachment : rule->attachments)
        attachment->sendInitialUpdate();
}

//==============================================================================
void PluginEditor::buildVoice()
{
    mode = addSegmented (voiceSection, "Voice mode", "mode", Lane::voice, {"Retrig", "Legato"}, 18,
                         false, Label::above);
    glideLegato = addSwitch (voiceSection, "Legato only", "glideLegato", Lane::voice, {});
    glideTime = addKnob (voiceSection, "Glide", "glideTime", Lane::voice, standard, false);
    bendRange = addKnob (voiceSection, "Bend", "bendRange", Lane::voice, standard, false);
    velocity = addKnob (voiceSection, "Velocity", "velocity", Lane::voice, standard, false);
}

void PluginEditor::buildMaster()
{
    outTrim = addKnob (masterSection, "Output", "outTrim", Lane::master, hero, true);
    softClipOn = addSwitch (masterSection, "Ceiling", "softClipOn", Lane::master, Lane::voice);
}

void PluginEditor::buildSub()
{
    subWave = addSegmented (subSection, "Wave", "subWave", Lane::sub, {"Sine", "Tri"}, 20, false,
                            Label::above);
    subOct = addSegmented (subSection, "Octave", "subOct", Lane::sub, {"0", "-1"}, 24, false,
                           Label::above);
    subLevel = addKnob (subSection, "Level", "subLevel", Lane::sub, standard, false);
    subDrive = addKnob (subSection, "Saturation", "subDrive", Lane::sub, standard, false);
    subRelOfs = addKnob (subSection, "Rel offset", "subRelOfs", Lane::sub, standard, false);
    knock = addKnob (subSection, "Knock", "knock", Lane::sub, standard, false);
}

void PluginEditor::buildDrask()
{
    const auto refresh = [] (tolvakor::ui::Knob* knob)
    {
        knob->refreshText();
        knob->repaint();
    };

    draskPos = addKnob (oscPanel, "WT pos", "draskPos", Lane::drask, hero, false);
    draskPos->readoutFormatter = [] (double v) { return tolvakor::ui::wavetableFrame (v); };
    refresh (draskPos);
    uniVoices = addKnob (oscPanel, "Voices", "uniVoices", Lane::drask, compactRow, false);
    uniDetune = addKnob (oscPanel, "Detune", "uniDetune", Lane::drask, compactRow, false);
    uniSpread = addKnob (oscPanel, "Spread", "uniSpread", Lane::drask, compactRow, false);
    draskLevel = addKnob (oscPanel, "Level", "draskLevel", Lane::drask, compactRow, false);
    draskDrop = addKnob (oscPanel, "Drop", "draskDrop", Lane::drask, compactRow, false);
    draskDrop->valueFormatter = [] (double v) { return tolvakor::ui::dropText (v); };
    refresh (draskDrop);
    draskDropMs = addKnob (oscPanel, "Time", "draskDropMs", Lane::drask, compactRow, false);

    cutoffSemis = addKnob (filterPanel, "Cutoff", "cutoffSemis", Lane::drask, hero, true);
    // Bipolar for its arc and its Alt reset, but the cutoff must pass through 0 freely.
    cutoffSemis->slider.snapToZero = false;
    cutoffSemis->valueFormatter = [] (double v) { return tolvakor::ui::cutoffText (v); };
    cutoffSemis->readoutFormatter = [] (double v) { return tolvakor::ui::intervalName (v); };
    refresh (cutoffSemis);
    res = addKnob (filterPanel, "Resonance", "res", Lane::drask, compactRow, false);
    // The resonance peak sits on the cutoff, so its readout names the cutoff's interval. The
    // value comes from the parameter itself: the state's raw value is updated by a listener
    // that may run after the cutoff's attachment calls for this refresh.
    res->readoutFormatter = [this] (double)
    {
        const auto* cutoff = processorRef.apvts.getParameter ("cutoffSemis");
        return cutoff != nullptr
                   ? tolvakor::ui::intervalName (cutoff->convertFrom0to1 (cutoff->getValue()))
                   : juce::String();
    };
    refresh (res);
    keytrack = addKnob (filterPanel, "Keytrack", "keytrack", Lane::drask, compactRow, false);
    fltDrive = addKnob (filterPanel, "Drive", "fltDrive", Lane::drask, compactRow, false);

    shapeFlavor = addSegmented (shaperPanel, "", "shapeFlavor", Lane::drask,
                                {"Clip", "Tanh", "Sine", "Linear", "Cubic"}, 10, true, Label::none);
    shapeDrive = addKnob (shaperPanel, "Drive", "shapeDrive", Lane::drask, standard, false);
    shapeBias = addKnob (shaperPanel, "Bias", "shapeBias", Lane::drask, standard, true);
    shapeMix = addKnob (shaperPanel, "Mix", "shapeMix", Lane::drask, standard, false);

    cleanupMode = addSegmented (busPanel, "", "cleanupMode", Lane::drask, {"Track", "Fixed"}, 16,
                                false, Label::none);
    cleanupHz = addKnob (busPanel, "Fixed Hz", "cleanupHz", Lane::drask, compactRow, false);
    chorusOn = addSwitch (busPanel, "Chorus", "chorusOn", Lane::drask, {});
    chorusStereo = addSwitch (busPanel, "Stereo", "chorusStereo", Lane::drask, {});
    chorusRate = addKnob (busPanel, "Rate", "chorusRate", Lane::drask, chorusStyle, false);
    chorusDepth = addKnob (busPanel, "Depth", "chorusDepth", Lane::drask, chorusStyle, false);
    chorusMix = addKnob (busPanel, "Mix", "chorusMix", Lane::drask, chorusStyle, false);
    haasMs = addKnob (busPanel, "Widener", "haasMs", Lane::drask, square, false);
    haasLevel = addKnob (busPanel, "Blend", "haasLevel", Lane::drask, square, false);

    if (auto* cutoff = processorRef.apvts.getParameter ("cutoffSemis"))
        resonanceRefresh = std::make_unique<juce::ParameterAttachment> (
            *cutoff, [this, refresh] (float) { refresh (res); });
}

void PluginEditor::buildMod()
{
    tolvakor::ui::Knob** matrix[3][4] = {
        {&lfoToPos, &lfoToCut, &lfoToRes, &lfoToDrv},
        {&envToPos, &envToCut, &envToRes, &envToDrv},
        {&wheelToPos, &wheelToCut, &wheelToRes, &wheelToDrv},
    };
    for (int s = 0; s < tolvakor::parameters::numModSources; ++s)
        for (int d = 0; d < tolvakor::parameters::numModDestinations; ++d)
            *matrix[s][d] = addKnob (modSection, "", tolvakor::parameters::modDepthIds[s][d],
                                     Lane::mod, matrixStyle, true);

    envAttack = addKnob (modSection, "Attack", "envAttack", Lane::mod, standard, false);
    envDecay = addKnob (modSection, "Decay", "envDecay", Lane::mod, standard, false);
    envSustain = addKnob (modSection, "Sustain", "envSustain", Lane::mod, standard, false);
    envRelease = addKnob (modSection, "Release", "envRelease", Lane::mod, standard, false);
    lfoRate = addKnob (modSection, "Rate", "lfoRate", Lane::mod, square, false);
    lfoDiv = addKnob (modSection, "Rate", "lfoDiv", Lane::mod, square, false);
    lfoSync = addSwitch (modSection, "Sync", "lfoSync", Lane::mod, {});
    lfoTrigger = addSegmented (modSection, "Trigger", "lfoTrigger", Lane::mod, {"Note", "Free"}, 12,
                               true, Label::left);
    lfoShape = addSegmented (modSection, "Shape", "lfoShape", Lane::mod,
                             {"Tri", "Saw", "Sqr", "Sin"}, 12, true, Label::left);
    ampAttack = addKnob (modSection, "Attack", "ampAttack", Lane::mod, standard, false);
    ampDecay = addKnob (modSection, "Decay", "ampDecay", Lane::mod, standard, false);
    ampSustain = addKnob (modSection, "Sustain", "ampSustain", Lane::mod, standard, false);
    ampRelease = addKnob (modSection, "Release", "ampRelease", Lane::mod, standard, false);
    tiltSubDb = addKnob (modSection, "Sub tilt", "tiltSubDb", Lane::mod, standard, true);
    tiltDraskDb = addKnob (modSection, "Drask tilt", "tiltDraskDb", Lane::mod, standard, true);
    tiltPivot = addKnob (modSection, "Tilt pivot", "tiltPivot", Lane::mod, standard, false);
    tiltPivot->readoutFormatter = [] (double v) { return tolvakor::ui::noteName (v); };
    tiltPivot->refreshText();
    tiltPivot->repaint();

    // Sync shows the division knob, otherwise the Hz knob, in one shared place.
    if (auto* sync = processorRef.apvts.getParameter ("lfoSync"))
    {
        lfoSyncAttachment =
            std::make_unique<juce::ParameterAttachment> (*sync,
                                                         [this] (float v)
                                                         {
                                                             lfoDiv->setVisible (v > 0.5f);
                                                             lfoRate->setVisible (v <= 0.5f);
                                                         });
        lfoSyncAttachment->sendInitialUpdate();
    }
}

void PluginEditor::buildGateRules()
{
    addGateRule ({"uniVoices"}, [] (float v) { return v > 1.5f; }, {uniDetune, uniSpread});
    addGateRule ({"draskDrop"}, [] (float v) { return v > 0.0f; }, {draskDropMs});
    addGateRule ({"shapeMix"}, [] (float v) { return v > 0.05f; },
                 {shapeFlavor, shapeDrive, shapeBias});
    addGateRule ({"chorusOn"}, [] (float v) { return v > 0.5f; },
                 {chorusRate, chorusDepth, chorusMix, chorusStereo});
    addGateRule ({"haasMs"}, [] (float v) { return v > 0.005f; }, {haasLevel});
    addGateRule ({"cleanupMode"}, [] (float v) { return v > 0.5f; }, {cleanupHz});
    addGateRule (
        {"subLevel"}, [] (float v) { return v > -59.95f; }, subGated);
}

//==============================================================================
void PluginEditor::paint (juce::Graphics& g) { g.fillAll (colors::panelBackground); }

void PluginEditor::paintContent (juce::Graphics& g) const
{
    const int w = content.getWidth();
    g.fillAll (colors::panelBackground);
    g.setColour (colors::chromeBackground);
    g.fillRect (0, 0, w, layout::headerHeight);
    tolvakor::ui::drawTracked (g, "TOLVAKOR",
                               {28.0f, 0.0f, static_cast<float> (std::max (0, w - 28)),
                                static_cast<float> (layout::headerHeight)},
                               type::Role::productTitle, colors::textPrimary,
                               juce::Justification::centredLeft);

    g.setColour (colors::chromeBackground);
    g.fillRect (metersRow.getBounds());
}

void PluginEditor::paintRules (juce::Graphics& g) const
{
    // One rule under the header and under each row of sections, over the sections so that
    // their edges never cut it at a fractional scale, on whole device pixels so that it shows
    // at every scale.
    const auto bounds = content.getLocalBounds().toFloat();
    g.setColour (colors::outline);
    for (const int y : {layout::headerHeight - 1, voiceSection.getBottom(),
                        draskSection.getBottom(), modSection.getBottom(), metersRow.getBottom()})
        tolvakor::ui::fillRule (g, {0.0f, static_cast<float> (y), bounds.getWidth(), 1.0f}, bounds);
}

void PluginEditor::paintDraskForeground (juce::Graphics& g) const
{
    for (const auto& label : draskLabels)
        tolvakor::ui::drawTracked (g, label.text, label.area.toFloat(), type::Role::caption,
                                   colors::textLabel, juce::Justification::centredLeft);

    g.setColour (colors::divider);
    for (const auto& divider : draskDividers)
        tolvakor::ui::drawDashed (g, divider.from, divider.to);
}

void PluginEditor::paintModForeground (juce::Graphics& g) const
{
    for (const auto& label : modLabels)
    {
        const auto area = label.area.toFloat();
        tolvakor::ui::drawTracked (g, label.text, area, type::Role::caption,
                                   label.accent ? colors::modAccent : colors::textLabel,
                                   juce::Justification::centredLeft);
        if (label.sub.isNotEmpty())
        {
            const auto x = area.getX() + type::width (type::Role::caption, label.text) + 12.0f;
            tolvakor::ui::drawTracked (
                g, label.sub,
                {x, area.getY(), std::max (0.0f, area.getRight() - x), area.getHeight()},
                type::Role::caption, colors::textDim, juce::Justification::centredLeft);
        }
    }

    for (const auto& label : matrixColumnLabels)
        tolvakor::ui::drawTracked (g, label.text, label.area.toFloat(), type::Role::matrixHeading,
                                   colors::textLabel, juce::Justification::centred);

    for (const auto& label : matrixRowLabels)
        tolvakor::ui::drawTracked (g, label.text, label.area.withHeight (52).toFloat(),
                                   type::Role::controlLabel, colors::segmentText,
                                   juce::Justification::centredLeft);

    g.setColour (colors::divider);
    for (const auto& divider : modDividers)
        tolvakor::ui::drawDashed (g, divider.from, divider.to);
}

//==============================================================================
void PluginEditor::resized()
{
    layout::Inputs in;
    in.editorWidth = getWidth();
    in.editorHeight = getHeight();
    in.titleWidth = type::width (type::Role::productTitle, "TOLVAKOR");
    in.brandLinkWidth = brandLink.getWidth();

    std::vector<juce::Component*> controls;
    for (auto* c : knobs)
        controls.push_back (c);
    for (auto* c : segmenteds)
        controls.push_back (c);
    for (auto* c : switches)
        controls.push_back (c);
    // Controls keep the size they were made with, except the widths the layout sets; only the
    // heights of those matter to it.
    for (auto* c : controls)
        in.natural[c->getName()] = c->getLocalBounds();

    const auto result = layout::compute (in);

    content.setBounds (0, 0, layout::designWidth, layout::designHeight);
    content.setTransform (juce::AffineTransform::scale (result.scale));
    processorRef.editorScale.store (result.scale);

    resizeHandle.setBounds (result.resizeHandle);

    const std::pair<juce::Component*, const char*> frame[] = {
        {&brandLink, "brand"},        {&presetNavigator, "presets"},
        {&statusFooter, "status"},    {&outputReadout, "outputReadout"},
        {&voiceSection, "voice"},     {&subSection, "sub"},
        {&draskSection, "drask"},     {&modSection, "mod"},
        {&masterSection, "master"},   {&metersRow, "meters"},
        {&spectrumMeter, "spectrum"}, {&correlationMeter, "correlation"},
        {&loudnessMeter, "loudness"}, {&oscPanel, "osc"},
        {&filterPanel, "filter"},     {&shaperPanel, "shaper"},
        {&busPanel, "bus"},
    };
    for (const auto& [component, name] : frame)
        component->setBounds (result.frame.at (name));

    subGlow.setArea (result.subGlow);
    draskGlow.setArea (result.draskGlow);

    for (auto* c : controls)
        c->setBounds (result.controls.at (c->getName()));

    draskLabels = result.draskLabels;
    modLabels = result.modLabels;
    matrixColumnLabels = result.matrixColumnLabels;
    matrixRowLabels = result.matrixRowLabels;
    draskDividers = result.draskDividers;
    modDividers = result.modDividers;
}

void PluginEditor::parentHierarchyChanged()
{
    if (fittedToDisplay || getPeer() == nullptr)
        return;
    fittedToDisplay = true;

    // What the window around the editor adds (title bar, borders); nothing in most hosts.
    const auto* top = getTopLevelComponent();
    const auto window = top->getScreenBounds();
    const auto own = getScreenBounds();
    const juce::BorderSize<int> chrome (juce::jmax (0, own.getY() - window.getY()),
                                        juce::jmax (0, own.getX() - window.getX()),
                                        juce::jmax (0, window.getBottom() - own.getBottom()),
                                        juce::jmax (0, window.getRight() - own.getRight()));

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window))
        fitTo (display->userArea, chrome);
}

void PluginEditor::fitTo (juce::Rectangle<int> userArea, juce::BorderSize<int> chrome)
{
    const auto scale = static_cast<float> (getWidth()) / static_cast<float> (layout::designWidth);
    const auto fitted = tolvakor::ui::editorSize::fittingScale (scale, userArea, chrome);
    if (fitted >= scale)
        return;
    const auto size = tolvakor::ui::editorSize::forScale (fitted);
    setSize (size.x, size.y);
}

//==============================================================================
void PluginEditor::timerCallback()
{
    // Modulation rings: repaint a knob only when its ring visibly moves, or appears or goes.
    tolvakor::ui::Knob* const ringed[] = {draskPos, cutoffSemis, res, shapeDrive};
    for (size_t i = 0; i < 4; ++i)
    {
        auto* knob = ringed[i];
        const auto value =
            juce::jlimit (-1.0f, 1.0f, processorRef.modDisplay[i].load (std::memory_order_relaxed));
        const auto old = knob->modulationDepth;
        if (std::abs (value - old) >= ringStep || ((value == 0.0f) != (old == 0.0f)))
        {
            knob->modulationDepth = value;
            knob->repaint();
        }
    }

    MeterFeed::Snapshot snapshot;
    processorRef.meterFeed.copySnapshot (snapshot);

    // A glow repaints only the rows it lights or lit, and only while it changes.
    if (subGlow.advance (snapshot.scopeSub))
        subSection.repaint (subGlow.changedRegion().getIntersection (subSection.getLocalBounds()));
    if (draskGlow.advance (snapshot.scopeDrask))
        draskSection.repaint (
            draskGlow.changedRegion().getIntersection (draskSection.getLocalBounds()));

    if (snapshot.currentNote != lastNote)
    {
        lastNote = snapshot.currentNote;
        voiceSection.setSubtitle (tolvakor::ui::noteSubtitle (lastNote));
    }
}
