#pragma once
// What the colour screens share: the palette of a player's current soldier
// (two rows of twelve RGBA colours, row 0 the primary colours and row 1 the
// secondary ones, each with its selected index), the conversions between
// RGB and the editor's integer HSV, and the colour preview the soldier views
// take as screen message 5 {player, colour index 0/1, RGBA}.
//
// Main thread. Colours are RGBA fractions 0 to 1; hue in degrees.
#include <cstdint>

struct ColorRecord;

namespace hq {

constexpr uint32_t kMessageColourPreview = 5;
constexpr int32_t kPaletteColours = 12;
// Palette cell values: 0-11 primary colour k, 12-23 secondary colour k-12.
constexpr int32_t kPaletteCells = 2 * kPaletteColours;

// The record of message 5.
struct ColourPreview {
    int32_t player = 0;
    int32_t index = 0;  // 0 the primary colour, 1 the secondary
    float rgba[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
static_assert(sizeof(ColourPreview) == 24);
// Sends message 5 to every UI object (nothing without a UI system).
void SendColourPreview(int32_t player, int32_t index, const float (&rgba)[4]);

// The palette row (0 or 1) of the player's (0 or 1) current soldier entry;
// null without game data or outside those.
ColorRecord* PaletteRow(int32_t player, int32_t row);
// The row's selected index held to 0-11.
int32_t SelectedColour(const ColorRecord& record);
// The colour at index (held to 0-11) of the row; opaque black without one.
void PaletteColour(int32_t player, int32_t row, int32_t index, float (&rgba)[4]);

// The editor's integer HSV of a colour: hue 0-360 (0 for a grey),
// saturation and value 0-100, each truncated.
struct Hsv {
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t value = 0;
};
Hsv RgbToHsv(float r, float g, float b);
// The colour of trunc(hue) mod 360 degrees at saturation and value (held to
// 0-1) by the six sectors; alpha 1.
void ConvertHsvToRgb(float hue, float saturation, float value, float (&rgba)[4]);

}  // namespace hq
