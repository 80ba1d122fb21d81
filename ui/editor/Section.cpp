#include "ui/editor/Section.h"

#include "ui/editor/NoiseTile.h"
#include "ui/theme/Typography.h"

namespace tolvakor::ui
{
Section::Section (juce::String titleText, juce::String subtitleText, Lane laneOfSection, int inset)
    : title (std::move (titleText))
    , subtitle (std::move (subtitleText))
    , lane (laneOfSection)
    , headerInset (inset)
{
    setOpaque (true);
}

Section::~Section() = default;

void Section::setSubtitle (const juce::String& text)
{
    if (text == subtitle)
        return;
    subtitle = text;
    repaint();
}

void Section::paintTexture (juce::Graphics& g)
{
    const auto tile = sharedNoiseTile();
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto w = juce::roundToInt (static_cast<float> (getWidth()) * scale);
    const auto h = juce::roundToInt (static_cast<float> (getHeight()) * scale);
    if (w <= 0 || h <= 0)
        return;

    // The tiled, resampled fill is the dearest thing a section draws, and the glows repaint
    // parts of two sections thirty times a second; so it is drawn once per size, scale and
    // tile into device pixels and then only copied.
    if (texture.getWidth() != w || texture.getHeight() != h || textureScale != scale ||
        textureTile != tile.getPixelData())
    {
        texture = juce::Image (juce::Image::RGB, w, h, false);
        juce::Graphics tg (texture);
        tg.addTransform (juce::AffineTransform::scale (scale));
        // Each tile pixel covers half a logical pixel, so the pattern repeats every 64.
        tg.setFillType (juce::FillType (tile, juce::AffineTransform::scale (0.5f)));
        tg.setOpacity (1.0f);
        tg.fillRect (getLocalBounds());
        textureScale = scale;
        textureTile = tile.getPixelData();
    }

    const juce::Graphics::ScopedSaveState state (g);
    if (opaqueBackground)
        g.excludeClipRegion (opaqueBackground (g, texture));
    g.drawImageTransformed (texture, juce::AffineTransform::scale (1.0f / scale));
}

void Section::paint (juce::Graphics& g)
{
    const auto accent = laneAccent (lane);

    paintTexture (g);

    if (background)
        background (g);

    g.setColour (accent);
    g.fillRect (0, 0, 8, getHeight());

    const auto w = static_cast<float> (getWidth());
    drawTracked (g, title, {36.0f, 18.0f, w - 36.0f, 17.0f}, type::Role::sectionTitle, accent,
                 juce::Justification::centredLeft);

    if (subtitle.isNotEmpty())
    {
        if (measuredTitle != title || titleWidth == 0.0f)
        {
            titleWidth = type::width (type::Role::sectionTitle, title);
            measuredTitle = title;
        }
        const auto x = titleWidth + 14.0f + 36.0f;
        drawTracked (g, subtitle, {x, 18.0f, std::max (0.0f, w - x), 17.0f},
                     type::Role::sectionSubtitle, colors::textDim,
                     juce::Justification::centredLeft);
    }

    if (foreground)
        foreground (g);
}
} // namespace tolvakor::ui
