#include "tools/sampledata/MenuData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mdb/BlockText.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

// A 32-bit RGBA texture (red in the lowest byte) of one mip level.
class Image {
public:
    Image(uint32_t width, uint32_t height) : m_width(width), m_height(height), m_pixels(width * height, Rgba{0, 0, 0, 0}) {}
    void Set(uint32_t x, uint32_t y, Rgba colour) { m_pixels[y * m_width + x] = colour; }
    // Clipped to the image; x and y counted from the top-left corner.
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Rgba colour) {
        for (int32_t y = std::max(y0, 0); y < std::min(y1, static_cast<int32_t>(m_height)); ++y)
            for (int32_t x = std::max(x0, 0); x < std::min(x1, static_cast<int32_t>(m_width)); ++x)
                Set(static_cast<uint32_t>(x), static_cast<uint32_t>(y), colour);
    }
    void Ellipse(float cx, float cy, float rx, float ry, Rgba colour) {
        for (int32_t y = static_cast<int32_t>(cy - ry); y <= static_cast<int32_t>(cy + ry) + 1; ++y)
            for (int32_t x = static_cast<int32_t>(cx - rx); x <= static_cast<int32_t>(cx + rx) + 1; ++x) {
                const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
                if (dx * dx + dy * dy <= 1.0f) Fill(x, y, x + 1, y + 1, colour);
            }
    }
    // Block letters, `cell` pixels a cell, centred on (cx, cy).
    void Letters(const std::u16string& text, float cx, float cy, float cell, Rgba colour) {
        for (const datakit::NodeQuad& quad : datakit::BlockTextQuads(text, 0, cx, -cy, cell)) {
            float left = quad[0].x, right = quad[0].x, low = quad[0].y, high = quad[0].y;
            for (const datakit::NodeQuadVertex& v : quad) {
                left = std::min(left, v.x);
                right = std::max(right, v.x);
                low = std::min(low, v.y);
                high = std::max(high, v.y);
            }
            Fill(static_cast<int32_t>(std::lround(left)), static_cast<int32_t>(std::lround(-high)),
                 static_cast<int32_t>(std::lround(right)), static_cast<int32_t>(std::lround(-low)), colour);
        }
    }

    std::vector<uint8_t> Dds() const {
        datakit::DdsSpec spec;
        spec.width = m_width;
        spec.height = m_height;
        std::vector<uint8_t> file = datakit::WriteDds(spec);
        // The writer fills the payload with a test pattern; the pixels go in
        // its place, after the 128-byte header.
        const size_t header = file.size() - static_cast<size_t>(datakit::DdsPayloadBytes(spec));
        file.resize(header);
        for (const Rgba& p : m_pixels) file.insert(file.end(), {p.r, p.g, p.b, p.a});
        return file;
    }

private:
    uint32_t m_width;
    uint32_t m_height;
    std::vector<Rgba> m_pixels;
};

// A white triangle pointing down on a clear background: the menus' cursor mark.
std::vector<uint8_t> Triangle() {
    constexpr uint32_t kSize = 32;
    Image image(kSize, kSize);
    for (uint32_t y = 0; y < kSize; ++y) {
        const int32_t halfWidth = static_cast<int32_t>(kSize - 1 - y) / 2;
        for (uint32_t x = 0; x < kSize; ++x) {
            const int32_t dx = static_cast<int32_t>(2 * x) - static_cast<int32_t>(kSize - 1);
            if (dx >= -2 * halfWidth - 1 && dx <= 2 * halfWidth + 1) image.Set(x, y, {255, 255, 255, 255});
        }
    }
    return image.Dds();
}

// A dark round button with a light rim, `cell` pixels square, at cell
// `index` of a row; `mark` says which pixels of the cell are its white sign
// (coordinates in half pixels from the cell's centre, so -cell..cell).
template <typename Mark>
void RoundButton(Image& image, uint32_t index, uint32_t cell, Mark mark) {
    const int32_t size = static_cast<int32_t>(cell);
    const int32_t r = size - 2;
    for (uint32_t y = 0; y < cell; ++y) {
        for (uint32_t x = 0; x < cell; ++x) {
            const int32_t dx = static_cast<int32_t>(2 * x + 1) - size;
            const int32_t dy = static_cast<int32_t>(2 * y + 1) - size;
            const int32_t d2 = dx * dx + dy * dy;
            if (d2 > r * r) continue;
            Rgba colour = d2 > (r - 4) * (r - 4) ? Rgba{170, 175, 185, 255} : Rgba{40, 42, 50, 255};
            if (mark(dx, dy)) colour = {255, 255, 255, 255};
            image.Set(index * cell + x, y, colour);
        }
    }
}

// The menus' button icons, five side by side, each a fifth of the width:
// a ring (decide), a cross (back), a square, a triangle, and two shoulder
// bars, white signs on dark round buttons.
std::vector<uint8_t> PadButtons() {
    constexpr uint32_t kCell = 32;
    constexpr int32_t kStroke = 4;  // half pixels
    Image image(kCell * 5, kCell);
    const auto near = [](int32_t value, int32_t target) { return value >= target - kStroke && value <= target + kStroke; };
    RoundButton(image, 0, kCell, [&](int32_t dx, int32_t dy) {
        const int32_t d2 = dx * dx + dy * dy;
        return d2 >= 10 * 10 && d2 <= 17 * 17;
    });
    RoundButton(image, 1, kCell, [&](int32_t dx, int32_t dy) {
        return std::abs(dx) <= 16 && std::abs(dy) <= 16 && (near(dx, dy) || near(dx, -dy));
    });
    RoundButton(image, 2, kCell, [&](int32_t dx, int32_t dy) {
        return std::abs(dx) <= 14 && std::abs(dy) <= 14 && (std::abs(dx) >= 10 || std::abs(dy) >= 10);
    });
    RoundButton(image, 3, kCell, [&](int32_t dx, int32_t dy) {
        // An outline triangle pointing up: the ring between two triangles
        // (apex y, base y, half the base's width).
        const auto inside = [&](int32_t top, int32_t bottom, int32_t half) {
            return dy >= top && dy <= bottom && std::abs(dx) * (bottom - top) <= half * (dy - top);
        };
        return inside(-16, 12, 17) && !inside(-5, 6, 8);
    });
    RoundButton(image, 4, kCell, [&](int32_t dx, int32_t dy) {
        return std::abs(dx) <= 16 && (std::abs(dy + 9) <= kStroke || std::abs(dy - 9) <= kStroke);
    });
    return image.Dds();
}

// The scroll indicator's icons on a 256 x 48 texture: a shoulder button in
// the first quarter, a key cap 72 pixels wide from a quarter onwards.
std::vector<uint8_t> LrButtons() {
    constexpr uint32_t kWidth = 256, kHeight = 48;
    Image image(kWidth, kHeight);
    const Rgba rim{200, 205, 215, 255};
    const Rgba face{60, 64, 74, 255};
    const auto frame = [&](uint32_t left, uint32_t right, uint32_t top, uint32_t bottom, uint32_t roundTop) {
        for (uint32_t y = top; y < bottom; ++y) {
            for (uint32_t x = left; x < right; ++x) {
                // Corners cut off by roundTop pixels at the top.
                const uint32_t inset = y - top < roundTop ? roundTop - (y - top) : 0;
                if (x < left + inset || x >= right - inset) continue;
                const bool edge = y < top + 3 || y >= bottom - 3 || x < left + inset + 3 || x >= right - inset - 3;
                image.Set(x, y, edge ? rim : face);
            }
        }
    };
    frame(4, 60, 8, 44, 12);
    frame(66, 134, 4, 44, 0);
    return image.Dds();
}

// The saving notice's picture, 256 x 80: a dark panel with a light rim, a
// disc at the left and a row of five blocks, the first three lit, as a
// progress bar.
std::vector<uint8_t> NowSavingImage() {
    constexpr int32_t kWidth = 256, kHeight = 80, kRim = 3;
    Image image(kWidth, kHeight);
    const Rgba rim{190, 205, 225, 255}, panel{24, 30, 44, 230};
    const Rgba disc{210, 214, 222, 255}, hole{24, 30, 44, 255};
    const Rgba lit{120, 200, 255, 255}, unlit{60, 70, 90, 255};
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            // Corners rounded by 8 pixels.
            const int32_t cx = std::min(x, kWidth - 1 - x), cy = std::min(y, kHeight - 1 - y);
            if (cx < 8 && cy < 8 && (8 - cx) * (8 - cx) + (8 - cy) * (8 - cy) > 64) continue;
            const bool edge = cx < kRim || cy < kRim;
            Rgba colour = edge ? rim : panel;
            const int32_t dx = x - 40, dy = y - 40;
            const int32_t d2 = dx * dx + dy * dy;
            if (d2 <= 24 * 24) colour = d2 <= 6 * 6 ? hole : disc;
            for (int32_t block = 0; block < 5; ++block) {
                const int32_t left = 84 + block * 32;
                if (x >= left && x < left + 24 && y >= 32 && y < 48) colour = block < 3 ? lit : unlit;
            }
            image.Set(static_cast<uint32_t>(x), static_cast<uint32_t>(y), colour);
        }
    }
    return image.Dds();
}

// The missions' thumbnails (256 x 96, under the mission description): a
// sky over grass with the mission's number in block letters at the top
// left and what waits there: S01 three ants, S02 the queen (a big red
// ant) among four, S03 an ant hill with its swarm, S04 two tanks and a
// helicopter, S05 the four-legged tank and two walkers, S06 the giant
// monster and the long-legged walker. The locked mission's
// image is a grey panel with a padlock and "???".
constexpr int32_t kThumbWidth = 256, kThumbHeight = 96;

// An ant seen from the side, facing left: head, thorax and abdomen on six
// legs, `size` pixels a unit (about 10 units long).
void DrawAnt(Image& image, float x, float y, float size, Rgba body) {
    const Rgba leg{25, 20, 15, 255};
    for (int32_t i = 0; i < 3; ++i) {
        const float lx = x + size * (2.2f + 1.3f * static_cast<float>(i));
        image.Fill(static_cast<int32_t>(lx), static_cast<int32_t>(y), static_cast<int32_t>(lx + std::max(1.0f, size * 0.35f)),
                   static_cast<int32_t>(y + size * 2.6f), leg);
    }
    image.Ellipse(x + size * 1.2f, y - size * 0.2f, size * 1.2f, size * 1.0f, body);
    image.Ellipse(x + size * 3.3f, y + size * 0.2f, size * 1.2f, size * 0.8f, body);
    image.Ellipse(x + size * 6.6f, y - size * 0.2f, size * 2.4f, size * 1.5f, body);
}

std::vector<uint8_t> MissionThumbnail(int32_t mission) {
    Image image(kThumbWidth, kThumbHeight);
    const Rgba sky{120, 170, 225, 255}, grass{70, 130, 55, 255}, ink{255, 255, 255, 255};
    const Rgba ant{30, 25, 20, 255}, queen{150, 40, 25, 255}, hill{130, 95, 55, 255};
    image.Fill(0, 0, kThumbWidth, 56, sky);
    image.Fill(0, 56, kThumbWidth, kThumbHeight, grass);
    if (mission == 0) {
        for (int32_t i = 0; i < 3; ++i) DrawAnt(image, 40.0f + 70.0f * static_cast<float>(i), 66.0f, 3.0f, ant);
    } else if (mission == 1) {
        DrawAnt(image, 95.0f, 56.0f, 7.0f, queen);
        for (int32_t i = 0; i < 4; ++i)
            DrawAnt(image, (i < 2 ? 12.0f : 190.0f) + 28.0f * static_cast<float>(i % 2), 78.0f, 2.0f, ant);
    } else if (mission == 3) {
        // S04: two olive tanks (hull, turret, barrel, dark tracks) and a
        // helicopter in the sky.
        const Rgba olive{85, 97, 56, 255}, track{30, 30, 26, 255}, heli{70, 80, 60, 255};
        for (int32_t i = 0; i < 2; ++i) {
            const int32_t x = 40 + 120 * i;
            image.Fill(x, 72, x + 64, 84, track);
            image.Fill(x + 4, 60, x + 60, 72, olive);
            image.Fill(x + 18, 50, x + 44, 60, olive);
            image.Fill(x + 44, 53, x + 70, 56, olive);
        }
        image.Fill(150, 20, 190, 30, heli);
        image.Fill(190, 23, 215, 26, heli);
        image.Fill(140, 16, 200, 18, track);
    } else if (mission == 4) {
        // S05: the four-legged tank (a hull on four legs) and two walkers.
        const Rgba hull{90, 95, 105, 255}, core{220, 40, 40, 255}, walker{150, 155, 165, 255}, bronze{130, 95, 60, 255};
        image.Fill(90, 30, 170, 48, hull);
        image.Ellipse(168.0f, 39.0f, 4.0f, 4.0f, core);
        for (int32_t i = 0; i < 4; ++i) image.Fill(94 + 22 * i, 48, 100 + 22 * i, 80, hull);
        const Rgba bodies[2] = {walker, bronze};
        for (int32_t i = 0; i < 2; ++i) {
            const int32_t x = 24 + 190 * i;
            image.Fill(x, 50, x + 16, 64, bodies[i]);
            image.Fill(x + 2, 64, x + 6, 84, bodies[i]);
            image.Fill(x + 10, 64, x + 14, 84, bodies[i]);
        }
    } else if (mission == 5) {
        // S06: the giant monster (legs, body, neck and head with a muzzle,
        // a tail behind) and the long-legged walker beside it (a flat hull
        // on four arched two-jointed legs).
        const Rgba hide{95, 115, 80, 255}, mouth{200, 70, 30, 255}, hull{110, 80, 150, 255}, eye{80, 230, 120, 255};
        image.Fill(60, 64, 72, 86, hide);
        image.Fill(88, 64, 100, 86, hide);
        image.Fill(52, 36, 108, 64, hide);
        image.Fill(100, 24, 114, 40, hide);
        image.Fill(108, 14, 134, 28, hide);
        image.Fill(134, 20, 140, 24, mouth);
        image.Fill(24, 52, 52, 58, hide);
        // A leg is two thick strokes: up and out from the hull to the knee,
        // then down and further out to the ground.
        const auto stroke = [&](float x0, float y0, float x1, float y1) {
            for (int32_t k = 0; k <= 40; ++k) {
                const float t = static_cast<float>(k) / 40.0f;
                const int32_t x = static_cast<int32_t>(x0 + (x1 - x0) * t), y = static_cast<int32_t>(y0 + (y1 - y0) * t);
                image.Fill(x - 2, y - 2, x + 2, y + 2, hull);
            }
        };
        for (int32_t i = 0; i < 4; ++i) {
            const float side = i < 2 ? -1.0f : 1.0f;
            const float hip = 180.0f + 16.0f * static_cast<float>(i), out = i == 0 || i == 3 ? 30.0f : 14.0f;
            stroke(hip, 40.0f, hip + side * out * 0.5f, 18.0f);
            stroke(hip + side * out * 0.5f, 18.0f, hip + side * out, 84.0f);
        }
        image.Fill(170, 36, 236, 48, hull);
        image.Ellipse(238.0f, 42.0f, 4.0f, 4.0f, eye);
    } else if (mission == 6) {
        // S07: small flying saucers in the sky (grey discs with a glass dome
        // and a row of red lights) over the field.
        const Rgba disc{150, 150, 160, 255}, dome{170, 210, 235, 255}, light{230, 40, 40, 255};
        const float places[6][2] = {{40, 20}, {100, 34}, {160, 16}, {215, 30}, {70, 48}, {185, 46}};
        for (const auto& at : places) {
            image.Ellipse(at[0], at[1] - 4.0f, 6.0f, 4.0f, dome);
            image.Ellipse(at[0], at[1], 16.0f, 4.0f, disc);
            for (int32_t k = -2; k <= 2; ++k) image.Fill(static_cast<int32_t>(at[0]) + 5 * k, static_cast<int32_t>(at[1]),
                                                          static_cast<int32_t>(at[0]) + 5 * k + 2,
                                                          static_cast<int32_t>(at[1]) + 2, light);
        }
    } else {
        for (int32_t y = 30; y < 80; ++y) {
            const int32_t half = (y - 30) * 3 / 2;
            image.Fill(128 - half, y, 128 + half, y + 1, hill);
        }
        image.Ellipse(128.0f, 42.0f, 6.0f, 4.0f, ant);
        for (int32_t i = 0; i < 5; ++i)
            DrawAnt(image, (i < 3 ? 8.0f : 196.0f) + 22.0f * static_cast<float>(i % 3), 82.0f, 2.0f, ant);
    }
    const std::u16string label = u"S0" + std::u16string(1, static_cast<char16_t>(u'1' + mission));
    image.Letters(label, 30.0f, 14.0f, 3.0f, ink);
    return image.Dds();
}

std::vector<uint8_t> LockedMissionThumbnail() {
    Image image(kThumbWidth, kThumbHeight);
    const Rgba panel{45, 48, 55, 255}, lock{190, 190, 195, 255}, ink{230, 230, 235, 255};
    image.Fill(0, 0, kThumbWidth, kThumbHeight, panel);
    // The padlock: a shackle (an arch of two posts and a bar) over its body.
    image.Fill(58, 22, 64, 46, lock);
    image.Fill(80, 22, 86, 46, lock);
    image.Fill(58, 18, 86, 24, lock);
    image.Fill(50, 44, 94, 78, lock);
    image.Ellipse(72.0f, 56.0f, 4.0f, 4.0f, panel);
    image.Fill(70, 58, 74, 68, panel);
    image.Letters(u"???", 170.0f, 48.0f, 5.0f, ink);
    return image.Dds();
}

// The turning arrow of buttons that cannot be chosen yet: three quarters of
// a white ring ending in an arrowhead, on a clear background.
std::vector<uint8_t> CircleArrow() {
    constexpr uint32_t kSize = 32;
    constexpr double kPi = 3.14159265358979;
    Image image(kSize, kSize);
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            const double dx = x + 0.5 - kSize / 2.0, dy = y + 0.5 - kSize / 2.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            // Angle from the top, clockwise, 0 to 2 pi.
            double a = std::atan2(dx, -dy);
            if (a < 0) a += 2 * kPi;
            const bool ring = r >= 9.0 && r <= 13.0 && a <= 1.5 * kPi;
            // The head: a triangle at the ring's end pointing along it
            // (towards the top), 4 pixels either side of the ring.
            const double hx = x + 0.5 - (kSize / 2.0 - 11.0), hy = y + 0.5 - kSize / 2.0;
            const bool head = hy <= 0.0 && hy >= -7.0 && std::fabs(hx) <= 7.0 + hy;
            if (ring || head) image.Set(x, y, {255, 255, 255, 255});
        }
    }
    return image.Dds();
}

// The mark of missions that must be cleared: a red disc with a white
// exclamation mark.
std::vector<uint8_t> MustClearMark() {
    constexpr uint32_t kSize = 32;
    Image image(kSize, kSize);
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            const double dx = x + 0.5 - kSize / 2.0, dy = y + 0.5 - kSize / 2.0;
            if (dx * dx + dy * dy > 15.0 * 15.0) continue;
            const bool bar = std::fabs(dx) <= 2.0 && y >= 6 && y <= 19;
            const bool dot = std::fabs(dx) <= 2.0 && y >= 22 && y <= 25;
            image.Set(x, y, bar || dot ? Rgba{255, 255, 255, 255} : Rgba{210, 40, 40, 255});
        }
    }
    return image.Dds();
}

// The window models of the menus' framed windows: one flat panel (material
// "UI_Window_Textarea", which screens may tint) with a rim and corner
// brackets, in a colour of its own per window file. Screens open them by
// file with corner scale 10 (a bracket is 25 pixels long). "Window06.tpo",
// a steel-blue one, frames the equipment menus' weapon grid. The panels are
// opaque: a window opened over a screen (a question, the key capture, the
// player-number choice) hides the text beneath instead of showing it through.
struct WindowLook {
    const char* file;
    const char16_t* model;
    float edge[4];
    float fill[4];
};
constexpr WindowLook kWindows[] = {
    {"Window01.tpo", u"Window01.mdb", {0.55f, 0.8f, 1.0f, 1.0f}, {0.02f, 0.07f, 0.14f, 1.0f}},
    {"Window02.tpo", u"Window02.mdb", {0.55f, 1.0f, 0.6f, 1.0f}, {0.02f, 0.12f, 0.05f, 1.0f}},
    {"Window03.tpo", u"Window03.mdb", {1.0f, 0.8f, 0.35f, 1.0f}, {0.14f, 0.09f, 0.02f, 1.0f}},
    {"Window04.tpo", u"Window04.mdb", {0.85f, 0.85f, 0.85f, 1.0f}, {0.08f, 0.08f, 0.08f, 1.0f}},
    {"Window05.tpo", u"Window05.mdb", {1.0f, 0.45f, 0.4f, 1.0f}, {0.15f, 0.03f, 0.03f, 1.0f}},
    {"Window06.tpo", u"Window06.mdb", {0.6f, 0.75f, 0.9f, 1.0f}, {0.03f, 0.06f, 0.1f, 1.0f}},
    {"Window07.tpo", u"Window07.mdb", {0.8f, 0.6f, 1.0f, 1.0f}, {0.08f, 0.04f, 0.14f, 1.0f}},
};
constexpr const char16_t* kWindowArchive = u"app:/Menu/Window.rab";

std::vector<uint8_t> WindowArchive() {
    std::vector<datakit::ModelArchiveEntry> entries;
    for (const WindowLook& w : kWindows)
        entries.push_back(
            {w.model, u"Model", datakit::WriteMdb(datakit::WindowModelSpec(w.edge, w.fill, u"UI_Window_Textarea"))});
    return datakit::WriteModelArchive(entries);
}

// The slot list's side panel: a steel window whose four tab parts
// ("Tab_LT", "Tab_RT", "Tab_LB", "Tab_RB", children of the root) are small
// gold arrowheads pointing left, which the panel moves beside the
// highlighted slot's row. One tab unit is 10 pixels at the panel's scale.
// Its nine nodes are drawn with the window effect made for nine: the
// five-node one would draw every tab at the last corner.
constexpr int32_t kSlotPanelNodes = 9;
constexpr const char16_t* kSlotPanelEffect = u"ui_window_tabs";
std::vector<uint8_t> SlotPanelModel() {
    static constexpr float kEdge[4] = {0.6f, 0.8f, 1.0f, 1.0f}, kFill[4] = {0.03f, 0.06f, 0.12f, 0.85f};
    datakit::MdbSpec spec = datakit::WindowModelSpec(kEdge, kFill, u"UI_Window_Textarea");
    const int32_t edge = 1;  // the window's second material: its rim
    datakit::MdbMeshSpec tabs;
    tabs.node = 0;
    std::vector<datakit::NodeQuad> arrows;
    for (const char16_t* name : {u"Tab_LT", u"Tab_RT", u"Tab_LB", u"Tab_RB"}) {
        datakit::MdbNodeSpec node;
        node.parent = 0;
        node.name = static_cast<int32_t>(spec.names.size());
        spec.names.push_back(name);
        const auto bone = static_cast<float>(spec.nodes.size());
        spec.nodes.push_back(node);
        // An arrowhead: its point at the node, one unit wide and tall.
        arrows.push_back({datakit::NodeQuadVertex{0.0f, 0.0f, 0.0f, bone}, {1.0f, -0.5f, 0.0f, bone},
                          {0.7f, 0.0f, 0.0f, bone}, {1.0f, 0.5f, 0.0f, bone}});
    }
    datakit::LinkMdbNodes(spec.nodes);
    for (datakit::MdbMaterialSpec& material : spec.materials) material.templateName = kSlotPanelEffect;
    tabs.subMeshes = {datakit::NodeQuadSubMesh(edge, arrows)};
    spec.meshes.push_back(tabs);
    return datakit::WriteModelArchive({{u"ModeSelectWindow.mdb", u"Model", datakit::WriteMdb(spec)}});
}

// The "animation_model" of a parameter file: a model in an archive (no
// animation).
void AddModel(datakit::TpoWriter& writer, const char16_t* archive, const char16_t* model) {
    writer.Add(u"animation_model", datakit::TpoNode::Array({datakit::TpoNode::Array({datakit::TpoNode::String(archive),
                                                                                    datakit::TpoNode::String(model)}),
                                                           datakit::TpoNode::Int(0)}));
}

// A parameter file that names only its model.
std::vector<uint8_t> ModelFile(const char16_t* archive, const char16_t* model) {
    datakit::TpoWriter writer;
    AddModel(writer, archive, model);
    return writer.Write(datakit::Endian::Big);
}

// The cursor files: a model with its four material-animation tracks, one
// per look of a button (normal, pressed, disabled, selected); each track
// sets the colours of the model's "Fill" and "Edge" materials. A key is a
// time in frames with both colours.
struct LookKey {
    float time;
    float fill[4];
    float edge[4];
};
struct Look {
    float length;
    bool loop;
    std::vector<LookKey> keys;
};

std::vector<uint8_t> LookTrack(const Look& look) {
    datakit::MtabSpec spec;
    spec.loop = look.loop;
    spec.length = look.length;
    for (const char16_t* material : {u"Fill", u"Edge"}) {
        const bool fill = material[0] == u'F';
        datakit::MtabChannelSpec colour{"color", {}};
        for (int32_t c = 0; c < 4; ++c) {
            datakit::MtabKeyListSpec list{1, c, {}};
            for (const LookKey& key : look.keys) list.keys.push_back({key.time, fill ? key.fill[c] : key.edge[c]});
            colour.lists.push_back(list);
        }
        spec.tracks.push_back({material, {colour}});
    }
    return datakit::WriteMtab(spec);
}

// Normal: a deep blue bar; pressed: a white flash that settles to amber
// over 12 frames; disabled: grey; selected: a lit blue that breathes once a
// second, with a gold rim.
const Look kButtonLooks[4] = {
    {1.0f, false, {{0.0f, {0.05f, 0.12f, 0.22f, 0.85f}, {0.45f, 0.65f, 0.85f, 1.0f}}}},
    {12.0f, false,
     {{0.0f, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
      {12.0f, {1.0f, 0.6f, 0.2f, 1.0f}, {1.0f, 0.85f, 0.3f, 1.0f}}}},
    {60.0f, true, {{0.0f, {0.12f, 0.12f, 0.12f, 0.7f}, {0.4f, 0.4f, 0.4f, 1.0f}}}},
    {60.0f, true,
     {{0.0f, {0.2f, 0.45f, 0.8f, 0.95f}, {1.0f, 0.85f, 0.3f, 1.0f}},
      {30.0f, {0.35f, 0.65f, 1.0f, 0.95f}, {1.0f, 0.95f, 0.6f, 1.0f}},
      {60.0f, {0.2f, 0.45f, 0.8f, 0.95f}, {1.0f, 0.85f, 0.3f, 1.0f}}}},
};
constexpr const char16_t* kButtonArchive = u"app:/Menu/Button.rab";

std::vector<uint8_t> ButtonArchive() {
    const LookKey& normal = kButtonLooks[0].keys[0];
    return datakit::WriteModelArchive(
        {{u"Button01.mdb", u"Model", datakit::WriteMdb(datakit::ButtonModelSpec(normal.edge, normal.fill))},
         {u"PanelButton01.mdb", u"Model", datakit::WriteMdb(datakit::PanelButtonModelSpec(normal.edge, normal.fill))}});
}

// A parameter file naming a model of an archive and its looks, one
// material-animation track each.
std::vector<uint8_t> LookFile(const char16_t* archive, const char16_t* model, std::span<const Look> looks) {
    datakit::TpoWriter writer;
    AddModel(writer, archive, model);
    std::vector<datakit::TpoNode> tracks;
    for (const Look& look : looks)
        tracks.push_back(datakit::TpoNode::Array({datakit::TpoNode::Data(LookTrack(look)), datakit::TpoNode::Int(0)}));
    writer.Add(u"material_animation", datakit::TpoNode::Array(std::move(tracks)));
    return writer.Write(datakit::Endian::Big);
}

std::vector<uint8_t> CursorFile(const char16_t* model) { return LookFile(kButtonArchive, model, kButtonLooks); }

// The online lobby's room rows ("WorldSelectWindow.tpo"): the panel of the
// panel buttons (corners "LT", "RT", "LB", "RB") in three looks: idle, a dim
// steel panel; decided, a white flash settling to amber; focused, a lit teal
// panel whose gold rim breathes once a second.
const Look kRoomRowLooks[3] = {
    {1.0f, false, {{0.0f, {0.06f, 0.08f, 0.1f, 0.75f}, {0.45f, 0.5f, 0.55f, 1.0f}}}},
    {12.0f, false,
     {{0.0f, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
      {12.0f, {0.6f, 0.35f, 0.1f, 0.9f}, {1.0f, 0.85f, 0.3f, 1.0f}}}},
    {60.0f, true,
     {{0.0f, {0.05f, 0.25f, 0.3f, 0.85f}, {1.0f, 0.85f, 0.3f, 1.0f}},
      {30.0f, {0.08f, 0.35f, 0.42f, 0.85f}, {1.0f, 0.95f, 0.6f, 1.0f}},
      {60.0f, {0.05f, 0.25f, 0.3f, 0.85f}, {1.0f, 0.85f, 0.3f, 1.0f}}}},
};

// The markers and indicators of the screens around a mission, flat badges
// made from simple shapes: the new-weapon marker "WeapnNew" (a gold strip,
// 50 x 12.5 pixels at its node scale of 35, whose second track pulses it)
// and the three save and load indicators (a square on the root node, placed
// with its model in the indicator's own camera space).
constexpr const char16_t* kScreenIconArchive = u"app:/Menu/ScreenIcons.rab";
constexpr float kMarkerEdge[4] = {1.0f, 0.95f, 0.6f, 1.0f};
constexpr float kMarkerFill[4] = {0.9f, 0.6f, 0.1f, 1.0f};
constexpr float kSavingEdge[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kSavingFill[4] = {0.85f, 0.25f, 0.2f, 0.9f};
constexpr float kLoadingEdge[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kLoadingFill[4] = {0.2f, 0.55f, 0.9f, 0.9f};
const Look kMarkerLooks[2] = {
    {1.0f, false, {{0.0f, {0.9f, 0.6f, 0.1f, 1.0f}, {1.0f, 0.95f, 0.6f, 1.0f}}}},
    {60.0f, true,
     {{0.0f, {0.9f, 0.6f, 0.1f, 1.0f}, {1.0f, 0.95f, 0.6f, 1.0f}},
      {30.0f, {1.0f, 0.85f, 0.4f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
      {60.0f, {0.9f, 0.6f, 0.1f, 1.0f}, {1.0f, 0.95f, 0.6f, 1.0f}}}},
};

std::vector<uint8_t> ScreenIconArchive() {
    // The indicators' squares sit on a node at the root's place, which the
    // screens move; the marker's strip on its "WeapnNew" node.
    auto onRoot = [](const float(&edge)[4], const float(&fill)[4]) {
        return datakit::BadgeModelSpec(u"Icon", 1.0f, 1.0f, 0.15f, edge, fill);
    };
    return datakit::WriteModelArchive(
        {{u"WeaponNew.mdb", u"Model",
          datakit::WriteMdb(datakit::BadgeModelSpec(u"WeapnNew", 50.0f / 70.0f, 12.5f / 70.0f, 0.05f, kMarkerEdge,
                                                    kMarkerFill))},
         {u"SavingMini.mdb", u"Model", datakit::WriteMdb(onRoot(kSavingEdge, kSavingFill))},
         {u"LoadingMini.mdb", u"Model", datakit::WriteMdb(onRoot(kLoadingEdge, kLoadingFill))},
         {u"LoadingSmall.mdb", u"Model", datakit::WriteMdb(onRoot(kLoadingEdge, kLoadingFill))}});
}

std::vector<uint8_t> MarkerFile() { return LookFile(kScreenIconArchive, u"WeaponNew.mdb", kMarkerLooks); }

// The menus' spoken lines: per setting, variants of {cue, pause} entries
// over the sample voice bank's lines.
std::vector<uint8_t> MenuVoice() {
    using datakit::TpoNode;
    auto entry = [](const char16_t* cue, float pause) {
        return TpoNode::Array({TpoNode::String(cue), TpoNode::Float(pause)});
    };
    datakit::TpoWriter writer;
    writer.Add(u"Select_Difficulty",
               TpoNode::Array({TpoNode::Array({entry(u"VO_A_ROGER", 0.3f), entry(u"V_Mission_Start", 0.0f)}),
                               TpoNode::Array({entry(u"VO_B_CHEER", 0.0f)})}));
    // The soldier select: a call on opening, and each class's name answered.
    writer.Add(u"Select_SoldierType_Open", TpoNode::Array({TpoNode::Array({entry(u"V_Mission_Start", 0.0f)})}));
    for (const char16_t* soldier : {u"Vuduvi", u"VuzErarid", u"Dorozo", u"DazeVaver"})
        writer.Add(std::u16string(u"Select_") + soldier, TpoNode::Array({TpoNode::Array({entry(u"VO_A_ROGER", 0.0f)})}));
    // The weapon select of each soldier class: a short acknowledgement.
    for (const char16_t* soldier : {u"Vuduvi", u"VuzErarid", u"Dorozo", u"DazeVaver"})
        writer.Add(std::u16string(u"WeaponSelect_") + soldier,
                   TpoNode::Array({TpoNode::Array({entry(u"VO_A_ROGER", 0.0f)})}));
    return writer.Write(datakit::Endian::Big);
}

constexpr const char16_t* kGroupTextures[] = {u"app:/Menu/PadButtons.dds", u"app:/Menu/triangle.dds"};

}  // namespace

// The headquarters' medal table: a gold diamond with a dark rim on node
// "Medal" for a cleared difficulty, a grey square outline on node
// "Medal_Box" for one not cleared; one node unit is 25 pixels at the
// table's model scale.
constexpr const char16_t* kMedalArchive = u"app:/Menu/Medal.rab";

std::vector<uint8_t> MedalArchive() {
    using Quad = std::array<datakit::NodeQuadVertex, 4>;
    auto diamond = [](float r) {
        return Quad{datakit::NodeQuadVertex{0.0f, -r, 0.0f, 1.0f}, {r, 0.0f, 0.0f, 1.0f}, {0.0f, r, 0.0f, 1.0f},
                    {-r, 0.0f, 0.0f, 1.0f}};
    };
    auto box = [](float x0, float y0, float x1, float y1) {
        return Quad{datakit::NodeQuadVertex{x0, y0, 0.0f, 1.0f}, {x1, y0, 0.0f, 1.0f}, {x1, y1, 0.0f, 1.0f},
                    {x0, y1, 0.0f, 1.0f}};
    };
    static constexpr float kGold[4] = {1.0f, 0.8f, 0.2f, 1.0f};
    static constexpr float kRim[4] = {0.35f, 0.22f, 0.02f, 1.0f};
    static constexpr float kGrey[4] = {0.6f, 0.6f, 0.6f, 0.9f};
    datakit::MdbSpec medal = datakit::NodeQuadModelSpec({u"Root", u"Medal", u"Rim", u"Gold"}, 2, {kRim, kGold});
    datakit::MdbMeshSpec medalMesh;
    medalMesh.node = 0;
    medalMesh.subMeshes = {datakit::NodeQuadSubMesh(0, {diamond(0.6f)}), datakit::NodeQuadSubMesh(1, {diamond(0.45f)})};
    medal.meshes.push_back(medalMesh);
    datakit::MdbSpec empty = datakit::NodeQuadModelSpec({u"Root", u"Medal_Box", u"Line"}, 2, {kGrey});
    constexpr float kHalf = 0.5f, kLine = 0.08f;
    datakit::MdbMeshSpec boxMesh;
    boxMesh.node = 0;
    boxMesh.subMeshes = {datakit::NodeQuadSubMesh(0, {box(-kHalf, -kHalf, kHalf, -kHalf + kLine),
                                                      box(-kHalf, kHalf - kLine, kHalf, kHalf),
                                                      box(-kHalf, -kHalf, -kHalf + kLine, kHalf),
                                                      box(kHalf - kLine, -kHalf, kHalf, kHalf)})};
    empty.meshes.push_back(boxMesh);
    return datakit::WriteModelArchive(
        {{u"Medal.mdb", u"Model", datakit::WriteMdb(medal)}, {u"Medal_Box.mdb", u"Model", datakit::WriteMdb(empty)}});
}

// The medal's file: its model and one looping track that brightens the
// gold once every second and a half.
std::vector<uint8_t> MedalFile() {
    static constexpr float kGold[4] = {1.0f, 0.8f, 0.2f, 1.0f}, kShine[4] = {1.0f, 0.97f, 0.7f, 1.0f};
    datakit::MtabSpec spec;
    spec.loop = true;
    spec.length = 90.0f;
    datakit::MtabChannelSpec colour{"color", {}};
    for (int32_t c = 0; c < 4; ++c)
        colour.lists.push_back(datakit::MtabKeyListSpec{1, c, {{0.0f, kGold[c]}, {45.0f, kShine[c]}, {90.0f, kGold[c]}}});
    spec.tracks.push_back({u"Gold", {colour}});
    datakit::TpoWriter writer;
    AddModel(writer, kMedalArchive, u"Medal.mdb");
    writer.Add(u"material_animation",
               datakit::TpoNode::Array({datakit::TpoNode::Array(
                   {datakit::TpoNode::Data(datakit::WriteMtab(spec)), datakit::TpoNode::Int(0)})}));
    return writer.Write(datakit::Endian::Big);
}

// The online room's marks ("RoomMarks.rab"): the master mark, a gold
// five-sided badge on node "RMMark"; the member status lamp, a round-ish
// octagon on node "RoomMemberStatus" whose "Lamp" colour tells the member's
// place (its file has one track per place: in the room menu white,
// equipment orange, mission select blue, room settings violet, status
// cyan, options grey, starting a blinking green, ready green); and the frame
// laid over the room's mission picture, a green rim with an empty middle.
constexpr const char16_t* kRoomMarksArchive = u"app:/Menu/RoomMarks.rab";

std::vector<uint8_t> RoomMarksArchive() {
    using Quad = std::array<datakit::NodeQuadVertex, 4>;
    static constexpr float kGold[4] = {1.0f, 0.82f, 0.2f, 1.0f};
    static constexpr float kRim[4] = {0.4f, 0.25f, 0.02f, 1.0f};
    static constexpr float kLamp[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // A badge: a square with a point below it, as two quads per size.
    auto badge = [](float r) {
        return std::vector<Quad>{Quad{datakit::NodeQuadVertex{-r, -r, 0.0f, 1.0f}, {r, -r, 0.0f, 1.0f}, {r, r * 0.4f, 0.0f, 1.0f},
                                      {-r, r * 0.4f, 0.0f, 1.0f}},
                                 Quad{datakit::NodeQuadVertex{-r, r * 0.4f, 0.0f, 1.0f}, {r, r * 0.4f, 0.0f, 1.0f},
                                      {0.0f, r * 1.2f, 0.0f, 1.0f}, {0.0f, r * 1.2f, 0.0f, 1.0f}}};
    };
    datakit::MdbSpec master = datakit::NodeQuadModelSpec({u"Root", u"RMMark", u"Rim", u"Gold"}, 2, {kRim, kGold});
    datakit::MdbMeshSpec masterMesh;
    masterMesh.node = 0;
    masterMesh.subMeshes = {datakit::NodeQuadSubMesh(0, badge(0.6f)), datakit::NodeQuadSubMesh(1, badge(0.45f))};
    master.meshes.push_back(masterMesh);
    // An octagon as a square and a diamond laid over it.
    const float r = 0.5f, d = 0.6f;
    datakit::MdbSpec lamp = datakit::NodeQuadModelSpec({u"Root", u"RoomMemberStatus", u"Lamp"}, 2, {kLamp});
    datakit::MdbMeshSpec lampMesh;
    lampMesh.node = 0;
    lampMesh.subMeshes = {datakit::NodeQuadSubMesh(
        0, {Quad{datakit::NodeQuadVertex{-r, -r, 0.0f, 1.0f}, {r, -r, 0.0f, 1.0f}, {r, r, 0.0f, 1.0f}, {-r, r, 0.0f, 1.0f}},
            Quad{datakit::NodeQuadVertex{0.0f, -d, 0.0f, 1.0f}, {d, 0.0f, 0.0f, 1.0f}, {0.0f, d, 0.0f, 1.0f},
                 {-d, 0.0f, 0.0f, 1.0f}}})};
    lamp.meshes.push_back(lampMesh);
    static constexpr float kMaskEdge[4] = {0.0f, 1.0f, 0.0f, 1.0f}, kMaskFill[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    return datakit::WriteModelArchive(
        {{u"RoomMasterMark.mdb", u"Model", datakit::WriteMdb(master)},
         {u"RoomMemberStatus.mdb", u"Model", datakit::WriteMdb(lamp)},
         {u"ImageMask.mdb", u"Model",
          datakit::WriteMdb(datakit::WindowModelSpec(kMaskEdge, kMaskFill, u"UI_Window1"))}});
}

std::vector<uint8_t> RoomMemberStatusFile() {
    struct Place {
        float colour[4];
        bool blink;
    };
    static constexpr Place kPlaces[8] = {
        {{0.9f, 0.9f, 0.9f, 1.0f}, false}, {{1.0f, 0.55f, 0.1f, 1.0f}, false}, {{0.3f, 0.5f, 1.0f, 1.0f}, false},
        {{0.7f, 0.4f, 1.0f, 1.0f}, false}, {{0.2f, 0.9f, 0.9f, 1.0f}, false}, {{0.5f, 0.5f, 0.5f, 1.0f}, false},
        {{0.2f, 1.0f, 0.3f, 1.0f}, true},  {{0.2f, 1.0f, 0.3f, 1.0f}, false}};
    std::vector<datakit::TpoNode> tracks;
    for (const Place& place : kPlaces) {
        datakit::MtabSpec spec;
        spec.loop = true;
        spec.length = 30.0f;
        datakit::MtabChannelSpec colour{"color", {}};
        for (int32_t c = 0; c < 4; ++c) {
            const float dim = place.blink && c < 3 ? place.colour[c] * 0.3f : place.colour[c];
            colour.lists.push_back(
                datakit::MtabKeyListSpec{1, c, {{0.0f, place.colour[c]}, {15.0f, dim}, {30.0f, place.colour[c]}}});
        }
        spec.tracks.push_back({u"Lamp", {colour}});
        tracks.push_back(datakit::TpoNode::Array({datakit::TpoNode::Data(datakit::WriteMtab(spec)), datakit::TpoNode::Int(0)}));
    }
    datakit::TpoWriter writer;
    AddModel(writer, kRoomMarksArchive, u"RoomMemberStatus.mdb");
    writer.Add(u"material_animation", datakit::TpoNode::Array(std::move(tracks)));
    return writer.Write(datakit::Endian::Big);
}

std::vector<datakit::CpkFileSpec> MenuEntries() {
    std::vector<datakit::TpoNode> resources;
    for (const char16_t* path : kGroupTextures) resources.push_back(datakit::TpoNode::String(path));
    datakit::TpoWriter group;
    group.Add(u"resource", datakit::TpoNode::Array(std::move(resources)));
    std::vector<datakit::CpkFileSpec> entries = {
        ArchiveEntry("Menu", "MenuResourceGroup_Global.tpo", group.Write(datakit::Endian::Big)),
        ArchiveEntry("Menu", "Window.rab", WindowArchive()),
        ArchiveEntry("Menu", "Button.rab", ButtonArchive()),
        ArchiveEntry("Menu", "Button01.tpo", CursorFile(u"Button01.mdb")),
        ArchiveEntry("Menu", "PanelButton01.tpo", CursorFile(u"PanelButton01.mdb")),
        ArchiveEntry("Menu", "WorldSelectWindow.tpo", LookFile(kButtonArchive, u"PanelButton01.mdb", kRoomRowLooks)),
        ArchiveEntry("Menu", "MenuVoice.tpo", MenuVoice()),
        ArchiveEntry("Menu", "Medal.rab", MedalArchive()),
        ArchiveEntry("Menu", "Medal.tpo", MedalFile()),
        ArchiveEntry("Menu", "ModeSelectWindow.rab", SlotPanelModel()),
        ArchiveEntry("Menu", "ModeSelectWindow.tpo", ModelFile(u"app:/Menu/ModeSelectWindow.rab", u"ModeSelectWindow.mdb")),
        ArchiveEntry("Menu", "Medal_Box.tpo", ModelFile(kMedalArchive, u"Medal_Box.mdb")),
        ArchiveEntry("Shader/DX11", "ui_window.tpo", datakit::WriteWindowModelEffect()),
        ArchiveEntry("Shader/DX11", "ui_window_tabs.tpo", datakit::WriteWindowModelEffect(kSlotPanelNodes)),
        ArchiveEntry("Menu", "RoomMarks.rab", RoomMarksArchive()),
        ArchiveEntry("Menu", "RoomMasterMark.tpo", ModelFile(kRoomMarksArchive, u"RoomMasterMark.mdb")),
        ArchiveEntry("Menu", "RoomMemberStatus.tpo", RoomMemberStatusFile()),
        ArchiveEntry("Menu", "RoomMemberWindow.tpo", LookFile(kButtonArchive, u"PanelButton01.mdb", kRoomRowLooks)),
        ArchiveEntry("Menu", "Window04_imageMask.tpo", ModelFile(kRoomMarksArchive, u"ImageMask.mdb")),
    };
    for (const WindowLook& w : kWindows) entries.push_back(ArchiveEntry("Menu", w.file, ModelFile(kWindowArchive, w.model)));
    const std::string safeArea = "REM The title-safe area outlined in white;\r\n"
                                 "REM ui_delete_all takes it away.\r\n"
                                 "ui_create ui_safearea\r\n";
    entries.push_back(ArchiveEntry("bat", "safearea.bat", std::vector<uint8_t>(safeArea.begin(), safeArea.end())));
    const std::string cursor = "REM A window of three buttons: up and down move the cursor, decide\r\n"
                               "REM presses a button and speaks, cancel closes the window.\r\n"
                               "ui_cursor_test\r\n";
    entries.push_back(ArchiveEntry("bat", "cursor.bat", std::vector<uint8_t>(cursor.begin(), cursor.end())));
    return entries;
}

std::vector<datakit::CpkFileSpec> MenuTextureEntries() {
    return {ArchiveEntry("Menu", "PadButtons.dds", PadButtons()), ArchiveEntry("Menu", "triangle.dds", Triangle()),
            ArchiveEntry("Menu", "LRButtons.dds", LrButtons()),
            ArchiveEntry("Menu", "CircleArrowRotation.dds", CircleArrow()),
            ArchiveEntry("Menu", "MustClearMission.dds", MustClearMark()),
            ArchiveEntry("Menu", "NowSavingImage.dds", NowSavingImage()),
            ArchiveEntry("Menu", "UnlockedMissionThumb.dds", LockedMissionThumbnail()),
            ArchiveEntry("Menu", "MissionThumb.rab",
                         datakit::WriteModelArchive({{u"S01.dds", u"Texture", MissionThumbnail(0)},
                                                     {u"S02.dds", u"Texture", MissionThumbnail(1)},
                                                     {u"S03.dds", u"Texture", MissionThumbnail(2)},
                                                     {u"S04.dds", u"Texture", MissionThumbnail(3)},
                                                     {u"S05.dds", u"Texture", MissionThumbnail(4)},
                                                     {u"S06.dds", u"Texture", MissionThumbnail(5)},
                                                     {u"S07.dds", u"Texture", MissionThumbnail(6)}}))};
}

std::vector<datakit::CpkFileSpec> MenuBarEntries() {
    // A steel-blue title bar and a grey description bar, each a band with
    // light rims and end caps and a divider at the centre node.
    // Opaque: a screen opened over another lays its bars over the other's,
    // whose texts must not show through.
    constexpr float kHeaderEdge[4] = {0.62f, 0.78f, 0.95f, 1.0f}, kHeaderFill[4] = {0.05f, 0.10f, 0.20f, 1.0f};
    constexpr float kFooterEdge[4] = {0.80f, 0.80f, 0.82f, 1.0f}, kFooterFill[4] = {0.08f, 0.08f, 0.10f, 1.0f};
    const auto archive = [](const char16_t* model, const float(&edge)[4], const float(&fill)[4], float half) {
        return datakit::WriteModelArchive(
            {{model, u"Model", datakit::WriteMdb(datakit::MenuBarModelSpec(edge, fill, half))}});
    };
    const std::string batch = "REM The menu bars: the title bar with the game's title at the top and\r\n"
                              "REM the control-description bar with its button icons at the bottom;\r\n"
                              "REM ui_delete_all takes them away.\r\n"
                              "ui_menu_bars VexMenu_TitleBar 1\r\n";
    const std::string text = "REM The menu bars and the developer's text window: a long text with\r\n"
                             "REM colour tags, wrapped and clipped to the window, and its scroll\r\n"
                             "REM indicator; hold up or down to scroll it, cancel closes the window.\r\n"
                             "ui_menu_bars VexMenu_TitleBar 1\r\n"
                             "ui_text_window Dev_TextWindow_Sample\r\n";
    const std::string keyboard = "REM The soft keyboard: a window titled \"test title\" over the text\r\n"
                                 "REM \"test text\" (16 characters at most); type, BackSpace, Ctrl+Z, the\r\n"
                                 "REM clipboard and the input method edit it, Return confirms, Escape cancels.\r\n"
                                 "ui_softkeyboard\r\n";
    return {ArchiveEntry("bat", "menu_bars.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
            ArchiveEntry("bat", "text_window.bat", std::vector<uint8_t>(text.begin(), text.end())),
            ArchiveEntry("bat", "softkeyboard.bat", std::vector<uint8_t>(keyboard.begin(), keyboard.end())),
            ArchiveEntry("Menu", "Header01.tpo", ModelFile(u"app:/Menu/Header01.rab", u"Header01.mdb")),
            ArchiveEntry("Menu", "Header01.rab", archive(u"Header01.mdb", kHeaderEdge, kHeaderFill, kHeaderBandHalf)),
            ArchiveEntry("Menu", "Footer01.tpo", ModelFile(u"app:/Menu/Footer01.rab", u"Footer01.mdb")),
            ArchiveEntry("Menu", "Footer01.rab", archive(u"Footer01.mdb", kFooterEdge, kFooterFill, kFooterBandHalf)),
            ArchiveEntry("Menu", "ScreenIcons.rab", ScreenIconArchive()),
            ArchiveEntry("Menu", "WeaponNew.tpo", MarkerFile()),
            ArchiveEntry("Menu", "SavingMini.tpo", ModelFile(kScreenIconArchive, u"SavingMini.mdb")),
            ArchiveEntry("Menu", "LoadingMini.tpo", ModelFile(kScreenIconArchive, u"LoadingMini.mdb")),
            ArchiveEntry("Menu", "LoadingSmall.tpo", ModelFile(kScreenIconArchive, u"LoadingSmall.mdb"))};
}

}  // namespace sampledata
