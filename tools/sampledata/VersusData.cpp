/*
 * Builds the versus mode's row, its map and weather tables, its two map pictures and its texts.
 * Strings tie the pieces together: the names in the mode row and the tables, such as
 * "VsMap_Sample" or "Weather_Rain", come back as keys in VersusTexts, which gives the words to
 * show. The pictures are drawn pixel by pixel by one function that takes the weather as a flag,
 * and VersusEntries packs them with the map table and the batch.
 */
#include "tools/sampledata/VersusData.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/GameDataTables.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

constexpr uint32_t kPictureWidth = 128;
constexpr uint32_t kPictureHeight = 72;
// A DDS file starts with a 4-byte magic number and a 124-byte header, so the pixels begin at byte
// 128. That this equals the picture's width is chance; the two must not be merged.
constexpr uint32_t kDdsHeader = 128;

struct Rgb {
    float r, g, b;
};
// Gives a at t = 0 and b at t = 1. t is not clamped, so a larger t runs past b.
Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// The sample map seen from its edge: sky, the hills, the grey tower in the
// middle and the road towards it; under rain the sky and land darken, the
// sun is gone and pale streaks fall slanting to the right.
std::vector<uint8_t> MapPicture(bool rain) {
    datakit::DdsSpec spec;
    spec.width = kPictureWidth;
    spec.height = kPictureHeight;
    std::vector<uint8_t> dds = datakit::WriteDds(spec);
    const Rgb skyTop = rain ? Rgb{0.30f, 0.32f, 0.36f} : Rgb{0.25f, 0.50f, 0.90f};
    const Rgb skyLow = rain ? Rgb{0.45f, 0.47f, 0.50f} : Rgb{0.70f, 0.85f, 1.00f};
    const Rgb land = rain ? Rgb{0.18f, 0.32f, 0.16f} : Rgb{0.30f, 0.62f, 0.25f};
    const Rgb road = rain ? Rgb{0.25f, 0.25f, 0.27f} : Rgb{0.55f, 0.50f, 0.42f};
    const Rgb tower = rain ? Rgb{0.16f, 0.16f, 0.18f} : Rgb{0.62f, 0.62f, 0.66f};
    for (uint32_t y = 0; y < kPictureHeight; ++y) {
        for (uint32_t x = 0; x < kPictureWidth; ++x) {
            // Samples at the pixel's centre, so u and v stay strictly between 0 and 1; x = 0 gives
            // 0.5 / 128 = 0.0039.
            const float u = (static_cast<float>(x) + 0.5f) / kPictureWidth;
            const float v = (static_cast<float>(y) + 0.5f) / kPictureHeight;
            const float horizon = 0.55f + 0.05f * std::sin(u * 9.0f);
            // From here on each test paints over the ones before it, so their order is the
            // picture's depth, back to front. Below v = 0.6 the sky's mix would pass skyLow, but
            // the horizon never lies lower than 0.55 + 0.05 = 0.6, so land covers those pixels.
            Rgb c = Mix(skyTop, skyLow, v / 0.6f);
            // The factor 3.2 is about (128 / 72) squared and makes the disc round in pixels: its
            // radius is 0.077 of the height or 0.043 of the width, some 5.5 pixels either way.
            if (!rain && (u - 0.82f) * (u - 0.82f) * 3.2f + (v - 0.18f) * (v - 0.18f) < 0.006f)
                c = {1.0f, 0.92f, 0.45f};
            if (v > horizon) c = land;
            // The road narrows towards the tower.
            if (v > horizon && std::fabs(u - 0.5f) < 0.02f + (v - horizon) * 0.5f) c = road;
            // The shaft reaches 0.02 below the horizon so that its foot stands in the land and no
            // gap shows at the wavy edge. The wider top overlaps it between 0.22 and 0.24.
            if (std::fabs(u - 0.5f) < 0.04f && v > 0.22f && v <= horizon + 0.02f) c = tower;
            if (std::fabs(u - 0.5f) < 0.07f && v > 0.18f && v < 0.24f) c = tower;
            // The first test picks diagonals 11 pixels apart. The second cuts them into dashes: a
            // step of one row and two columns along a diagonal changes its value by 11, which is 1
            // modulo 5, so three rows are drawn and two left out.
            if (rain && (x + 2 * y) % 11 == 0 && (x * 7 + y * 3) % 5 < 3) c = Mix(c, {0.85f, 0.90f, 1.0f}, 0.7f);
            uint8_t* p = &dds[kDdsHeader + 4 * (y * kPictureWidth + x)];
            // The cast cuts the fraction off, so 0.25 becomes 63. Channels have to stay within 0
            // to 1, since a float outside the byte's range has no defined conversion.
            p[0] = static_cast<uint8_t>(c.r * 255.0f);
            p[1] = static_cast<uint8_t>(c.g * 255.0f);
            p[2] = static_cast<uint8_t>(c.b * 255.0f);
            p[3] = 255;
        }
    }
    return dds;
}

// The weathers a map allows are matched by the plain names "clear" and "rain", the second value of
// a weather row; the first value is the text key.
std::vector<uint8_t> MapTable() {
    datakit::TpoWriter table;
    table.Add(u"MapTable",
              TpoNode::Array({TpoNode::Array({TpoNode::String(u"VsMap_Sample"), TpoNode::String(u"Sample"),
                                              TpoNode::Array({TpoNode::String(u"clear"), TpoNode::String(u"rain")})})}));
    // Snow is listed but the sample map does not allow it.
    table.Add(u"WeatherTable",
              TpoNode::Array({TpoNode::Array({TpoNode::String(u"Weather_Clear"), TpoNode::String(u"clear")}),
                              TpoNode::Array({TpoNode::String(u"Weather_Rain"), TpoNode::String(u"rain")}),
                              TpoNode::Array({TpoNode::String(u"Weather_Snow"), TpoNode::String(u"snow")})}));
    return table.Write(datakit::Endian::Little);
}

}  // namespace

TpoNode VersusMode() {
    // [0] name, [1] description, [2] picture, [3] music (none), [4] the
    // equipment save, [5] the mission tables, [6] no difficulties, [7]
    // offline, [8] number 0, [9] kind 2 (versus), [10] the map table, [11]
    // two local players.
    return TpoNode::Array({TpoNode::String(u"GameMode_Versus"), TpoNode::String(u"GameMode_VersusDesc"),
                           TpoNode::String(u"Versus.dds"), TpoNode::String(u""), TpoNode::String(u"VS.DAT"),
                           TpoNode::Array({TpoNode::String(kMissionTableFile), TpoNode::String(kMissionTextFile)}),
                           TpoNode::Array({}), TpoNode::Int(0), TpoNode::Int(0), TpoNode::Int(2),
                           TpoNode::String(kVersusMapTableFile), TpoNode::Array({TpoNode::Int(2)})});
}

std::vector<datakit::CpkFileSpec> VersusEntries() {
    const std::string batch = "REM The versus setup menu of the sample versus mode for two players:\r\n"
                              "REM Map, then the sample map, then a weather; Radar switches each\r\n"
                              "REM player's radar; Start closes the menus with code 0.\r\n"
                              "set_mode 1\r\n"
                              "set_player_count 2\r\n"
                              "ui_create ui_versus\r\n";
    return {ArchiveEntry("bat", "versus.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
            ArchiveEntry("ETC", "VersusMap.tpo", MapTable()),
            ArchiveEntry("Menu", "VsMapImage.rab",
                         datakit::WriteModelArchive({{u"vsmap01_clear.dds", u"Texture", MapPicture(false)},
                                                     {u"vsmap01_rain.dds", u"Texture", MapPicture(true)}}))};
}

// The list is built once, on the first call, and lives until the program ends, so callers may keep
// the reference. C++ makes that first call's construction safe between threads.
const std::vector<std::pair<const char16_t*, const char16_t*>>& VersusTexts() {
    static const std::vector<std::pair<const char16_t*, const char16_t*>> kTexts = {
        {u"GameMode_Versus", u"Versus"},
        {u"GameMode_VersusDesc", u"Two players fight each other on one screen."},
        {u"VsMode_TitleBar", u"Versus"},
        {u"VsMode_Start", u"Start"},
        {u"VsMode_Equipment2P1", u"Equipment: player 1"},
        {u"VsMode_Equipment2P2", u"Equipment: player 2"},
        {u"VsMode_Map", u"Map"},
        {u"VsMode_Radar", u"Radar"},
        {u"VsMode_Option", u"Options"},
        {u"VsMode_ReturnTitle", u"Return to title"},
        {u"VsMode_RadarTitle", u"Radar"},
        {u"VsMode_Radar1P", u"Player 1 radar"},
        {u"VsMode_Radar2P", u"Player 2 radar"},
        {u"VsMode_RadarOn", u"On"},
        {u"VsMode_RadarOff", u"Off"},
        {u"Weather_Title", u"Weather"},
        {u"Weather_Clear", u"Clear"},
        {u"Weather_Rain", u"Rain"},
        {u"Weather_Snow", u"Snow"},
        {u"VsMap_Sample", u"Sample map"},
        {u"VsMap_Sample_desc", u"Green hills round a grey tower."},
    };
    return kTexts;
}

}  // namespace sampledata
