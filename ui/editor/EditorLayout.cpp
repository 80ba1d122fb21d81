/*
 * Computes the editor's layout as rectangles, labels and divider lines from the natural sizes of
 * the controls. compute runs the helpers in order: placeRows fills result.frame with the sections,
 * and the helpers after it read their section's size from there, so it has to come before them.
 * Controls go through Placer, which stores each rectangle and returns it for the next ones to line
 * up with. Sections are placed in design pixels, their contents relative to the section, and the
 * controls of the drask panels relative to their panel. Only the scale and the resize handle use
 * the editor's real size.
 */
#include "ui/editor/EditorLayout.h"

#include "engine/Parameters.h"

#include <algorithm>

namespace tolvakor::ui::layout
{
namespace
{
using Rect = juce::Rectangle<int>;

// The insets are the offsets from a section's top that its rows are measured from; those of sub
// and drask also set the glow heights.
constexpr int voiceInset = 18;
constexpr int subInset = 18;
constexpr int draskInset = 20;
constexpr int modInset = 20;
constexpr int masterInset = 20;
constexpr int labelHeight = 13;

// The right margin line of a section.
int marginOf (int sectionWidth) { return std::max (sectionWidth - 36, 28); }

// Places controls and remembers them; widths are set only where the design sets them.
class Placer
{
public:
    Placer (const Inputs& in, Result& out)
        : inputs (in)
        , result (out)
    {
    }

    Rect natural (Control c) const { return inputs.natural[c].withZeroOrigin(); }

    // At (x, y) with the control's own size.
    Rect& at (Control c, int x, int y) { return put (c, natural (c).withPosition (x, y)); }

    // At (x, y), w wide, keeping the control's own height.
    Rect& at (Control c, int x, int y, int w)
    {
        return put (c, Rect (x, y, w, natural (c).getHeight()));
    }

    // The returned reference points into result.controls, and callers go on using it while they
    // place more controls, so that container must not move its elements when another one is
    // assigned.
    Rect& put (Control c, Rect r) { return result.controls[c] = r; }

private:
    const Inputs& inputs;
    Result& result;
};

GroupLabel label (juce::String text, int x, int y, int w)
{
    return {std::move (text), {}, {x, y, w, labelHeight}, false};
}

// Below a placed rectangle, with a gap.
int below (const Rect& r, int gap) { return r.getBottom() + gap; }

void placeHeader (const Inputs& in, Result& out)
{
    const int w = designWidth;
    const int h = std::min (designHeight, headerHeight);
    out.frame[Part::brand] = {juce::roundToInt (in.titleWidth) + 42, 0, in.brandLinkWidth, h};
    out.frame[Part::presets] = {w / 2 - 184, h / 2 - 17, 368, 34};
    const int a = std::max (w, 28) - 28;
    const int footerWidth = std::min (a, 300);
    out.frame[Part::status] = {a - footerWidth, 0, footerWidth, h};
    // 226 wide and starting 250 left of the status, which leaves 24 px between the two.
    out.frame[Part::outputReadout] = {a - footerWidth - 250, 0, 226, h};
}

void placeRows (Placer& place, Result& out)
{
    const int w = designWidth;
    // The voice section is as wide as its left column needs, and the sub section gets the rest.
    // With the wider control at 200, vw is 626: the column ends at 236 and glideTime starts at 626
    // - 36 - 300 = 290, so the 426 fixes that gap at 54.
    const int vw = std::min (w, std::max (place.natural (Control::mode).getWidth(),
                                          place.natural (Control::glideLegato).getWidth()) +
                                    426);
    const int masterWidth = std::min (w, 228);

    // row hands out the height below the header from the top down, so its calls must stay in
    // screen order. When the rest runs short a row gets what is left: 188 wanted with 100 left
    // takes 100 and returns 99.
    int rest = designHeight - headerHeight;
    int y = headerHeight;
    // Each row leaves its last pixel row for the rule the content paints under it.
    auto row = [&] (int height)
    {
        const int taken = std::min (rest, height);
        const int top = y;
        y += taken;
        rest -= taken;
        return std::pair<int, int> {top, std::max (taken - 1, 0)};
    };

    const auto [y1, h1] = row (188);
    out.frame[Part::voice] = {0, y1, vw, h1};
    out.frame[Part::sub] = {vw, y1, w - vw, h1};
    const auto [y2, h2] = row (268);
    out.frame[Part::drask] = {0, y2, w, h2};
    const auto [y3, h3] = row (407);
    out.frame[Part::mod] = {0, y3, w - masterWidth, h3};
    out.frame[Part::master] = {w - masterWidth, y3, masterWidth, h3};
    const auto [y4, h4] = row (158);
    out.frame[Part::meters] = {0, y4, w, h4};
}

void placeGlows (Result& out)
{
    // In the section's coordinates. Halving and doubling keeps the height even: an inset of 18
    // gives 88, and 19 would give 88 too.
    auto glow = [] (const Rect& section, int inset)
    { return Rect (8, 0, section.getWidth() - 8, 2 * ((inset + 70) / 2)); };
    out.subGlow = glow (out.frame[Part::sub], subInset);
    out.draskGlow = glow (out.frame[Part::drask], draskInset);
}

void placeMeters (Result& out)
{
    const int mw = out.frame[Part::meters].getWidth();
    const int a = std::max (mw - 36, 28);
    int left = a - 28;
    // 108 is the 28 px margin plus two gaps of 40. For a section 1000 wide, a is 964, left is 936
    // and third is 285; loudness gets the remaining 286, so it absorbs the rounding.
    const int third = (a - 108) / 3;
    auto take = [&left] (int want)
    {
        const int got = std::min (left, want);
        left -= got;
        return got;
    };
    const int spectrum = take (third);
    const int gap1 = take (40);
    const int correlation = take (third);
    const int gap2 = take (40);
    const int loudness = left;

    out.frame[Part::spectrum] = {36, 20, spectrum, 113};
    out.frame[Part::correlation] = {36 + spectrum + gap1, 20, correlation, 113};
    out.frame[Part::loudness] = {36 + spectrum + gap1 + correlation + gap2, 20, loudness, 113};
}

void placeVoice (Placer& place, const Result& out)
{
    const int r = marginOf (out.frame[Part::voice].getWidth());
    const auto& mode = place.at (Control::mode, 36, voiceInset + 37);
    place.at (Control::glideLegato, 36, below (mode, 22));
    // These columns are 108 apart, 92 wide with a 16 px gap, counted back from the margin line;
    // the last ends 8 px past it.
    place.at (Control::glideTime, r - 300, voiceInset + 35, 92);
    place.at (Control::bendRange, r - 192, voiceInset + 35, 92);
    place.at (Control::velocity, r - 84, voiceInset + 35, 92);
}

void placeMaster (Placer& place, const Result& out)
{
    // The output control's centre is c - 34 + 70 = c + 36, and the switch is centred on the same
    // line. For a section 228 wide, c is 82 and both centre on 118.
    const int c = (marginOf (out.frame[Part::master].getWidth()) - 28) / 2;
    const auto& output = place.at (Control::outTrim, c - 34, masterInset + 35, 140);
    place.at (Control::softClipOn, c + 36 - place.natural (Control::softClipOn).getWidth() / 2,
              below (output, 26));
}

void placeSub (Placer& place, const Result& out)
{
    const int r = marginOf (out.frame[Part::sub].getWidth());
    const auto& wave = place.at (Control::subWave, 36, subInset + 37);
    place.at (Control::subOct, wave.getWidth() + 76, subInset + 37);
    place.at (Control::subLevel, r - 408, subInset + 35, 92);
    place.at (Control::subDrive, r - 300, subInset + 35, 92);
    place.at (Control::subRelOfs, r - 192, subInset + 35, 92);
    place.at (Control::knock, r - 84, subInset + 35, 92);
}

void placeDrask (Placer& place, Result& out)
{
    const int sectionHeight = out.frame[Part::drask].getHeight();
    const int top = draskInset + 35;
    // Leaves 20 px under the panels, or no panel height when the section is too low for that. A
    // section 267 high gives 267 - 55 - 20 = 192.
    const int ph = sectionHeight - top >= 21 ? sectionHeight - top - 20 : 0;

    // The panels touch: each x is the previous x plus the previous width, so a new width means new
    // x values for the panels after it.
    const Rect osc {36, top, 408, ph};
    const Rect filter {444, top, 294, ph};
    const Rect shaper {738, top, 297, ph};
    const Rect bus {1035, top, 648, ph};
    out.frame[Part::osc] = osc;
    out.frame[Part::filter] = filter;
    out.frame[Part::shaper] = shaper;
    out.frame[Part::bus] = bus;

    // Labels and dividers are kept in section coordinates, so the panel's origin is added to them;
    // the controls below are given relative to their panel.
    auto& labels = out.draskLabels;
    auto panelLabel = [&labels] (const Rect& panel, juce::String text, int x, int y, int w)
    { labels.push_back (label (std::move (text), panel.getX() + x, panel.getY() + y, w)); };

    // Oscillator, unison and drop.
    panelLabel (osc, juce::String (juce::CharPointer_UTF8 ("OSC \xc2\xb7 UNISON \xc2\xb7 DROP")), 0,
                0, 384);
    const auto& wt = place.at (Control::draskPos, -4, 31, 96);
    const auto& voices = place.at (Control::uniVoices, wt.getRight() + 16, 35);
    const auto& detune = place.at (Control::uniDetune, voices.getX(), below (voices, 10));
    const auto& spread = place.at (Control::uniSpread, voices.getX(), below (detune, 10));
    // The middle column starts 16 px right of wt, so this leaves 24 px to the right of spread.
    const int cx = wt.getRight() + spread.getWidth() + 40;
    const auto& level = place.at (Control::draskLevel, cx, voices.getY(), 114);
    const auto& drop = place.at (Control::draskDrop, cx, below (level, 10), 114);
    place.at (Control::draskDropMs, cx, below (drop, 10), 114);

    // Filter.
    panelLabel (filter, "FILTER", 24, 0, 246);
    const auto& cutoff = place.at (Control::cutoffSemis, 20, 31, 96);
    const auto& res = place.at (Control::res, cutoff.getRight() + 16, 35);
    const auto& keytrack = place.at (Control::keytrack, res.getX(), below (res, 10));
    place.at (Control::fltDrive, res.getX(), below (keytrack, 10));

    // Shaper.
    panelLabel (shaper, "SHAPER", 24, 0, 249);
    // Centred over the 249 px that the three knobs below span: 3 * 75 plus two gaps of 12.
    const auto& flavour = place.at (
        Control::shapeFlavor, (249 - place.natural (Control::shapeFlavor).getWidth()) / 2 + 24, 27);
    const int knobsY = below (flavour, 18);
    place.at (Control::shapeDrive, 24, knobsY, 75);
    place.at (Control::shapeBias, 111, knobsY, 75);
    place.at (Control::shapeMix, 198, knobsY, 75);

    // Bus: cleanup, chorus, width.
    panelLabel (bus, "BUS", 24, 0, 624);
    const auto& cleanup = place.at (Control::cleanupMode, 24, 56);
    // The column is as wide as its wider control, and the chorus and width groups are placed from
    // it.
    const int col = std::max (cleanup.getWidth(), place.natural (Control::cleanupHz).getWidth());
    place.at (Control::cleanupHz, (col - place.natural (Control::cleanupHz).getWidth()) / 2 + 24,
              below (cleanup, 22));
    panelLabel (bus, "CLEANUP", 24, 31, col);
    const auto& chorus = place.at (Control::chorusOn, col + 72, 56);
    place.at (Control::chorusStereo, col + chorus.getWidth() + 84, 56);
    const int rateY = below (chorus, 20);
    place.at (Control::chorusRate, col + 72, rateY, 64);
    place.at (Control::chorusDepth, col + 148, rateY, 64);
    place.at (Control::chorusMix, col + 224, rateY, 64);
    panelLabel (bus, "CHORUS", col + 72, 31, 216);
    place.at (Control::haasMs, col + 312, 56, 92);
    place.at (Control::haasLevel, col + 416, 56, 92);
    panelLabel (bus, "WIDTH", col + 336, 31, 184);

    auto vertical = [&out] (float x, float y1, float y2) {
        out.draskDividers.push_back ({{x, y1}, {x, y2}});
    };
    const auto busTop = static_cast<float> (bus.getY() + 31);
    const auto busBottom = static_cast<float> (bus.getBottom());
    // Midway between the cleanup column and the chorus: with col 100 the column ends at 124 and
    // the chorus starts at 172 in the panel, and the line is at 148.5. The half pixel puts a 1 px
    // line on one pixel column.
    vertical (static_cast<float> (bus.getX() + col) + 48.5f, busTop, busBottom);
    vertical (static_cast<float> (bus.getX() + col) + 312.5f, busTop, busBottom);
    for (const auto* panel : {&filter, &shaper, &bus})
        vertical (static_cast<float> (panel->getX()) + 0.5f, static_cast<float> (top),
                  static_cast<float> (top + ph));
}

void placeMod (Placer& place, Result& out)
{
    const auto section = out.frame[Part::mod];
    const int right = marginOf (section.getWidth());
    const int top = modInset + 35;

    out.modLabels.push_back (label ("ENV", 36, top, 428));
    const Control envIds[] = {Control::envAttack, Control::envDecay, Control::envSustain,
                              Control::envRelease};
    const Control ampIds[] = {Control::ampAttack, Control::ampDecay, Control::ampSustain,
                              Control::ampRelease};
    int envBottom = 0;
    for (int i = 0; i < 4; ++i)
    {
        const auto& knob = place.at (envIds[i], 12 + 116 * i, modInset + 66, 104);
        envBottom = std::max (envBottom, knob.getY() + std::max (knob.getHeight(), 0));
    }

    auto amp = label ("AMP ENV", right - 420, top, 428);
    amp.accent = true;
    amp.sub = "BOTH PATHS";
    out.modLabels.push_back (amp);
    int ampBottom = 0;
    for (int i = 0; i < 4; ++i)
    {
        const auto& knob = place.at (ampIds[i], right - 444 + 116 * i, modInset + 62, 104);
        ampBottom = std::max (ampBottom, knob.getY() + std::max (knob.getHeight(), 0));
    }
    // The lower end of the two envelope rows; the LFO and TILT groups both hang from it, so they
    // stay level whichever row is taller.
    const int e = std::max (envBottom, ampBottom);

    // LFO: the Hz and the division knob share one place; Sync shows one of them.
    out.modLabels.push_back (label ("LFO", 36, e + 40, 428));
    const auto rate = place.at (Control::lfoRate, 12, e + 67, 104);
    place.put (Control::lfoDiv, rate);
    const int lx = rate.getRight() + 28;
    // Each of these three is centred in a 26 px slot, the slots 40 px apart: a control 21 high
    // moves down by (26 - 21) / 2 = 2.
    place.at (Control::lfoSync, lx,
              e + 69 + (26 - place.natural (Control::lfoSync).getHeight()) / 2);
    place.at (Control::lfoTrigger, lx,
              e + 109 + (26 - place.natural (Control::lfoTrigger).getHeight()) / 2);
    place.at (Control::lfoShape, lx,
              e + 149 + (26 - place.natural (Control::lfoShape).getHeight()) / 2);

    out.modLabels.push_back (label ("TILT", right - 420, e + 40, 428));
    place.at (Control::tiltSubDb, right - 444, e + 71, 104);
    place.at (Control::tiltDraskDb, right - 328, e + 71, 104);
    place.at (Control::tiltPivot, right - 212, e + 71, 104);

    // The modulation matrix, centred between the two envelope columns.
    const int d = (right - 1268) / 2;
    // The matrix spans d + 488 to d + 824. With right at 1400, d is 66: it runs from 554 to 890,
    // 66 px from each of the dividers at 488 and 956.
    out.modLabels.push_back (label ("MOD AMOUNT", d + 488, top, 336));
    const char* const columns[] = {"WT POS", "CUTOFF", "RES", "DRIVE"};
    for (int i = 0; i < 4; ++i)
        out.matrixColumnLabels.push_back (label (columns[i], d + 554 + 70 * i, modInset + 62, 60));

    // The knob loops take their counts from the engine's parameters, so a new source needs a name
    // here and a new destination a column label above.
    const char* const rows[] = {"LFO", "ENV", "WHEEL"};
    int rowY = modInset + 92;
    for (int k = 0; k < parameters::numModSources; ++k)
    {
        int rowHeight = 0;
        for (int i = 0; i < parameters::numModDestinations; ++i)
        {
            const auto& knob = place.at (matrixControl (k, i), d + 554 + 70 * i, rowY, 60);
            rowHeight = std::max (rowHeight, knob.getHeight());
        }
        out.matrixRowLabels.push_back ({rows[k], {}, {d + 488, rowY, 56, rowHeight}, false});
        rowY += rowHeight + 16;
    }

    const int span = section.getHeight() - top;
    // With a section 406 high, span is 351 and b is 386, 20 px above the bottom. Below 21 the
    // fallback gives 20 + 20 + 15 = 55, which equals top, so the vertical dividers shrink to no
    // length.
    const auto b = static_cast<float> (modInset + (span >= 21 ? span : 20) + 15);
    const auto t = static_cast<float> (top);
    // Midway between the envelope knobs' lower end and the labels 40 px below it.
    const auto ruleY = static_cast<float> (e) + 20.5f;
    out.modDividers.push_back ({{488.5f, t}, {488.5f, b}});
    out.modDividers.push_back ({{static_cast<float> (right - 444) + 0.5f, t},
                                {static_cast<float> (right - 444) + 0.5f, b}});
    out.modDividers.push_back ({{36.0f, ruleY}, {464.0f, ruleY}});
    out.modDividers.push_back (
        {{static_cast<float> (right - 444), ruleY}, {static_cast<float> (right + 8), ruleY}});
}
} // namespace

Result compute (const Inputs& inputs)
{
    Result result;
    result.scale = static_cast<float> (inputs.editorWidth) / static_cast<float> (designWidth);

    // The handle sits in the bottom-right corner in real editor pixels, cut down when the editor
    // is smaller than it.
    const int hw = std::min (inputs.editorWidth, resizeHandleSize);
    const int hh = std::min (inputs.editorHeight, resizeHandleSize);
    result.resizeHandle = {inputs.editorWidth - hw, inputs.editorHeight - hh, hw, hh};

    Placer place (inputs, result);
    placeHeader (inputs, result);
    placeRows (place, result);
    placeGlows (result);
    placeMeters (result);
    placeVoice (place, result);
    placeMaster (place, result);
    placeSub (place, result);
    placeDrask (place, result);
    placeMod (place, result);

    // The division knob shares the Hz knob's place whichever one Sync shows.
    result.controls[Control::lfoDiv] = result.controls[Control::lfoRate];
    return result;
}
} // namespace tolvakor::ui::layout
