/*
 * Draws a rotary control with caption and value text around a juce::Slider that takes the mouse
 * input but shows nothing itself. A change travels from the parameter through the attachment into
 * the slider, whose callback rebuilds the cached texts and requests a repaint; a drag takes the
 * opposite way to the host. Painting prefers the parameter's normalised value and falls back to
 * the slider when no parameter is attached. Bipolar knobs add an Alt-click to the default, an Alt
 * + double-click to 0 and a snap around 0 while dragging. A timer fades the whole component when
 * its gate opens or closes on screen.
 */
#include "ui/controls/Knob.h"

#include "ui/theme/Typography.h"

#include <cmath>

namespace tolvakor::ui
{
namespace
{

// Angles are in radians, clockwise from twelve o'clock, and `radius` is the middle of the stroke:
// r - 2.5 with thickness 5 covers r - 5 to r.
void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to,
                float thickness)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered,
                                             juce::PathStrokeType::butt));
}

bool isSteppedParameter (const juce::RangedAudioParameter& p)
{
    return dynamic_cast<const juce::AudioParameterChoice*> (&p) != nullptr ||
           dynamic_cast<const juce::AudioParameterInt*> (&p) != nullptr;
}
} // namespace

//==================================================================================================
Knob::BipolarSlider::~BipolarSlider() { closeGesture(); }

// Destroying the notification tells the slider's listeners that the drag has ended. It does
// nothing when no gesture is open, so each path can call it freely; the destructor does so while
// the Slider base still exists.
void Knob::BipolarSlider::closeGesture()
{
    stopTimer();
    altGesture.reset();
}

// Alt presses on an enabled bipolar knob are handled here and the base class never sees them;
// other presses go to the framework. The gesture opened here outlives the release, so an Alt +
// double-click reaches the host as one change: press to default, second press kept, double-click
// to 0.
void Knob::BipolarSlider::mouseDown (const juce::MouseEvent& e)
{
    const auto alt = resetToZero && isEnabled() && e.mods.isAltDown();

    // The second press of an Alt + double-click: the value is already at the default inside
    // the open gesture, and the double-click that follows takes it to 0.
    if (alt && altGesture != nullptr && e.getNumberOfClicks() > 1)
    {
        // The first release started this timer; the second release starts it again.
        stopTimer();
        return;
    }
    // An older gesture must end before a new one begins: assigning over it would create the new
    // notification first and send two begins in a row.
    closeGesture();

    if (alt)
    {
        // The framework's Alt-click, with the gesture kept open so that a double-click can
        // still reach 0 inside it.
        altGesture = std::make_unique<ScopedDragNotification> (*this);
        if (isDoubleClickReturnEnabled())
            setValue (getDoubleClickReturnValue(), juce::sendNotificationSync);
        return;
    }
    juce::Slider::mouseDown (e);
}

// The base class got no press for an Alt gesture, so it must get no drag either; the value stays
// at the default.
void Knob::BipolarSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (altGesture == nullptr)
        juce::Slider::mouseDrag (e);
}

void Knob::BipolarSlider::mouseUp (const juce::MouseEvent& e)
{
    if (altGesture == nullptr)
    {
        // The release goes to the base class only when no Alt gesture is open, to match the press
        // it was given.
        juce::Slider::mouseUp (e);
        return;
    }
    // After an Alt-drag no double-click can follow.
    if (e.mouseWasDraggedSinceMouseDown())
        closeGesture();
    else
        startTimer (juce::MouseEvent::getDoubleClickTimeout());
}

// JUCE calls this after the second release, so the gesture from the first press is normally still
// open and the change to 0 lands inside it. Without Alt, or on a knob that is not bipolar, the
// framework's own double-click applies.
void Knob::BipolarSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (resetToZero && isEnabled() && e.mods.isAltDown())
    {
        if (altGesture == nullptr)
            altGesture = std::make_unique<ScopedDragNotification> (*this);
        setValue (0.0, juce::sendNotificationSync);
        closeGesture();
        return;
    }
    closeGesture();
    if (isEnabled())
        juce::Slider::mouseDoubleClick (e);
}

// Pulls a drag to 0 within 2 % of the whole range on either side: from -100 to 100 the limit is 4,
// so 3.9 becomes 0 and 4.5 stays. Other drag modes pass through, which leaves small values
// reachable.
double Knob::BipolarSlider::snapValue (double attemptedValue, DragMode dragMode)
{
    if (dragMode == absoluteDrag && snapToZero &&
        std::abs (attemptedValue) < 0.02 * (getMaximum() - getMinimum()))
        return 0.0;
    return attemptedValue;
}

//==================================================================================================
Knob::Knob (juce::String labelText, Lane laneToUse, KnobStyle knobStyle, bool isBipolar)
    : label (std::move (labelText))
    , lane (laneToUse)
    , style (knobStyle)
    , bipolar (isBipolar)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The knob paints everything; nothing the look-and-feel draws for the slider may show.
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::thumbColourId, juce::Colours::transparentBlack);
    slider.setRotaryParameters (startAngle, startAngle + sweepAngle, true);
    slider.resetToZero = bipolar;
    slider.snapToZero = bipolar;
    // Pixels of travel for the full range; attach() replaces this for stepped parameters.
    slider.setMouseDragSensitivity (200);
    slider.setVelocityBasedMode (false);
    slider.setWantsKeyboardFocus (false);

    // Set before attach(), so that the attachment's first update already passes through it.
    slider.onValueChange = [this]
    {
        refreshText();
        repaint();
    };

    addAndMakeVisible (slider);
    // The knob itself lets clicks through and only its child takes them, so the caption and value
    // text do not respond to the mouse.
    setInterceptsMouseClicks (false, true);

    // These sizes must match the text positions in paint(). Layout 0 needs 34 below the gap: the
    // value text starts at 19 and is 15 high. Layout 2 adds 94 beside the cell, 10 of it space
    // before the text.
    const auto width = style.cell + (style.layout == 2 ? 94 : 0);
    const auto height = style.layout == 0   ? style.cell + style.gap + 34
                        : style.layout == 1 ? style.cell + style.gap + 15
                                            : style.cell;
    setSize (width, height);
}

Knob::~Knob()
{
    // A gesture still open must end while the attachment can still tell the host.
    slider.closeGesture();
    // Released by hand so that it lets go of the slider while that still exists, whatever the
    // order of the members.
    attachment.reset();
}

void Knob::attach (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    // The parameter first: the attachment sets the slider, whose callback makes the texts.
    parameter = state.getParameter (id);
    // With an unknown id the knob stays usable on the slider's own range and value.
    if (parameter == nullptr)
        return;

    attachment =
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, id, slider);

    if (isSteppedParameter (*parameter))
    {
        const auto& range = parameter->getNormalisableRange();
        // Both ends count as steps: a range of 0 to 3 has 4 steps and gets 96 pixels of travel,
        // while 0 to 1 would get 48 and is raised to 60.
        const auto steps = static_cast<int> (range.end - range.start + 1.0f);
        slider.setMouseDragSensitivity (std::max (60, 24 * steps));
    }
    slider.setDoubleClickReturnValue (
        true, static_cast<double> (parameter->convertFrom0to1 (parameter->getDefaultValue())),
        juce::ModifierKeys::altModifier);
    // A slider whose value did not change sends no callback, so the texts are made here as well.
    refreshText();
}

// A custom formatter wins, then the parameter's own text, then one decimal place. The parameter is
// already up to date when this runs from the callback, because JUCE notifies the slider's
// listeners, the attachment among them, before onValueChange.
void Knob::refreshText()
{
    const auto v = slider.getValue();

    if (valueFormatter)
    {
        valueText = valueFormatter (v);
    }
    else if (parameter != nullptr)
    {
        valueText = parameter->getCurrentValueAsText();
        // The unit is added only when the text lacks it: "3.5" with "dB" becomes "3.5 dB", while
        // "50 %" with "%" stays as it is.
        const auto unit = parameter->getLabel();
        if (unit.isNotEmpty() && !valueText.endsWithIgnoreCase (unit))
            valueText << " " << unit;
    }
    else
    {
        valueText = juce::String (v, 1);
    }

    // Whatever made the text, a zero never shows a minus sign.
    if (std::abs (v) < 1e-6 && valueText.startsWithChar ('-'))
        valueText = valueText.substring (1);

    readoutText = readoutFormatter ? readoutFormatter (v) : juce::String();
}

void Knob::setGateOpen (bool open)
{
    if (open == gateOpen)
        return;

    gateOpen = open;
    // Only the mouse is cut off; the attachment still moves the slider.
    slider.setInterceptsMouseClicks (open, open);

    if (showingOnScreen())
    {
        // A change of direction during a fade needs no restart, since the running timer reads the
        // new target from gateOpen.
        if (!isTimerRunning())
            startTimer (fadeIntervalMs);
        return;
    }

    // Off screen there is no fade to see, so the alpha jumps to its end and a fade in progress is
    // dropped.
    alpha = open ? 1.0f : closedAlpha;
    stopTimer();
    setAlpha (alpha);
}

void Knob::timerCallback()
{
    const auto target = gateOpen ? 1.0f : closedAlpha;
    // Within one step of the target it lands exactly on it, so the fade cannot overshoot and swing
    // back and forth.
    if (std::abs (target - alpha) <= fadeStep)
    {
        alpha = target;
        stopTimer();
    }
    else
    {
        // Steps build up in the float member, not in the component's alpha, which would round each
        // step to a byte.
        alpha += target > alpha ? fadeStep : -fadeStep;
    }
    // JUCE stores the alpha as a byte and repaints only when that byte changes.
    setAlpha (alpha);
}

void Knob::setTooltip (const juce::String& newTooltip)
{
    juce::SettableTooltipClient::setTooltip (newTooltip);
    // The slider is the component under the mouse on the dial, so it needs the text too.
    slider.setTooltip (newTooltip);
}

// The width in which the dial is centred: the cell alone in layout 2, where text stands beside it,
// otherwise the full width.
float Knob::geometryWidth() const noexcept
{
    return static_cast<float> (style.layout == 2 ? style.cell : getWidth());
}

// resized() and paint() both use this square, which keeps the mouse area on the drawn dial.
juce::Rectangle<float> Knob::dialBounds() const
{
    const auto r = static_cast<float> (style.dial) / 2.0f;
    return {geometryWidth() / 2.0f - r, static_cast<float> (style.cell) / 2.0f - r,
            static_cast<float> (style.dial), static_cast<float> (style.dial)};
}

void Knob::resized()
{
    const auto d = dialBounds();
    slider.setBounds (juce::roundToInt (d.getX()), juce::roundToInt (d.getY()),
                      juce::roundToInt (d.getWidth()), juce::roundToInt (d.getHeight()));
}

float Knob::position()
{
    if (parameter != nullptr)
        return juce::jlimit (0.0f, 1.0f, parameter->getValue());
    return juce::jlimit (0.0f, 1.0f,
                         static_cast<float> (slider.valueToProportionOfLength (slider.getValue())));
}

// Where the value arc starts, as a proportion: 0 for a plain knob, the place of value 0 for a
// bipolar one. A linear range of -10 to 30 gives 0.25; a range without 0 is held at its nearer
// end.
float Knob::origin()
{
    if (!bipolar)
        return 0.0f;
    const auto zero = parameter != nullptr
                          ? parameter->convertTo0to1 (0.0f)
                          : static_cast<float> (slider.valueToProportionOfLength (0.0));
    return juce::jlimit (0.0f, 1.0f, zero);
}

void Knob::paint (juce::Graphics& g)
{
    const auto dialSize = static_cast<float> (style.dial);
    const auto r = dialSize / 2.0f;
    const auto cx = geometryWidth() / 2.0f;
    const auto cy = static_cast<float> (style.cell) / 2.0f;
    const auto dial = dialBounds();

    g.setColour (colors::knobTrack);
    strokeArc (g, cx, cy, r - 2.5f, startAngle, startAngle + sweepAngle, 5.0f);

    const auto p = position();
    const auto valueAngle = angleOf (p);
    const auto originAngle = angleOf (origin());
    if (std::abs (valueAngle - originAngle) > 0.001f)
    {
        g.setColour (laneAccent (lane));
        // Ordering the angles lets the arc run clockwise on both sides of the origin.
        strokeArc (g, cx, cy, r - 2.5f, std::min (valueAngle, originAngle),
                   std::max (valueAngle, originAngle), 5.0f);
    }

    // The face sits 5 inside the dial, leaving the track visible: a dial of 40 has a face of 30.
    const auto d = std::max (dialSize - 10.0f, 0.0f);
    const auto fx = dial.getX() + 5.0f;
    const auto fy = dial.getY() + 5.0f;
    juce::Path face;
    face.addEllipse (fx, fy, d, d);
    drawFaceShadow (g, face);
    g.setGradientFill (juce::ColourGradient (colors::knobFaceTop, cx, fy + 0.28f * d,
                                             colors::knobFaceBottom, cx, fy + 0.28f * d + 0.74f * d,
                                             true));
    g.fillPath (face);

    g.setColour (juce::Colour (0x0DFFFFFFu));
    g.drawEllipse (fx + 0.5f, fy + 1.0f, std::max (d - 1.0f, 0.0f), std::max (d - 1.0f, 0.0f),
                   1.0f);

    juce::Path pointer;
    // Drawn pointing up around the point 0, 0. For a dial of 40 it runs from -13.2 to -3.6, so the
    // rotation must come before the move to the centre.
    pointer.addRoundedRectangle (-1.25f, 0.17f * dialSize - r, 2.5f, 0.24f * dialSize, 1.25f);
    g.setColour (colors::knobPointer);
    g.fillPath (pointer, juce::AffineTransform::rotation (valueAngle).translated (cx, cy));

    if (modulationDepth != 0.0f)
    {
        // The ring runs from the value to the modulated value and stops at the ends of the sweep:
        // 0.8 with a depth of 0.5 ends at 1.0. A negative depth runs the other way.
        const auto ringAngle = angleOf (juce::jlimit (0.0f, 1.0f, p + modulationDepth));
        g.setColour (colors::textPrimary.withAlpha (static_cast<juce::uint8> (0xD9)));
        strokeArc (g, cx, cy, r - 6.0f, std::min (valueAngle, ringAngle),
                   std::max (valueAngle, ringAngle), 2.0f);
    }

    const auto w2 = static_cast<float> (getWidth());
    const auto cell = static_cast<float> (style.cell);
    const auto gap = static_cast<float> (style.gap);
    const auto caption = label.toUpperCase();
    switch (style.layout)
    {
        case 0:
            drawTracked (g, caption, {0.0f, cell + gap, w2, 14.0f}, type::Role::controlLabel,
                         colors::textLabel, juce::Justification::centred);
            drawValueTexts (g, {0.0f, cell + gap + 19.0f, w2, 15.0f}, juce::Justification::centred);
            break;
        case 1:
            drawValueTexts (g, {0.0f, cell + gap, w2, 15.0f}, juce::Justification::centred);
            break;
        case 2:
        {
            const auto x = cell + 10.0f;
            // Centres the 39 high text block in the cell, 24 down to the value line plus its 15: a
            // cell of 48 starts it at 4.5.
            const auto y = (cell - 39.0f) / 2.0f;
            drawTracked (g, caption, {x, y, w2 - x, 14.0f}, type::Role::controlLabel,
                         colors::textLabel, juce::Justification::centredLeft);
            drawValueTexts (g, {x, y + 24.0f, w2 - x, 15.0f}, juce::Justification::centredLeft);
            break;
        }
        default:
            break;
    }
}

void Knob::drawFaceShadow (juce::Graphics& g, const juce::Path& face)
{
    const juce::DropShadow dropShadow (colors::knobShadow, 7, {0, 2});
    // The area the framework's shadow covers: the path's bounds, offset and grown by the blur.
    const auto area = (face.getBounds().getSmallestIntegerContainer() + dropShadow.offset)
                          .expanded (dropShadow.radius + 1);
    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return;

    // The blur is rendered once and reused for later repaints until the area changes. Only the
    // area is compared, so a new shadow colour or a different face within the same area would need
    // the image cleared.
    if (!shadow.isValid() || area != shadowArea)
    {
        shadowArea = area;
        shadow = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics s (shadow);
        // Moves the area's corner to the image's 0, 0, so the face can be drawn in the knob's
        // coordinates.
        s.addTransform (juce::AffineTransform::translation (static_cast<float> (-area.getX()),
                                                            static_cast<float> (-area.getY())));
        dropShadow.drawForPath (s, face);
    }
    g.drawImageAt (shadow, area.getX(), area.getY());
}

// Without a readout the value text is placed by `justification` alone. With one, the two are laid
// out as a pair 5 apart: in a width of 100, texts of 40 and 25 make 70, so they start at 15 and
// 60. A justification that is not centred starts the pair at the left edge.
void Knob::drawValueTexts (juce::Graphics& g, juce::Rectangle<float> area,
                           juce::Justification justification) const
{
    const auto valueFont = type::font (type::Role::value);
    if (readoutText.isEmpty())
    {
        g.setFont (valueFont);
        g.setColour (colors::textValue);
        g.drawText (valueText, area, justification, false);
        return;
    }

    const auto readoutFont = type::font (type::Role::small);
    const auto vw = type::stringWidth (valueFont, valueText);
    const auto rw = type::stringWidth (readoutFont, readoutText);
    auto x = area.getX();
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        x = area.getX() + area.getWidth() / 2.0f - (vw + 5.0f + rw) / 2.0f;

    g.setFont (valueFont);
    g.setColour (colors::textValue);
    g.drawText (
        valueText,
        juce::Rectangle<float> (x, area.getY(), std::max (vw + 2.0f, 0.0f), area.getHeight()),
        juce::Justification::centredLeft, false);
    g.setFont (readoutFont);
    g.setColour (colors::textMuted);
    g.drawText (readoutText,
                juce::Rectangle<float> (x + vw + 5.0f, area.getY(), std::max (rw + 2.0f, 0.0f),
                                        area.getHeight()),
                juce::Justification::centredLeft, false);
}
} // namespace tolvakor::ui
