/*
 * Makes the data of a loading screen: models built from flat quads, the colour tracks and the
 * controller that animate them, tip pictures painted pixel by pixel, and the texts. The models go
 * into one archive, and small parameter files point into it by path and model name. Names tie the
 * parts together: a track names its material and the controller its node, so a rename has to be
 * made on both sides. The three functions at the end hand out the results and can be called in any
 * order.
 */
#include "tools/sampledata/LoadingData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mdb/BlockText.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

// Must agree with the folder and file name that LoadingEntries gives the archive, since the
// parameter files refer to it by this path; the same holds for the controller below.
constexpr const char16_t* kLoadingArchive = u"app:/Menu/Loading.rab";
constexpr const char16_t* kLoadingController = u"app:/Menu/LoadingLarge.cas";
// Three tips go with three pictures, LoadingImage01 to 03, and three pairs of texts numbered 001
// to 003; a fourth tip needs all of these as well.
constexpr int32_t kLoadingTips = 3;
// 240 frames are the band's four seconds, so at the same 60 frames a second the 30-frame close
// takes half a second.
constexpr float kLoadingBandFrames = 240.0f;
constexpr float kLoadingCloseFrames = 30.0f;

struct LoadingColour {
    float v[4];
};

// One material's colour at a time: the track's key.
struct LoadingMaterialKey {
    const char16_t* material;
    LoadingColour from;
    LoadingColour to;
};

// A track that takes each material from one colour to another over the
// frames (and back to the first, when `pulse`).
std::vector<uint8_t> LoadingColourTrack(const std::vector<LoadingMaterialKey>& keys, float frames, bool loop,
                                        bool pulse) {
    datakit::MtabSpec spec;
    spec.loop = loop;
    spec.length = frames;
    for (const LoadingMaterialKey& key : keys) {
        datakit::MtabChannelSpec colour{"color", {}};
        for (int32_t c = 0; c < 4; ++c) {
            datakit::MtabKeyListSpec list{1, c, {{0.0f, key.from.v[c]}}};
            // With frames = 120 a pulse has keys at 0, 60 and 120 and ends on the colour it began
            // with, so a looping track shows no jump at the seam. Without pulse there are just the
            // keys at 0 and 120, and the track ends on the second colour.
            if (pulse) {
                list.keys.push_back({frames * 0.5f, key.to.v[c]});
                list.keys.push_back({frames, key.from.v[c]});
            } else {
                list.keys.push_back({frames, key.to.v[c]});
            }
            colour.lists.push_back(list);
        }
        spec.tracks.push_back({key.material, {colour}});
    }
    return datakit::WriteMtab(spec);
}

// Keeps red, green and blue and clears only alpha, so a fade to this colour thins out without a
// shift in hue.
LoadingColour LoadingClear(const LoadingColour& c) { return {{c.v[0], c.v[1], c.v[2], 0.0f}}; }

// Takes the tracks by value so that each can be moved into its node. Their order is kept: callers
// with two tracks put the looping pulse first and the closing fade second.
TpoNode LoadingTracks(std::vector<std::vector<uint8_t>> tracks) {
    std::vector<TpoNode> entries;
    for (std::vector<uint8_t>& track : tracks)
        entries.push_back(TpoNode::Array({TpoNode::Data(std::move(track)), TpoNode::Int(0)}));
    return TpoNode::Array(std::move(entries));
}

// A null controller is written as the integer 0 in place of the path; the models without moving
// nodes use this.
std::vector<uint8_t> LoadingModelFile(const char16_t* model, const char16_t* controller,
                                      std::vector<std::vector<uint8_t>> tracks) {
    datakit::TpoWriter writer;
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(kLoadingArchive), TpoNode::String(model)}),
                               controller ? TpoNode::String(controller) : TpoNode::Int(0)}));
    writer.Add(u"material_animation", LoadingTracks(std::move(tracks)));
    return writer.Write(datakit::Endian::Big);
}

// ---- the four backgrounds: a plate, a grid, a sweeping band, the title ----

struct LoadingBackground {
    LoadingColour plate;
    LoadingColour grid;
    LoadingColour gridLit;
    float step;  // grid spacing in scene units
};
const LoadingBackground kLoadingBackgrounds[4] = {
    {{{0.02f, 0.05f, 0.14f, 1.0f}}, {{0.25f, 0.45f, 0.9f, 0.25f}}, {{0.45f, 0.7f, 1.0f, 0.55f}}, 4.0f},
    {{{0.02f, 0.10f, 0.05f, 1.0f}}, {{0.3f, 0.85f, 0.4f, 0.25f}}, {{0.5f, 1.0f, 0.6f, 0.55f}}, 3.0f},
    {{{0.12f, 0.07f, 0.02f, 1.0f}}, {{0.95f, 0.7f, 0.25f, 0.25f}}, {{1.0f, 0.85f, 0.45f, 0.55f}}, 5.0f},
    {{{0.12f, 0.03f, 0.03f, 1.0f}}, {{0.95f, 0.35f, 0.3f, 0.25f}}, {{1.0f, 0.6f, 0.5f, 0.55f}}, 6.0f},
};
constexpr LoadingColour kLoadingBand{{0.8f, 0.9f, 1.0f, 0.12f}};
constexpr LoadingColour kLoadingTitle{{0.85f, 0.9f, 1.0f, 0.9f}};
// The view at the models' distance is about 59 by 33 units; the plate
// overlaps it.
constexpr float kLoadingHalfWidth = 34.0f;
constexpr float kLoadingHalfHeight = 20.0f;

std::vector<uint8_t> LoadingBackgroundModel(const LoadingBackground& b) {
    // The first 2 names are nodes and the four after them are materials, one for each colour in
    // the same order. The tracks refer to these material names and the controller to the node
    // "Band".
    datakit::MdbSpec spec = datakit::NodeQuadModelSpec({u"Root", u"Band", u"Plate", u"Grid", u"Light", u"Letters"}, 2,
                                                       {b.plate.v, b.grid.v, kLoadingBand.v, kLoadingTitle.v});
    std::vector<datakit::NodeQuad> grid;
    const float line = 0.06f;
    // With step 4 this gives 17 upright lines from -32 to 32; with step 5 the last of 13 stands at
    // 28. The step must be above zero or the loop would not end, and whole-number steps keep the
    // running sum exact, so a line due at the limit is not lost to rounding.
    for (float x = -32.0f; x <= 32.0f; x += b.step)
        grid.push_back(datakit::NodeRect(0, x - line, -kLoadingHalfHeight, x + line, kLoadingHalfHeight));
    for (float y = -18.0f; y <= 18.0f; y += b.step)
        grid.push_back(datakit::NodeRect(0, -kLoadingHalfWidth, y - line, kLoadingHalfWidth, y + line));
    datakit::MdbMeshSpec mesh;
    mesh.node = 0;
    // A sub-mesh's first number picks the material: 0 plate, 1 grid, 2 band, 3 title. A
    // rectangle's first number picks the node; only the band hangs on node 1, so the controller
    // moves it while the rest stays put.
    mesh.subMeshes = {
        datakit::NodeQuadSubMesh(0, {datakit::NodeRect(0, -kLoadingHalfWidth, -kLoadingHalfHeight, kLoadingHalfWidth,
                                                       kLoadingHalfHeight)}),
        datakit::NodeQuadSubMesh(1, grid),
        datakit::NodeQuadSubMesh(2, {datakit::NodeRect(1, -2.5f, -kLoadingHalfHeight, 2.5f, kLoadingHalfHeight)}),
        datakit::NodeQuadSubMesh(3, datakit::BlockTextQuads(u"VEXARA", 0, -20.0f, 13.5f, 0.45f))};
    spec.meshes.push_back(mesh);
    return datakit::WriteMdb(spec);
}

// "LoadingLarge_Default" of the set "main": the band sweeps from left to
// right every four seconds, for as long as the screen stands.
std::vector<uint8_t> LoadingBandController() {
    // The band is 5 units wide and travels from x = -40 to 40. At either end its nearer edge is
    // 37.5 from the middle, outside the plate's 34, so the jump back when the clip loops is not
    // seen.
    return datakit::WriteCas(datakit::NodeMoveController(u"main", u"LoadingLarge_Default", u"Band", kLoadingBandFrames,
                                                         {{-40.0f, 0.0f, 0.0f}, {40.0f, 0.0f, 0.0f}}, true));
}

std::vector<uint8_t> LoadingBackgroundFile(int32_t index, const LoadingBackground& b) {
    // Index 0 gives "LoadingLarge_BG01.mdb", the same name LoadingArchive builds; the number is a
    // single character, so this form holds for indices 0 to 8.
    const std::u16string model = u"LoadingLarge_BG0" + std::u16string(1, static_cast<char16_t>(u'1' + index)) + u".mdb";
    std::vector<std::vector<uint8_t>> tracks;
    tracks.push_back(LoadingColourTrack({{u"Grid", b.grid, b.gridLit}}, 120.0f, true, true));
    // The closing track lists all four materials, so that none is left standing while the others
    // fade.
    tracks.push_back(LoadingColourTrack({{u"Plate", b.plate, LoadingClear(b.plate)},
                                         {u"Grid", b.grid, LoadingClear(b.grid)},
                                         {u"Light", kLoadingBand, LoadingClear(kLoadingBand)},
                                         {u"Letters", kLoadingTitle, LoadingClear(kLoadingTitle)}},
                                        kLoadingCloseFrames, false, false));
    return LoadingModelFile(model.c_str(), kLoadingController, std::move(tracks));
}

// ---- "LOADING" at the bottom right ----

constexpr LoadingColour kLoadingPanel{{0.0f, 0.0f, 0.0f, 0.6f}};
constexpr LoadingColour kLoadingLetters{{1.0f, 1.0f, 1.0f, 1.0f}};
constexpr LoadingColour kLoadingDotsDim{{1.0f, 0.8f, 0.3f, 0.2f}};
constexpr LoadingColour kLoadingDotsLit{{1.0f, 0.8f, 0.3f, 1.0f}};

std::vector<uint8_t> LoadingLargeModel() {
    datakit::MdbSpec spec = datakit::NodeQuadModelSpec({u"Root", u"Panel", u"Letters", u"Dots"}, 1,
                                                       {kLoadingPanel.v, kLoadingLetters.v, kLoadingDotsDim.v});
    std::vector<datakit::NodeQuad> dots;
    for (int32_t i = 0; i < 3; ++i) {
        // The dots stand at x = 25.6, 26.5 and 27.4, each half a unit wide, so the last ends at
        // 27.65, inside the panel's right edge of 28.5.
        const float x = 25.6f + 0.9f * static_cast<float>(i);
        dots.push_back(datakit::NodeRect(0, x - 0.25f, -15.1f, x + 0.25f, -14.6f));
    }
    datakit::MdbMeshSpec mesh;
    mesh.node = 0;
    // The panel is centred on (19, -13.75). The letters share its middle height but sit 1.5 units
    // left of centre, which leaves room for the dots.
    mesh.subMeshes = {datakit::NodeQuadSubMesh(0, {datakit::NodeRect(0, 9.5f, -16.0f, 28.5f, -11.5f)}),
                      datakit::NodeQuadSubMesh(1, datakit::BlockTextQuads(u"LOADING", 0, 17.5f, -13.75f, 0.35f)),
                      datakit::NodeQuadSubMesh(2, dots)};
    spec.meshes.push_back(mesh);
    return datakit::WriteMdb(spec);
}

std::vector<uint8_t> LoadingLargeFile() {
    std::vector<std::vector<uint8_t>> tracks;
    tracks.push_back(LoadingColourTrack({{u"Dots", kLoadingDotsDim, kLoadingDotsLit}}, 60.0f, true, true));
    tracks.push_back(LoadingColourTrack({{u"Panel", kLoadingPanel, LoadingClear(kLoadingPanel)},
                                         {u"Letters", kLoadingLetters, LoadingClear(kLoadingLetters)},
                                         {u"Dots", kLoadingDotsLit, LoadingClear(kLoadingDotsLit)}},
                                        20.0f, false, false));
    return LoadingModelFile(u"LoadingLarge.mdb", nullptr, std::move(tracks));
}

// ---- the sync indicator: a small square that pulses ----

constexpr float kSyncEdge[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kSyncFill[4] = {0.3f, 0.8f, 1.0f, 0.9f};

std::vector<uint8_t> LoadingSyncFile() {
    // Both ends keep alpha 0.9, so the square pulses in brightness and not in transparency; the
    // lit end is the fill colour the model itself is made with.
    const LoadingColour dim{{0.1f, 0.3f, 0.5f, 0.9f}};
    const LoadingColour lit{{kSyncFill[0], kSyncFill[1], kSyncFill[2], kSyncFill[3]}};
    std::vector<std::vector<uint8_t>> tracks;
    tracks.push_back(LoadingColourTrack({{u"Fill", dim, lit}}, 40.0f, true, true));
    return LoadingModelFile(u"SyncMini.mdb", nullptr, std::move(tracks));
}

std::vector<uint8_t> LoadingArchive() {
    std::vector<datakit::ModelArchiveEntry> models;
    for (int32_t i = 0; i < 4; ++i) {
        const std::u16string name = u"LoadingLarge_BG0" + std::u16string(1, static_cast<char16_t>(u'1' + i)) + u".mdb";
        models.push_back({name, u"Model", LoadingBackgroundModel(kLoadingBackgrounds[i])});
    }
    models.push_back({u"LoadingLarge.mdb", u"Model", LoadingLargeModel()});
    models.push_back(
        {u"SyncMini.mdb", u"Model", datakit::WriteMdb(datakit::BadgeModelSpec(u"Icon", 0.5f, 0.5f, 0.1f, kSyncEdge, kSyncFill))});
    return datakit::WriteModelArchive(models);
}

// ---- the tip pictures ----

struct LoadingRgba {
    uint8_t r, g, b, a;
};

// A 32-bit RGBA picture (red in the lowest byte), drawn with a few shapes.
class LoadingCanvas {
public:
    static constexpr int32_t kWidth = 320;
    static constexpr int32_t kHeight = 180;
    static constexpr float kTextMargin = 6.0f;

    LoadingCanvas() : m_pixels(static_cast<size_t>(kWidth * kHeight), LoadingRgba{0, 0, 0, 255}) {}

    // Top to bottom from one colour to the other.
    void Gradient(LoadingRgba top, LoadingRgba bottom) {
        for (int32_t y = 0; y < kHeight; ++y) {
            // Dividing by 179 makes the bottom row reach the second colour in full. In mix, b - a
            // is an int and may be negative, so a falling component works too: 120 to 30 gives 74
            // at row 90.
            const float t = static_cast<float>(y) / (kHeight - 1);
            const auto mix = [t](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + (b - a) * t); };
            for (int32_t x = 0; x < kWidth; ++x)
                Set(x, y, {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), 255});
        }
    }
    // Right and bottom are exclusive, and the ranges are cut to the picture first, so a box partly
    // outside draws only what falls inside. Box(0, 140, 320, 180) fills rows 140 to 179.
    void Box(int32_t left, int32_t top, int32_t right, int32_t bottom, LoadingRgba colour) {
        for (int32_t y = std::max(top, 0); y < std::min(bottom, kHeight); ++y)
            for (int32_t x = std::max(left, 0); x < std::min(right, kWidth); ++x) Set(x, y, colour);
    }
    void Ellipse(float cx, float cy, float rx, float ry, LoadingRgba colour) {
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                // Tests the pixel's centre, hence the 0.5. The radii are divisors and must not be
                // zero.
                const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
                if (dx * dx + dy * dy <= 1.0f) Set(x, y, colour);
            }
        }
    }
    // A stroke `width` pixels wide between two points.
    void Line(float x0, float y0, float x1, float y1, float width, LoadingRgba colour) {
        const float dx = x1 - x0, dy = y1 - y0;
        const float length2 = dx * dx + dy * dy;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const float px = x + 0.5f - x0, py = y + 0.5f - y0;
                // The nearest point of the stroke as a share of its length, held to 0..1, which
                // gives round ends. Two equal points would divide by zero, so the share is then 0
                // and a dot is drawn.
                const float t = length2 > 0.0f ? std::clamp((px * dx + py * dy) / length2, 0.0f, 1.0f) : 0.0f;
                const float ex = px - t * dx, ey = py - t * dy;
                if (ex * ex + ey * ey <= width * width * 0.25f) Set(x, y, colour);
            }
        }
    }
    // Block letters centred on (cx, cy), `cell` pixels a cell.
    // A line too wide for the picture around `cx` (less kTextMargin at each
    // edge) is drawn with smaller cells, in steps of half a pixel: a letter
    // past the edge would be cut off in the tip's picture.
    void Text(const std::u16string& text, float cx, float cy, float cell, LoadingRgba colour) {
        const float room = 2.0f * (std::min(cx, static_cast<float>(kWidth) - cx) - kTextMargin);
        const float unit = datakit::BlockTextWidth(text, 1.0f);
        // With cx = 245 the room is 2 x (75 - 6) = 138 pixels. A text 30 cells wide at cell 5
        // needs 150, so the cell becomes floor(9.2) / 2 = 4.5 and the text takes 135. Rounding
        // down keeps it within the room, though the cell never goes below 0.5. A width of 0 is
        // left alone, since it is a divisor here.
        if (unit > 0.0f && unit * cell > room) cell = std::max(std::floor(2.0f * room / unit) / 2.0f, 0.5f);
        for (const datakit::NodeQuad& quad : datakit::BlockTextQuads(text, 0, 0.0f, 0.0f, cell)) {
            float x0 = quad[0].x, x1 = quad[0].x, y0 = quad[0].y, y1 = quad[0].y;
            for (const datakit::NodeQuadVertex& v : quad) {
                x0 = std::min(x0, v.x);
                x1 = std::max(x1, v.x);
                y0 = std::min(y0, v.y);
                y1 = std::max(y1, v.y);
            }
            // The letters' y runs up, the picture's rows down.
            Box(static_cast<int32_t>(std::lround(cx + x0)), static_cast<int32_t>(std::lround(cy - y1)),
                static_cast<int32_t>(std::lround(cx + x1)), static_cast<int32_t>(std::lround(cy - y0)), colour);
        }
    }
    std::vector<uint8_t> Dds() const {
        datakit::DdsSpec spec;
        spec.width = kWidth;
        spec.height = kHeight;
        std::vector<uint8_t> file = datakit::WriteDds(spec);
        // The writer fills the payload with a test pattern; the pixels go in
        // its place, after the header.
        file.resize(file.size() - static_cast<size_t>(datakit::DdsPayloadBytes(spec)));
        // Adds rows from the top, each pixel as r, g, b, a: 320 x 180 x 4 = 230400 bytes, which
        // must match the payload the header describes.
        for (const LoadingRgba& p : m_pixels) file.insert(file.end(), {p.r, p.g, p.b, p.a});
        return file;
    }

private:
    // x must be 0 to 319 and y 0 to 179; the drawing methods see to it by looping over the picture
    // or, in Box, by clipping.
    void Set(int32_t x, int32_t y, LoadingRgba colour) { m_pixels[static_cast<size_t>(y * kWidth + x)] = colour; }
    std::vector<LoadingRgba> m_pixels;
};

constexpr LoadingRgba kLoadingWhite{255, 255, 255, 255};
constexpr LoadingRgba kLoadingGold{255, 205, 70, 255};

// Tip 1: a giant ant on the ground at dusk, "ANTS" above it.
std::vector<uint8_t> LoadingAntPicture() {
    // Later shapes cover earlier ones, so the picture is painted from back to front: sky, ground,
    // legs, body, eye, letters.
    LoadingCanvas c;
    c.Gradient({120, 60, 40, 255}, {30, 20, 30, 255});
    c.Box(0, 140, LoadingCanvas::kWidth, LoadingCanvas::kHeight, {60, 45, 30, 255});
    const LoadingRgba body{20, 14, 12, 255};
    // Six legs from the thorax, bent at the knee, and two feelers.
    for (int32_t i = 0; i < 3; ++i) {
        // The legs fan out: the first goes from x = 226 by a knee at 212 to a foot at 206, the
        // last from 242 by 248 to 250. Feet end at row 142, just under the ground's edge at 140.
        const float x = 226.0f + 8.0f * static_cast<float>(i);
        c.Line(x, 112.0f, x - 14.0f + 10.0f * static_cast<float>(i), 128.0f, 3.0f, body);
        c.Line(x - 14.0f + 10.0f * static_cast<float>(i), 128.0f, x - 20.0f + 14.0f * static_cast<float>(i), 142.0f,
               3.0f, body);
    }
    c.Line(206.0f, 96.0f, 196.0f, 78.0f, 2.0f, body);
    c.Line(196.0f, 78.0f, 186.0f, 80.0f, 2.0f, body);
    c.Line(210.0f, 95.0f, 206.0f, 76.0f, 2.0f, body);
    c.Ellipse(270.0f, 114.0f, 30.0f, 19.0f, body);
    c.Ellipse(234.0f, 110.0f, 14.0f, 9.0f, body);
    c.Ellipse(211.0f, 103.0f, 12.0f, 10.0f, body);
    c.Ellipse(206.0f, 100.0f, 2.5f, 2.5f, {200, 40, 30, 255});
    c.Text(u"ANTS", 245.0f, 24.0f, 5.0f, kLoadingGold);
    c.Text(u"AIM FOR THE HEAD", 235.0f, 52.0f, 2.0f, kLoadingWhite);
    return c.Dds();
}

// Tip 2: the pause sign in a ring, "PAUSE" above it and the keys below.
std::vector<uint8_t> LoadingPausePicture() {
    LoadingCanvas c;
    c.Gradient({20, 40, 90, 255}, {5, 10, 30, 255});
    c.Ellipse(240.0f, 100.0f, 36.0f, 36.0f, kLoadingWhite);
    // The smaller disc over the white one leaves a ring 6 pixels wide.
    c.Ellipse(240.0f, 100.0f, 30.0f, 30.0f, {20, 45, 100, 255});
    c.Box(224, 84, 234, 116, kLoadingWhite);
    c.Box(246, 84, 256, 116, kLoadingWhite);
    c.Text(u"PAUSE", 240.0f, 24.0f, 5.0f, kLoadingGold);
    c.Text(u"ESC OR START", 240.0f, 52.0f, 2.0f, kLoadingWhite);
    return c.Dds();
}

// Tip 3: a tank on a field, "VEHICLES" above it.
std::vector<uint8_t> LoadingTankPicture() {
    LoadingCanvas c;
    c.Gradient({110, 150, 190, 255}, {170, 190, 200, 255});
    c.Box(0, 130, LoadingCanvas::kWidth, LoadingCanvas::kHeight, {70, 100, 50, 255});
    const LoadingRgba olive{85, 95, 45, 255}, dark{35, 38, 30, 255};
    c.Box(185, 112, 305, 132, dark);
    for (int32_t i = 0; i < 5; ++i)
        c.Ellipse(196.0f + 24.0f * static_cast<float>(i), 122.0f, 8.0f, 8.0f, {90, 90, 85, 255});
    // Hull and turret each overlap the part below by two rows (112 to 114 and 96 to 98), so no gap
    // shows between them.
    c.Box(190, 96, 300, 114, olive);
    c.Box(222, 82, 268, 98, olive);
    c.Line(222.0f, 88.0f, 170.0f, 84.0f, 5.0f, olive);
    c.Text(u"VEHICLES", 235.0f, 24.0f, 4.0f, kLoadingGold);
    c.Text(u"PRESS E TO BOARD", 235.0f, 52.0f, 2.0f, kLoadingWhite);
    return c.Dds();
}

std::vector<uint8_t> LoadingSettingFile() {
    datakit::TpoWriter writer;
    writer.Add(u"LoadingTipsNum", TpoNode::Int(kLoadingTips));
    return writer.Write(datakit::Endian::Big);
}

}  // namespace

std::vector<datakit::CpkFileSpec> LoadingEntries() {
    std::vector<datakit::CpkFileSpec> entries = {
        ArchiveEntry("Menu", "LoadingImageSetting.tpo", LoadingSettingFile()),
        ArchiveEntry("Menu", "Loading.rab", LoadingArchive()),
        ArchiveEntry("Menu", "LoadingLarge.cas", LoadingBandController()),
        ArchiveEntry("Menu", "LoadingLarge.tpo", LoadingLargeFile()),
        ArchiveEntry("Menu", "SyncMini.tpo", LoadingSyncFile()),
    };
    // Files are numbered from 1: row 0 becomes LoadingLarge_BGImage01.tpo, which refers to the
    // model LoadingLarge_BG01.mdb.
    for (int32_t i = 0; i < 4; ++i) {
        const std::string file = "LoadingLarge_BGImage0" + std::to_string(i + 1) + ".tpo";
        entries.push_back(ArchiveEntry("Menu", file, LoadingBackgroundFile(i, kLoadingBackgrounds[i])));
    }
    const std::string batch = "REM The loading screen with tip 2 (pausing): its picture fades in and\r\n"
                              "REM its window slides in over four seconds; ui_delete_all takes it away.\r\n"
                              "loading_tips 2\r\n";
    entries.push_back(ArchiveEntry("bat", "loading_tips.bat", std::vector<uint8_t>(batch.begin(), batch.end())));
    return entries;
}

// The numbers follow the order of the tips in LoadingTexts: ants, pausing, vehicles.
std::vector<datakit::CpkFileSpec> LoadingTextureEntries() {
    return {ArchiveEntry("Menu", "LoadingImage01.dds", LoadingAntPicture()),
            ArchiveEntry("Menu", "LoadingImage02.dds", LoadingPausePicture()),
            ArchiveEntry("Menu", "LoadingImage03.dds", LoadingTankPicture())};
}

// The pairs point at literals, so the texts stay valid after the vector is gone. Besides the tips,
// the list holds the pause menu's labels and the line shown while waiting for other players.
std::vector<std::pair<const char16_t*, const char16_t*>> LoadingTexts() {
    return {
        {u"Loading_Title_001", u"Giant ants"},
        {u"Loading_Desc_001",
         u"Ants rush in from afar and spit acid before they bite. Keep moving, and keep your rifle on the "
         u"closest one.\n\n<color=#FFD040>An ant hill keeps releasing ants until it is destroyed."},
        {u"Loading_Title_002", u"Pausing an operation"},
        {u"Loading_Desc_002",
         u"Press Escape, or Start on a pad, to pause: the world stops behind the menu.\n\n"
         u"<color=#FFD040>Try again starts the operation over.\n"
         u"<color=#FFD040>Leave returns to the headquarters.\n"
         u"<color=#FFFFFF>Resume, or the pause key again, goes back to the fight."},
        {u"Loading_Title_003", u"Vehicles"},
        {u"Loading_Desc_003",
         u"Walk up to a vehicle and press E (the pad's ride button) to board it. While you drive, the armour "
         u"gauge shows the vehicle's armour.\n\nPress E again to get out."},
        {u"Pause_TitleBar", u"Paused"},
        {u"Pause_Return", u"Resume"},
        {u"Pause_Option", u"Options"},
        {u"Pause_ExitLobby", u"To the lobby"},
        {u"Pause_ConfirmRetry", u"Start this operation over?"},
        {u"Pause_ConfirmExit", u"Leave this operation and return to the headquarters?"},
        {u"Online_Syncing", u"Waiting for the other players..."},
    };
}

}  // namespace sampledata
