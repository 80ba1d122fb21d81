/*
 * Holds the tooltip table against the engine's parameter list, so that adding a parameter without
 * a text, or a text without a parameter, fails. Further tests pin the place of some rows, the
 * wording of others and the empty answer for an unknown id.
 */
#include "ui/editor/Tooltips.h"

#include "engine/Parameters.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace tolvakor;

TEST (Tooltips, everyParameterHasExactlyOneRowWithText)
{
    ASSERT_EQ (ui::tooltips::count(), parameters::numParameters);

    // `insert` reports false for an id already present. Equal counts, no duplicates and a row for
    // each parameter together mean that the two lists match one to one.
    std::set<juce::String> seen;
    for (int i = 0; i < ui::tooltips::count(); ++i)
        EXPECT_TRUE (seen.insert (ui::tooltips::idAt (i)).second) << ui::tooltips::idAt (i);

    for (const auto* id : parameters::allIds)
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (seen.count (id), 1u);
        const auto text = ui::tooltips::forId (id);
        EXPECT_TRUE (text.trim().isNotEmpty());
        // One to four plain sentences.
        const auto sentences = juce::StringArray::fromTokens (text, ".", "").size();
        EXPECT_GE (sentences, 1);
        EXPECT_LE (sentences, 5); // the text after the last full stop is empty
    }
}

TEST (Tooltips, rowsFollowTheEditorsOrder)
{
    // A row inserted or removed ahead of one of these indexes shifts it and fails here.
    EXPECT_EQ (ui::tooltips::idAt (0), "mode");
    EXPECT_EQ (ui::tooltips::idAt (10), "tiltSubDb");
    EXPECT_EQ (ui::tooltips::idAt (44), "lfoToPos");
    EXPECT_EQ (ui::tooltips::idAt (53), "lfoToDrv");
    EXPECT_EQ (ui::tooltips::idAt (64), "softClipOn");
}

TEST (Tooltips, quotedRowsAreExact)
{
    EXPECT_EQ (ui::tooltips::forId ("lfoRate"), "LFO speed in Hz. Shown when Sync is off.");
    EXPECT_EQ (ui::tooltips::forId ("lfoDiv"),
               "LFO speed as a beat division of the host tempo. Shown when Sync is on.");
    EXPECT_TRUE (ui::tooltips::forId ("softClipOn").startsWith ("A fixed soft clip at the output"));
}

TEST (Tooltips, unknownIdHasNoText)
{
    EXPECT_TRUE (ui::tooltips::forId ("nothing").isEmpty());
    // The row is "mode": the lookup respects case.
    EXPECT_TRUE (ui::tooltips::forId ("MODE").isEmpty());
}
} // namespace
