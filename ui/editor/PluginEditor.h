#pragma once

#include "plugin/PluginProcessor.h"
#include "ui/controls/Knob.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ToggleSwitch.h"
#include "ui/editor/BrandLink.h"
#include "ui/editor/EditorLayout.h"
#include "ui/editor/EditorSize.h"
#include "ui/editor/FrameClock.h"
#include "ui/editor/Panel.h"
#include "ui/editor/ResizeHandle.h"
#include "ui/editor/Section.h"
#include "ui/editor/TooltipHost.h"
#include "ui/header/PresetNavigator.h"
#include "ui/header/StatusFooter.h"
#include "ui/theme/TolvakorLookAndFeel.h"
#include "ui/theme/Typography.h"
#include "ui/views/CorrelationMeter.h"
#include "ui/views/NoteLoudnessMeter.h"
#include "ui/views/SpectrumMeter.h"
#include "ui/views/TitleReadout.h"
#include "ui/views/WaveGlow.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

// The product's editor: one canvas of 1711 x 1077 design pixels, scaled as a whole to the
// window, with a header, five titled sections of controls bound to every parameter and a row
// of meters. Its tick moves the modulation rings, the wave glows and the VOICE subtitle. That
// tick and the meters' and the readout's are paced by the window's refresh through one frame
// clock, so an editor at rest adds no wake-ups of its own.
class PluginEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    using Section = tolvakor::ui::Section;
    using Panel = tolvakor::ui::Panel;
    using ResizeHandle = tolvakor::ui::ResizeHandle;
    using BrandLink = tolvakor::ui::BrandLink;
    using GroupLabel = tolvakor::ui::layout::GroupLabel;
    using Divider = tolvakor::ui::layout::Divider;

    // Watches parameters and opens its targets' gates while the predicate holds for any of
    // their last values.
    struct GateRule
    {
        std::vector<std::unique_ptr<juce::ParameterAttachment>> attachments;
        std::vector<float> values;
        std::function<bool (float)> predicate;
        std::vector<tolvakor::ui::Gateable*> targets;
    };

    explicit PluginEditor (PluginProcessor& processor);
    ~PluginEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // The first time the editor is on screen it shrinks, if it must, to fit the display it
    // opened on.
    void parentHierarchyChanged() override;

    // Shrinks the editor to the largest scale that fits in `userArea` with `chrome` (what its
    // window adds around it); a scale that fits is kept.
    void fitTo (juce::Rectangle<int> userArea, juce::BorderSize<int> chrome);

    // The 33 ms tick, reachable by tests so that none has to wait for a real timer.
    void timerCallback() override;

    static constexpr int tickRateHz = 30;

    PluginProcessor& processorRef;
    tolvakor::ui::editorSize::Constrainer sizeConstrainer;
    juce::SharedResourcePointer<tolvakor::ui::TolvakorLookAndFeel> lookAndFeel;
    tolvakor::ui::TooltipHost tooltipHost;
    Panel content;
    ResizeHandle resizeHandle;
    BrandLink brandLink;
    tolvakor::ui::WaveGlow subGlow, draskGlow;
    Section voiceSection, subSection, draskSection, modSection, masterSection;
    juce::Component metersRow;
    tolvakor::ui::TitleReadout outputReadout;
    tolvakor::ui::PresetNavigator presetNavigator;
    tolvakor::ui::StatusFooter statusFooter;
    tolvakor::ui::SpectrumMeter spectrumMeter;
    tolvakor::ui::CorrelationMeter correlationMeter;
    tolvakor::ui::NoteLoudnessMeter loudnessMeter;
    juce::Component oscPanel, filterPanel, shaperPanel, busPanel;
    juce::OwnedArray<tolvakor::ui::Knob> knobs;
    juce::OwnedArray<tolvakor::ui::SegmentedControl> segmenteds;
    juce::OwnedArray<tolvakor::ui::ToggleSwitch> switches;
    juce::OwnedArray<GateRule> gateRules;
    std::unique_ptr<juce::ParameterAttachment> resonanceRefresh;
    std::unique_ptr<juce::ParameterAttachment> lfoSyncAttachment;
    std::vector<GroupLabel> draskLabels, modLabels;
    std::vector<Divider> draskDividers, modDividers;
    // The dividers' dashes, kept between paints.
    mutable tolvakor::ui::DashedLines draskDashes, modDashes;
    std::vector<GroupLabel> matrixColumnLabels, matrixRowLabels;
    tolvakor::ui::FrameClock frameClock;
    // Calls the frame clock at every refresh of the display the editor is on; nothing while
    // the editor is not on screen.
    juce::VBlankAttachment refreshAttachment {this, [this] { frameClock.frame(); }};
    int lastNote = -2;
    bool fittedToDisplay = false;

    static constexpr const char* productTitle = "TOLVAKOR";
    // The title's width in the header, measured once.
    const float titleWidth =
        tolvakor::ui::type::width (tolvakor::ui::type::Role::productTitle, productTitle);

    // One pointer per control, named after its parameter.
    tolvakor::ui::SegmentedControl* mode = nullptr;
    tolvakor::ui::ToggleSwitch* glideLegato = nullptr;
    tolvakor::ui::Knob* glideTime = nullptr;
    tolvakor::ui::Knob* bendRange = nullptr;
    tolvakor::ui::Knob* velocity = nullptr;
    tolvakor::ui::Knob* outTrim = nullptr;
    tolvakor::ui::ToggleSwitch* softClipOn = nullptr;
    tolvakor::ui::SegmentedControl* subWave = nullptr;
    tolvakor::ui::SegmentedControl* subOct = nullptr;
    tolvakor::ui::Knob* subLevel = nullptr;
    tolvakor::ui::Knob* subDrive = nullptr;
    tolvakor::ui::Knob* subRelOfs = nullptr;
    tolvakor::ui::Knob* knock = nullptr;
    tolvakor::ui::Knob* draskPos = nullptr;
    tolvakor::ui::Knob* uniVoices = nullptr;
    tolvakor::ui::Knob* uniDetune = nullptr;
    tolvakor::ui::Knob* uniSpread = nullptr;
    tolvakor::ui::Knob* draskLevel = nullptr;
    tolvakor::ui::Knob* draskDrop = nullptr;
    tolvakor::ui::Knob* draskDropMs = nullptr;
    tolvakor::ui::Knob* cutoffSemis = nullptr;
    tolvakor::ui::Knob* res = nullptr;
    tolvakor::ui::Knob* keytrack = nullptr;
    tolvakor::ui::Knob* fltDrive = nullptr;
    tolvakor::ui::SegmentedControl* shapeFlavor = nullptr;
    tolvakor::ui::Knob* shapeDrive = nullptr;
    tolvakor::ui::Knob* shapeBias = nullptr;
    tolvakor::ui::Knob* shapeMix = nullptr;
    tolvakor::ui::SegmentedControl* cleanupMode = nullptr;
    tolvakor::ui::Knob* cleanupHz = nullptr;
    tolvakor::ui::ToggleSwitch* chorusOn = nullptr;
    tolvakor::ui::ToggleSwitch* chorusStereo = nullptr;
    tolvakor::ui::Knob* chorusRate = nullptr;
    tolvakor::ui::Knob* chorusDepth = nullptr;
    tolvakor::ui::Knob* chorusMix = nullptr;
    tolvakor::ui::Knob* haasMs = nullptr;
    tolvakor::ui::Knob* haasLevel = nullptr;
    tolvakor::ui::Knob* lfoToPos = nullptr;
    tolvakor::ui::Knob* lfoToCut = nullptr;
    tolvakor::ui::Knob* lfoToRes = nullptr;
    tolvakor::ui::Knob* lfoToDrv = nullptr;
    tolvakor::ui::Knob* envToPos = nullptr;
    tolvakor::ui::Knob* envToCut = nullptr;
    tolvakor::ui::Knob* envToRes = nullptr;
    tolvakor::ui::Knob* envToDrv = nullptr;
    tolvakor::ui::Knob* wheelToPos = nullptr;
    tolvakor::ui::Knob* wheelToCut = nullptr;
    tolvakor::ui::Knob* wheelToRes = nullptr;
    tolvakor::ui::Knob* wheelToDrv = nullptr;
    tolvakor::ui::Knob* envAttack = nullptr;
    tolvakor::ui::Knob* envDecay = nullptr;
    tolvakor::ui::Knob* envSustain = nullptr;
    tolvakor::ui::Knob* envRelease = nullptr;
    tolvakor::ui::Knob* lfoRate = nullptr;
    tolvakor::ui::Knob* lfoDiv = nullptr;
    tolvakor::ui::ToggleSwitch* lfoSync = nullptr;
    tolvakor::ui::SegmentedControl* lfoTrigger = nullptr;
    tolvakor::ui::SegmentedControl* lfoShape = nullptr;
    tolvakor::ui::Knob* ampAttack = nullptr;
    tolvakor::ui::Knob* ampDecay = nullptr;
    tolvakor::ui::Knob* ampSustain = nullptr;
    tolvakor::ui::Knob* ampRelease = nullptr;
    tolvakor::ui::Knob* tiltSubDb = nullptr;
    tolvakor::ui::Knob* tiltDraskDb = nullptr;
    tolvakor::ui::Knob* tiltPivot = nullptr;

    // Wave, Octave, Saturation and Rel offset: what the sub's level rule opens and closes.
    std::vector<tolvakor::ui::Gateable*> subGated;

    // Every control by its slot in the layout, filled as the controls are made: a control is
    // made for a slot, so the layout has a place for each.
    std::array<juce::Component*, static_cast<size_t> (tolvakor::ui::layout::Control::count)>
        placed {};

private:
    tolvakor::ui::Knob* addKnob (juce::Component& parent, const juce::String& label,
                                 tolvakor::ui::layout::Control control, tolvakor::ui::Lane lane,
                                 tolvakor::ui::KnobStyle style, bool bipolar);
    tolvakor::ui::ToggleSwitch* addSwitch (juce::Component& parent, const juce::String& label,
                                           tolvakor::ui::layout::Control control,
                                           tolvakor::ui::Lane lane,
                                           std::optional<tolvakor::ui::Lane> accent);
    tolvakor::ui::SegmentedControl*
    addSegmented (juce::Component& parent, const juce::String& label,
                  tolvakor::ui::layout::Control control, tolvakor::ui::Lane lane,
                  juce::StringArray options, int padding, bool compact,
                  tolvakor::ui::SegmentedControl::Label labelMode);
    void addGateRule (std::vector<juce::String> ids, std::function<bool (float)> predicate,
                      std::vector<tolvakor::ui::Gateable*> targets);

    void buildVoice();
    void buildMaster();
    void buildSub();
    void buildDrask();
    void buildMod();
    void buildGateRules();

    void paintContent (juce::Graphics& g) const;
    void paintRules (juce::Graphics& g) const;
    void paintDraskForeground (juce::Graphics& g) const;
    void paintModForeground (juce::Graphics& g) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
