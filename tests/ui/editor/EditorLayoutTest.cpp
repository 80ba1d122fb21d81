/*
 * Pins the editor's layout to exact integer rectangles: inputs go into one compute call, and the
 * placements, captions, dividers, glows, scale and resize handle that come out are compared with
 * literal values. The fixture computes a baseline from unmodified inputs. Tests that study a
 * change edit their own inputs, run compute again and hold the outcome against that baseline or
 * against worked numbers. The tables name their entries, which `at` looks up; the last two tests
 * use no fixture and walk the slots by index, tying the order of the slots to the tables of ids.
 */
#include "ui/editor/EditorLayout.h"

#include "engine/Parameters.h"
#include "ui/editor/DesignInputs.h"
#include "ui/theme/ThemeResources.h"

#include <gtest/gtest.h>

namespace
{
using namespace tolvakor;
using Rect = juce::Rectangle<int>;
using tolvakor::testing::at;
using ui::layout::Divider;

// One row of an expectation table: the name that `at` looks up and the rectangle that must be
// stored under it.
struct Expected
{
    const char* name;
    Rect bounds;
};

// GoogleTest builds a new fixture object for each test, so each one computes its own `result` and
// cannot disturb another's.
class EditorLayout : public ::testing::Test
{
protected:
    // Keeps the fonts loaded across the many width measurements.
    juce::SharedResourcePointer<ui::ThemeResources> theme;
    // Members are constructed in declaration order, so this has to stay below `theme`: the text is
    // measured while the fonts are held.
    ui::layout::Result result = ui::layout::compute (tolvakor::testing::designInputs());
};

// The text-derived sizes with the embedded JetBrains Mono cuts, measured in this framework.
TEST_F (EditorLayout, textSizedControlsTakeTheFontsWidths)
{
    const auto in = tolvakor::testing::designInputs();
    // Two numbers make a rectangle of that width and height at the origin, so comparing whole
    // rectangles also demands that a natural size carries no position.
    const Expected sizes[] = {
        {"mode", {154, 56}},        {"glideLegato", {137, 21}}, {"subWave", {128, 56}},
        {"subOct", {117, 56}},      {"softClipOn", {107, 21}},  {"shapeFlavor", {253, 27}},
        {"cleanupMode", {132, 31}}, {"chorusOn", {100, 21}},    {"lfoSync", {85, 21}},
        {"lfoTrigger", {158, 27}},  {"lfoShape", {234, 27}},
    };
    for (const auto& e : sizes)
        EXPECT_EQ (at (in.natural, e.name), e.bounds) << e.name;
    // The frame test expects the same 94 as the width of the brand part.
    EXPECT_EQ (in.brandLinkWidth, 94);
}

TEST_F (EditorLayout, frameMatchesTheDesign)
{
    // Nested parts count from their parent's corner, not from the editor's: osc has y 55 inside
    // drask, which starts at 244, so it lies at 299 in the design.
    const Expected frame[] = {
        {"brand", {142, 0, 94, 56}},        {"presets", {671, 11, 368, 34}},
        {"status", {1383, 0, 300, 56}},     {"outputReadout", {1133, 0, 226, 56}},
        {"voice", {0, 56, 580, 187}},       {"sub", {580, 56, 1131, 187}},
        {"drask", {0, 244, 1711, 267}},     {"mod", {0, 512, 1483, 406}},
        {"master", {1483, 512, 228, 406}},  {"meters", {0, 919, 1711, 157}},
        {"spectrum", {36, 20, 522, 113}},   {"correlation", {598, 20, 522, 113}},
        {"loudness", {1160, 20, 523, 113}}, {"osc", {36, 55, 408, 192}},
        {"filter", {444, 55, 294, 192}},    {"shaper", {738, 55, 297, 192}},
        {"bus", {1035, 55, 648, 192}},
    };
    for (const auto& e : frame)
        EXPECT_EQ (at (result.frame, e.name), e.bounds) << e.name;
    // The table has to grow with the layout: a new part raises this size and fails the test until
    // its bounds are listed above.
    EXPECT_EQ (std::size (frame), ui::layout::Placements<ui::layout::Part>::size);

    // Both glows are in their section's coordinates and run from x 8 to its right edge: 8 + 1123 =
    // 1131 is the width of sub, 8 + 1703 = 1711 that of drask.
    EXPECT_EQ (result.subGlow, Rect (8, 0, 1123, 88));
    EXPECT_EQ (result.draskGlow, Rect (8, 0, 1703, 90));
}

TEST_F (EditorLayout, everyControlSitsWhereTheDesignPutsIt)
{
    // Bounds are relative to the control's parent, which is a panel for the osc, filter, shaper
    // and bus groups. A control may therefore start left of its panel: draskPos has x -4 in osc,
    // which begins at 36, and so lies at 32 in the drask section.
    const Expected controls[] = {
        // VOICE
        {"mode", {36, 55, 154, 56}},
        {"glideLegato", {36, 133, 137, 21}},
        {"glideTime", {244, 53, 92, 114}},
        {"bendRange", {352, 53, 92, 114}},
        {"velocity", {460, 53, 92, 114}},
        // MASTER
        {"outTrim", {48, 55, 140, 140}},
        {"softClipOn", {65, 221, 107, 21}},
        // SUB PATH
        {"subWave", {36, 55, 128, 56}},
        {"subOct", {204, 55, 117, 56}},
        {"subLevel", {687, 53, 92, 114}},
        {"subDrive", {795, 53, 92, 114}},
        {"subRelOfs", {903, 53, 92, 114}},
        {"knock", {1011, 53, 92, 114}},
        // osc panel
        {"draskPos", {-4, 31, 96, 140}},
        {"uniVoices", {108, 35, 138, 44}},
        {"uniDetune", {108, 89, 138, 44}},
        {"uniSpread", {108, 143, 138, 44}},
        {"draskLevel", {270, 35, 114, 44}},
        {"draskDrop", {270, 89, 114, 44}},
        {"draskDropMs", {270, 143, 114, 44}},
        // filter panel
        {"cutoffSemis", {20, 31, 96, 140}},
        {"res", {132, 35, 138, 44}},
        {"keytrack", {132, 89, 138, 44}},
        {"fltDrive", {132, 143, 138, 44}},
        // shaper panel
        {"shapeFlavor", {22, 27, 253, 27}},
        {"shapeDrive", {24, 72, 75, 114}},
        {"shapeBias", {111, 72, 75, 114}},
        {"shapeMix", {198, 72, 75, 114}},
        // bus panel
        {"cleanupMode", {24, 56, 132, 31}},
        {"cleanupHz", {24, 109, 138, 44}},
        {"chorusOn", {210, 56, 100, 21}},
        {"chorusStereo", {322, 56, 100, 21}},
        {"chorusRate", {210, 97, 64, 90}},
        {"chorusDepth", {286, 97, 64, 90}},
        {"chorusMix", {362, 97, 64, 90}},
        {"haasMs", {450, 56, 92, 100}},
        {"haasLevel", {554, 56, 92, 100}},
        // MOD
        {"envAttack", {12, 86, 104, 114}},
        {"envDecay", {128, 86, 104, 114}},
        {"envSustain", {244, 86, 104, 114}},
        {"envRelease", {360, 86, 104, 114}},
        {"ampAttack", {1003, 82, 104, 114}},
        {"ampDecay", {1119, 82, 104, 114}},
        {"ampSustain", {1235, 82, 104, 114}},
        {"ampRelease", {1351, 82, 104, 114}},
        {"lfoRate", {12, 267, 104, 100}},
        {"lfoDiv", {12, 267, 104, 100}},
        {"lfoSync", {144, 271, 85, 21}},
        {"lfoTrigger", {144, 309, 158, 27}},
        {"lfoShape", {144, 349, 234, 27}},
        {"tiltSubDb", {1003, 271, 104, 114}},
        {"tiltDraskDb", {1119, 271, 104, 114}},
        {"tiltPivot", {1235, 271, 104, 114}},
    };
    for (const auto& e : controls)
        EXPECT_EQ (at (result.controls, e.name), e.bounds) << e.name;

    // The matrix cells sit 87 pixels apart vertically and 70 horizontally, k choosing the row and
    // i the column. For k = 1 and i = 2 the cell is (643 + 140, 199) = (783, 199), level with the
    // row caption ENV and below the column caption RES.
    const int rowY[] = {112, 199, 286};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (at (result.controls, parameters::modDepthIds[k][i]),
                       Rect (643 + 70 * i, rowY[k], 60, 71))
                << parameters::modDepthIds[k][i];

    // The 3 x 4 matrix cells checked by the loop are not in the table, so they are added here to
    // reach the number of controls the layout knows.
    EXPECT_EQ (std::size (controls) + 12, ui::layout::Placements<ui::layout::Control>::size);
}

TEST_F (EditorLayout, captionsAndDividersFollowTheColumns)
{
    // The escapes are UTF-8 bytes outside ASCII, so the text needs the explicit CharPointer_UTF8;
    // a juce::String built from a plain char pointer expects ASCII.
    const auto dot = juce::String (juce::CharPointer_UTF8 ("OSC \xc2\xb7 UNISON \xc2\xb7 DROP"));
    const std::vector<ui::layout::GroupLabel> drask {
        {dot, {}, {36, 55, 384, 13}, false},         {"FILTER", {}, {468, 55, 246, 13}, false},
        {"SHAPER", {}, {762, 55, 249, 13}, false},   {"BUS", {}, {1059, 55, 624, 13}, false},
        {"CLEANUP", {}, {1059, 86, 138, 13}, false}, {"CHORUS", {}, {1245, 86, 216, 13}, false},
        {"WIDTH", {}, {1509, 86, 184, 13}, false},
    };
    EXPECT_EQ (result.draskLabels, drask);

    // The vectors compare element by element, so the order counts too: the cleanup test below
    // reads entries 0 and 1 as the dividers on either side of CHORUS. The half pixel puts a line
    // through the middle of a pixel column, as in 444.5 for the filter panel that starts at 444.
    const std::vector<Divider> draskDividers {
        {{1221.5f, 86.0f}, {1221.5f, 247.0f}}, {{1485.5f, 86.0f}, {1485.5f, 247.0f}},
        {{444.5f, 55.0f}, {444.5f, 247.0f}},   {{738.5f, 55.0f}, {738.5f, 247.0f}},
        {{1035.5f, 55.0f}, {1035.5f, 247.0f}},
    };
    EXPECT_EQ (result.draskDividers, draskDividers);

    const std::vector<ui::layout::GroupLabel> mod {
        {"ENV", {}, {36, 55, 428, 13}, false},
        {"AMP ENV", "BOTH PATHS", {1027, 55, 428, 13}, true},
        {"LFO", {}, {36, 240, 428, 13}, false},
        {"TILT", {}, {1027, 240, 428, 13}, false},
        {"MOD AMOUNT", {}, {577, 55, 336, 13}, false},
    };
    EXPECT_EQ (result.modLabels, mod);

    // Column captions take the x and the width of the cells below them: RES is at 643 + 2 * 70 =
    // 783 and 60 wide.
    const std::vector<ui::layout::GroupLabel> columns {
        {"WT POS", {}, {643, 82, 60, 13}, false},
        {"CUTOFF", {}, {713, 82, 60, 13}, false},
        {"RES", {}, {783, 82, 60, 13}, false},
        {"DRIVE", {}, {853, 82, 60, 13}, false},
    };
    EXPECT_EQ (result.matrixColumnLabels, columns);

    // Row captions share the y and the height of 71 with the cells to their right, so a moved row
    // has to move both.
    const std::vector<ui::layout::GroupLabel> rows {
        {"LFO", {}, {577, 112, 56, 71}, false},
        {"ENV", {}, {577, 199, 56, 71}, false},
        {"WHEEL", {}, {577, 286, 56, 71}, false},
    };
    EXPECT_EQ (result.matrixRowLabels, rows);

    // Vertical dividers repeat their x at both ends and horizontal ones their y; the
    // dashed-divider test in EditorRulesTest.cpp tells the two kinds apart by exactly that.
    const std::vector<Divider> modDividers {
        {{488.5f, 55.0f}, {488.5f, 386.0f}},
        {{1003.5f, 55.0f}, {1003.5f, 386.0f}},
        {{36.0f, 220.5f}, {464.0f, 220.5f}},
        {{1003.0f, 220.5f}, {1455.0f, 220.5f}},
    };
    EXPECT_EQ (result.modDividers, modDividers);
}

TEST_F (EditorLayout, sectionsLeaveOnePixelRowForEachRule)
{
    const auto& f = result.frame;
    // getBottom() is the first row below a rectangle. Voice ends at 56 + 187 = 243, so row 243 is
    // left for the rule and drask starts at 244. After meters the spare row is 1076, the last one
    // of the design.
    EXPECT_EQ (at (f, "voice").getBottom() + 1, at (f, "drask").getY());
    EXPECT_EQ (at (f, "drask").getBottom() + 1, at (f, "mod").getY());
    EXPECT_EQ (at (f, "mod").getBottom() + 1, at (f, "meters").getY());
    EXPECT_EQ (at (f, "meters").getBottom() + 1, ui::layout::designHeight);
}

TEST_F (EditorLayout, aWiderVoiceCaptionMovesTheSubPathButKeepsItsKnobsOnTheMargin)
{
    auto in = tolvakor::testing::designInputs();
    // The edit must land in `in` itself, because compute reads the width from there; `at`
    // therefore has to return a reference and not a copy.
    at (in.natural, "mode").setWidth (200);
    const auto wider = ui::layout::compute (in);
    // The control grows from 154 to 200, and voice by the same 46 pixels, from 580 to 626.
    EXPECT_EQ (at (wider.frame, "voice").getWidth(), 626);
    // Sub starts where voice now ends and gives up those 46 pixels, 1131 - 46 = 1085, so the two
    // still fill 626 + 1085 = 1711.
    EXPECT_EQ (at (wider.frame, "sub"), Rect (626, 56, 1085, 187));
    // The right margin moves with the section's width, so the knobs keep their distance to it.
    EXPECT_EQ (at (wider.frame, "sub").getWidth() - at (wider.controls, "knock").getRight(),
               at (result.frame, "sub").getWidth() - at (result.controls, "knock").getRight());
}

TEST_F (EditorLayout, aWiderCleanupControlMovesTheBusColumnsAndTheirDividers)
{
    auto in = tolvakor::testing::designInputs();
    // The width has to exceed the 138 of cleanupHz to have an effect on the columns: the wider of
    // the two sets the column, and at its usual 132 this control does not.
    at (in.natural, "cleanupMode").setWidth (160);
    const auto wider = ui::layout::compute (in);
    // The narrower knob is centred in the widened column: 22 / 2 = 11 past the panel's inset of
    // 24, which gives 35.
    EXPECT_EQ (at (wider.controls, "cleanupHz").getX(), (160 - 138) / 2 + 24);
    // Everything right of the column shifts by its growth: 210 + (160 - 138) = 232.
    EXPECT_EQ (at (wider.controls, "chorusOn").getX(), 232);
    // 1035 is the left edge of bus. With the usual column of 138 the same sum gives 1035 + 138 +
    // 48.5 = 1221.5, the value in the divider list above; here it is 1243.5.
    EXPECT_EQ (wider.draskDividers[0].from.x, 1035.0f + 160.0f + 48.5f);
    EXPECT_EQ (wider.draskDividers[1].from.x, 1035.0f + 160.0f + 312.5f);
}

TEST_F (EditorLayout, scaleAndResizeHandleFollowTheEditorSize)
{
    struct Case
    {
        int w, h;
    };
    // The sizes cover the design itself, smaller and larger editors, and one that is smaller than
    // the resize handle.
    for (const auto c :
         {Case {1711, 1077}, Case {856, 539}, Case {2053, 1292}, Case {2566, 1616}, Case {10, 8}})
    {
        const auto r = ui::layout::compute (tolvakor::testing::designInputs (c.w, c.h));
        // Only the width decides the scale: 856 x 539 gives 856 / 1711, about 0.5003, although the
        // height alone would give about 0.5005.
        EXPECT_FLOAT_EQ (r.scale, static_cast<float> (c.w) / 1711.0f) << c.w;
        // The handle is 16 pixels square at every scale, in the bottom right corner, and is cut
        // down when the editor is smaller: at 10 x 8 it covers the whole editor from (0, 0).
        const int hw = std::min (c.w, 16), hh = std::min (c.h, 16);
        EXPECT_EQ (r.resizeHandle, Rect (c.w - hw, c.h - hh, hw, hh)) << c.w;
        // Inside the design space nothing depends on the editor's size.
        EXPECT_EQ (r.controls, result.controls);
        EXPECT_EQ (r.frame, result.frame);
    }
}

TEST_F (EditorLayout, siblingsNeverOverlap)
{
    // Controls that share a parent, grouped by it; the LFO's two rate knobs share one place
    // on purpose (only one of them shows).
    const std::vector<std::vector<const char*>> groups {
        {"mode", "glideLegato", "glideTime", "bendRange", "velocity"},
        {"subWave", "subOct", "subLevel", "subDrive", "subRelOfs", "knock"},
        {"draskPos", "uniVoices", "uniDetune", "uniSpread", "draskLevel", "draskDrop",
         "draskDropMs"},
        {"cutoffSemis", "res", "keytrack", "fltDrive"},
        {"shapeFlavor", "shapeDrive", "shapeBias", "shapeMix"},
        {"cleanupMode", "cleanupHz", "chorusOn", "chorusStereo", "chorusRate", "chorusDepth",
         "chorusMix", "haasMs", "haasLevel"},
        {"envAttack",  "envDecay",    "envSustain", "envRelease", "ampAttack",  "ampDecay",
         "ampSustain", "ampRelease",  "lfoRate",    "lfoSync",    "lfoTrigger", "lfoShape",
         "tiltSubDb",  "tiltDraskDb", "tiltPivot",  "lfoToPos",   "lfoToCut",   "lfoToRes",
         "lfoToDrv",   "envToPos",    "envToCut",   "envToRes",   "envToDrv",   "wheelToPos",
         "wheelToCut", "wheelToRes",  "wheelToDrv"},
        {"outTrim", "softClipOn"},
    };
    // Starting j at i + 1 visits each pair once and never compares a control with itself. An empty
    // rectangle intersects nothing, so unplaced controls are left to the slot test below.
    for (const auto& group : groups)
        for (size_t i = 0; i < group.size(); ++i)
            for (size_t j = i + 1; j < group.size(); ++j)
                EXPECT_FALSE (
                    at (result.controls, group[i]).intersects (at (result.controls, group[j])))
                    << group[i] << " / " << group[j];

    const std::vector<std::vector<const char*>> frames {
        {"voice", "sub", "drask", "mod", "master", "meters"},
        {"brand", "presets", "outputReadout", "status"},
        {"spectrum", "correlation", "loudness"},
        {"osc", "filter", "shaper", "bus"},
    };
    // Shared edges are allowed: voice ends at x 580 and sub begins there, which does not count as
    // an intersection.
    for (const auto& group : frames)
        for (size_t i = 0; i < group.size(); ++i)
            for (size_t j = i + 1; j < group.size(); ++j)
                EXPECT_FALSE (at (result.frame, group[i]).intersects (at (result.frame, group[j])))
                    << group[i] << " / " << group[j];
}

TEST_F (EditorLayout, repeatedPassesGiveTheSameResult)
{
    // A difference here would mean that one pass leaves something behind that the next one picks
    // up.
    const auto again = ui::layout::compute (tolvakor::testing::designInputs());
    EXPECT_EQ (again.controls, result.controls);
    EXPECT_EQ (again.frame, result.frame);
    EXPECT_EQ (again.draskLabels, result.draskLabels);
    EXPECT_EQ (again.modDividers, result.modDividers);
}
} // namespace

namespace
{
// A slot the layout forgets stays an empty rectangle; this names it.
TEST (EditorLayoutSlots, everyControlAndFramePartGetsAPlace)
{
    const auto result = ui::layout::compute (tolvakor::testing::designInputs());
    // The rectangles and the ids are parallel arrays, so the same index names the control that
    // failed.
    for (size_t i = 0; i < result.controls.size; ++i)
        EXPECT_FALSE (result.controls.rects[i].isEmpty())
            << "no place for the control " << ui::layout::controlIds[i];
    for (size_t i = 0; i < result.frame.size; ++i)
        EXPECT_FALSE (result.frame.rects[i].isEmpty())
            << "no place for the frame part " << ui::layout::partNames[i];
}

TEST (EditorLayoutSlots, matrixSlotsFollowTheParameterSetsSourceAndDestinationOrder)
{
    // k is the source and i the destination; swapping them in matrixControl would attach knobs to
    // the wrong parameters. EXPECT_STREQ compares the characters, not the pointers.
    for (int k = 0; k < parameters::numModSources; ++k)
        for (int i = 0; i < parameters::numModDestinations; ++i)
            EXPECT_STREQ (ui::layout::idOf (ui::layout::matrixControl (k, i)),
                          parameters::modDepthIds[k][i]);
}
} // namespace
