/*
 * Paints the textures of the online HUD from formulas and packs them into one archive. Each
 * painter hands PaintedTexture a size and a function from (u, v) to a colour; that template calls
 * it once per pixel, at the pixel's centre, and writes the result over the blank texture's pixels.
 * OnlineHudEntries runs the painters, names their results and returns the archive as a single
 * entry. Shapes are given in fractions of the texture, so the sizes in pixels follow from its
 * width and height.
 */
#include "tools/sampledata/OnlineHudData.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

using OnlineRgba = PaintedRgba;
constexpr OnlineRgba kOnlineClear = {0, 0, 0, 0};
// The member slots' colours: yellow, green, blue, red.
constexpr OnlineRgba kOnlineSlotColours[4] = {{255, 220, 40, 255}, {60, 220, 80, 255}, {60, 140, 255, 255}, {240, 50, 50, 255}};

// The balloon: thirds across and down; the outer third's outer half is the
// slot colour with rounded corners, the rest a dark translucent fill.
std::vector<uint8_t> ChatBalloon(const OnlineRgba& colour) {
    // The distance is measured from an inner square of half width 0.3, and is 0 inside it. Past
    // 0.2 the pixel is clear, which rounds the corners while the sides still reach the texture's
    // edge. Between 0.12 and 0.2 lies the border, 4 of the 48 pixels wide.
    return PaintedTexture(48, 48, [colour](float u, float v) -> OnlineRgba {
        const float dx = std::max(std::fabs(u - 0.5f) - 0.3f, 0.0f);
        const float dy = std::max(std::fabs(v - 0.5f) - 0.3f, 0.0f);
        const float corner = std::sqrt(dx * dx + dy * dy);
        if (corner > 0.2f) return kOnlineClear;
        if (std::fabs(u - 0.5f) > 0.42f || std::fabs(v - 0.5f) > 0.42f || corner > 0.12f) return colour;
        return {20, 24, 30, 200};
    });
}

std::vector<uint8_t> SlotLamps() {
    return PaintedTexture(64, 16, [](float u, float v) -> OnlineRgba {
        // Four square cells of 16 pixels; the cell number picks the slot's colour. At u 0.375 u *
        // 4 is 1.5, so cell 1 (green) at its middle, x 0. The clamp keeps the index within the
        // four colours.
        const int32_t cell = std::clamp(static_cast<int32_t>(u * 4.0f), 0, 3);
        const float x = (u * 4.0f - static_cast<float>(cell) - 0.5f), y = v - 0.5f;
        // 0.16 is the square of the lamp's radius, 0.4 of a cell.
        return x * x + y * y < 0.16f ? kOnlineSlotColours[cell] : kOnlineClear;
    });
}

// An arrow head pointing to v 0.
std::vector<uint8_t> OffScreenArrow() {
    return PaintedTexture(32, 32, [](float u, float v) -> OnlineRgba {
        // The half width grows from 0 at the tip, v 0.15, to 0.39 at the base, v 0.8.
        const bool inside = v > 0.15f && v < 0.8f && std::fabs(u - 0.5f) < (v - 0.15f) * 0.6f;
        return inside ? OnlineRgba{255, 255, 255, 255} : kOnlineClear;
    });
}

std::vector<uint8_t> PlateGaugeFrame() {
    return PaintedTexture(128, 16, [](float u, float v) -> OnlineRgba {
        // Pixel centres lie at 0.5, 1.5 and so on, and the comparison is strict, so the limit of
        // 1.5 pixels takes in exactly one pixel on each side.
        const bool edge = u < 1.5f / 128.0f || u > 1.0f - 1.5f / 128.0f || v < 1.5f / 16.0f || v > 1.0f - 1.5f / 16.0f;
        return edge ? OnlineRgba{255, 255, 255, 255} : OnlineRgba{0, 0, 0, 110};
    });
}

std::vector<uint8_t> PlateGaugeBar() {
    return PaintedTexture(128, 16, [](float, float v) -> OnlineRgba {
        // Darkens downwards from 252 in the top row to 167 in the bottom one, well within a byte.
        const auto shade = static_cast<uint8_t>(255.0f - 90.0f * v);
        return {shade, shade, shade, 255};
    });
}

std::vector<uint8_t> PlateDownIcon() {
    return PaintedTexture(16, 16, [](float u, float v) -> OnlineRgba {
        // Two diagonal bands; only u is limited, so the arms end in upright cuts and still reach
        // the top and bottom rows.
        const bool cross = (std::fabs(u - v) < 0.14f || std::fabs(u + v - 1.0f) < 0.14f) && u > 0.1f && u < 0.9f;
        return cross ? OnlineRgba{230, 30, 30, 255} : kOnlineClear;
    });
}

std::vector<uint8_t> PlatePinchIcon() {
    return PaintedTexture(16, 16, [](float u, float v) -> OnlineRgba {
        // Bar and dot are 4 pixels wide, with two clear rows between them.
        const bool bar = std::fabs(u - 0.5f) < 0.12f && v > 0.08f && v < 0.62f;
        const bool dot = std::fabs(u - 0.5f) < 0.12f && v > 0.76f && v < 0.92f;
        return bar || dot ? OnlineRgba{255, 210, 0, 255} : kOnlineClear;
    });
}

// The voice-chat icon: a white speaker with two sound arcs.
std::vector<uint8_t> VoiceIcon() {
    return PaintedTexture(32, 32, [](float u, float v) -> OnlineRgba {
        const float y = std::fabs(v - 0.5f);
        const bool box = u > 0.1f && u < 0.25f && y < 0.12f;
        // The cone starts at the box's half height, 0.12, and widens to 0.36 at u 0.45.
        const bool cone = u >= 0.25f && u < 0.45f && y < 0.12f + (u - 0.25f) * 1.2f;
        const float r = std::sqrt((u - 0.4f) * (u - 0.4f) + (v - 0.5f) * (v - 0.5f));
        // Two rings around (0.4, 0.5), cut by y < u - 0.4 to the quarter that opens to the right.
        const bool arcs = u > 0.5f && ((r > 0.18f && r < 0.24f) || (r > 0.32f && r < 0.38f)) && y < (u - 0.4f);
        return box || cone || arcs ? OnlineRgba{255, 255, 255, 255} : kOnlineClear;
    });
}

}  // namespace

std::vector<datakit::CpkFileSpec> OnlineHudEntries() {
    // The colour in each balloon's name has to match its index in kOnlineSlotColours.
    const std::vector<uint8_t> archive = datakit::WriteModelArchive({
        {u"chat_Yellow.dds", u"Texture", ChatBalloon(kOnlineSlotColours[0])},
        {u"chat_Green.dds", u"Texture", ChatBalloon(kOnlineSlotColours[1])},
        {u"chat_Blue.dds", u"Texture", ChatBalloon(kOnlineSlotColours[2])},
        {u"chat_Red.dds", u"Texture", ChatBalloon(kOnlineSlotColours[3])},
        {u"player_lamp.dds", u"Texture", SlotLamps()},
        {u"outcursor01.dds", u"Texture", OffScreenArrow()},
        {u"gauge_frame01.dds", u"Texture", PlateGaugeFrame()},
        {u"gauge_01.dds", u"Texture", PlateGaugeBar()},
        {u"icon_Dead01.dds", u"Texture", PlateDownIcon()},
        {u"icon_Pinch01.dds", u"Texture", PlatePinchIcon()},
        {u"voice_01.dds", u"Texture", VoiceIcon()},
    });
    return {ArchiveEntry("Hud", "OnlineHudTexture.rab", archive)};
}

}  // namespace sampledata
