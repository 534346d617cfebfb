/*
 * Builds the menu data for viewing soldiers: an archive for each class in kClasses with a field
 * and a town picture, a lighting parameter file and a small environment cube map. Pictures are
 * painted back to front on an in-memory Canvas, whose pixels then overwrite the body of a DDS file
 * laid out by the writer. SoldierViewEntries gathers the results as package entries, and
 * SoldierPictureNode gives the references by which a parameter file finds the same pictures. The
 * two must agree on names, since nothing else ties them together.
 */
#include "tools/sampledata/SoldierViewData.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

// A DDS file opens with a 4-byte magic and a 124-byte header, so pixels start at byte 128. The
// offsets below also rely on uncompressed pixels of four bytes.
constexpr uint32_t kDdsHeader = 128;
// The drawing code places its shapes at fixed pixel positions (middle at x 64, ground at y 84), so
// a new size needs new positions too.
constexpr uint32_t kPictureWidth = 128;
constexpr uint32_t kPictureHeight = 96;
constexpr uint32_t kCubeSide = 16;
// DrawSoldier compares against these exact spellings, and SoldierViewEntries narrows them to char,
// so they must stay ASCII.
constexpr const char16_t* kClasses[] = {u"Vuduvi", u"VuzErarid", u"Dorozo", u"DazeVaver"};

TpoNode ViewFloats(std::initializer_list<float> values) {
    std::vector<TpoNode> nodes;
    for (float v : values) nodes.push_back(TpoNode::Float(v));
    return TpoNode::Array(nodes);
}

// Has to match the entry path that SoldierViewEntries puts together by hand from "Menu",
// "SoldierPicture_" and the class.
std::u16string PictureArchive(const char16_t* soldierClass) {
    return u"app:/Menu/SoldierPicture_" + std::u16string(soldierClass) + u".rab";
}

std::u16string PictureName(const char16_t* soldierClass, int index) {
    return std::u16string(soldierClass) + (index == 0 ? u"_Field.dds" : u"_Town.dds");
}

// An RGBA picture drawn with filled shapes.
struct Canvas {
    uint32_t width, height;
    // Rows run top down without padding, the same layout as the DDS body, so Picture can copy the
    // whole buffer at once.
    std::vector<uint8_t> pixels;
    Canvas(uint32_t w, uint32_t h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 255) {}
    void Put(int x, int y, const uint8_t (&c)[3]) {
        // Clipping here lets the shapes run over the edges without checks of their own.
        if (x < 0 || y < 0 || x >= static_cast<int>(width) || y >= static_cast<int>(height)) return;
        uint8_t* p = &pixels[(static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 4];
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
        p[3] = 255;
    }
    // The right and bottom edges are exclusive: x 58 to 70 fills columns 58 to 69, and an empty or
    // reversed range draws nothing.
    void Rect(int x0, int y0, int x1, int y1, const uint8_t (&c)[3]) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Put(x, y, c);
    }
    // Both ends are inclusive, so radius 6 gives a disc 13 pixels across.
    void Disc(int cx, int cy, int r, const uint8_t (&c)[3]) {
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Put(x, y, c);
    }
    // A triangle by its three corners (any winding).
    void Triangle(float ax, float ay, float bx, float by, float cx, float cy, const uint8_t (&c)[3]) {
        // The sign tells on which side of the line from the first point to the second a point
        // lies; zero is on the line.
        auto edge = [](float x0, float y0, float x1, float y1, float x, float y) {
            return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
        };
        // Scans the whole canvas, not the triangle's bounds, so corners may lie outside it, as
        // those of the hills do.
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                const float e0 = edge(ax, ay, bx, by, px, py), e1 = edge(bx, by, cx, cy, px, py),
                            e2 = edge(cx, cy, ax, ay, px, py);
                // Inside means the same side of all three edges; accepting both signs is what
                // makes the winding irrelevant.
                if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0))
                    Put(static_cast<int>(x), static_cast<int>(y), c);
            }
    }
};

// The soldier standing in the middle, feet on the ground line at y 84.
void DrawSoldier(Canvas& canvas, const std::u16string& soldierClass, bool town) {
    const uint8_t body[3] = {40, 48, 30};
    const uint8_t trim[3] = {20, 20, 22};
    const uint8_t metal[3] = {70, 72, 78};
    const bool heavy = soldierClass == u"Dorozo";
    const int cx = 64, half = heavy ? 9 : 6;
    // The wings come first so that the torso and arms cover their inner corners.
    if (soldierClass == u"DazeVaver") {
        const uint8_t wing[3] = {90, 150, 200};
        canvas.Triangle(60.0f, 42.0f, 30.0f, 30.0f, 40.0f, 60.0f, wing);
        canvas.Triangle(68.0f, 42.0f, 98.0f, 30.0f, 88.0f, 60.0f, wing);
    }
    canvas.Disc(cx, 30, heavy ? 7 : 6, trim);                              // helmeted head
    canvas.Rect(cx - half, 37, cx + half, 60, body);                       // torso
    // The legs stop one pixel short of the middle on each side, leaving columns 63 and 64 open
    // between them.
    canvas.Rect(cx - half, 60, cx - 1, 84, trim);                          // legs
    canvas.Rect(cx + 1, 60, cx + half, 84, trim);
    // The shorter left arm is the one difference in the figure between the town and field
    // pictures.
    canvas.Rect(cx - half - 4, 38, cx - half, town ? 50 : 56, body);       // arms
    canvas.Rect(cx + half, 38, cx + half + 4, 56, body);
    if (soldierClass == u"Vuduvi") {
        canvas.Rect(cx - 4, 46, cx + 30, 50, metal);                       // rifle across the chest
        canvas.Rect(cx + 4, 50, cx + 8, 56, metal);
    } else if (soldierClass == u"VuzErarid") {
        canvas.Rect(cx - half - 8, 38, cx - half, 56, metal);              // tool pack
        canvas.Rect(cx - half - 6, 14, cx - half - 5, 38, metal);          // aerial
        canvas.Rect(cx + half + 2, 48, cx + half + 14, 51, metal);         // a short gun
    } else if (soldierClass == u"Dorozo") {
        canvas.Rect(cx - half - 14, 34, cx - half - 4, 66, metal);         // shield
        canvas.Rect(cx + half + 4, 24, cx + half + 7, 58, metal);          // hammer's haft
        canvas.Rect(cx + half, 18, cx + half + 12, 26, metal);             // and head
    } else {
        // Any class without a branch of its own ends up here; of kClasses that is DazeVaver.
        canvas.Rect(cx + half + 2, 46, cx + half + 22, 49, metal);         // energy laser
    }
}

std::vector<uint8_t> Picture(const std::u16string& soldierClass, bool town) {
    Canvas canvas(kPictureWidth, kPictureHeight);
    for (uint32_t y = 0; y < kPictureHeight; ++y) {
        // Runs from 0 at the top to 95/96 at the bottom, which keeps the gradients within a byte:
        // the field's red goes from 120 to 199.
        const float t = static_cast<float>(y) / static_cast<float>(kPictureHeight);
        uint8_t sky[3];
        if (town) {
            sky[0] = static_cast<uint8_t>(20 + 40 * t);
            sky[1] = static_cast<uint8_t>(24 + 30 * t);
            sky[2] = static_cast<uint8_t>(60 + 30 * t);
        } else {
            sky[0] = static_cast<uint8_t>(120 + 80 * t);
            sky[1] = static_cast<uint8_t>(170 + 50 * t);
            sky[2] = static_cast<uint8_t>(230 - 20 * t);
        }
        canvas.Rect(0, static_cast<int>(y), static_cast<int>(kPictureWidth), static_cast<int>(y) + 1, sky);
    }
    if (town) {
        // Blocks of houses with lit windows behind the soldier.
        const uint8_t house[3] = {30, 30, 40};
        const uint8_t window[3] = {250, 210, 110};
        const int tops[] = {58, 48, 62, 40, 54, 60, 46, 56};
        for (int i = 0; i < 8; ++i) {
            // Eight houses at a pitch of 16 span the 128 pixels, each 14 wide with a gap of 2.
            canvas.Rect(i * 16, tops[i], i * 16 + 14, 84, house);
            // A window every 8 rows, the last starting above row 80 so that its 3 rows end before
            // the ground. A top of 58 gives windows at 62, 70 and 78.
            for (int wy = tops[i] + 4; wy < 80; wy += 8) canvas.Rect(i * 16 + 4, wy, i * 16 + 7, wy + 3, window);
        }
    } else {
        const uint8_t hill[3] = {80, 120, 70};
        canvas.Triangle(-20.0f, 84.0f, 40.0f, 50.0f, 100.0f, 84.0f, hill);
        canvas.Triangle(50.0f, 84.0f, 110.0f, 56.0f, 160.0f, 84.0f, hill);
    }
    const uint8_t ground[3] = {60, 70, 50};
    canvas.Rect(0, 84, static_cast<int>(kPictureWidth), static_cast<int>(kPictureHeight), ground);
    DrawSoldier(canvas, soldierClass, town);
    datakit::DdsSpec spec;
    spec.width = kPictureWidth;
    spec.height = kPictureHeight;
    std::vector<uint8_t> dds = datakit::WriteDds(spec);
    // Replaces the writer's pixels and keeps its header; the spec's size must equal the canvas's,
    // or the copy would not fit the body.
    std::copy(canvas.pixels.begin(), canvas.pixels.end(), dds.begin() + kDdsHeader);
    return dds;
}

}  // namespace

// The six faces of a dusk sky over a town: sky above the horizon, the
// town's lights along it, dark ground below. Faces in the order +x, -x,
// +y, -y, +z, -z.
std::vector<uint8_t> EnvironmentCube() {
    datakit::DdsSpec spec;
    spec.width = spec.height = kCubeSide;
    // Complex texture flags, then the cube map flag with all six face bits; without them a reader
    // would see a single flat 16 by 16 image.
    spec.caps = 0x1008;
    spec.caps2 = 0xFE00;
    std::vector<uint8_t> dds = datakit::WriteDds(spec);
    for (uint32_t face = 0; face < 6; ++face) {
        for (uint32_t y = 0; y < kCubeSide; ++y) {
            for (uint32_t x = 0; x < kCubeSide; ++x) {
                // Height of the direction on the face: 1 up, -1 down.
                float up = 1.0f - 2.0f * (static_cast<float>(y) + 0.5f) / static_cast<float>(kCubeSide);
                // The top and bottom faces get one flat colour each, as their rows do not run from
                // sky to ground.
                if (face == 2) up = 1.0f;
                if (face == 3) up = -1.0f;
                // Faces lie back to back, 1024 bytes each, so face 1 starts at byte 1152.
                uint8_t* p = &dds[kDdsHeader + ((face * kCubeSide + y) * kCubeSide + x) * 4];
                if (up > 0.1f) {
                    p[0] = static_cast<uint8_t>(90 - 50 * up);
                    p[1] = static_cast<uint8_t>(80 - 40 * up);
                    p[2] = static_cast<uint8_t>(120 - 20 * up);
                } else if (up > -0.15f) {
                    // Only rows 7 and 8 (up 0.0625 and -0.0625) fall in this band. Every fifth
                    // texel is lit, shifted by row and face: on face 0, row 7 lights x 2, 7 and
                    // 12.
                    const bool lit = (x * 7 + y * 3 + face) % 5 == 0;
                    p[0] = lit ? 240 : 60;
                    p[1] = lit ? 190 : 50;
                    p[2] = lit ? 100 : 50;
                } else {
                    p[0] = 30;
                    p[1] = 32;
                    p[2] = 28;
                }
                p[3] = 255;
            }
        }
    }
    return dds;
}

namespace {

std::vector<uint8_t> Lighting() {
    auto light = [](std::initializer_list<float> direction, std::initializer_list<float> colour,
                    std::initializer_list<float> second) {
        return TpoNode::Array({ViewFloats(direction), ViewFloats(colour), ViewFloats(second)});
    };
    datakit::TpoWriter writer;
    // The values carry no keys, so their order within a light matters. Directions are written as
    // given, not normalised: the second is about 0.88 long.
    writer.Add(u"Light_Setting",
               TpoNode::Array({light({-0.5f, -0.7f, -0.5f}, {1.0f, 0.92f, 0.8f}, {0.6f, 0.55f, 0.5f}),
                               light({0.8f, -0.2f, -0.3f}, {0.35f, 0.42f, 0.55f}, {0.1f, 0.1f, 0.15f}),
                               light({0.0f, -0.3f, 1.0f}, {0.5f, 0.5f, 0.6f}, {0.3f, 0.3f, 0.35f}),
                               light({0.0f, 1.0f, 0.0f}, {0.1f, 0.1f, 0.08f}, {0.0f, 0.0f, 0.0f})}));
    writer.Add(u"Ambient_Setting", ViewFloats({0.25f, 0.25f, 0.28f}));
    return writer.Write(datakit::Endian::Big);
}

}  // namespace

// The field picture comes before the town one, and the class should be one of kClasses, for which
// the archives are built.
TpoNode SoldierPictureNode(const char16_t* soldierClass, const char16_t* colourFile, const char16_t* soldierFile) {
    return TpoNode::Array({TpoNode::String(colourFile), TpoNode::String(soldierFile),
                           TpoNode::String(PictureArchive(soldierClass)),
                           TpoNode::Array({TpoNode::String(PictureName(soldierClass, 0)),
                                           TpoNode::String(PictureName(soldierClass, 1))})});
}

std::vector<datakit::CpkFileSpec> SoldierViewEntries() {
    std::vector<datakit::CpkFileSpec> entries = {
        ArchiveEntry("Menu", "MenuModelLighting.tpo", Lighting()),
        ArchiveEntry("Menu", "ENV_NW_HILLYCITYLIGHT_FINE_SRC256.dds", EnvironmentCube()),
    };
    for (const char16_t* soldierClass : kClasses) {
        const std::u16string name(soldierClass);
        std::vector<datakit::ModelArchiveEntry> pictures = {
            {PictureName(soldierClass, 0), u"Texture", Picture(name, false)},
            {PictureName(soldierClass, 1), u"Texture", Picture(name, true)},
        };
        std::string file = "SoldierPicture_";
        for (char16_t c : name) file += static_cast<char>(c);
        entries.push_back(ArchiveEntry("Menu", file + ".rab", datakit::WriteModelArchive(pictures)));
    }
    return entries;
}

}  // namespace sampledata
