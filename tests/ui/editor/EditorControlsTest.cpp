/*
 * Checks the editor's controls against tables: which control each parameter has, when it is open
 * or dimmed, and what text it shows. Most tests set a parameter through the rig and then read the
 * control's state, so they cover the path from parameter to editor; the click tests go the other
 * way, from a mouse press to the parameter. The tables repeat the expected values by hand, so a
 * new or restyled control needs its row changed here as well.
 */
#include "ui/editor/EditorRig.h"

#include "engine/Parameters.h"
#include "ui/editor/MouseEvents.h"
#include "ui/editor/Tooltips.h"

#include <set>

namespace
{
using namespace tolvakor;
using tolvakor::testing::mouseEvent;
using ui::Lane;

// Selects which control class a row is cast to and which of the row's fields are compared.
enum class Kind
{
    knob,
    segmented,
    toggle
};

struct Row
{
    // The parameter id, which is also the control's component name and the key of its tooltip.
    const char* id;
    Kind kind;
    Lane lane;
    // Compared for knobs only; the other kinds carry the all-zero style as a filler.
    ui::KnobStyle style;
    // The name of the component that directly holds the control. It can differ from the lane:
    // softClipOn sits in master but has the voice lane.
    const char* parent;
    // Compared for knobs only, like the style.
    bool bipolar;
};

constexpr ui::KnobStyle none {0, 0, 0, 0}, hero {88, 96, 10, 0}, standard {56, 70, 10, 0},
    square {56, 56, 10, 0}, chorus {44, 46, 10, 0}, compactRow {44, 44, 0, 2},
    matrix {46, 52, 4, 1};

// Every parameter's control: its kind, lane, knob style, parent and whether it is bipolar.
const Row rows[] = {
    {"mode", Kind::segmented, Lane::voice, none, "voice", false},
    {"glideLegato", Kind::toggle, Lane::voice, none, "voice", false},
    {"glideTime", Kind::knob, Lane::voice, standard, "voice", false},
    {"bendRange", Kind::knob, Lane::voice, standard, "voice", false},
    {"velocity", Kind::knob, Lane::voice, standard, "voice", false},
    {"outTrim", Kind::knob, Lane::master, hero, "master", true},
    {"softClipOn", Kind::toggle, Lane::voice, none, "master", false}, // drawn in the voice accent
    {"subWave", Kind::segmented, Lane::sub, none, "sub", false},
    {"subOct", Kind::segmented, Lane::sub, none, "sub", false},
    {"subLevel", Kind::knob, Lane::sub, standard, "sub", false},
    {"subDrive", Kind::knob, Lane::sub, standard, "sub", false},
    {"subRelOfs", Kind::knob, Lane::sub, standard, "sub", false},
    {"knock", Kind::knob, Lane::sub, standard, "sub", false},
    {"draskPos", Kind::knob, Lane::drask, hero, "osc", false},
    {"uniVoices", Kind::knob, Lane::drask, compactRow, "osc", false},
    {"uniDetune", Kind::knob, Lane::drask, compactRow, "osc", false},
    {"uniSpread", Kind::knob, Lane::drask, compactRow, "osc", false},
    {"draskLevel", Kind::knob, Lane::drask, compactRow, "osc", false},
    {"draskDrop", Kind::knob, Lane::drask, compactRow, "osc", false},
    {"draskDropMs", Kind::knob, Lane::drask, compactRow, "osc", false},
    {"cutoffSemis", Kind::knob, Lane::drask, hero, "filter", true},
    {"res", Kind::knob, Lane::drask, compactRow, "filter", false},
    {"keytrack", Kind::knob, Lane::drask, compactRow, "filter", false},
    {"fltDrive", Kind::knob, Lane::drask, compactRow, "filter", false},
    {"shapeFlavor", Kind::segmented, Lane::drask, none, "shaper", false},
    {"shapeDrive", Kind::knob, Lane::drask, standard, "shaper", false},
    {"shapeBias", Kind::knob, Lane::drask, standard, "shaper", true},
    {"shapeMix", Kind::knob, Lane::drask, standard, "shaper", false},
    {"cleanupMode", Kind::segmented, Lane::drask, none, "bus", false},
    {"cleanupHz", Kind::knob, Lane::drask, compactRow, "bus", false},
    {"chorusOn", Kind::toggle, Lane::drask, none, "bus", false},
    {"chorusStereo", Kind::toggle, Lane::drask, none, "bus", false},
    {"chorusRate", Kind::knob, Lane::drask, chorus, "bus", false},
    {"chorusDepth", Kind::knob, Lane::drask, chorus, "bus", false},
    {"chorusMix", Kind::knob, Lane::drask, chorus, "bus", false},
    {"haasMs", Kind::knob, Lane::drask, square, "bus", false},
    {"haasLevel", Kind::knob, Lane::drask, square, "bus", false},
    {"lfoToPos", Kind::knob, Lane::mod, matrix, "mod", true},
    {"lfoToCut", Kind::knob, Lane::mod, matrix, "mod", true},
    {"lfoToRes", Kind::knob, Lane::mod, matrix, "mod", true},
    {"lfoToDrv", Kind::knob, Lane::mod, matrix, "mod", true},
    {"envToPos", Kind::knob, Lane::mod, matrix, "mod", true},
    {"envToCut", Kind::knob, Lane::mod, matrix, "mod", true},
    {"envToRes", Kind::knob, Lane::mod, matrix, "mod", true},
    {"envToDrv", Kind::knob, Lane::mod, matrix, "mod", true},
    {"wheelToPos", Kind::knob, Lane::mod, matrix, "mod", true},
    {"wheelToCut", Kind::knob, Lane::mod, matrix, "mod", true},
    {"wheelToRes", Kind::knob, Lane::mod, matrix, "mod", true},
    {"wheelToDrv", Kind::knob, Lane::mod, matrix, "mod", true},
    {"envAttack", Kind::knob, Lane::mod, standard, "mod", false},
    {"envDecay", Kind::knob, Lane::mod, standard, "mod", false},
    {"envSustain", Kind::knob, Lane::mod, standard, "mod", false},
    {"envRelease", Kind::knob, Lane::mod, standard, "mod", false},
    {"lfoRate", Kind::knob, Lane::mod, square, "mod", false},
    {"lfoDiv", Kind::knob, Lane::mod, square, "mod", false},
    {"lfoSync", Kind::toggle, Lane::mod, none, "mod", false},
    {"lfoTrigger", Kind::segmented, Lane::mod, none, "mod", false},
    {"lfoShape", Kind::segmented, Lane::mod, none, "mod", false},
    {"ampAttack", Kind::knob, Lane::mod, standard, "mod", false},
    {"ampDecay", Kind::knob, Lane::mod, standard, "mod", false},
    {"ampSustain", Kind::knob, Lane::mod, standard, "mod", false},
    {"ampRelease", Kind::knob, Lane::mod, standard, "mod", false},
    {"tiltSubDb", Kind::knob, Lane::mod, standard, "mod", true},
    {"tiltDraskDb", Kind::knob, Lane::mod, standard, "mod", true},
    {"tiltPivot", Kind::knob, Lane::mod, standard, "mod", false},
};

using EditorControls = tolvakor::testing::EditorRig;

TEST_F (EditorControls, everyParameterHasExactlyOneControlOfItsKindLaneAndStyle)
{
    // The three lists below add up to the same number, 53 + 7 + 5 = 65, so a control added without
    // a row fails here.
    ASSERT_EQ (std::size (rows), 65u);
    EXPECT_EQ (editor->knobs.size(), 53);
    EXPECT_EQ (editor->segmenteds.size(), 7);
    EXPECT_EQ (editor->switches.size(), 5);

    // A multiset keeps duplicates, so two controls made for one parameter give a count of 2
    // instead of hiding behind one name.
    std::multiset<juce::String> names;
    for (auto* c : editor->knobs)
        names.insert (c->getName());
    for (auto* c : editor->segmenteds)
        names.insert (c->getName());
    for (auto* c : editor->switches)
        names.insert (c->getName());

    // Walks the parameter list rather than the table, so a parameter with no control fails even if
    // its row was forgotten too.
    for (const auto* id : parameters::allIds)
        EXPECT_EQ (names.count (id), 1u) << id;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto* c = control (row.id);
        ASSERT_NE (c, nullptr);
        ASSERT_NE (c->getParentComponent(), nullptr);
        EXPECT_EQ (c->getParentComponent()->getName(), row.parent);
        // A cached image exists only when the control is buffered, so that repainting what lies
        // around it need not draw the control again.
        EXPECT_NE (c->getCachedComponentImage(), nullptr);

        // Looked up once and compared with the control's own tooltip in each branch, so an empty
        // text cannot pass as a match.
        const auto tip = ui::tooltips::forId (row.id);
        EXPECT_TRUE (tip.isNotEmpty());
        switch (row.kind)
        {
            case Kind::knob:
            {
                // The cast is the check of the kind: a control of another class gives null and
                // ends the test before its fields are read.
                auto* knob = dynamic_cast<ui::Knob*> (c);
                ASSERT_NE (knob, nullptr);
                EXPECT_EQ (knob->lane, row.lane);
                EXPECT_EQ (knob->style.dial, row.style.dial);
                EXPECT_EQ (knob->style.cell, row.style.cell);
                EXPECT_EQ (knob->style.gap, row.style.gap);
                EXPECT_EQ (knob->style.layout, row.style.layout);
                EXPECT_EQ (knob->bipolar, row.bipolar);
                // Compares pointers, so the knob must be bound to this processor's own parameter
                // object and not merely to one with an equal value.
                EXPECT_EQ (knob->parameter, processor.apvts.getParameter (row.id));
                EXPECT_EQ (knob->getTooltip(), tip);
                break;
            }
            case Kind::segmented:
            {
                auto* segmented = dynamic_cast<ui::SegmentedControl*> (c);
                ASSERT_NE (segmented, nullptr);
                EXPECT_EQ (segmented->lane, row.lane);
                EXPECT_EQ (segmented->parameter, processor.apvts.getParameter (row.id));
                EXPECT_EQ (segmented->getTooltip(), tip);
                break;
            }
            case Kind::toggle:
            {
                auto* toggle = dynamic_cast<ui::ToggleSwitch*> (c);
                ASSERT_NE (toggle, nullptr);
                EXPECT_EQ (toggle->lane, row.lane);
                EXPECT_EQ (toggle->parameter, processor.apvts.getParameter (row.id));
                EXPECT_EQ (toggle->getTooltip(), tip);
                break;
            }
        }
    }

    // The cutoff is bipolar but passes through 0 freely.
    EXPECT_TRUE (editor->cutoffSemis->slider.resetToZero);
    EXPECT_FALSE (editor->cutoffSemis->slider.snapToZero);
    EXPECT_TRUE (editor->tiltSubDb->slider.snapToZero);
}

TEST_F (EditorControls, theSubGatedControlsAreWaveOctaveSaturationAndRelOffset)
{
    // Knobs and segmented controls are held through their common base, and comparing vectors also
    // fixes the order in which they are listed.
    const std::vector<ui::Gateable*> expected {editor->subWave, editor->subOct, editor->subDrive,
                                               editor->subRelOfs};
    EXPECT_EQ (editor->subGated, expected);
}

// Reads the gate flag from whichever of the three control classes this is. A null pointer fails
// all the casts as well, so a misspelled id ends in the failure below rather than a crash.
bool isOpen (juce::Component* c)
{
    if (auto* k = dynamic_cast<ui::Knob*> (c))
        return k->gateOpen;
    if (auto* s = dynamic_cast<ui::SegmentedControl*> (c))
        return s->gateOpen;
    if (auto* t = dynamic_cast<ui::ToggleSwitch*> (c))
        return t->gateOpen;
    ADD_FAILURE() << "not a gated control";
    return false;
}

TEST_F (EditorControls, gateRulesOpenTheirTargetsOnlyWhenTheyAreHeard)
{
    struct Case
    {
        // The parameter whose value decides the gate.
        const char* watched;
        float value;
        // The controls that must all share the expected state once the watched value is set.
        std::vector<const char*> targets;
        bool open;
    };
    // Rules come as a closed value followed by the nearest open one, which pins the threshold:
    // subLevel is closed at -60 and open at -59.9, and draskDrop opens at 0.01 already. Values are
    // not reset between cases, so each case relies only on its own watched parameter.
    const Case cases[] = {
        {"uniVoices", 1.0f, {"uniDetune", "uniSpread"}, false},
        {"uniVoices", 2.0f, {"uniDetune", "uniSpread"}, true},
        {"draskDrop", 0.0f, {"draskDropMs"}, false},
        {"draskDrop", 0.01f, {"draskDropMs"}, true},
        {"shapeMix", 0.0f, {"shapeFlavor", "shapeDrive", "shapeBias"}, false},
        {"shapeMix", 0.1f, {"shapeFlavor", "shapeDrive", "shapeBias"}, true},
        {"chorusOn", 0.0f, {"chorusRate", "chorusDepth", "chorusMix", "chorusStereo"}, false},
        {"chorusOn", 1.0f, {"chorusRate", "chorusDepth", "chorusMix", "chorusStereo"}, true},
        {"haasMs", 0.0f, {"haasLevel"}, false},
        {"haasMs", 0.01f, {"haasLevel"}, true},
        {"cleanupMode", 0.0f, {"cleanupHz"}, false},
        {"cleanupMode", 1.0f, {"cleanupHz"}, true},
        {"subLevel", -60.0f, {"subWave", "subOct", "subDrive", "subRelOfs"}, false},
        {"subLevel", -59.9f, {"subWave", "subOct", "subDrive", "subRelOfs"}, true},
        {"subLevel", -6.0f, {"subWave", "subOct", "subDrive", "subRelOfs"}, true},
    };
    for (const auto& c : cases)
    {
        // The gates are read straight after this call, so the rule must have run by the time it
        // returns.
        set (c.watched, c.value);
        for (const auto* target : c.targets)
            EXPECT_EQ (isOpen (control (target)), c.open)
                << c.watched << " = " << c.value << ": " << target;
    }
}

TEST_F (EditorControls, theDefaultStateStartsWithTheRulesApplied)
{
    // Defaults: one voice, no drop, full shaper mix, chorus off, no widener, cleanup tracking,
    // sub at -6 dB.
    const std::pair<const char*, bool> expected[] = {
        {"uniDetune", false}, {"uniSpread", false},    {"draskDropMs", false},
        {"shapeDrive", true}, {"chorusStereo", false}, {"chorusRate", false},
        {"haasLevel", false}, {"cleanupHz", false},    {"subWave", true},
    };
    // Nothing was set beforehand, so these states can only come from the editor applying its rules
    // while it is built. A rule that waited for the first change would leave uniDetune open here.
    for (const auto& [id, open] : expected)
        EXPECT_EQ (isOpen (control (id)), open) << id;
}

TEST_F (EditorControls, levelAndKnockAreNeverGated)
{
    // Puts four rules in their closed state together, so the controls checked next would show it
    // if one of them were a target.
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
             {"subLevel", -60.0f}, {"uniVoices", 1.0f}, {"shapeMix", 0.0f}, {"chorusOn", 0.0f}})
        set (id, value);
    // subLevel and chorusOn drive gates themselves. If they were dimmed by their own rule, they
    // could not be used to open it again, since a dimmed switch ignores clicks.
    for (const auto* id : {"subLevel", "knock", "draskLevel", "outTrim", "softClipOn", "chorusOn"})
        EXPECT_TRUE (isOpen (control (id))) << id;
}

TEST_F (EditorControls, aDimmedSwitchIgnoresClicksAndAnOpenOneToggles)
{
    auto* stereo = editor->chorusStereo;
    set ("chorusOn", 0.0f);
    stereo->mouseDown (mouseEvent (*stereo, {10.0f, 10.0f}));
    // The press must be dropped, not kept for later: had it taken effect, the second press would
    // turn the value back to 0 instead of 1.
    EXPECT_EQ (get ("chorusStereo"), 0.0f);

    set ("chorusOn", 1.0f);
    // The press alone toggles the switch; no release is sent.
    stereo->mouseDown (mouseEvent (*stereo, {10.0f, 10.0f}));
    EXPECT_EQ (get ("chorusStereo"), 1.0f);
}

TEST_F (EditorControls, syncSwapsTheTwoRateKnobsInOnePlace)
{
    set ("lfoSync", 1.0f);
    EXPECT_TRUE (editor->lfoDiv->isVisible());
    EXPECT_FALSE (editor->lfoRate->isVisible());
    // Taken while lfoDiv is the visible one, to compare with both knobs after the swap.
    const auto bounds = editor->lfoDiv->getBounds();

    set ("lfoSync", 0.0f);
    EXPECT_FALSE (editor->lfoDiv->isVisible());
    EXPECT_TRUE (editor->lfoRate->isVisible());
    EXPECT_EQ (editor->lfoRate->getBounds(), bounds);
    // The hidden knob keeps the shared place as well, so switching only changes visibility and
    // needs no new layout.
    EXPECT_EQ (editor->lfoDiv->getBounds(), bounds);
}

TEST_F (EditorControls, movingTheCutoffRenamesTheResonanceIntervalWithoutTouchingIt)
{
    // Seven semitones make a perfect fifth, and both the cutoff and the resonance knob name it.
    set ("cutoffSemis", 7.0f);
    EXPECT_EQ (editor->res->readoutText, "P5");
    EXPECT_EQ (editor->cutoffSemis->valueText, "+7 st");
    EXPECT_EQ (editor->cutoffSemis->readoutText, "P5");
    // Read back after the first move, so the comparison below isolates what the second move does
    // to the resonance.
    const auto resonance = get ("res");

    // Halfway between two semitones the two texts differ: the value reads +2 while the interval is
    // named as three semitones, a minor third.
    set ("cutoffSemis", 2.5f);
    EXPECT_EQ (editor->res->readoutText, "m3");
    EXPECT_EQ (editor->cutoffSemis->valueText, "+2 st");
    EXPECT_EQ (get ("res"), resonance);

    // Rounds to zero and must lose its sign, so the text is not -0.
    set ("cutoffSemis", -0.3f);
    EXPECT_EQ (editor->cutoffSemis->valueText, "0 st");
}

TEST_F (EditorControls, knobsShowTheirOwnTexts)
{
    struct Case
    {
        const char* id;
        float value;
        // The readout has no such exception: an empty readout in the table means the knob must
        // show none.
        const char* valueText; // empty: not checked
        const char* readout;
    };
    // The pairs sit on either side of a change. The draskPos name changes between 16.6 and 16.7
    // and again between 83.3 and 83.4. For draskDrop the decimal is dropped from 10 up, judged on
    // the unrounded value, so 9.96 still reads +10.0.
    const Case cases[] = {
        {"draskPos", 16.6f, "", "saw"},       {"draskPos", 16.7f, "", "fold"},
        {"draskPos", 83.3f, "", "square"},    {"draskPos", 83.4f, "", "tri"},
        {"draskDrop", 9.96f, "+10.0 st", ""}, {"draskDrop", 10.0f, "+10 st", ""},
        {"draskDrop", 0.0f, "0.0 st", ""},    {"tiltPivot", 45.0f, "", "A2"},
        {"tiltPivot", 60.0f, "", "C4"},
    };
    for (const auto& c : cases)
    {
        set (c.id, c.value);
        auto* knob = dynamic_cast<ui::Knob*> (control (c.id));
        // Goes through juce::String because comparing the bare pointers would not compare the
        // text.
        if (juce::String (c.valueText).isNotEmpty())
        {
            EXPECT_EQ (knob->valueText, c.valueText) << c.id << " " << c.value;
        }
        EXPECT_EQ (knob->readoutText, c.readout) << c.id << " " << c.value;
    }
}

TEST_F (EditorControls, steppedKnobsTakeTwentyFourPixelsPerValue)
{
    // 168 is 7 * 24 and 480 is 20 * 24, so the drag length grows with the number of steps. The
    // continuous glideTime has 200 whatever its range.
    EXPECT_EQ (editor->uniVoices->slider.getMouseDragSensitivity(), 168);
    EXPECT_EQ (editor->lfoDiv->slider.getMouseDragSensitivity(), 480);
    EXPECT_EQ (editor->glideTime->slider.getMouseDragSensitivity(), 200);
}

TEST_F (EditorControls, aSegmentClickSetsTheVoiceMode)
{
    auto* mode = editor->mode;
    // Segments count from 0, so index 1 is the second one, and its centre is a point that surely
    // hits it.
    const auto legato = mode->segmentBounds (1).getCentre();
    mode->mouseDown (mouseEvent (*mode, legato));
    EXPECT_EQ (get ("mode"), 1.0f);
    // The highlighted segment must follow the parameter in the same call, without a timer tick.
    EXPECT_EQ (mode->selected, 1);
}
} // namespace
