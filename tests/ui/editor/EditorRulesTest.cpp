/*
 * Renders the editor at five scales and inspects the pixels, to show that neither the full-width
 * rules nor the dashed dividers get lost when design coordinates fall between device pixels. Each
 * test renders first and then takes the scale from the editor's actual width, because rounding to
 * whole pixels makes it differ slightly from the one asked for.
 */
#include "ui/editor/EditorRig.h"

#include "ui/theme/Palette.h"

namespace
{
using namespace tolvakor;

class EditorRules : public tolvakor::testing::EditorRig
{
protected:
    static constexpr float scales[] = {0.5f, 0.75f, 1.0f, 1.25f, 1.5f};

    // Rows of the image whose pixels are all the rule's colour across the whole width, the
    // resize handle's corner left out.
    static std::vector<int> ruleRows (const juce::Image& image)
    {
        std::vector<int> rows;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            bool whole = true;
            // The colour must match exactly, so a rule blended across two rows by antialiasing
            // would not count as whole.
            for (int x = 0; x < image.getWidth() - 16 && whole; ++x)
                whole = image.getPixelAt (x, y).getARGB() == ui::colors::outline.getARGB();
            if (whole)
                rows.push_back (y);
        }
        return rows;
    }

    static float brightness (const juce::Image& image, int x, int y)
    {
        const auto c = image.getPixelAt (x, y);
        return (c.getRed() + c.getGreen() + c.getBlue()) / 3.0f;
    }
};

TEST_F (EditorRules, everyRuleIsWholeAndVisibleAtEveryScale)
{
    for (const auto scale : scales)
    {
        const auto image = render (scale);
        const auto s = static_cast<float> (editor->getWidth()) / 1711.0f;
        const auto rows = ruleRows (image);

        // Under the header and under each of the four rows: design rows 55, 243, 511, 918 and
        // the last one, 1076.
        for (const int y : {55, 243, 511, 918, 1076})
        {
            // Compares pixel centres. At scale 1 design row 243 has its centre at 243.5, so rows
            // 242 to 244 are accepted; the tolerance absorbs rounding to device rows.
            const auto centre = (static_cast<float> (y) + 0.5f) * s;
            const auto found =
                std::any_of (rows.begin(), rows.end(),
                             [&] (int row) { return std::abs (row + 0.5f - centre) <= 1.5f; });
            EXPECT_TRUE (found) << "rule at design row " << y << ", scale " << scale;
        }
        // Nothing else is a full-width rule, and none is more than two device pixels thick.
        EXPECT_LE (rows.size(), 10u) << scale;
    }
}

TEST_F (EditorRules, theDashedDividersShowAtEveryScale)
{
    for (const auto scale : scales)
    {
        const auto image = render (scale);
        const auto s = static_cast<float> (editor->getWidth()) / 1711.0f;

        auto check = [&] (const juce::Component& section, const ui::layout::Divider& d)
        {
            // Dividers are stored in section coordinates, so the section's position is added
            // before scaling.
            const auto from = (d.from + section.getPosition().toFloat()) * s;
            const auto to = (d.to + section.getPosition().toFloat()) * s;
            // Exact comparison works because both ends went through the same arithmetic.
            const auto vertical = from.x == to.x;
            int lit = 0, total = 0;
            const auto length = vertical ? to.y - from.y : to.x - from.x;
            for (float t = 2.0f; t < length - 2.0f; t += 1.0f)
            {
                const auto at = vertical ? juce::Point<float> (from.x, from.y + t)
                                         : juce::Point<float> (from.x + t, from.y);
                const auto x = static_cast<int> (at.x), y = static_cast<int> (at.y);
                // The brightest pixel across the divider against the background five pixels
                // beside it.
                float best = 0.0f;
                // A scaled position can round to either neighbour, so three pixels are searched.
                for (int o = -1; o <= 1; ++o)
                    best = std::max (best, vertical ? brightness (image, x + o, y)
                                                    : brightness (image, x, y + o));
                const auto background =
                    vertical ? brightness (image, x - 5, y) : brightness (image, x, y - 5);
                lit += best - background >= 8.0f ? 1 : 0;
                ++total;
            }
            // Gaps between dashes stay dark, so only part of the samples can be lit. A divider 192
            // pixels long gives 188 samples, of which more than 47 must stand out.
            EXPECT_GT (lit, total / 4) << "divider " << d.from.toString() << " - "
                                       << d.to.toString() << " at scale " << scale;
        };
        for (const auto& d : editor->draskDividers)
            check (editor->draskSection, d);
        for (const auto& d : editor->modDividers)
            check (editor->modSection, d);
    }
}
} // namespace
