#pragma once

#include <cstdint>
#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace tolvakor::ui
{
// The off-screen images of a wave glow and the per-pixel work on them: the row fades at the top
// and bottom, and a running-sum box blur. All three images share one size; they are
// premultiplied ARGB, and every operation treats the four bytes of a pixel alike, in integer
// arithmetic only.
class GlowSurface
{
public:
    // Scales every byte of each row whose fade byte is below 255: v becomes (v f + 127) / 255.
    void fadeRows (juce::Image& image) const;
    // The same over the rows [from, to) only.
    void fadeRows (juce::Image& image, int from, int to) const;

    // Adds the old image, dimmed, under the new over the rows [from, to): each byte of `now`
    // becomes min(255, now + old x keep / 255), the quotient rounded down.
    static void addDimmed (const juce::Image& old, juce::Image& now, int keep, int from, int to);

    // Draws `count` premultiplied ARGB pixels of `over` onto those of `under` as the renderer
    // draws an image at whole pixels and full opacity: each byte becomes
    // min(255, over + under x (256 - over's alpha) / 256), the quotient rounded down.
    static void blendOver (const std::uint8_t* over, std::uint8_t* under, int count);

    // Converts `count` pixels between the renderer's RGB and ARGB layouts, as it draws an RGB
    // image: the colour bytes as they are and an opaque alpha; back, the alpha is dropped.
    static void rgbToArgb (const std::uint8_t* rgb, std::uint8_t* argb, int count);
    static void argbToRgb (const std::uint8_t* argb, std::uint8_t* rgb, int count);

    // One row of an opaque composite, `count` pixels: the RGB `under` converted to ARGB, `glow`
    // and then `trace` blended over it as blendOver does (either may be null: not drawn), and
    // the result back in RGB into `out`. The same bytes as those steps one after another, which
    // they are where no vector unit does it in one pass; `row` holds 4 x count bytes for that.
    static void compositeRow (const std::uint8_t* under, const std::uint8_t* glow,
                              const std::uint8_t* trace, std::uint8_t* out, std::uint8_t* row,
                              int count);

    // One frame of an afterglow, as addDimmed of `old` into `now` over [from, to) and then
    // four blur passes of `radius`, horizontal and vertical twice, from `now` to `old` and
    // back, leave `now` and the range: the same bytes in `now`, row by row with each pass a few
    // rows behind the last, which keeps the rows in the cache. Where the passes would have
    // used `old` as their partner, what it holds afterwards is not part of the result.
    // The rows of an image that hold any alpha, and the largest alpha byte among them.
    struct LitRows
    {
        juce::Range<int> rows;
        int largestAlpha = 0;
    };
    // With `lit`, also the lit rows of `now` within the range it leaves, found as each row is
    // written, while it is still in the cache.
    void afterglow (juce::Image& old, juce::Image& now, int keep, int radius, int& from, int& to,
                    LitRows* lit = nullptr);

    // The largest alpha byte of `count` ARGB pixels; 0 for none.
    static int largestAlpha (const std::uint8_t* pixels, int count);

    // Makes the rows [from, to) transparent.
    static void clearRows (juce::Image& image, int from, int to);

    // One direction of a box blur of width 2r + 1, edge pixels repeated, into `destination`
    // over the rows [rowStart, rowEnd). A vertical pass reads and writes r more rows on each
    // side and widens the range by as much.
    void blurPass (const juce::Image& source, juce::Image& destination, int radius, bool horizontal,
                   int& rowStart, int& rowEnd);

    // A blur pass as sums of the 2r + 1 taps of each output byte in 16-bit lanes, for the
    // narrow boxes the glow uses: no running state along a row, so it vectorises whole.
    void blurDirect (const juce::Image::BitmapData& in, const juce::Image::BitmapData& out, int r,
                     int m, bool horizontal, int& rowStart, int& rowEnd);

    // The fade byte of each row: smoothstep in over fadeTop rows, out over fadeBottom rows.
    void makeRowFades (int height);

    // The widest box summed tap by tap; wider ones keep running sums.
    static constexpr int maxDirectTaps = 15;

    juce::Image glow;    // the accumulated, blurred afterglow
    juce::Image scratch; // the new soft trace; partner of the blur passes
    juce::Image trace;   // the sharp trace of the latest frame
    std::vector<std::uint8_t> rowFade;
    std::vector<int> columnSums;
    std::vector<std::uint8_t> rowCopy;
    std::vector<std::uint8_t> rowRing;
    std::vector<std::uint16_t> columnWords;
    int rowsAbove = 0;
    int rowsBelow = 32;
    int fadeTop = 22;
    int fadeBottom = 32;
};
} // namespace tolvakor::ui
