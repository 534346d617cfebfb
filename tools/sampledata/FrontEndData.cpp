/*
 * Paints the sample front end's menu pictures in memory and builds its models and colour tracks,
 * then packs them as archive entries. Each picture is drawn back to front into a FrontEndImage,
 * where later shapes overwrite earlier ones, and leaves it as the bytes of a DDS file. The models
 * go into one archive, and the two .tpo files name a model in it by path and carry their colour
 * tracks inside them. FrontEndEntries runs all of this and returns the finished entries; nothing
 * is kept between calls. Names that appear both in an archive and in a .tpo file, or both in a
 * model and in a track, have to stay equal.
 */
#include "tools/sampledata/FrontEndData.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mdb/BlockText.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

// Both .tpo files point here for their model, so the folder and file name must agree with the
// "Menu" and "FrontEnd.rab" entry that FrontEndEntries returns.
constexpr const char16_t* kFrontEndArchive = u"app:/Menu/FrontEnd.rab";

struct FrontEndRgba {
    uint8_t r, g, b, a;
};

// A 32-bit RGBA picture (red in the lowest byte), rows top-down.
class FrontEndImage {
public:
    // The picture starts opaque black. The product is taken in 32 bits before the cast, so both
    // sizes must be positive and small enough for it to fit.
    FrontEndImage(int32_t width, int32_t height)
        : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width * height), FrontEndRgba{0, 0, 0, 255}) {}
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    // Points outside the picture are dropped, which lets shapes run over an edge. The colour
    // replaces what was there, alpha included; nothing is blended.
    void Set(int32_t x, int32_t y, FrontEndRgba colour) {
        if (x >= 0 && y >= 0 && x < m_width && y < m_height) m_pixels[static_cast<size_t>(y * m_width + x)] = colour;
    }
    // The right and bottom bounds are excluded: Fill(0, h - 3, w, h) paints exactly the last three
    // rows. The range is cut to the picture first, and a rectangle whose end is not past its start
    // paints nothing.
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, FrontEndRgba colour) {
        for (int32_t y = std::max(y0, 0); y < std::min(y1, m_height); ++y)
            for (int32_t x = std::max(x0, 0); x < std::min(x1, m_width); ++x) Set(x, y, colour);
    }
    // Both radii must be above zero, since the test divides by them. The loops run a little wider
    // than the shape and the test below decides each pixel.
    void Ellipse(float cx, float cy, float rx, float ry, FrontEndRgba colour) {
        for (int32_t y = static_cast<int32_t>(cy - ry); y <= static_cast<int32_t>(cy + ry) + 1; ++y)
            for (int32_t x = static_cast<int32_t>(cx - rx); x <= static_cast<int32_t>(cx + rx) + 1; ++x) {
                // The pixel's centre is measured, not its corner, so a shape around a
                // whole-numbered centre comes out even. With centre 50 and radius 1, pixels 49 and
                // 50 both lie 0.5 away and pass, giving a block two by two.
                const float dx = (static_cast<float>(x) + 0.5f - cx) / rx, dy = (static_cast<float>(y) + 0.5f - cy) / ry;
                if (dx * dx + dy * dy <= 1.0f) Set(x, y, colour);
            }
    }
    // Block letters centred on (cx, cy), one cell `cell` pixels.
    void Text(const std::u16string& text, float cx, float cy, float cell, FrontEndRgba colour) {
        // The letters' quads stand with y up around (0, 0): flipped into rows.
        for (const datakit::NodeQuad& q : datakit::BlockTextQuads(text, 0, 0.0f, 0.0f, cell)) {
            // Corner 0 serves as the lower left and corner 2 as the upper right. As rows grow
            // downwards, the upper corner gives the first row: with cy 36, a quad from y -2 to 2
            // fills rows 34 to 37. Rounding each edge by itself makes quads that share an edge
            // meet on the same pixel, with no gap or overlap.
            Fill(static_cast<int32_t>(std::lround(cx + q[0].x)), static_cast<int32_t>(std::lround(cy - q[2].y)),
                 static_cast<int32_t>(std::lround(cx + q[2].x)), static_cast<int32_t>(std::lround(cy - q[0].y)), colour);
        }
    }
    // Only the size is set in the spec, so the header describes the writer's default format, and
    // the pixels put behind it must fit that: four bytes each, 204800 bytes for a picture of 256
    // by 200.
    std::vector<uint8_t> Dds() const {
        datakit::DdsSpec spec;
        spec.width = static_cast<uint32_t>(m_width);
        spec.height = static_cast<uint32_t>(m_height);
        std::vector<uint8_t> file = datakit::WriteDds(spec);
        // The writer fills the payload with a test pattern; the pixels go in
        // its place after the header.
        file.resize(file.size() - static_cast<size_t>(datakit::DdsPayloadBytes(spec)));
        // Red goes first, byte by byte, so the file's order does not depend on the machine's byte
        // order.
        for (const FrontEndRgba& p : m_pixels) file.insert(file.end(), {p.r, p.g, p.b, p.a});
        return file;
    }

private:
    int32_t m_width;
    int32_t m_height;
    // Row after row, so (x, y) lies at y * width + x: in a picture 256 wide, (3, 2) is element
    // 515. The length is fixed by the constructor and Set relies on it.
    std::vector<FrontEndRgba> m_pixels;
};

// A sky fading toward the horizon over a meadow, a framed picture.
void FrontEndLandscape(FrontEndImage& image, FrontEndRgba skyTop, FrontEndRgba skyLow, FrontEndRgba ground,
                       int32_t horizon) {
    for (int32_t y = 0; y < image.Height(); ++y) {
        // The share runs from 0 at the top row to just under 1 above the horizon: with horizon
        // 100, row 50 of the campaign sky has red 70 + 100 * 0.5 = 120. The sky colour is worked
        // out for ground rows too, so the limit of 1 matters: without it, blue at row 199 would
        // reach about 279, which does not fit a byte.
        const float t = std::min(1.0f, static_cast<float>(y) / static_cast<float>(horizon));
        const FrontEndRgba sky{static_cast<uint8_t>(skyTop.r + (skyLow.r - skyTop.r) * t),
                               static_cast<uint8_t>(skyTop.g + (skyLow.g - skyTop.g) * t),
                               static_cast<uint8_t>(skyTop.b + (skyLow.b - skyTop.b) * t), 255};
        image.Fill(0, y, image.Width(), y + 1, y < horizon ? sky : ground);
    }
}

// The border is three pixels wide and lies inside the picture, over whatever was painted there, so
// it has to be drawn after the scene.
void FrontEndFrame(FrontEndImage& image, FrontEndRgba colour) {
    const int32_t w = image.Width(), h = image.Height();
    image.Fill(0, 0, w, 3, colour);
    image.Fill(0, h - 3, w, h, colour);
    image.Fill(0, 0, 3, h, colour);
    image.Fill(w - 3, 0, w, h, colour);
}

// A giant ant seen from the side: three body parts and six legs.
void FrontEndAnt(FrontEndImage& image, float x, float y, float size, FrontEndRgba colour) {
    // All parts scale with `size` around (x, y). At size 18 the body reaches from about 30 left of
    // x to about 21 right of it.
    image.Ellipse(x - 1.1f * size, y, 0.55f * size, 0.45f * size, colour);
    image.Ellipse(x, y - 0.1f * size, 0.4f * size, 0.3f * size, colour);
    image.Ellipse(x + 0.8f * size, y - 0.25f * size, 0.35f * size, 0.3f * size, colour);
    for (int32_t leg = -1; leg <= 1; ++leg) {
        const float lx = x + 0.3f * size * static_cast<float>(leg);
        // The length is cut to whole rows: size 18 gives 12.6, so 12 rows from y down. The outer
        // strokes lean inwards by 0.3 pixels a row and the middle one falls straight.
        for (int32_t k = 0; k < static_cast<int32_t>(0.7f * size); ++k) {
            image.Set(static_cast<int32_t>(lx - 0.3f * static_cast<float>(k) * static_cast<float>(leg)),
                      static_cast<int32_t>(y + static_cast<float>(k)), colour);
            // A second pixel beside the first makes the stroke two pixels wide.
            image.Set(static_cast<int32_t>(lx - 0.3f * static_cast<float>(k) * static_cast<float>(leg)) + 1,
                      static_cast<int32_t>(y + static_cast<float>(k)), colour);
        }
    }
}

// A soldier standing: helmet, body, legs.
void FrontEndSoldier(FrontEndImage& image, float x, float ground, float height, FrontEndRgba colour) {
    // The head's radius; its top touches ground - height. For height 70 and ground 136 that is row
    // 66.
    const float head = 0.13f * height;
    image.Ellipse(x, ground - height + head, head, head, colour);
    // The body ends and the legs begin at the same expression, so rounding cannot open a gap
    // between them: 136 - 0.42 * 70 = 106.6, row 106 for both. `ground` itself is the first row
    // below the feet.
    image.Fill(static_cast<int32_t>(x - 0.16f * height), static_cast<int32_t>(ground - height + 2.0f * head),
               static_cast<int32_t>(x + 0.16f * height), static_cast<int32_t>(ground - 0.42f * height), colour);
    image.Fill(static_cast<int32_t>(x - 0.14f * height), static_cast<int32_t>(ground - 0.42f * height),
               static_cast<int32_t>(x - 0.03f * height), static_cast<int32_t>(ground), colour);
    image.Fill(static_cast<int32_t>(x + 0.03f * height), static_cast<int32_t>(ground - 0.42f * height),
               static_cast<int32_t>(x + 0.14f * height), static_cast<int32_t>(ground), colour);
    // The rifle held across the body.
    image.Fill(static_cast<int32_t>(x - 0.1f * height), static_cast<int32_t>(ground - 0.62f * height),
               static_cast<int32_t>(x + 0.4f * height), static_cast<int32_t>(ground - 0.57f * height), colour);
}

// Row 247 of the window's 340 corresponds to about row 145 of these 200, so the text band's top at
// 144 starts just above the first line of letters.
constexpr int32_t kFrontEndModePictureWidth = 256;
constexpr int32_t kFrontEndModePictureHeight = 200;
constexpr FrontEndRgba kFrontEndGold{255, 210, 70, 255};
constexpr FrontEndRgba kFrontEndWhite{240, 244, 250, 255};
constexpr FrontEndRgba kFrontEndShadow{20, 24, 30, 255};

// The mode select writes the mode's description over the lowest quarter of
// its picture (the window's text box starts at 247 of the picture's 340
// rows, its lines from the picture's left edge): the pictures leave that
// band dark from edge to edge, their frame standing above it, so no letter
// falls on the frame's light lines. The band goes on last, over the frame,
// or the frame's left line would run under each line's first letter.
constexpr int32_t kFrontEndTextBandTop = 144;
constexpr FrontEndRgba kFrontEndTextBand{10, 16, 28, 255};

// Of the frame, only the top line and the sides down to row 143 stay visible. Anything a picture
// draws from row 144 down is covered as well, so this call comes last, just before Dds().
void FrontEndFrameAboveTextBand(FrontEndImage& image, FrontEndRgba frame) {
    FrontEndFrame(image, frame);
    image.Fill(0, kFrontEndTextBandTop, kFrontEndModePictureWidth, kFrontEndModePictureHeight, kFrontEndTextBand);
}

std::vector<uint8_t> FrontEndCampaignPicture() {
    FrontEndImage image(kFrontEndModePictureWidth, kFrontEndModePictureHeight);
    FrontEndLandscape(image, {70, 130, 200, 255}, {170, 210, 240, 255}, {80, 140, 60, 255}, 100);
    // The middle ant stands ten rows lower than its neighbours. The exact comparison holds because
    // both sides are the same float literal.
    for (float x : {60.0f, 130.0f, 200.0f}) FrontEndAnt(image, x, 126.0f + (x == 130.0f ? 10.0f : 0.0f), 18.0f, kFrontEndShadow);
    // The dark copy, one pixel right and down, must be painted before the coloured letters, or it
    // would cover them.
    image.Text(u"CAMPAIGN", 129.0f, 37.0f, 4.0f, kFrontEndShadow);
    image.Text(u"CAMPAIGN", 128.0f, 36.0f, 4.0f, kFrontEndGold);
    FrontEndFrameAboveTextBand(image, kFrontEndWhite);
    return image.Dds();
}

// Two soldiers face each other across the meadow under "VERSUS".
std::vector<uint8_t> FrontEndVersusPicture() {
    FrontEndImage image(kFrontEndModePictureWidth, kFrontEndModePictureHeight);
    FrontEndLandscape(image, {120, 60, 50, 255}, {230, 170, 120, 255}, {90, 120, 60, 255}, 100);
    // Feet ending above row 136 leave both figures wholly above the text band.
    FrontEndSoldier(image, 70.0f, 136.0f, 70.0f, kFrontEndShadow);
    FrontEndSoldier(image, 186.0f, 136.0f, 70.0f, kFrontEndShadow);
    image.Text(u"VERSUS", 129.0f, 37.0f, 4.0f, kFrontEndShadow);
    image.Text(u"VERSUS", 128.0f, 36.0f, 4.0f, kFrontEndWhite);
    FrontEndFrameAboveTextBand(image, kFrontEndWhite);
    return image.Dds();
}

// The online play: four soldiers on a dusk meadow, each under a light of
// his own, joined by a line (the room they share).
std::vector<uint8_t> FrontEndOnlinePicture() {
    FrontEndImage image(kFrontEndModePictureWidth, kFrontEndModePictureHeight);
    FrontEndLandscape(image, {60, 40, 110, 255}, {200, 120, 120, 255}, {60, 110, 60, 255}, 125);
    constexpr FrontEndRgba kLights[4] = {{90, 170, 255, 255}, {255, 90, 90, 255}, {120, 230, 120, 255}, {255, 220, 80, 255}};
    for (int32_t i = 0; i < 4; ++i) {
        // Centres at 50, 102, 154 and 206, the same span the joining line below covers.
        const float x = 50.0f + 52.0f * static_cast<float>(i);
        image.Ellipse(x, 85.0f, 7.0f, 7.0f, kLights[i]);
        // The legs would start at 170 - 0.42 * 60 = 144.8, cut to row 144, which is the text
        // band's top: the band hides the legs and leaves head, body and rifle.
        FrontEndSoldier(image, x, 170.0f, 60.0f, kFrontEndShadow);
    }
    // Small overlapping discs make a line two pixels thick, rows 84 and 85. It is drawn after the
    // lights and so crosses them.
    for (int32_t x = 50; x < 206; ++x) image.Ellipse(static_cast<float>(x), 85.0f, 1.0f, 1.0f, kFrontEndWhite);
    image.Text(u"ONLINE", 129.0f, 37.0f, 4.0f, kFrontEndShadow);
    image.Text(u"ONLINE", 128.0f, 36.0f, 4.0f, kFrontEndGold);
    FrontEndFrameAboveTextBand(image, kFrontEndWhite);
    return image.Dds();
}

// One soldier or two on the meadow, the count written above them.
std::vector<uint8_t> FrontEndPlayerPicture(int32_t players) {
    // These pictures are less tall than the mode pictures and have no text band, so the frame
    // stays whole on all four sides. Each count other than 1 gives the picture for two.
    FrontEndImage image(256, 168);
    FrontEndLandscape(image, {40, 70, 120, 255}, {110, 150, 200, 255}, {70, 120, 55, 255}, 118);
    if (players == 1) {
        FrontEndSoldier(image, 128.0f, 150.0f, 90.0f, kFrontEndShadow);
    } else {
        FrontEndSoldier(image, 88.0f, 150.0f, 90.0f, kFrontEndShadow);
        FrontEndSoldier(image, 168.0f, 150.0f, 90.0f, kFrontEndShadow);
    }
    image.Text(players == 1 ? u"1 PLAYER" : u"2 PLAYERS", 128.0f, 24.0f, 3.0f, kFrontEndWhite);
    FrontEndFrame(image, kFrontEndWhite);
    return image.Dds();
}

// Each pair is an entry name and the bytes of its DDS file, stored in the order given.
std::vector<uint8_t> FrontEndTextureArchive(const std::vector<std::pair<std::u16string, std::vector<uint8_t>>>& textures) {
    std::vector<datakit::ModelArchiveEntry> entries;
    for (const auto& [name, dds] : textures) entries.push_back({name, u"Texture", dds});
    return datakit::WriteModelArchive(entries);
}

// One picture under the names of every language: the plain name, "_en"
// and "_cn".
void FrontEndAllLanguages(std::vector<std::pair<std::u16string, std::vector<uint8_t>>>& out, const std::u16string& stem,
                          const std::vector<uint8_t>& dds) {
    // The same bytes are stored three times: "Campaign" becomes Campaign.dds, Campaign_en.dds and
    // Campaign_cn.dds. The names are added behind what `out` already holds, so calls for several
    // stems build up one list.
    for (const char16_t* suffix : {u".dds", u"_en.dds", u"_cn.dds"}) out.push_back({stem + suffix, dds});
}

// ---- Models ----

// The title: a dark plate with gold rims and the name in block letters,
// centred a little above the middle of the view.
constexpr float kFrontEndTitleCell = 18.0f;
constexpr float kFrontEndTitleCentreY = 90.0f;
constexpr float kFrontEndTitlePlate[4] = {0.02f, 0.03f, 0.07f, 0.85f};
constexpr float kFrontEndTitleRim[4] = {1.0f, 0.8f, 0.3f, 1.0f};
constexpr float kFrontEndTitleLetters[4] = {1.0f, 0.78f, 0.2f, 1.0f};
constexpr float kFrontEndTitleGlow[4] = {1.0f, 0.98f, 0.75f, 1.0f};

std::vector<uint8_t> FrontEndTitleModel() {
    // The submesh numbers 0, 1 and 2 below follow the order of the three colours: plate, rim,
    // letters. The name "Letters" is also how the glow track finds its material, so the two must
    // change together.
    datakit::MdbSpec spec =
        datakit::NodeQuadModelSpec({u"Root", u"Title", u"Plate", u"Rim", u"Letters"}, 2, {kFrontEndTitlePlate, kFrontEndTitleRim, kFrontEndTitleLetters});
    // The plate follows the text's width, with three cells (54 units) to spare on each side, so
    // another title needs no new numbers here.
    const float half = datakit::BlockTextWidth(kTitleText, kFrontEndTitleCell) / 2.0f + 3.0f * kFrontEndTitleCell;
    // 6.5 cells are 117 units, so the plate stands from -27 to 207. The rims, 7.2 units thick, lie
    // within that height.
    const float top = kFrontEndTitleCentreY + 6.5f * kFrontEndTitleCell, bottom = kFrontEndTitleCentreY - 6.5f * kFrontEndTitleCell;
    const float rim = 0.4f * kFrontEndTitleCell;
    datakit::MdbMeshSpec mesh;
    mesh.node = 0;
    mesh.subMeshes = {datakit::NodeQuadSubMesh(0, {datakit::NodeRect(1, -half, bottom, half, top)}),
                      datakit::NodeQuadSubMesh(1, {datakit::NodeRect(1, -half, top - rim, half, top),
                                                   datakit::NodeRect(1, -half, bottom, half, bottom + rim)}),
                      datakit::NodeQuadSubMesh(2, datakit::BlockTextQuads(kTitleText, 1, 0.0f, kFrontEndTitleCentreY, kFrontEndTitleCell))};
    spec.meshes.push_back(mesh);
    return datakit::WriteMdb(spec);
}

// A colour track of the "Letters" material: gold, pale at the middle.
std::vector<uint8_t> FrontEndTitleGlowTrack() {
    datakit::MtabSpec spec;
    spec.loop = true;
    spec.length = 120.0f;
    datakit::MtabChannelSpec colour{"color", {}};
    // One key list for each colour component. The first and last keys are equal, so the loop
    // closes without a jump.
    for (int32_t c = 0; c < 4; ++c)
        colour.lists.push_back({1, c, {{0.0f, kFrontEndTitleLetters[c]}, {60.0f, kFrontEndTitleGlow[c]}, {120.0f, kFrontEndTitleLetters[c]}}});
    spec.tracks.push_back({u"Letters", {colour}});
    return datakit::WriteMtab(spec);
}

// A window model with extra nodes that carry no geometry (the screens
// place them; the window's corners are its own four).
std::vector<uint8_t> FrontEndWindowWithNodes(const float (&edge)[4], const float (&fill)[4],
                                     const std::vector<std::u16string>& extra) {
    datakit::MdbSpec spec = datakit::WindowModelSpec(edge, fill);
    for (const std::u16string& name : extra) {
        datakit::MdbNodeSpec node;
        node.parent = 0;
        // The index is taken before the name is added, so it is the place the name gets on the
        // next line; the other way round it would point one too far.
        node.name = static_cast<int32_t>(spec.names.size());
        spec.names.push_back(name);
        spec.nodes.push_back(node);
    }
    // Linking comes after the last node is added, so that it works on the whole list. With no
    // extra names the result is the plain window.
    datakit::LinkMdbNodes(spec.nodes);
    return datakit::WriteMdb(spec);
}

// The "plain" track of the player panel repeats this edge and fill, so the model looks the same
// with or without it; change both together.
constexpr float kFrontEndPanelEdge[4] = {0.45f, 0.6f, 0.75f, 1.0f};
constexpr float kFrontEndPanelFill[4] = {0.03f, 0.06f, 0.1f, 0.8f};

// The player-number panel's looks on "Fill" and "Edge": plain (dim),
// pressed (a white flash) and lit (a bright rim breathing once a second).
struct FrontEndPanelKey {
    // In the unit of the track's length, where 60 make a second. One key holds the colours of both
    // materials for that moment.
    float time;
    float fill[4];
    float edge[4];
};
std::vector<uint8_t> FrontEndPanelTrack(float length, bool loop, const std::vector<FrontEndPanelKey>& keys) {
    datakit::MtabSpec spec;
    spec.loop = loop;
    spec.length = length;
    for (const char16_t* material : {u"Fill", u"Edge"}) {
        // The first letter alone picks the colour set: "Fill" takes `fill`, and any other first
        // letter takes `edge`.
        const bool fill = material[0] == u'F';
        datakit::MtabChannelSpec colour{"color", {}};
        for (int32_t c = 0; c < 4; ++c) {
            datakit::MtabKeyListSpec list{1, c, {}};
            for (const FrontEndPanelKey& key : keys) list.keys.push_back({key.time, fill ? key.fill[c] : key.edge[c]});
            colour.lists.push_back(list);
        }
        spec.tracks.push_back({material, {colour}});
    }
    return datakit::WriteMtab(spec);
}

// The .tpo files ask for these models by the names given here, so a new name must also go into
// their FrontEndModelNode calls.
std::vector<uint8_t> FrontEndModelArchive() {
    return datakit::WriteModelArchive(
        {{u"Title.mdb", u"Model", FrontEndTitleModel()},
         {u"NumberOfPlayerWindow.mdb", u"Model",
          FrontEndWindowWithNodes(kFrontEndPanelEdge, kFrontEndPanelFill, {u"CenterBar_Left", u"CenterBar_Center", u"CenterBar_Right"})}});
}

// Gives the nested form [[archive, model], 0], shared by both .tpo files.
TpoNode FrontEndModelNode(const char16_t* model) {
    return TpoNode::Array({TpoNode::Array({TpoNode::String(kFrontEndArchive), TpoNode::String(model)}), TpoNode::Int(0)});
}

std::vector<uint8_t> FrontEndTitleFile() {
    datakit::TpoWriter writer;
    writer.Add(u"animation_model", FrontEndModelNode(u"Title.mdb"));
    writer.Add(u"material_animation", TpoNode::Array({TpoNode::Array({TpoNode::Data(FrontEndTitleGlowTrack()), TpoNode::Int(0)})}));
    return writer.Write(datakit::Endian::Big);
}

// The three tracks are stored without names and differ only by their place in the list: plain,
// pressed, lit. Reordering them would swap the looks.
std::vector<uint8_t> FrontEndPlayerPanelFile() {
    // A single key and no loop: the colours hold still.
    const std::vector<FrontEndPanelKey> plain = {{0.0f, {0.03f, 0.06f, 0.1f, 0.8f}, {0.45f, 0.6f, 0.75f, 1.0f}}};
    // The flash fades over 12 units, a fifth of a second, and ends on the gold rim with which
    // "lit" begins, so the rim does not jump if "lit" follows.
    const std::vector<FrontEndPanelKey> pressed = {{0.0f, {1.0f, 1.0f, 1.0f, 0.9f}, {1.0f, 1.0f, 1.0f, 1.0f}},
                                           {12.0f, {0.1f, 0.2f, 0.35f, 0.9f}, {1.0f, 0.85f, 0.3f, 1.0f}}};
    // The first and last keys match, which keeps the breathing smooth where the loop starts again;
    // the brightest point is halfway, at 30.
    const std::vector<FrontEndPanelKey> lit = {{0.0f, {0.08f, 0.16f, 0.3f, 0.9f}, {1.0f, 0.85f, 0.3f, 1.0f}},
                                       {30.0f, {0.12f, 0.24f, 0.42f, 0.9f}, {1.0f, 0.97f, 0.7f, 1.0f}},
                                       {60.0f, {0.08f, 0.16f, 0.3f, 0.9f}, {1.0f, 0.85f, 0.3f, 1.0f}}};
    datakit::TpoWriter writer;
    writer.Add(u"animation_model", FrontEndModelNode(u"NumberOfPlayerWindow.mdb"));
    writer.Add(u"material_animation",
               TpoNode::Array({TpoNode::Array({TpoNode::Data(FrontEndPanelTrack(1.0f, false, plain)), TpoNode::Int(0)}),
                               TpoNode::Array({TpoNode::Data(FrontEndPanelTrack(12.0f, false, pressed)), TpoNode::Int(0)}),
                               TpoNode::Array({TpoNode::Data(FrontEndPanelTrack(60.0f, true, lit)), TpoNode::Int(0)})}));
    return writer.Write(datakit::Endian::Big);
}

}  // namespace

// Stands outside the unnamed namespace so that other sources can call it; FrontEndEntries does not
// include this picture.
std::vector<uint8_t> NightRaidPicture() {
    FrontEndImage image(kFrontEndModePictureWidth, kFrontEndModePictureHeight);
    FrontEndLandscape(image, {5, 8, 30, 255}, {30, 40, 80, 255}, {25, 50, 30, 255}, 120);
    // The moon is painted after the sky, which would otherwise cover it, and ends at about row 98,
    // above the horizon at 120.
    image.Ellipse(200.0f, 80.0f, 18.0f, 18.0f, {235, 235, 210, 255});
    for (float x : {70.0f, 150.0f}) FrontEndAnt(image, x, 155.0f, 18.0f, {5, 8, 10, 255});
    image.Text(u"NIGHT RAID", 128.0f, 36.0f, 4.0f, kFrontEndWhite);
    FrontEndFrameAboveTextBand(image, {150, 160, 200, 255});
    return image.Dds();
}

// Each call paints and packs everything afresh. Three modes under three names make nine textures
// in the first image archive, and two player counts make six in the second.
std::vector<datakit::CpkFileSpec> FrontEndEntries() {
    std::vector<std::pair<std::u16string, std::vector<uint8_t>>> modes;
    FrontEndAllLanguages(modes, u"Campaign", FrontEndCampaignPicture());
    FrontEndAllLanguages(modes, u"Online", FrontEndOnlinePicture());
    FrontEndAllLanguages(modes, u"Versus", FrontEndVersusPicture());
    std::vector<std::pair<std::u16string, std::vector<uint8_t>>> players;
    FrontEndAllLanguages(players, u"1p", FrontEndPlayerPicture(1));
    FrontEndAllLanguages(players, u"2p", FrontEndPlayerPicture(2));
    return {ArchiveEntry("Menu", "FrontEnd.rab", FrontEndModelArchive()),
            ArchiveEntry("Menu", "Title.tpo", FrontEndTitleFile()),
            ArchiveEntry("Menu", "NumberOfPlayerWindow.tpo", FrontEndPlayerPanelFile()),
            ArchiveEntry("Menu", "GameModeImage.rab", FrontEndTextureArchive(modes)),
            ArchiveEntry("Menu", "PlayerNumberImage.rab", FrontEndTextureArchive(players))};
}

}  // namespace sampledata
