#pragma once

#include "ui/theme/Palette.h"

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace tolvakor::ui
{
// One titled area of the editor: the shared noise texture, an accent bar in its lane's colour,
// the tracked title and a dimmer subtitle. The editor paints its glows, captions and dividers
// through the two hooks, behind and in front of the controls' decorations.
class Section : public juce::Component
{
public:
    Section (juce::String title, juce::String subtitle, Lane lane, int headerInset);
    ~Section() override;

    // Replaces the subtitle and repaints, only when the text changes.
    void setSubtitle (const juce::String& text);

    void paint (juce::Graphics& g) override;

    // The texture as paint drew it last, in device pixels; at a scale of one it is what lies
    // under everything the background hook draws.
    const juce::Image& deviceTexture() const { return texture; }

    std::function<void (juce::Graphics&)> foreground; // called last in paint
    std::function<void (juce::Graphics&)> background; // after the texture, before the bar
    // The area the background hook will cover with opaque pixels that hold the texture
    // already, given the texture at one device pixel per unit; the texture is not drawn there.
    std::function<juce::Rectangle<int> (const juce::Graphics&, const juce::Image& texture)>
        opaqueBackground;
    juce::String title;
    juce::String subtitle;
    Lane lane;
    int headerInset; // added to the first control row's y

private:
    void paintTexture (juce::Graphics& g);

    // The title's drawn width, for the subtitle's place; laid out again only when it changes.
    juce::String measuredTitle;
    float titleWidth = 0.0f;
    // The texture in device pixels, kept while the size, scale and shared tile stay the same.
    juce::Image texture;
    float textureScale = 0.0f;
    const juce::ImagePixelData* textureTile = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Section)
};
} // namespace tolvakor::ui
