#pragma once

#include <array>
#include <cstdint>

#include <juce_graphics/juce_graphics.h>

namespace tolvakor::ui
{
// The one source of colour for everything the program draws itself. A painter that needs a
// translucent variant replaces the alpha byte where it uses the colour. Inline variables give
// one shared instance per colour across every translation unit.
namespace colors
{
inline const juce::Colour appBackground {0xFF08080Au};
inline const juce::Colour panelBackground {0xFF0C0C0Eu};
inline const juce::Colour sectionBackground {0xFF0F0F12u};
inline const juce::Colour chromeBackground {0xFF0E0E11u};
inline const juce::Colour controlBackground {0xFF131317u};
inline const juce::Colour outline {0xFF1C1C21u};
inline const juce::Colour outlineStrong {0xFF26262Cu};
inline const juce::Colour divider {0x1BECEEF2u};
inline const juce::Colour textPrimary {0xFFECEEF2u};
inline const juce::Colour textBody {0xFFD6D6DCu};
inline const juce::Colour textValue {0xFFC7C7CEu};
inline const juce::Colour textLabel {0xA2ECEEF2u};
inline const juce::Colour textCaption {0xFF6D6D76u};
inline const juce::Colour textMuted {0xFF55555Eu};
inline const juce::Colour textDim {0x59ECEEF2u};
inline const juce::Colour segmentText {0xFF8B8B94u};
inline const juce::Colour knobTrack {0xFF2C2C33u};
inline const juce::Colour knobFaceTop {0xFF33333Au};
inline const juce::Colour knobFaceBottom {0xFF17171Bu};
inline const juce::Colour knobPointer {0xFFE7E7EBu};
inline const juce::Colour knobShadow {0x99000000u};
inline const juce::Colour toggleOffTrack {0xFF26262Cu};
inline const juce::Colour toggleOffThumb {0xFF6B6B74u};
inline const juce::Colour toggleOnThumb {0xFF0D0D0Fu};
inline const juce::Colour presetBorder {0xFF24242Au};
inline const juce::Colour presetArrow {0xFF7B7B85u};
inline const juce::Colour spectrumFrame {0xFF221C14u};
inline const juce::Colour spectrumTop {0xFF161009u};
inline const juce::Colour spectrumBottom {0xFF100C07u};
inline const juce::Colour meterWell {0xFF17171Bu};
inline const juce::Colour meterEmptyText {0xFF4F4F58u};
inline const juce::Colour voiceAccent {0xFF4EC9A8u};
inline const juce::Colour voiceOnAccent {0xFF08120Fu};
inline const juce::Colour subAccent {0xFF2F9DE3u};
inline const juce::Colour subOnAccent {0xFF05121Cu};
inline const juce::Colour draskAccent {0xFFE8912Fu};
inline const juce::Colour draskOnAccent {0xFF150C02u};
inline const juce::Colour modAccent {0xFFA98CE0u};
inline const juce::Colour modOnAccent {0xFF0F0A18u};
inline const juce::Colour masterAccent {0xFFE8776Bu};
inline const juce::Colour masterOnAccent {0xFF150807u};
inline const juce::Colour warn {0xFFE3AE28u};

// The meters' "good" state is the voice accent under a second name; defined after it in
// this header, so it is always initialised from the finished value.
inline const juce::Colour ok = voiceAccent;
} // namespace colors

// The colour lanes: one signal path or area each, with an accent and a colour for text and
// glyphs drawn on that accent. Any other value is the neutral lane.
enum class Lane : std::int32_t
{
    voice = 1,
    sub = 2,
    drask = 3,
    mod = 4,
    master = 5
};

namespace detail
{
// Addresses of the palette constants, not copies, so the tables need no initialisation
// order of their own.
inline constexpr std::array<const juce::Colour*, 5> laneAccents {
    &colors::voiceAccent, &colors::subAccent, &colors::draskAccent, &colors::modAccent,
    &colors::masterAccent};
inline constexpr std::array<const juce::Colour*, 5> laneOnAccents {
    &colors::voiceOnAccent, &colors::subOnAccent, &colors::draskOnAccent, &colors::modOnAccent,
    &colors::masterOnAccent};

inline std::uint32_t laneIndex (Lane lane) noexcept
{
    return static_cast<std::uint32_t> (static_cast<std::int32_t> (lane)) - 1u;
}
} // namespace detail

inline juce::Colour laneAccent (Lane lane) noexcept
{
    const auto i = detail::laneIndex (lane);
    return i < detail::laneAccents.size() ? *detail::laneAccents[i] : colors::textLabel;
}

inline juce::Colour laneOnAccent (Lane lane) noexcept
{
    const auto i = detail::laneIndex (lane);
    return i < detail::laneOnAccents.size() ? *detail::laneOnAccents[i] : colors::appBackground;
}
} // namespace tolvakor::ui
