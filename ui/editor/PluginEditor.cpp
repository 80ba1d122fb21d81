/*
 * Builds the plug-in's window from sections, controls and meters, binds the controls to the
 * processor's parameters and keeps the picture moving. The constructor makes the controls through
 * the add helpers, which file each one in `placed` under its layout slot; the gate rules come last
 * because they hold pointers to those controls. Resizing feeds the sizes in `placed` to the layout
 * and copies its result back as bounds, labels and dividers, which the foreground painters draw
 * later. The content is laid out in design pixels and a single transform scales it to the window.
 * The frame clock drives a tick that reads modulation and meter values from the processor and
 * repaints only where they changed.
 */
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

// Smallest change of a modulation depth, on its scale of -1 to 1, that earns a repaint: a move
// from 0.100 to 0.101 is skipped, one from 0.100 to 0.103 is drawn.
constexpr float ringStep = 0.002f;
} // namespace

// The editor keeps a reference to the processor, so the processor must outlive it. Members are
// initialised in the order the header declares them, whatever the order of this list.
PluginEditor::PluginEditor (PluginProcessor& p)
    : juce::AudioProcessorEditor (p)
    , processorRef (p)
    , tooltipHost (*this, 600)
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

    // The callbacks hold plain pointers to the editor and its members. The clock is declared after
    // the meters, and the refresh attachment after the clock, so destruction first stops the
    // frames, then drops the callbacks and only then removes the meters.
    frameClock.add ([this] { timerCallback(); }, tickRateHz);
    for (auto* meter : std::initializer_list<tolvakor::ui::Meter*> {
             &spectrumMeter, &correlationMeter, &loudnessMeter})
        frameClock.add ([meter] { meter->timerCallback(); }, meter->rateHz);
    frameClock.add ([this] { outputReadout.timerCallback(); }, tolvakor::ui::TitleReadout::rateHz);
    presetNavigator.takeOverPoll();
    frameClock.add ([this] { presetNavigator.timerCallback(); },
                    tolvakor::ui::PresetNavigator::pollRateHz);

    // The content paints every pixel of itself, so at scale 1 the framework leaves out the
    // editor's own fill beneath it.
    content.setOpaque (true);
    addAndMakeVisible (content);
    // The editor supplies both passes of the content: the backgrounds and the title beneath the
    // sections, the rules above them.
    content.painter = [this] (juce::Graphics& g) { paintContent (g); };
    content.overlay = [this] (juce::Graphics& g) { paintRules (g); };
    // At whole device pixels a glow draws its lit rows as one opaque image that holds the
    // section's texture beneath them, so the texture is not drawn there first.
    for (auto [section, glow] :
         {std::pair (&subSection, &subGlow), std::pair (&draskSection, &draskGlow)})
    {
        // The captures copy the two pointers under the same names, because C++17 does not let a
        // lambda capture a structured binding directly.
        section->background = [section = section, glow = glow] (juce::Graphics& g)
        { glow->paint (g, section->deviceTexture()); };
        // This must claim no more than the glow's paint really covers: the section leaves its
        // texture out of the claimed area, so any gap there would show.
        section->opaqueBackground =
            [glow = glow] (const juce::Graphics& g, const juce::Image& texture)
        { return glow->opaqueArea (g, texture); };
    }

    // These go into the content rather than the editor, so they share its scale. The resize handle
    // is a child of the editor itself and is not scaled with them.
    for (auto* c : std::initializer_list<juce::Component*> {
             &voiceSection, &subSection, &draskSection, &modSection, &masterSection, &metersRow,
             &outputReadout, &presetNavigator, &statusFooter, &brandLink})
        content.addAndMakeVisible (c);
    // Clicks pass through the readout to whatever lies beneath it.
    outputReadout.setInterceptsMouseClicks (false, false);

    // The content fills the meters row with the chrome colour under the meters. Each meter
    // lays that colour under itself, so its many repaints leave the content out.
    for (auto* meter : std::initializer_list<tolvakor::ui::Meter*> {
             &spectrumMeter, &correlationMeter, &loudnessMeter})
    {
        meter->paintedOver = colors::chromeBackground;
        // Opacity is a promise to JUCE, which then skips painting the parents underneath. A meter
        // that left a pixel of its bounds unpainted would show stale content there.
        meter->setOpaque (true);
        metersRow.addAndMakeVisible (meter);
    }
    for (auto* panel : {&oscPanel, &filterPanel, &shaperPanel, &busPanel})
        draskSection.addAndMakeVisible (panel);
    draskSection.foreground = [this] (juce::Graphics& g) { paintDraskForeground (g); };
    modSection.foreground = [this] (juce::Graphics& g) { paintModForeground (g); };

    // The order matters from here on. `subGated` copies pointers that buildSub() sets, and the
    // gate rules take pointers from several builders; run earlier, they would store nulls.
    buildVoice();
    buildMaster();
    buildSub();
    // Level is missing from this list on purpose of its role: it is the control whose value
    // reopens the others, so it has to stay usable while they are closed.
    subGated = {subWave, subOct, subDrive, subRelOfs};
    buildDrask();
    buildMod();
    buildGateRules();

    // The host may resize the window, but JUCE's own corner resizer stays off because the editor
    // brings its own handle.
    setResizable (true, false);
    addAndMakeVisible (resizeHandle);
    setConstrainer (&sizeConstrainer);
    // The scale is kept in the processor, so an editor that is closed and opened again returns at
    // the same size. setSize() comes last because it triggers resized(), which places the controls
    // already filed in `placed`.
    const auto size = tolvakor::ui::editorSize::forScale (processorRef.editorScale.load());
    setSize (size.x, size.y);
}

PluginEditor::~PluginEditor()
{
    stopTimer();
    // The look-and-feel member is released before the Component base class is destroyed, so the
    // component must let go of it first.
    setLookAndFeel (nullptr);
}

//==============================================================================
tolvakor::ui::Knob* PluginEditor::addKnob (juce::Component& parent, const juce::String& label,
                                           layout::Control control, Lane lane, KnobStyle style,
                                           bool bipolar)
{
    // The layout slot supplies the parameter ID, and that one key then binds, names, describes and
    // places the control.
    const juce::String id = layout::idOf (control);
    // The array owns the knob. The returned pointer and the entry in `placed` are borrowed and
    // stay valid as long as the array does.
    auto* knob = knobs.add (std::make_unique<tolvakor::ui::Knob> (label, lane, style, bipolar));

    knob->attach (processorRef.apvts, id);
    // Runs after attach(), so the text is made with the parameter already bound.
    knob->refreshText();
    knob->setName (id);
    knob->setTooltip (tolvakor::ui::tooltips::forId (id));
    // The knob is drawn from a cached image until its own repaint() is called, so repaints around
    // it stay cheap. Code that changes its look from outside must therefore call repaint(), as the
    // tick and the builders do.
    knob->setBufferedToImage (true);
    parent.addAndMakeVisible (knob);
    // A slot holds one control. A second control made for the same slot would replace the first
    // here, and the first would no longer be laid out.
    placed[static_cast<size_t> (control)] = knob;
    return knob;
}

tolvakor::ui::ToggleSwitch* PluginEditor::addSwitch (juce::Component& parent,
                                                     const juce::String& label,
                                                     layout::Control control, Lane lane,
                                                     std::optional<Lane> accent)
{
    const juce::String id = layout::idOf (control);
    // Without an accent the switch takes its section's lane. Ceiling is the one that differs: it
    // sits in the master section with the voice lane's accent.
    auto* toggle =
        switches.add (std::make_unique<tolvakor::ui::ToggleSwitch> (label, accent.value_or (lane)));
    // The size has to be set here, since resized() reads a control's current bounds and passes
    // them to the layout as its natural size.
    toggle->setSize (tolvakor::ui::ToggleSwitch::naturalWidth (label), 21);
    toggle->attach (processorRef.apvts, id);
    toggle->setName (id);
    toggle->setTooltip (tolvakor::ui::tooltips::forId (id));
    toggle->setBufferedToImage (true);
    parent.addAndMakeVisible (toggle);
    placed[static_cast<size_t> (control)] = toggle;
    return toggle;
}

tolvakor::ui::SegmentedControl* PluginEditor::addSegmented (juce::Component& parent,
                                                            const juce::String& label,
                                                            layout::Control controlSlot, Lane lane,
                                                            juce::StringArray options, int padding,
                                                            bool compact, Label labelMode)
{
    const juce::String id = layout::idOf (controlSlot);
    auto* control = segmenteds.add (std::make_unique<tolvakor::ui::SegmentedControl> (
        label, std::move (options), lane, padding, compact, labelMode));
    // The height depends on where the label goes and on the compact flag. A label above gives 52 +
    // 4 = 56, no label gives 27 + 4 = 31, and a compact control with its label at the left gives
    // 27.
    control->setSize (control->preferredWidth(),
                      (labelMode == Label::above ? 52 : 27) + (compact ? 0 : 4));
    control->attach (processorRef.apvts, id);
    control->setName (id);
    control->setTooltip (tolvakor::ui::tooltips::forId (id));
    control->setBufferedToImage (true);
    parent.addAndMakeVisible (control);
    placed[static_cast<size_t> (controlSlot)] = control;
    return control;
}

// Makes a rule that listens to the given parameters and opens or closes the targets together. The
// targets must already exist. Rules are declared after the control arrays in the class, so they
// and their listeners are destroyed before the controls they point at.
void PluginEditor::addGateRule (std::vector<juce::String> ids,
                                std::function<bool (float)> predicate,
                                std::vector<tolvakor::ui::Gateable*> targets)
{
    // The rule lives on the heap, so its address stays fixed for the listeners that capture it
    // even when the array grows.
    auto* rule = gateRules.add (std::make_unique<GateRule>());
    rule->predicate = std::move (predicate);
    rule->targets = std::move (targets);
    // Sized once, before any listener exists. Slot i belongs to `ids[i]` and holds 0 until that
    // parameter reports its value.
    rule->values.assign (ids.size(), 0.0f);

    for (size_t i = 0; i < ids.size(); ++i)
    {
        auto* parameter = processorRef.apvts.getParameter (ids[i]);
        // An ID without a parameter gets no listener, and its slot stays at 0, which the predicate
        // still sees beside the others. A rule left with no listener at all never touches its
        // targets.
        if (parameter == nullptr)
            continue;

        // The attachment calls back on the message thread with the value in the parameter's own
        // range, not normalised to 0 to 1, so the predicates compare against real values such as a
        // voice count.
        rule->attachments.push_back (std::make_unique<juce::ParameterAttachment> (
            *parameter,
            [rule, i] (float value)
            {
                rule->values[i] = value;
                // One matching value is enough: with a threshold of 0.5, the values {0, 1} open
                // the gate and {0, 0} close it.
                const bool open =
                    std::any_of (rule->values.begin(), rule->values.end(), rule->predicate);
                for (auto* target : rule->targets)
                    target->setGateOpen (open);
            }));
    }

    // Sets the gates to match the current parameters as soon as the rule exists. This waits until
    // all listeners are made; with several IDs each call judges again, and the last one sees all
    // the real values.
    for (auto& attachment : rule->attachments)
        attachment->sendInitialUpdate();
}

//==============================================================================
void PluginEditor::buildVoice()
{
    mode = addSegmented (voiceSection, "Voice mode", layout::Control::mode, Lane::voice,
                         {"Retrig", "Legato"}, 18, false, Label::above);
    glideLegato =
        addSwitch (voiceSection, "Legato only", layout::Control::glideLegato, Lane::voice, {});
    glideTime =
        addKnob (voiceSection, "Glide", layout::Control::glideTime, Lane::voice, standard, false);
    bendRange =
        addKnob (voiceSection, "Bend", layout::Control::bendRange, Lane::voice, standard, false);
    velocity =
        addKnob (voiceSection, "Velocity", layout::Control::velocity, Lane::voice, standard, false);
}

void PluginEditor::buildMaster()
{
    outTrim = addKnob (masterSection, "Output", layout::Control::outTrim, Lane::master, hero, true);
    softClipOn = addSwitch (masterSection, "Ceiling", layout::Control::softClipOn, Lane::master,
                            Lane::voice);
}

void PluginEditor::buildSub()
{
    subWave = addSegmented (subSection, "Wave", layout::Control::subWave, Lane::sub,
                            {"Sine", "Tri"}, 20, false, Label::above);
    subOct = addSegmented (subSection, "Octave", layout::Control::subOct, Lane::sub, {"0", "-1"},
                           24, false, Label::above);
    subLevel = addKnob (subSection, "Level", layout::Control::subLevel, Lane::sub, standard, false);
    subDrive =
        addKnob (subSection, "Saturation", layout::Control::subDrive, Lane::sub, standard, false);
    subRelOfs =
        addKnob (subSection, "Rel offset", layout::Control::subRelOfs, Lane::sub, standard, false);
    knock = addKnob (subSection, "Knock", layout::Control::knock, Lane::sub, standard, false);
}

void PluginEditor::buildDrask()
{
    // addKnob() has already made the text and turned on the image cache. A formatter installed
    // afterwards shows only once the text is rebuilt and the cached image is thrown away.
    const auto refresh = [] (tolvakor::ui::Knob* knob)
    {
        knob->refreshText();
        knob->repaint();
    };

    draskPos = addKnob (oscPanel, "WT pos", layout::Control::draskPos, Lane::drask, hero, false);
    draskPos->readoutFormatter = [] (double v) { return tolvakor::ui::wavetableFrame (v); };
    refresh (draskPos);
    uniVoices =
        addKnob (oscPanel, "Voices", layout::Control::uniVoices, Lane::drask, compactRow, false);
    uniDetune =
        addKnob (oscPanel, "Detune", layout::Control::uniDetune, Lane::drask, compactRow, false);
    uniSpread =
        addKnob (oscPanel, "Spread", layout::Control::uniSpread, Lane::drask, compactRow, false);
    draskLevel =
        addKnob (oscPanel, "Level", layout::Control::draskLevel, Lane::drask, compactRow, false);
    draskDrop =
        addKnob (oscPanel, "Drop", layout::Control::draskDrop, Lane::drask, compactRow, false);
    draskDrop->valueFormatter = [] (double v) { return tolvakor::ui::dropText (v); };
    refresh (draskDrop);
    draskDropMs =
        addKnob (oscPanel, "Time", layout::Control::draskDropMs, Lane::drask, compactRow, false);

    cutoffSemis =
        addKnob (filterPanel, "Cutoff", layout::Control::cutoffSemis, Lane::drask, hero, true);
    // Bipolar for its arc and its Alt reset, but the cutoff must pass through 0 freely.
    cutoffSemis->slider.snapToZero = false;
    cutoffSemis->valueFormatter = [] (double v) { return tolvakor::ui::cutoffText (v); };
    cutoffSemis->readoutFormatter = [] (double v) { return tolvakor::ui::intervalName (v); };
    refresh (cutoffSemis);
    res = addKnob (filterPanel, "Resonance", layout::Control::res, Lane::drask, compactRow, false);
    // The resonance peak sits on the cutoff, so its readout names the cutoff's interval. The
    // value comes from the parameter itself: the state's raw value is updated by a listener
    // that may run after the cutoff's attachment calls for this refresh.
    res->readoutFormatter = [this] (double)
    {
        // The formatter ignores its argument, which is the resonance, and looks up the cutoff.
        // getValue() is normalised, so it is converted back to the parameter's range before the
        // interval is named.
        const auto* cutoff = processorRef.apvts.getParameter ("cutoffSemis");
        return cutoff != nullptr
                   ? tolvakor::ui::intervalName (cutoff->convertFrom0to1 (cutoff->getValue()))
                   : juce::String();
    };
    refresh (res);
    keytrack = addKnob (filterPanel, "Keytrack", layout::Control::keytrack, Lane::drask, compactRow,
                        false);
    fltDrive =
        addKnob (filterPanel, "Drive", layout::Control::fltDrive, Lane::drask, compactRow, false);

    shapeFlavor = addSegmented (shaperPanel, "", layout::Control::shapeFlavor, Lane::drask,
                                {"Clip", "Tanh", "Sine", "Linear", "Cubic"}, 10, true, Label::none);
    shapeDrive =
        addKnob (shaperPanel, "Drive", layout::Control::shapeDrive, Lane::drask, standard, false);
    shapeBias =
        addKnob (shaperPanel, "Bias", layout::Control::shapeBias, Lane::drask, standard, true);
    shapeMix =
        addKnob (shaperPanel, "Mix", layout::Control::shapeMix, Lane::drask, standard, false);

    cleanupMode = addSegmented (busPanel, "", layout::Control::cleanupMode, Lane::drask,
                                {"Track", "Fixed"}, 16, false, Label::none);
    cleanupHz =
        addKnob (busPanel, "Fixed Hz", layout::Control::cleanupHz, Lane::drask, compactRow, false);
    chorusOn = addSwitch (busPanel, "Chorus", layout::Control::chorusOn, Lane::drask, {});
    chorusStereo = addSwitch (busPanel, "Stereo", layout::Control::chorusStereo, Lane::drask, {});
    chorusRate =
        addKnob (busPanel, "Rate", layout::Control::chorusRate, Lane::drask, chorusStyle, false);
    chorusDepth =
        addKnob (busPanel, "Depth", layout::Control::chorusDepth, Lane::drask, chorusStyle, false);
    chorusMix =
        addKnob (busPanel, "Mix", layout::Control::chorusMix, Lane::drask, chorusStyle, false);
    haasMs = addKnob (busPanel, "Widener", layout::Control::haasMs, Lane::drask, square, false);
    haasLevel = addKnob (busPanel, "Blend", layout::Control::haasLevel, Lane::drask, square, false);

    // Moving the cutoff changes the text on the resonance knob although the resonance stays put,
    // so a second listener on the cutoff rebuilds it. `refresh` is captured by value because it is
    // local to this method and the listener lives on. No initial update is needed: the text was
    // refreshed when the formatter was installed.
    if (auto* cutoff = processorRef.apvts.getParameter ("cutoffSemis"))
        resonanceRefresh = std::make_unique<juce::ParameterAttachment> (
            *cutoff, [this, refresh] (float) { refresh (res); });
}

void PluginEditor::buildMod()
{
    // A table of the addresses of the member pointers, with a row per source and a column per
    // destination, so that one loop can fill them all. For s = 1 and d = 2 the loop makes the knob
    // for that matrix slot and stores it in `envToRes`.
    tolvakor::ui::Knob** matrix[3][4] = {
        {&lfoToPos, &lfoToCut, &lfoToRes, &lfoToDrv},
        {&envToPos, &envToCut, &envToRes, &envToDrv},
        {&wheelToPos, &wheelToCut, &wheelToRes, &wheelToDrv},
    };
    // The two counts come from the engine while the table is fixed at 3 by 4. Raising a count
    // means adding a row or a column above, or the loop would read past the table.
    for (int s = 0; s < tolvakor::parameters::numModSources; ++s)
        for (int d = 0; d < tolvakor::parameters::numModDestinations; ++d)
            *matrix[s][d] = addKnob (modSection, "", layout::matrixControl (s, d), Lane::mod,
                                     matrixStyle, true);

    envAttack =
        addKnob (modSection, "Attack", layout::Control::envAttack, Lane::mod, standard, false);
    envDecay = addKnob (modSection, "Decay", layout::Control::envDecay, Lane::mod, standard, false);
    envSustain =
        addKnob (modSection, "Sustain", layout::Control::envSustain, Lane::mod, standard, false);
    envRelease =
        addKnob (modSection, "Release", layout::Control::envRelease, Lane::mod, standard, false);
    // Both knobs are labelled Rate because only one of them is visible at a time.
    lfoRate = addKnob (modSection, "Rate", layout::Control::lfoRate, Lane::mod, square, false);
    lfoDiv = addKnob (modSection, "Rate", layout::Control::lfoDiv, Lane::mod, square, false);
    lfoSync = addSwitch (modSection, "Sync", layout::Control::lfoSync, Lane::mod, {});
    lfoTrigger = addSegmented (modSection, "Trigger", layout::Control::lfoTrigger, Lane::mod,
                               {"Note", "Free"}, 12, true, Label::left);
    lfoShape = addSegmented (modSection, "Shape", layout::Control::lfoShape, Lane::mod,
                             {"Tri", "Saw", "Sqr", "Sin"}, 12, true, Label::left);
    ampAttack =
        addKnob (modSection, "Attack", layout::Control::ampAttack, Lane::mod, standard, false);
    ampDecay = addKnob (modSection, "Decay", layout::Control::ampDecay, Lane::mod, standard, false);
    ampSustain =
        addKnob (modSection, "Sustain", layout::Control::ampSustain, Lane::mod, standard, false);
    ampRelease =
        addKnob (modSection, "Release", layout::Control::ampRelease, Lane::mod, standard, false);
    tiltSubDb =
        addKnob (modSection, "Sub tilt", layout::Control::tiltSubDb, Lane::mod, standard, true);
    tiltDraskDb =
        addKnob (modSection, "Drask tilt", layout::Control::tiltDraskDb, Lane::mod, standard, true);
    tiltPivot =
        addKnob (modSection, "Tilt pivot", layout::Control::tiltPivot, Lane::mod, standard, false);
    // The formatter arrives after the text was first made, so the text and the cached image are
    // renewed here as in buildDrask().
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
                                                             // The two conditions are exact opposites, so one
                                                             // knob is always shown and the other hidden: a value
                                                             // of 1 shows `lfoDiv`, 0 shows `lfoRate`.
                                                             lfoDiv->setVisible (v > 0.5f);
                                                             lfoRate->setVisible (v <= 0.5f);
                                                         });
        // addKnob() made both knobs visible, so without this first call they would lie on top of
        // each other until Sync was next changed.
        lfoSyncAttachment->sendInitialUpdate();
    }
}

// No control is a target of two rules. A rule reports its own verdict without knowing of the
// others, so a shared target would receive conflicting calls.
void PluginEditor::buildGateRules()
{
    // The threshold lies between whole voice counts: 1 voice closes detune and spread, 2 open
    // them.
    addGateRule ({"uniVoices"}, [] (float v) { return v > 1.5f; }, {uniDetune, uniSpread});
    addGateRule ({"draskDrop"}, [] (float v) { return v > 0.0f; }, {draskDropMs});
    // Compared with a small margin instead of 0, so a mix of 0.04 still counts as off and 0.1
    // counts as on. Mix itself is no target, since it is what opens the rest.
    addGateRule ({"shapeMix"}, [] (float v) { return v > 0.05f; },
                 {shapeFlavor, shapeDrive, shapeBias});
    // A threshold of 0.5 separates the values 0 and 1 without relying on an exact comparison.
    addGateRule ({"chorusOn"}, [] (float v) { return v > 0.5f; },
                 {chorusRate, chorusDepth, chorusMix, chorusStereo});
    addGateRule ({"haasMs"}, [] (float v) { return v > 0.005f; }, {haasLevel});
    addGateRule ({"cleanupMode"}, [] (float v) { return v > 0.5f; }, {cleanupHz});
    // A level of -60 closes the sub's gated controls and -59.9 opens them. The vector is copied
    // into the rule, so later changes to `subGated` would not reach it.
    addGateRule (
        {"subLevel"}, [] (float v) { return v > -59.95f; }, subGated);
}

//==============================================================================
void PluginEditor::paint (juce::Graphics& g) { g.fillAll (colors::panelBackground); }

// The content is declared opaque, so the fills here must together cover all of it at any scale.
void PluginEditor::paintContent (juce::Graphics& g) const
{
    const int w = content.getWidth();
    {
        // The header and the meters row get their own colour below, over the whole of them; at
        // whole device pixels they are left out of this fill, so the readout's and the meters'
        // repaints fill their background once. (At other scales their edges blend with it.)
        const juce::Graphics::ScopedSaveState state (g);
        // The factor covers both the content's transform and the display's own scaling. A factor
        // of 2.0 equals its floor and allows the exclusions; 1.5 does not, so the panel colour is
        // then filled under the header and the meters row as well.
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        if (scale == std::floor (scale))
        {
            // The exclusions last until the end of this block, where the saved state is restored.
            // The chrome fills below need these areas back in the clip.
            g.excludeClipRegion ({0, 0, w, layout::headerHeight});
            g.excludeClipRegion (metersRow.getBounds());
        }
        g.fillAll (colors::panelBackground);
    }
    g.setColour (colors::chromeBackground);
    g.fillRect (0, 0, w, layout::headerHeight);
    // The readout's repaints share the title's rows thirty times a second; the title is laid
    // out only when the clip reaches its glyphs, which stay within a font height of its text.
    const auto reach = type::font (type::Role::productTitle).getHeight();
    // The tested span reaches one font height beyond the text on both sides. With a reach of 20
    // and a title 150 wide it starts at 28 - 20 = 8 and ends at 8 + 150 + 40 = 198. Rounding
    // outwards to whole units keeps a partly touched edge inside.
    if (g.clipRegionIntersects (juce::Rectangle<float> (28.0f - reach, 0.0f,
                                                        titleWidth + 2.0f * reach,
                                                        static_cast<float> (layout::headerHeight))
                                    .getSmallestIntegerContainer()))
        tolvakor::ui::drawTracked (g, productTitle,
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
    // getBottom() is one past a component's last row, so those rules lie just below their
    // sections, while the header's rule takes the last row of the header itself. One section's
    // bottom edge stands for its whole row.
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
    // The index picks the divider's place in the kept dashes. That store is mutable because
    // painting is const.
    for (size_t i = 0; i < draskDividers.size(); ++i)
        draskDashes.draw (g, i, draskDividers[i].from, draskDividers[i].to);
}

void PluginEditor::paintModForeground (juce::Graphics& g) const
{
    for (const auto& label : modLabels)
    {
        const auto area = label.area.toFloat();
        tolvakor::ui::drawTracked (g, label.text, area, type::Role::caption,
                                   label.accent ? colors::modAccent : colors::textLabel,
                                   juce::Justification::centredLeft);
        // The secondary text is optional and follows the main one on the same line.
        if (label.sub.isNotEmpty())
        {
            // Starts 12 units after the measured end of the main text. For an area from 20 to 220
            // and a text 60 wide, x is 92 and 128 units remain. A main text that fills the area
            // leaves a width of 0 rather than a negative one.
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

    // The text is centred vertically within 52 units, whatever height the layout gave the label.
    for (const auto& label : matrixRowLabels)
        tolvakor::ui::drawTracked (g, label.text, label.area.withHeight (52).toFloat(),
                                   type::Role::controlLabel, colors::segmentText,
                                   juce::Justification::centredLeft);

    g.setColour (colors::divider);
    // The indices start at 0 again here, which is why the mod section has its own store of dashes
    // apart from the Drask section's.
    for (size_t i = 0; i < modDividers.size(); ++i)
        modDashes.draw (g, i, modDividers[i].from, modDividers[i].to);
}

//==============================================================================
void PluginEditor::resized()
{
    // Gathers the sizes the layout depends on, computes once, then hands the result out. The
    // bounds for the content's descendants are in design units whatever the size of the window.
    layout::Inputs in;
    in.editorWidth = getWidth();
    in.editorHeight = getHeight();
    in.titleWidth = type::width (type::Role::productTitle, "TOLVAKOR");
    in.brandLinkWidth = brandLink.getWidth();

    // Controls keep the size they were made with, except the widths the layout sets; only the
    // heights of those matter to it.
    for (size_t i = 0; i < placed.size(); ++i)
        if (placed[i] != nullptr)
            in.natural.rects[i] = placed[i]->getLocalBounds();

    const auto result = layout::compute (in);

    // The content's own size never changes; only the transform follows the window. At a scale of
    // 0.5 the 1711 x 1077 canvas covers about 856 x 539 units of the editor.
    content.setBounds (0, 0, layout::designWidth, layout::designHeight);
    content.setTransform (juce::AffineTransform::scale (result.scale));
    // Kept for the next editor, whose constructor reads it to choose its opening size.
    processorRef.editorScale.store (result.scale);

    resizeHandle.setBounds (result.resizeHandle);

    using Part = layout::Part;
    // Pairs the fixed components with their places in the layout. A component added to the editor
    // needs an entry here, or it gets no bounds from this method.
    const std::pair<juce::Component*, Part> frame[] = {
        {&brandLink, Part::brand},        {&presetNavigator, Part::presets},
        {&statusFooter, Part::status},    {&outputReadout, Part::outputReadout},
        {&voiceSection, Part::voice},     {&subSection, Part::sub},
        {&draskSection, Part::drask},     {&modSection, Part::mod},
        {&masterSection, Part::master},   {&metersRow, Part::meters},
        {&spectrumMeter, Part::spectrum}, {&correlationMeter, Part::correlation},
        {&loudnessMeter, Part::loudness}, {&oscPanel, Part::osc},
        {&filterPanel, Part::filter},     {&shaperPanel, Part::shaper},
        {&busPanel, Part::bus},
    };
    // Bounds are relative to a component's parent: the meters' to the meters row, the four panels'
    // to the Drask section. The order of the table therefore does not matter.
    for (const auto& [component, part] : frame)
        component->setBounds (result.frame[part]);

    subGlow.setArea (result.subGlow);
    draskGlow.setArea (result.draskGlow);

    // Hidden controls are placed too, so switching Sync can swap the two rate knobs without a new
    // layout.
    for (size_t i = 0; i < placed.size(); ++i)
        if (placed[i] != nullptr)
            placed[i]->setBounds (result.controls.rects[i]);

    // `result` ends with this call, while the painters need the labels and dividers at any later
    // repaint, so they are copied into members.
    draskLabels = result.draskLabels;
    modLabels = result.modLabels;
    matrixColumnLabels = result.matrixColumnLabels;
    matrixRowLabels = result.matrixRowLabels;
    draskDividers = result.draskDividers;
    modDividers = result.modDividers;
}

void PluginEditor::parentHierarchyChanged()
{
    // JUCE calls this on every change of parent, also before there is a window. Without a peer
    // there is no position on screen to measure, so the method waits for a later call.
    if (fittedToDisplay || getPeer() == nullptr)
        return;
    // Set before the fitting, so that a change of hierarchy caused by the resize cannot start it
    // again. It also means that a size the user chooses later is left alone.
    fittedToDisplay = true;

    // What the window around the editor adds (title bar, borders); nothing in most hosts.
    const auto* top = getTopLevelComponent();
    const auto window = top->getScreenBounds();
    const auto own = getScreenBounds();
    // The order is top, left, bottom, right. A window starting at y = 100 around an editor
    // starting at y = 130 gives a top of 30. An editor that is its own top-level component gives 0
    // on all sides, and the clamps keep out negative borders.
    const juce::BorderSize<int> chrome (juce::jmax (0, own.getY() - window.getY()),
                                        juce::jmax (0, own.getX() - window.getX()),
                                        juce::jmax (0, window.getBottom() - own.getBottom()),
                                        juce::jmax (0, window.getRight() - own.getRight()));

    // Without a display to measure against, the editor keeps its size. The user area leaves out
    // parts the system reserves, such as a taskbar.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window))
        fitTo (display->userArea, chrome);
}

void PluginEditor::fitTo (juce::Rectangle<int> userArea, juce::BorderSize<int> chrome)
{
    // The current scale is taken from the width alone, measured against the design width.
    const auto scale = static_cast<float> (getWidth()) / static_cast<float> (layout::designWidth);
    const auto fitted = tolvakor::ui::editorSize::fittingScale (scale, userArea, chrome);
    // This method only shrinks: if the current scale is 1.0 and 0.8 is the largest that fits, the
    // editor becomes about 1369 x 862; if 1.2 would fit, nothing happens.
    if (fitted >= scale)
        return;
    const auto size = tolvakor::ui::editorSize::forScale (fitted);
    // Leads to resized(), which lays everything out again and stores the smaller scale in the
    // processor.
    setSize (size.x, size.y);
}

//==============================================================================
void PluginEditor::timerCallback()
{
    // Modulation rings: repaint a knob only when its ring visibly moves, or appears or goes.
    tolvakor::ui::Knob* const ringed[] = {draskPos, cutoffSemis, res, shapeDrive};
    // The position in `ringed` is also the index into the processor's `modDisplay`, so both must
    // keep the same order: position, cutoff, resonance, drive.
    for (size_t i = 0; i < 4; ++i)
    {
        auto* knob = ringed[i];
        // Relaxed loads are enough because each depth is used on its own and guards no other data.
        const auto value =
            juce::jlimit (-1.0f, 1.0f, processorRef.modDisplay[i].load (std::memory_order_relaxed));
        const auto old = knob->modulationDepth;
        // `old` is the depth last drawn, not the one last read, so slow drift adds up: at 0.0008
        // per tick the third tick reaches 0.0024 and repaints. The second test catches a small
        // step to or from exactly 0, such as 0.001 to 0, which the first would skip and leave a
        // trace of the ring.
        if (std::abs (value - old) >= ringStep || ((value == 0.0f) != (old == 0.0f)))
        {
            knob->modulationDepth = value;
            knob->repaint();
        }
    }

    // Copied once per tick, so both glows and the note subtitle work from the same snapshot.
    MeterFeed::Snapshot snapshot;
    processorRef.meterFeed.copySnapshot (snapshot);

    // A glow repaints only the rows it lights or lit, and only while it changes.
    if (subGlow.advance (snapshot.scopeSub))
        subSection.repaint (subGlow.changedRegion().getIntersection (subSection.getLocalBounds()));
    // advance() has to run first, since it decides whether there is anything to repaint and the
    // changed region is read only after it. The region is cut to the section's own bounds.
    if (draskGlow.advance (snapshot.scopeDrask))
        draskSection.repaint (
            draskGlow.changedRegion().getIntersection (draskSection.getLocalBounds()));

    // The subtitle is rebuilt only when the note differs from the one last shown, not at every
    // tick.
    if (snapshot.currentNote != lastNote)
    {
        lastNote = snapshot.currentNote;
        voiceSection.setSubtitle (tolvakor::ui::noteSubtitle (lastNote));
    }
}
