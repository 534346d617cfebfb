#include "tools/sampledata/EffectData.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/TalkData.h"

namespace sampledata {

namespace {

// A square texture of `side` x `side` (four bytes a pixel) whose every pixel the
// painter fills from its centred coordinates (-1 .. 1 each way) and its
// texture coordinates (0 .. 1).
template <typename Painter>
std::vector<uint8_t> Painted(uint32_t side, Painter paint) {
    datakit::DdsSpec spec;
    spec.width = spec.height = side;
    std::vector<uint8_t> dds = datakit::WriteDds(spec);
    constexpr size_t kHeader = 128;
    const float half = (static_cast<float>(side) - 1.0f) / 2.0f;
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            const float dx = (static_cast<float>(x) - half) / half, dy = (static_cast<float>(y) - half) / half;
            const float u = (static_cast<float>(x) + 0.5f) / side, v = (static_cast<float>(y) + 0.5f) / side;
            paint(&dds[kHeader + (y * side + x) * 4], dx, dy, u, v);
        }
    }
    return dds;
}

// A soft round spot of one colour on transparent black, 16 x 16.
std::vector<uint8_t> Spot(uint8_t r, uint8_t g, uint8_t b) {
    return Painted(16, [&](uint8_t* p, float dx, float dy, float, float) {
        const float d = 1.0f - (dx * dx + dy * dy);
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = d > 0.0f ? static_cast<uint8_t>(d * 255.0f) : 0;
    });
}

// A thin white ring on transparent black, 32 x 32: the spot marker's
// circle, tinted by the marker's colour.
std::vector<uint8_t> Ring() {
    return Painted(32, [](uint8_t* p, float dx, float dy, float, float) {
        const float off = std::fabs(std::sqrt(dx * dx + dy * dy) - 0.8f) / 0.12f;
        p[0] = p[1] = p[2] = 255;
        p[3] = off < 1.0f ? static_cast<uint8_t>((1.0f - off * off) * 255.0f) : 0;
    });
}

// Bands across a 32 x 32 texture of one colour: the alpha follows
// `stripes` bright streaks along u and fades towards both ends of v, so a
// ribbon drawn with it reads as strands of light (energy, hair).
std::vector<uint8_t> Streaks(uint8_t r, uint8_t g, uint8_t b, float stripes) {
    return Painted(32, [&](uint8_t* p, float, float, float u, float v) {
        const float band = 0.5f + 0.5f * std::cos(u * stripes * 6.2831853f);
        const float ends = std::sin(v * 3.1415927f);
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = static_cast<uint8_t>(band * ends * 255.0f);
    });
}

// A pale field crossed by four bright lines each way on a 32 x 32
// texture, drawn tinted by the barrier's colour.
std::vector<uint8_t> Lattice() {
    return Painted(32, [](uint8_t* p, float, float, float u, float v) {
        const auto line = [](float t) { return std::pow(std::fabs(2.0f * (t * 4.0f - std::floor(t * 4.0f)) - 1.0f), 8.0f); };
        const float grid = std::max(line(u), line(v));
        p[0] = 200;
        p[1] = 230;
        p[2] = 255;
        p[3] = static_cast<uint8_t>((0.3f + 0.7f * grid) * 255.0f);
    });
}

// A panel of thrown-up dust, 32 x 32: pale brown, thick at the bottom and
// thinning upward, with ragged vertical streaks.
std::vector<uint8_t> DustPanel() {
    return Painted(32, [](uint8_t* p, float dx, float, float u, float v) {
        const float streaks = 0.6f + 0.4f * std::cos(u * 5.0f * 6.2831853f);
        const float edges = 1.0f - dx * dx;
        p[0] = 210;
        p[1] = 190;
        p[2] = 160;
        p[3] = static_cast<uint8_t>(v * streaks * edges * 255.0f);
    });
}

// A chunk of broken concrete, 16 x 16: grey, opaque inside a jagged outline
// and dark-speckled.
std::vector<uint8_t> RubbleSlab() {
    return Painted(16, [](uint8_t* p, float dx, float dy, float u, float v) {
        const float jag = 0.75f + 0.15f * std::sin(u * 17.0f) * std::cos(v * 13.0f);
        const bool inside = std::fabs(dx) + std::fabs(dy) * 0.8f < jag;
        const uint8_t grey = (static_cast<int>(u * 16.0f) * 7 + static_cast<int>(v * 16.0f) * 3) % 5 == 0 ? 90 : 140;
        p[0] = p[1] = p[2] = grey;
        p[3] = inside ? 255 : 0;
    });
}

// The player camera's marks, white so that the draws tint them, 32 x 32:
// a down-pointing arrow over friends that will join the squad, a ring with
// four ticks for the lock candidate, four corner brackets for a locked
// target and a diamond outline for the target of a guided shot.
std::vector<uint8_t> JoinArrow() {
    return Painted(32, [](uint8_t* p, float dx, float dy, float, float) {
        // The tip at the bottom: the arrow narrows as y grows.
        const bool inside = dy > -0.8f && dy < 0.8f && std::fabs(dx) < (0.8f - dy) * 0.55f;
        p[0] = p[1] = p[2] = 255;
        p[3] = inside ? 255 : 0;
    });
}

std::vector<uint8_t> Reticle() {
    return Painted(32, [](uint8_t* p, float dx, float dy, float, float) {
        const float r = std::sqrt(dx * dx + dy * dy);
        const bool ring = std::fabs(r - 0.7f) < 0.08f;
        const bool tick = (std::fabs(dx) < 0.06f || std::fabs(dy) < 0.06f) && r > 0.75f && r < 1.0f;
        p[0] = p[1] = p[2] = 255;
        p[3] = ring || tick ? 255 : 0;
    });
}

std::vector<uint8_t> CornerBrackets() {
    return Painted(32, [](uint8_t* p, float dx, float dy, float, float) {
        const float ax = std::fabs(dx), ay = std::fabs(dy);
        const bool edge = (ax > 0.8f && ay > 0.4f) || (ay > 0.8f && ax > 0.4f);
        p[0] = p[1] = p[2] = 255;
        p[3] = edge ? 255 : 0;
    });
}

std::vector<uint8_t> DiamondOutline() {
    return Painted(32, [](uint8_t* p, float dx, float dy, float, float) {
        const float d = std::fabs(dx) + std::fabs(dy);
        p[0] = p[1] = p[2] = 255;
        p[3] = std::fabs(d - 0.8f) < 0.12f ? 255 : 0;
    });
}

std::string ParticleBatch() {
    return "REM Every effect once at the test point (0, 3, 10) among the blocks of the\r\n"
           "REM test scene, seen by the free camera: explosions that light the blocks\r\n"
           "REM around, fire, smoke, dust, blood, sparks, debris, glass, clay, leaves,\r\n"
           "REM light flashes, a streamer and a cannon charge (streaks flying in, a\r\n"
           "REM ring of energy ribbons and a growing glow).\r\n"
           "build_test_scene\r\n"
           "free_camera 0 0\r\n"
           "camera_set 0 0 24 -28 25 0 0\r\n"
           "free_camera_pause 0 0\r\n"
           "particle_test\r\n";
}

}  // namespace

std::vector<datakit::CpkFileSpec> EffectEntries() {
    const std::vector<datakit::ModelArchiveEntry> textures = {
        {u"火炎_01.dds", u"Texture", Spot(255, 160, 60)},
        {u"火炎_02.dds", u"Texture", Spot(255, 120, 40)},
        {u"蟻酸_01.dds", u"Texture", Spot(190, 230, 60)},
        {u"蟻酸飛沫_01.dds", u"Texture", Spot(170, 220, 50)},
        {u"煙_01.dds", u"Texture", Spot(200, 200, 200)},
        {u"土砂_01.dds", u"Texture", Spot(140, 110, 80)},
        {u"血飛沫_01.dds", u"Texture", Spot(180, 20, 20)},
        {u"BloodSplash_01.dds", u"Texture", Spot(160, 10, 10)},
        {u"spark_01.dds", u"Texture", Spot(255, 230, 160)},
        {u"Particle3_k.dds", u"Texture", Spot(255, 200, 120)},
        // The cluster shell's glitter.
        {u"Particle1_k.dds", u"Texture", Spot(255, 240, 200)},
        {u"建物へ着弾_破片_01.DDS", u"Texture", Spot(120, 115, 105)},
        {u"ガラス片小_01.dds", u"Texture", Spot(200, 230, 255)},
        {u"ガラス片小_02.dds", u"Texture", Spot(180, 215, 245)},
        {u"ガラス片大_01.dds", u"Texture", Spot(210, 235, 255)},
        {u"草飛散_01.dds", u"Texture", Spot(70, 140, 50)},
        {u"マズルフラッシュ01.dds", u"Texture", Spot(255, 200, 120)},
        // The needle: a pale sliver.
        {u"針.dds", u"Texture", Spot(235, 230, 200)},
        // A spider's thread: fine pale fibres along its length.
        {u"蜘蛛の糸_01.dds", u"Texture", Streaks(245, 245, 240, 4.0f)},
        {u"SpotCircle.dds", u"Texture", Ring()},
        // The cannon charge: its streaks, its glow and its energy ribbons.
        {u"ParticleAlpha_4.dds", u"Texture", Spot(255, 255, 255)},
        {u"ParticleAlpha_6.dds", u"Texture", Spot(255, 255, 255)},
        {u"エネルギーチャージ.dds", u"Texture", Streaks(180, 230, 255, 3.0f)},
        // The wing soldier: the streamers' jet smoke and the strands of hair.
        {u"噴射煙_01.dds", u"Texture", Spot(225, 225, 235)},
        {u"ペイル髪01.dds", u"Texture", Streaks(235, 240, 255, 6.0f)},
        // The lasers' glow and the plasma cannon's white-hot and tinted bolts.
        {u"Particle1_k.dds", u"Texture", Spot(255, 255, 255)},
        {u"プラズマキャノン_01.dds", u"Texture", Spot(255, 250, 235)},
        {u"プラズマキャノン_02.dds", u"Texture", Spot(255, 255, 255)},
        // The lightning bolt's ribbon and the shield bash's rings.
        {u"稲妻_01.dds", u"Texture", Streaks(200, 225, 255, 2.0f)},
        {u"LockOnRing.dds", u"Texture", Ring()},
        // The barrier's wall: a field of light crossed by a brighter grid.
        {u"barrier.dds", u"Texture", Lattice()},
        // The support unit's beams carry scrolling star dust.
        {u"StarDustAlpha_1.dds", u"Texture", Streaks(255, 255, 255, 5.0f)},
        // The shock wave's dust panels and rubble, and the slash's glow.
        {u"衝撃波01.dds", u"Texture", DustPanel()},
        {u"瓦礫01.dds", u"Texture", RubbleSlab()},
        {u"ParticleAlpha_5.dds", u"Texture", Spot(255, 255, 255)},
        // The talk icon over speaking characters.
        {u"会話.dds", u"Texture", TalkIconTexture()},
        // The player camera: the throw arc's glow, the join arrow and the
        // lock-on marks (the seat rings use Particle1_k.dds above).
        {u"Particle1_a.dds", u"Texture", Spot(255, 255, 255)},
        {u"合流マーク.dds", u"Texture", JoinArrow()},
        {u"lockon_reticle.dds", u"Texture", Reticle()},
        {u"lockon_cursor.dds", u"Texture", CornerBrackets()},
        {u"lockon_after.dds", u"Texture", DiamondOutline()},
        // The laser markers' rings.
        {u"LockOnRing_alpha.dds", u"Texture", Ring()},
        // The transport formation's wires: a twisted steel cable.
        {u"wire_df.dds", u"Texture", Streaks(150, 150, 158, 12.0f)},
    };
    const std::string batch = ParticleBatch();
    return {
        ArchiveEntry("Effect", "basic.rab", datakit::WriteModelArchive(textures)),
        // The soldiers' lamps project this mask.
        ArchiveEntry("Effect", "light.rab",
                     datakit::WriteModelArchive({{u"SpotlightMask01.dds", u"Texture", Spot(255, 255, 255)}})),
        ArchiveEntry("bat", "particle.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
    };
}

}  // namespace sampledata
