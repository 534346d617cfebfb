/*
 * Reads the palette of a player's selected soldier and converts colours between 0-1 fractions and
 * the editor's whole numbers. PaletteRow is the gate to the stored record, and PaletteColour goes
 * through it, falling back to black when it returns null. The conversions keep no state, and
 * SendColourPreview passes a colour to the UI system without touching the record.
 */
#include "ui/hq/HqColour.h"

#include <algorithm>
#include <cmath>

#include "flow/gamedata/GameDataMgr.h"
#include "ui/framework/SystemCore.h"

namespace hq {

void SendColourPreview(int32_t player, int32_t index, const float (&rgba)[4]) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return;
    ColourPreview message;
    message.player = player;
    message.index = index;
    std::copy(std::begin(rgba), std::end(rgba), message.rgba);
    // The message is a local, so its address is good only until this function returns.
    system->SendMessage(kMessageColourPreview, &message);
}

ColorRecord* PaletteRow(int32_t player, int32_t row) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data || (player != 0 && player != 1) || (row != 0 && row != 1)) return nullptr;
    // The entry indexes the colours array below, so it is checked against kSoldiers first.
    const int32_t entry = data->GetSelectedSoldier(player);
    if (entry < 0 || entry >= ProgressBlock::kSoldiers) return nullptr;
    return &data->EquipmentRecord().loadouts[player].colours[entry][row];
}

int32_t SelectedColour(const ColorRecord& record) {
    return record.selected >= 0 && record.selected < kPaletteColours ? record.selected : 0;
}

void PaletteColour(int32_t player, int32_t row, int32_t index, float (&rgba)[4]) {
    const ColorRecord* record = PaletteRow(player, row);
    if (!record) {
        rgba[0] = rgba[1] = rgba[2] = 0.0f;
        rgba[3] = 1.0f;
        return;
    }
    const int32_t k = std::clamp(index, 0, kPaletteColours - 1);
    for (int32_t c = 0; c < 4; ++c) rgba[c] = record->colours[k][c];
}

Hsv RgbToHsv(float r, float g, float b) {
    const float high = std::max({r, g, b}), low = std::min({r, g, b});
    const float d = high - low;
    float hue = 0.0f;
    if (d > 0.0f) {
        if (high == r) hue = (g - b) * 60.0f / d;
        else if (high == g) hue = (b - r) * 60.0f / d + 120.0f;
        else hue = (r - g) * 60.0f / d + 240.0f;
        // Red as the highest channel can give a negative angle: (1, 0, 0.5) gives -30, which
        // becomes 330.
        if (hue < 0.0f) hue += 360.0f;
    }
    const float saturation = high > 0.0f ? d / high : 0.0f;
    // A stored colour outside 0-1 (or not a number) reads as the nearest
    // the sliders can show.
    const auto held = [](float v, float top) {
        return std::isfinite(v) ? static_cast<int32_t>(std::clamp(std::trunc(v), 0.0f, top)) : 0;
    };
    return {held(hue, 360.0f), held(saturation * 100.0f, 100.0f), held(high * 100.0f, 100.0f)};
}

void ConvertHsvToRgb(float hue, float saturation, float value, float (&rgba)[4]) {
    const float s = std::clamp(saturation, 0.0f, 1.0f), v = std::clamp(value, 0.0f, 1.0f);
    // fmod keeps the sign, so -30 stays -30 until the next line makes it 330, while 360 becomes 0.
    int32_t degrees = std::isfinite(hue) ? static_cast<int32_t>(std::fmod(std::trunc(hue), 360.0f)) : 0;
    if (degrees < 0) degrees += 360;
    const float h = static_cast<float>(degrees) / 60.0f;
    const auto i = static_cast<int32_t>(h);
    const float f = h - static_cast<float>(i);
    const float p = (1.0f - s) * v, q = (1.0f - f * s) * v, t = (1.0f - (1.0f - f) * s) * v;
    // Hue 90 at full saturation and value gives h 1.5, sector 1 and f 0.5, so q is 0.5, p is 0 and
    // the colour is (0.5, 1, 0).
    const float sectors[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    const float* rgb = sectors[std::clamp(i, 0, 5)];
    rgba[0] = rgb[0];
    rgba[1] = rgb[1];
    rgba[2] = rgb[2];
    rgba[3] = 1.0f;
}

}  // namespace hq
