#include "ui/editor/ResizeHandle.h"
#include "ui/editor/EditorSize.h"

#include "plugin/PluginProcessor.h"
#include "ui/editor/MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
using namespace tolvakor::ui;

// An editor with the product's constrainer: a fixed aspect ratio between half and one and a
// half times the design size.
struct LimitedEditor : juce::AudioProcessorEditor
{
    explicit LimitedEditor (juce::AudioProcessor& p)
        : juce::AudioProcessorEditor (p)
        , handle (*this)
    {
        setResizable (true, false);
        setConstrainer (&constrainer);
        setSize (1711, 1077);
        addAndMakeVisible (handle);
        handle.setTopLeftPosition (getWidth() - 16, getHeight() - 16);
    }

    editorSize::Constrainer constrainer;
    ResizeHandle handle;
};

struct Drag
{
    float dx, dy;
};

juce::Rectangle<int> dragBy (LimitedEditor& editor, Drag d)
{
    auto& h = editor.handle;
    const juce::Point<float> start {8.0f, 8.0f};
    h.mouseDown (tolvakor::testing::mouseEvent (h, start, start));
    h.mouseDrag (tolvakor::testing::mouseEvent (h, start + juce::Point<float> {d.dx, d.dy}, start));
    return editor.getLocalBounds();
}

class ResizeHandleTest : public ::testing::Test
{
protected:
    PluginProcessor processor;
};

TEST_F (ResizeHandleTest, isASixteenPixelGripWithAResizeCursor)
{
    LimitedEditor editor (processor);
    EXPECT_EQ (editor.handle.getWidth(), 16);
    EXPECT_EQ (editor.handle.getHeight(), 16);
    EXPECT_EQ (editor.handle.getMouseCursor(),
               juce::MouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor));
}

TEST_F (ResizeHandleTest, horizontalDragsSizeTheEditorThroughItsConstrainer)
{
    struct Case
    {
        Drag drag;
        int w, h;
    };
    // The framework's aspect rule lets the taller side lead: a drag to width 900 comes out
    // 901 x 567. The limits are whole sizes of the design's aspect: 856 x 538 to 2566 x 1615.
    const Case cases[] = {
        {{0.0f, 300.0f}, 1711, 1077}, // vertical movement alone changes nothing
        {{-811.0f, 0.0f}, 901, 567},
        {{-2000.0f, 40.0f}, 856, 538}, // far past the start: the minimum
        {{342.0f, 0.0f}, 2053, 1292},
        {{4000.0f, 0.0f}, 2566, 1615},
    };
    for (const auto& c : cases)
    {
        LimitedEditor editor (processor);
        const auto bounds = dragBy (editor, c.drag);
        EXPECT_EQ (bounds.getWidth(), c.w) << c.drag.dx << ", " << c.drag.dy;
        EXPECT_EQ (bounds.getHeight(), c.h) << c.drag.dx << ", " << c.drag.dy;
    }
}

TEST_F (ResizeHandleTest, withoutAConstrainerItDoesNothing)
{
    LimitedEditor editor (processor);
    editor.setConstrainer (nullptr);
    const auto before = editor.getBounds();
    dragBy (editor, {-400.0f, 0.0f});
    EXPECT_EQ (editor.getBounds(), before);
}

TEST_F (ResizeHandleTest, paintsThreeGripLines)
{
    LimitedEditor editor (processor);
    juce::Image image (juce::Image::ARGB, 16, 16, true);
    {
        juce::Graphics g (image);
        editor.handle.paintEntireComponent (g, false);
    }
    // On each diagonal line, nothing off them.
    for (const int o : {3, 7, 11})
        EXPECT_GT (image.getPixelAt (o + (15 - o) / 2, 15 - (15 - o) / 2 - 1).getAlpha() +
                       image.getPixelAt (o + (15 - o) / 2, 15 - (15 - o) / 2).getAlpha(),
                   0)
            << o;
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
}
} // namespace
