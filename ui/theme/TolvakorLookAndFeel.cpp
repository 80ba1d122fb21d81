/*
 * Gives the framework's stock widgets and windows the plugin's look: the framework calls these
 * overrides to paint, measure and lay out, and they draw with palette colours and the embedded
 * fonts. The constructor fills the colour table and makes the object the process-wide default; the
 * destructor takes it back. Colours reach the drawing in two ways, through findColour where a
 * table entry can be overridden, or straight from the palette where it cannot. Several methods
 * work in pairs that must agree on sizes: a tooltip's bounds and its drawing, a menu item's ideal
 * size and its drawing, a combo box's label and its arrow. The texts kept as images live here, so
 * they last from one paint to the next.
 */
#include "ui/theme/TolvakorLookAndFeel.h"

#include "ui/theme/FallbackFonts.h"
#include "ui/theme/MenuWindowScroller.h"
#include "ui/theme/Palette.h"
#include "ui/theme/Typography.h"
#include "ui/theme/WindowRenderer.h"

namespace tolvakor::ui
{
namespace
{
// An alert's message, which the framework keeps only in the label it gives to accessibility
// clients, after the title and ". ".
juce::String alertMessage (juce::AlertWindow& alert)
{
    // The separator is part of the prefix, so a title "Delete" and a label "Delete. Are you sure?"
    // give "Are you sure?". Only the alert's direct children are searched, and the first match
    // wins.
    const auto prefix = alert.getName() + ". ";
    for (auto* child : alert.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            if (label->getText().startsWith (prefix))
                return label->getText().substring (prefix.length());
    // With no matching label the message is empty, and drawAlertBox then judges and lays out the
    // title alone.
    return {};
}

// A title-bar button: a 12-pixel circle, filled with its accent and showing its glyph only
// while the pointer is on it.
class WindowButton final : public juce::Button
{
public:
    WindowButton (const juce::String& name, juce::Colour accent, juce::Colour glyphCol,
                  juce::Path glyphPath)
        : juce::Button (name)
        , accentColour (accent)
        , glyphColour (glyphCol)
        , glyph (std::move (glyphPath))
    {
    }

    ~WindowButton() override = default;

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override
    {
        // A button outside a resizable window counts as active, so it gets the stronger resting
        // colours.
        bool active = true;
        if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
            active = window->isActiveWindow();

        constexpr float diameter = 12.0f;
        // The circle keeps its 12 pixels and is centred in whatever bounds the button has: 28 by
        // 28 puts it at (8, 8), and an odd size such as 27 puts it on a half pixel, 7.5.
        const juce::Point<float> origin {static_cast<float> (getWidth() - 12) / 2.0f,
                                         static_cast<float> (getHeight() - 12) / 2.0f};
        const juce::Rectangle<float> circle {origin.x, origin.y, diameter, diameter};

        // Pressed counts as well as highlighted, so the accent stays while the button is held
        // down, and the darker shade takes precedence. The window's active state plays no part
        // here.
        if (isHighlighted || isDown)
        {
            g.setColour (isDown ? accentColour.darker (0.2f) : accentColour);
            g.fillEllipse (circle);
            g.setColour (glyphColour);
            // Five pixels with 3.5 on each side fill the 12-pixel circle. The scaling goes by the
            // path's own bounds and keeps their proportions: the minimise bar, 1 by 0.18, becomes
            // 5 by 0.9, where a free stretch would swell it into a square.
            const juce::Rectangle<float> glyphArea {origin.x + 3.5f, origin.y + 3.5f, 5.0f, 5.0f};
            g.fillPath (glyph, glyph.getTransformToScaleToFit (glyphArea, true));
            return;
        }

        g.setColour (active ? colors::controlBackground : colors::panelBackground);
        g.fillEllipse (circle);
        g.setColour (active ? colors::outlineStrong : colors::outline);
        // A one-pixel stroke runs half a pixel to each side of its path, so an 11-pixel ellipse
        // set in by 0.5 covers just the 12 pixels of the filled circle. The rounded outlines below
        // are set in by half a pixel for the same reason.
        g.drawEllipse (origin.x + 0.5f, origin.y + 0.5f, 11.0f, 11.0f, 1.0f);
    }

private:
    juce::Colour accentColour;
    juce::Colour glyphColour;
    juce::Path glyph;
};

// A glyph made of line segments in the unit square, each 0.18 thick.
juce::Path glyphOf (std::initializer_list<juce::Line<float>> segments)
{
    // Each segment becomes a closed outline of its own, so the result is meant for fillPath, not
    // for strokePath.
    juce::Path path;
    for (const auto& segment : segments)
        path.addLineSegment (segment, 0.18f);
    return path;
}

// The typed parameter selects the byte version of Colour::withAlpha, where 0xFF is opaque; a bare
// integer literal would be ambiguous between that and the version taking a float from 0 to 1.
juce::Colour withAlpha (juce::Colour colour, juce::uint8 alpha) { return colour.withAlpha (alpha); }
} // namespace

TolvakorLookAndFeel::TolvakorLookAndFeel()
{
    using namespace colors;
    // These are defaults: a component that sets one of these ids itself wins wherever the drawing
    // asks the component's findColour. The methods below that name a palette colour directly don't
    // follow the table, so changing an entry here alone may leave part of a widget as it was.
    const std::pair<int, juce::Colour> table[] = {
        {juce::PopupMenu::backgroundColourId, withAlpha (panelBackground, 0xFC)},
        {juce::PopupMenu::textColourId, textPrimary},
        {juce::PopupMenu::headerTextColourId, textCaption},
        {juce::PopupMenu::highlightedBackgroundColourId, withAlpha (draskAccent, 0xD9)},
        {juce::PopupMenu::highlightedTextColourId, appBackground},
        {juce::ResizableWindow::backgroundColourId, appBackground},
        {juce::DocumentWindow::textColourId, textPrimary},
        {juce::AlertWindow::backgroundColourId, panelBackground},
        {juce::AlertWindow::textColourId, textPrimary},
        {juce::AlertWindow::outlineColourId, outline},
        {juce::TooltipWindow::backgroundColourId, chromeBackground},
        {juce::TooltipWindow::textColourId, textPrimary},
        {juce::TooltipWindow::outlineColourId, outline},
        {juce::TextButton::buttonColourId, controlBackground},
        {juce::TextButton::buttonOnColourId, draskAccent},
        {juce::TextButton::textColourOffId, textPrimary},
        {juce::TextButton::textColourOnId, appBackground},
        {juce::ComboBox::outlineColourId, outline},
        {juce::ComboBox::backgroundColourId, controlBackground},
        {juce::ComboBox::textColourId, textPrimary},
        {juce::ComboBox::arrowColourId, presetArrow},
        {juce::ComboBox::focusedOutlineColourId, draskAccent},
        {juce::ToggleButton::textColourId, textBody},
        {juce::ToggleButton::tickColourId, draskAccent},
        {juce::ToggleButton::tickDisabledColourId, outlineStrong},
        {juce::ListBox::outlineColourId, outline},
        {juce::TextEditor::backgroundColourId, controlBackground},
        {juce::TextEditor::textColourId, textPrimary},
        {juce::TextEditor::highlightColourId, withAlpha (draskAccent, 0x73)},
        {juce::TextEditor::highlightedTextColourId, textPrimary},
        {juce::TextEditor::outlineColourId, outline},
        {juce::TextEditor::focusedOutlineColourId, draskAccent},
        {juce::CaretComponent::caretColourId, draskAccent},
        {juce::Label::textColourId, textLabel},
        {juce::ScrollBar::thumbColourId, textDim},
        {juce::ScrollBar::trackColourId, controlBackground},
        {juce::ListBox::backgroundColourId, chromeBackground},
        {juce::ListBox::textColourId, textPrimary},
        {juce::DirectoryContentsDisplayComponent::highlightColourId, withAlpha (draskAccent, 0x73)},
        {juce::DirectoryContentsDisplayComponent::textColourId, textPrimary},
        {juce::DirectoryContentsDisplayComponent::highlightedTextColourId, textPrimary},
        {juce::FileBrowserComponent::currentPathBoxBackgroundColourId, controlBackground},
        {juce::FileBrowserComponent::currentPathBoxTextColourId, textPrimary},
        {juce::FileBrowserComponent::filenameBoxBackgroundColourId, controlBackground},
        {juce::FileBrowserComponent::filenameBoxTextColourId, textPrimary},
        {juce::FileChooserDialogBox::titleTextColourId, textPrimary},
    };

    for (const auto& [id, colour] : table)
        setColour (id, colour);

    // Reaches components that have no look of their own or from a parent, among them the windows
    // the framework opens by itself, such as menus and alerts.
    juce::Desktop::getInstance().setDefaultLookAndFeel (this);
}

TolvakorLookAndFeel::~TolvakorLookAndFeel()
{
    // A later instance may have become the default since, and it must stay so when this one goes.
    // Otherwise the desktop would be left pointing at a destroyed object; null brings back the
    // framework's built-in look.
    if (&juce::Desktop::getInstance().getDefaultLookAndFeel() == this)
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
}

std::unique_ptr<juce::LowLevelGraphicsContext>
TolvakorLookAndFeel::createGraphicsContext (const juce::Image& imageToRenderOn,
                                            juce::Point<int> origin,
                                            const juce::RectangleList<int>& initialClip)
{
    // Each renderer is new but gets the address of the same store, so a text's image made in one
    // paint can serve the following ones. This object has to outlive the renderers it hands out.
    return std::make_unique<WindowRenderer> (imageToRenderOn, origin, initialClip, &keptTexts);
}

void TolvakorLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y,
                                         int width, int height, bool isScrollbarVertical,
                                         int thumbStartPosition, int thumbSize, bool isMouseOver,
                                         bool isMouseDown)
{
    // The thumb is set in by 3 pixels on both sides across the bar and keeps the given start and
    // size along it: a vertical bar 12 wide gets a thumb 6 wide, whose corner radius of 3 rounds
    // its ends fully. A bar narrower than 6 gives an empty thumb, not a negative width. The track
    // isn't painted, so what lies behind shows.
    const auto thumb =
        isScrollbarVertical
            ? juce::Rectangle<int> (x + 3, thumbStartPosition, juce::jmax (0, width - 6), thumbSize)
            : juce::Rectangle<int> (thumbStartPosition, y + 3, thumbSize,
                                    juce::jmax (0, height - 6));
    g.setColour (isMouseOver || isMouseDown ? colors::textCaption : colors::textDim);
    g.fillRoundedRectangle (thumb.toFloat(), 3.0f);
}

void TolvakorLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                const juce::Colour& backgroundColour,
                                                bool shouldDrawButtonAsHighlighted,
                                                bool shouldDrawButtonAsDown)
{
    auto fill = backgroundColour;
    // Pressed is tested first, as a pressed button is usually highlighted too. It replaces the
    // button's own colour with the accent, while highlighting only brightens that colour.
    if (shouldDrawButtonAsDown)
        fill = withAlpha (colors::draskAccent, 0xD9);
    else if (shouldDrawButtonAsHighlighted)
        fill = backgroundColour.brighter (0.15f);

    const auto w = static_cast<float> (button.getWidth());
    const auto h = static_cast<float> (button.getHeight());
    g.setColour (fill);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);
    g.setColour (colors::outline);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f),
                            2.0f, 1.0f);
}

juce::Font TolvakorLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    // The height passed in is ignored, so buttons of different heights have text of the same size.
    return type::label (10.5f, true);
}

void TolvakorLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                            bool shouldDrawButtonAsHighlighted,
                                            bool shouldDrawButtonAsDown)
{
    const auto h = button.getHeight();
    // A 14-pixel box, 4 pixels from the left and centred in the height: a button 24 high puts it
    // at y = 5.
    drawTickBox (g, button, 4.0f, static_cast<float> (h - 14) / 2.0f, 14.0f, 14.0f,
                 button.getToggleState(), button.isEnabled(), shouldDrawButtonAsHighlighted,
                 shouldDrawButtonAsDown);

    auto colour = button.findColour (juce::ToggleButton::textColourId);
    if (!button.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);

    g.setColour (colour);
    g.setFont (type::label (11.5f, false));
    // The text starts at 26, which is the box's right edge at 18 and a gap of 8, and the width
    // less 28 leaves 2 pixels free on the right. Long text may take two lines; moving or resizing
    // the box means changing these numbers too.
    g.drawFittedText (button.getButtonText(), 26, 0, juce::jmax (0, button.getWidth() - 28), h,
                      juce::Justification::centredLeft, 2);
}

void TolvakorLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x,
                                       float y, float w, float h, bool ticked, bool isEnabled,
                                       bool shouldDrawButtonAsHighlighted, bool)
{
    // The unticked box responds to the pointer but not to isEnabled; the ticked one is the
    // reverse, fading its fill when disabled and ignoring the pointer.
    if (!ticked)
    {
        g.setColour (shouldDrawButtonAsHighlighted ? colors::controlBackground.brighter (0.15f)
                                                   : colors::controlBackground);
        g.fillRoundedRectangle (x, y, w, h, 2.0f);
        g.setColour (component.findColour (juce::ToggleButton::tickDisabledColourId));
        g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (0.0f, w - 1.0f),
                                juce::jmax (0.0f, h - 1.0f), 2.0f, 1.0f);
        return;
    }

    auto fill = component.findColour (juce::ToggleButton::tickColourId);
    if (!isEnabled)
        fill = fill.withMultipliedAlpha (0.4f);
    g.setColour (fill);
    g.fillRoundedRectangle (x, y, w, h, 2.0f);

    juce::Path tick;
    // The corners are fractions of the box, so the tick scales with it while its stroke stays 1.8
    // thick. In a 14-pixel box at (4, 5) the tick runs from (7.5, 12.28) down to (10.16, 15.08)
    // and up to (14.64, 9.2).
    tick.startNewSubPath (x + 0.25f * w, y + 0.52f * h);
    tick.lineTo (x + 0.44f * w, y + 0.72f * h);
    tick.lineTo (x + 0.76f * w, y + 0.30f * h);
    g.setColour (colors::draskOnAccent);
    g.strokePath (tick, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));
}

juce::AlertWindow*
TolvakorLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                        const juce::String& button1, const juce::String& button2,
                                        const juce::String& button3, juce::MessageBoxIconType,
                                        int numButtons, juce::Component* associatedComponent)
{
    // The framework keeps an 80-pixel band and a top-left title for an icon, which this look
    // never draws, and its newer look grows the box by 50 pixels without moving the text; the
    // plain layout is the one the name window has.
    return juce::LookAndFeel_V2::createAlertWindow (title, message, button1, button2, button3,
                                                    juce::MessageBoxIconType::NoIcon, numButtons,
                                                    associatedComponent);
}

void TolvakorLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                        const juce::Rectangle<int>& textArea,
                                        juce::TextLayout& textLayout)
{
    const auto w = static_cast<float> (alert.getWidth());
    const auto h = static_cast<float> (alert.getHeight());

    // Asked of this look and not of the alert, so colours set on a single alert window have no
    // effect here.
    g.setColour (findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f),
                            4.0f, 1.0f);

    g.setColour (colors::draskAccent);
    // The accent strip stops 4 pixels short of both sides, the radius of the box's corners; at
    // full width its ends would stick out past the curve.
    g.fillRect (4.0f, 0.0f, juce::jmax (0.0f, w - 8.0f), 2.0f);

    g.setColour (findColour (juce::AlertWindow::textColourId));
    const auto title = alert.getName();
    const auto message = alertMessage (alert);
    // In the usual case the framework's finished layout is drawn as it is. Both texts are checked,
    // since one character missing from either of them calls for the rebuilt layout.
    if (!fallback::needed (title) && !fallback::needed (message))
    {
        textLayout.draw (g, textArea.toFloat());
        return;
    }

    // A name the embedded font cannot draw: the same texts again, its missing characters in
    // a system font that has them.
    juce::AttributedString texts;
    // This repeats the framework's arrangement for an alert without an icon: title, blank line and
    // message, centred from the top. An alert therefore looks alike whichever way its text is
    // drawn.
    texts.setJustification (juce::Justification::centredTop);
    const auto colour = findColour (juce::AlertWindow::textColourId);
    fallback::append (texts, title, getAlertWindowTitleFont(), colour);
    if (message.isNotEmpty())
        fallback::append (texts, "\n\n" + message, getAlertWindowMessageFont(), colour);
    juce::TextLayout layout;
    // The width of the framework's layout is the limit for the new lines, so they wrap within the
    // space the window was already sized for.
    layout.createLayoutWithBalancedLineLengths (texts, textLayout.getWidth());
    layout.draw (g, textArea.toFloat());
}

int TolvakorLookAndFeel::getAlertWindowButtonHeight() { return 26; }
// The framework measures the alert with this font and the message font, and drawAlertBox builds
// its fallback layout from the same two methods; a change here reaches both.
juce::Font TolvakorLookAndFeel::getAlertWindowTitleFont() { return type::label (14.0f, true); }
juce::Font TolvakorLookAndFeel::getAlertWindowMessageFont() { return type::label (12.5f, false); }
juce::Font TolvakorLookAndFeel::getAlertWindowFont() { return type::label (12.0f, false); }

void TolvakorLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                    juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height),
                            2.0f);
}

void TolvakorLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height,
                                                 juce::TextEditor& editor)
{
    // A disabled editor has no outline at all, only its background.
    if (!editor.isEnabled())
        return;

    // Focus in a child of the editor counts too. A read-only editor can take focus for selecting
    // and copying, but keeps the plain outline, as nothing can be typed into it.
    const bool focused = editor.hasKeyboardFocus (true) && !editor.isReadOnly();
    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId
                                            : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, static_cast<float> (width) - 1.0f),
                            juce::jmax (0.0f, static_cast<float> (height) - 1.0f), 2.0f, 1.0f);
}

void TolvakorLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width,
                                                              int height,
                                                              const juce::PopupMenu::Options&)
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    // The solid colour is used here, while the table holds it with alpha 0xFC. The framework makes
    // a menu window opaque when its background id is opaque, so that alpha is what lets the
    // corners outside the rounded rectangle stay transparent, where the platform allows it.
    g.setColour (colors::panelBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
    g.setColour (colors::outline);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f),
                            3.0f, 1.0f);
}

void TolvakorLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                             bool isSeparator, bool isActive, bool isHighlighted,
                                             bool isTicked, bool hasSubMenu,
                                             const juce::String& text,
                                             const juce::String& shortcutKeyText,
                                             const juce::Drawable*, const juce::Colour* textColour)
{
    // A separator is a one-pixel line at half the row's height, 8 pixels in from both sides; it
    // has no text, tick or highlight, so nothing further applies.
    if (isSeparator)
    {
        g.setColour (colors::outline);
        g.fillRect (area.getX() + 8, area.getY() + area.getHeight() / 2,
                    juce::jmax (0, area.getWidth() - 16), 1);
        return;
    }

    // The row's drawn area is set in by 4 pixels at the sides and 1 at top and bottom, which
    // leaves a 2-pixel gap between neighbouring highlights. A row of 200 by 24 at the origin gives
    // (4, 1) with size 192 by 22.
    const juce::Rectangle<float> r {static_cast<float> (area.getX() + 4),
                                    static_cast<float> (area.getY() + 1),
                                    static_cast<float> (juce::jmax (0, area.getWidth() - 8)),
                                    static_cast<float> (juce::jmax (0, area.getHeight() - 2))};

    // An inactive item never lights up, even with the pointer on it.
    const bool hot = isHighlighted && isActive;
    if (hot)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle (r, 2.0f);
    }

    juce::Colour colour;
    // The order decides which colour wins: highlight first, then the dimmed one for inactive
    // items, and an item's own colour only in an active row that is not highlighted. This keeps
    // the text readable on the accent.
    if (hot)
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    else if (!isActive)
        colour = colors::textDim;
    else
        colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);

    // A square column on the left is reserved for the tick whether the item is ticked or not, so
    // that the texts of all rows of one height line up. In the 200 by 24 row it is 22 wide and the
    // text starts at x = 26.
    const auto s = juce::jmin (r.getWidth(), r.getHeight());
    if (isTicked)
    {
        g.setColour (hot ? colors::appBackground : colors::draskAccent);
        g.fillRoundedRectangle (
            juce::Rectangle<float> (7.0f, 7.0f).withCentre ({r.getX() + s / 2.0f, r.getCentreY()}),
            1.5f);
    }

    auto rw = r.getWidth() - s;
    if (hasSubMenu)
    {
        // A second square column at the right holds the arrow and is taken off the width left for
        // text. In the same row 170 pixels remain after the tick column, the arrow is centred at x
        // = 185, and 148 remain. The minimum keeps the column from exceeding what a narrow row has
        // left.
        const auto a = juce::jmin (rw, r.getHeight());
        const auto cx = r.getRight() - a / 2.0f;
        const auto cy = r.getCentreY();
        juce::Path arrow;
        arrow.addTriangle (cx - 2.0f, cy - 4.0f, cx + 2.5f, cy, cx - 2.0f, cy + 4.0f);
        g.setColour (colour);
        g.fillPath (arrow);
        rw -= a;
    }

    // Eight pixels are kept free after the text: 140 wide with a submenu in that row, 162 without.
    const juce::Rectangle<float> textArea {r.getX() + s, r.getY(), juce::jmax (0.0f, rw - 8.0f),
                                           r.getHeight()};
    g.setColour (colour);
    // Both branches round the area to whole pixels in the same way, so an item with missing
    // characters sits where its neighbours do.
    if (fallback::needed (text))
        fallback::drawText (g, text, getPopupMenuFont(), colour, textArea.toNearestInt().toFloat(),
                            juce::Justification::centredLeft, false);
    else
    {
        g.setFont (getPopupMenuFont());
        g.drawFittedText (text, textArea.toNearestInt(), juce::Justification::centredLeft, 1);
    }

    // The shortcut uses the same area as the text, aligned to its right edge, which already
    // excludes the arrow's column.
    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (type::mono (10.0f));
        g.setColour (hot ? colors::appBackground : colors::textCaption);
        g.drawText (shortcutKeyText, textArea, juce::Justification::centredRight, false);
    }
}

void TolvakorLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g,
                                                      const juce::Rectangle<int>& area,
                                                      const juce::String& sectionName)
{
    const juce::Rectangle<float> textArea {
        static_cast<float> (area.getX() + 12), static_cast<float> (area.getY()),
        static_cast<float> (juce::jmax (0, area.getWidth() - 24)),
        static_cast<float> (area.getHeight())};
    // The 12-pixel inset on both sides is fixed, so a header starts left of the item texts, which
    // leave room for the tick.
    drawTracked (g, sectionName.toUpperCase(), textArea, type::Role::caption, colors::textCaption,
                 juce::Justification::centredLeft);
}

juce::Font TolvakorLookAndFeel::getPopupMenuFont() { return type::label (11.5f, false); }

void TolvakorLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                     int standardMenuItemHeight, int& idealWidth,
                                                     int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // Half the standard height, or 9 pixels when the caller gives none. The width of 50 is
        // only a minimum request, as the menu takes its width from its widest item.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 9;
        return;
    }

    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : 24;
    // The text is measured by the same choice drawPopupMenuItem makes when drawing it; measuring
    // with the embedded font alone would give a wrong width for characters it lacks.
    const auto textWidth = fallback::needed (text) ? fallback::width (text, getPopupMenuFont())
                                                   : type::stringWidth (getPopupMenuFont(), text);
    // The extra covers both square columns and the insets. A text 60.3 wide at height 24 asks for
    // 61 + 48 + 24 = 133; drawing takes away 8, 22, 22 and 8, which leaves 73 for the text.
    // Rounding up keeps a fraction of a pixel from being cut.
    idealWidth = static_cast<int> (std::ceil (textWidth)) + 2 * idealHeight + 24;
}

int TolvakorLookAndFeel::getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&)
{
    return 6;
}

void TolvakorLookAndFeel::preparePopupMenuWindow (juce::Component& window)
{
    LookAndFeel_V4::preparePopupMenuWindow (window);
    // The framework calls this for each menu window it creates, submenus included, so attaching
    // here reaches them all.
    MenuWindowScroller::attach (window);
}

void TolvakorLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int,
                                        int, int, juce::ComboBox& box)
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);

    // Focus inside the box counts as well, so the outline stays lit while the text of an editable
    // box is being typed.
    g.setColour (box.findColour (box.hasKeyboardFocus (true)
                                     ? juce::ComboBox::focusedOutlineColourId
                                     : juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f),
                            2.0f, 1.0f);

    // The chevron is 7 wide and 4 high, centred in the height and placed from the right edge: in a
    // box of 120 by 24 it goes from (99.5, 10) through (103, 14) to (106.5, 10). The button area
    // the framework passes in is ignored.
    const auto x0 = w - 20.5f;
    const auto y0 = (h - 4.0f) / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (x0, y0);
    chevron.lineTo (x0 + 3.5f, y0 + 4.0f);
    chevron.lineTo (x0 + 7.0f, y0);

    auto arrow = box.findColour (juce::ComboBox::arrowColourId);
    if (!box.isEnabled())
        arrow = arrow.withMultipliedAlpha (0.4f);
    g.setColour (arrow);
    g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered,
                                                 juce::PathStrokeType::butt));
}

juce::Font TolvakorLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return type::label (11.5f, false);
}

void TolvakorLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label ends 35 pixels before the box's right edge, clear of the chevron, which starts
    // 20.5 before it. The one-pixel offset and the height less 2 keep it inside the outline.
    label.setBounds (1, 1, juce::jmax (0, box.getWidth() - 36),
                     juce::jmax (0, box.getHeight() - 2));
    label.setFont (getComboBoxFont (box));
    // The order is top, left, bottom, right, so the text starts 11 pixels from the box's left
    // edge.
    label.setBorderSize ({1, 10, 1, 4});
}

void TolvakorLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // During editing a text editor lies over the label and shows the text; drawing it here too
    // would put a second copy beneath.
    if (label.isBeingEdited())
        return;

    auto colour = label.findColour (juce::Label::textColourId);
    if (!label.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);

    g.setColour (colour);
    // Labels share this one font, so a font set on a single label doesn't change what is drawn
    // here.
    g.setFont (type::label (11.0f, true));
    g.drawFittedText (label.getText(),
                      label.getBorderSize().subtractedFrom (label.getLocalBounds()),
                      label.getJustificationType(), 1);
}

juce::TextLayout TolvakorLookAndFeel::tooltipLayout (const juce::String& text,
                                                     juce::Colour colour) const
{
    // Both getTooltipBounds and drawTooltip build their layout here, so the lines wrap alike when
    // the window is sized and when it is painted. The colour has no effect on the size.
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::topLeft);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, type::label (11.5f, false), colour);

    juce::TextLayout layout;
    layout.createLayout (attributed, 300.0f);
    return layout;
}

juce::Rectangle<int> TolvakorLookAndFeel::getTooltipBounds (const juce::String& tipText,
                                                            juce::Point<int> screenPos,
                                                            juce::Rectangle<int> parentArea)
{
    const auto layout = tooltipLayout (tipText, colors::textPrimary);
    const auto tw = static_cast<int> (std::ceil (layout.getWidth()));
    const auto th = static_cast<int> (std::ceil (layout.getHeight()));
    // Room for the text plus 10 pixels on the left and right and 7 above and below. drawTooltip
    // insets the text by the same amounts, so the two methods have to change together.
    const auto w = tw + 20;
    const auto h = th + 14;

    // The tip opens towards the roomier side of the pointer. In a parent 1000 wide, a text 100
    // wide goes to x = 424 for a pointer at 400; for one at 800 it goes to 668 and ends at 788, 12
    // short of the pointer. Vertically the gap is 6 pixels either way.
    const auto x = screenPos.x <= parentArea.getX() + parentArea.getWidth() / 2
                       ? screenPos.x + 24
                       : screenPos.x - tw - 32;
    const auto y = screenPos.y <= parentArea.getY() + parentArea.getHeight() / 2
                       ? screenPos.y + 6
                       : screenPos.y - th - 20;

    // The position is held inside the parent. A tip larger than the parent would put the upper
    // limit below the lower one, so the free space is floored at zero; the tip then starts at the
    // parent's edge and is cut to its size.
    return {juce::jlimit (parentArea.getX(),
                          parentArea.getX() + juce::jmax (0, parentArea.getWidth() - w), x),
            juce::jlimit (parentArea.getY(),
                          parentArea.getY() + juce::jmax (0, parentArea.getHeight() - h), y),
            juce::jmin (w, parentArea.getWidth()), juce::jmin (h, parentArea.getHeight())};
}

void TolvakorLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width,
                                       int height)
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f),
                            3.0f, 1.0f);

    tooltipLayout (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, {10.0f, 7.0f, juce::jmax (0.0f, w - 20.0f), juce::jmax (0.0f, h - 14.0f)});
}

// Deliberately empty: it replaces the frame the base look would draw around a resizable component.
void TolvakorLookAndFeel::drawResizableFrame (juce::Graphics&, int, int,
                                              const juce::BorderSize<int>&)
{
}

void TolvakorLookAndFeel::fillResizableWindowBackground (juce::Graphics& g, int, int,
                                                         const juce::BorderSize<int>&,
                                                         juce::ResizableWindow&)
{
    // The fixed colour means that a background colour set on one window is not seen.
    g.fillAll (colors::appBackground);
}

void TolvakorLookAndFeel::drawResizableWindowBorder (juce::Graphics& g, int w, int h,
                                                     const juce::BorderSize<int>&,
                                                     juce::ResizableWindow&)
{
    g.setColour (colors::outline);
    g.drawRect (0, 0, w, h, 1);
}

juce::Rectangle<float> TolvakorLookAndFeel::titleArea (float titleWidth, int w, int h,
                                                       int titleSpaceX, int titleSpaceW,
                                                       bool drawTitleTextOnLeft)
{
    const auto spaceX = static_cast<float> (titleSpaceX);
    const auto spaceW = static_cast<float> (titleSpaceW);
    // Left-aligned titles take the whole free space, as the justification places the text; only a
    // centred title needs its own rectangle.
    if (drawTitleTextOnLeft)
        return {spaceX, 0.0f, spaceW, static_cast<float> (h)};

    // The title is centred on the whole bar, not on the space between the buttons, then moved just
    // enough to stay in that space. With a bar 400 wide and space from 10 to 310, a title 96 wide
    // gets t = 100 and x = 150; one 296 wide gets t = 300, and x moves from 50 to 10. The 4 extra
    // pixels are slack around the measured text.
    const auto t = juce::jmin (titleWidth + 4.0f, spaceW);
    auto x = static_cast<float> (w) / 2.0f - t / 2.0f;
    x = juce::jmin (x, spaceX + juce::jmax (0.0f, spaceW - t));
    x = juce::jmax (x, spaceX);
    return {x, 0.0f, t, static_cast<float> (h)};
}

void TolvakorLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window,
                                                      juce::Graphics& g, int w, int h,
                                                      int titleSpaceX, int titleSpaceW,
                                                      const juce::Image*, bool drawTitleTextOnLeft)
{
    if (w == 0 || h == 0)
        return;

    g.setColour (colors::chromeBackground);
    g.fillRect (0, 0, w, h);
    g.setColour (colors::outline);
    g.fillRect (0, h - 1, w, 1);

    // Upper case comes before measuring, because the width must be that of the text really drawn.
    const auto title = window.getName().toUpperCase();
    const auto area = titleArea (type::width (type::Role::brand, title), w, h, titleSpaceX,
                                 titleSpaceW, drawTitleTextOnLeft);
    const auto justification =
        drawTitleTextOnLeft ? juce::Justification::centredLeft : juce::Justification::centred;
    drawTracked (g, title, area, type::Role::brand,
                 window.isActiveWindow() ? colors::textCaption : colors::textMuted, justification);
}

juce::Button* TolvakorLookAndFeel::createDocumentWindowButton (int buttonType)
{
    // The caller owns the returned button. The glyphs are given in unit coordinates and scaled
    // when painted: two diagonals for close, one bar for minimise, an upright cross for maximise.
    // An unknown type gives null.
    switch (buttonType)
    {
        case juce::DocumentWindow::closeButton:
            return new WindowButton (
                "close", colors::masterAccent, colors::masterOnAccent,
                glyphOf ({{0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}}));
        case juce::DocumentWindow::minimiseButton:
            return new WindowButton ("minimise", colors::warn, colors::draskOnAccent,
                                     glyphOf ({{0.0f, 0.5f, 1.0f, 0.5f}}));
        case juce::DocumentWindow::maximiseButton:
            return new WindowButton (
                "maximise", colors::voiceAccent, colors::voiceOnAccent,
                glyphOf ({{0.5f, 0.0f, 0.5f, 1.0f}, {0.0f, 0.5f, 1.0f, 0.5f}}));
        default:
            break;
    }
    return nullptr;
}

void TolvakorLookAndFeel::positionDocumentWindowButtons (
    juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW, int titleBarH,
    juce::Button* minimiseButton, juce::Button* maximiseButton, juce::Button* closeButton,
    bool positionTitleBarButtonsOnLeft)
{
    // Each button is a square as high as the bar with its circle centred in it, so inset is the
    // space between the two. Taking it into account puts the nearest circle 12 pixels from the
    // bar's edge: at height 28 inset is 8, and a left-hand button starts at titleBarX + 4 with its
    // circle at titleBarX + 12.
    const auto inset = (titleBarH - 12) / 2;
    auto x = positionTitleBarButtonsOnLeft ? titleBarX - inset + 12
                                           : titleBarX + titleBarW - titleBarH + inset - 12;
    // Twenty pixels from circle to circle, 8 of them gap, going inwards from the edge on either
    // side.
    const auto step = positionTitleBarButtonsOnLeft ? 20 : -20;

    // Close comes first and so lies nearest the edge. A missing button is skipped without a step,
    // so the others close up and leave no hole.
    for (auto* button : {closeButton, minimiseButton, maximiseButton})
    {
        if (button == nullptr)
            continue;
        button->setBounds (x, titleBarY, titleBarH, titleBarH);
        x += step;
    }
}
} // namespace tolvakor::ui
