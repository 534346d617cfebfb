#include "tools/sampledata/EffectData.h"

#include <cmath>
#include <string>

#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/TalkData.h"

namespace sampledata {

namespace {

// A soft round spot of one colour on transparent black, 16 x 16 BGRA.
std::vector<uint8_t> Spot(uint8_t r, uint8_t g, uint8_t b) {
    datakit::DdsSpec spec;
    spec.width = spec.height = 16;
    std::vector<uint8_t> dds = datakit::WriteDds(spec);
    constexpr size_t kHeader = 128;
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            const float dx = (static_cast<float>(x) - 7.5f) / 7.5f, dy = (static_cast<float>(y) - 7.5f) / 7.5f;
            const float d = 1.0f - (dx * dx + dy * dy);
            const uint8_t a = d > 0.0f ? static_cast<uint8_t>(d * 255.0f) : 0;
            uint8_t* p = &dds[kHeader + (y * 16 + x) * 4];
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = a;
        }
    }
    return dds;
}

// A thin white ring on transparent black, 32 x 32 BGRA: the spot marker's
// circle, tinted by the marker's colour.
std::vector<uint8_t> Ring() {
    constexpr uint32_t kSide = 32;
    datakit::DdsSpec spec;
    spec.width = spec.height = kSide;
    std::vector<uint8_t> dds = datakit::WriteDds(spec);
    constexpr size_t kHeader = 128;
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            const float dx = (static_cast<float>(x) - 15.5f) / 15.5f, dy = (static_cast<float>(y) - 15.5f) / 15.5f;
            const float off = std::fabs(std::sqrt(dx * dx + dy * dy) - 0.8f) / 0.12f;
            const uint8_t a = off < 1.0f ? static_cast<uint8_t>((1.0f - off * off) * 255.0f) : 0;
            uint8_t* p = &dds[kHeader + (y * kSide + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = a;
        }
    }
    return dds;
}

std::string ParticleBatch() {
    return "REM Every effect once at the test point (0, 3, 10) among the blocks of the\r\n"
           "REM test scene, seen by the free camera: explosions that light the blocks\r\n"
           "REM around, fire, smoke, dust, blood, sparks, debris, glass, clay, leaves,\r\n"
           "REM light flashes and a streamer.\r\n"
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
        {u"建物へ着弾_破片_01.DDS", u"Texture", Spot(120, 115, 105)},
        {u"ガラス片小_01.dds", u"Texture", Spot(200, 230, 255)},
        {u"ガラス片小_02.dds", u"Texture", Spot(180, 215, 245)},
        {u"ガラス片大_01.dds", u"Texture", Spot(210, 235, 255)},
        {u"草飛散_01.dds", u"Texture", Spot(70, 140, 50)},
        {u"マズルフラッシュ01.dds", u"Texture", Spot(255, 200, 120)},
        {u"SpotCircle.dds", u"Texture", Ring()},
        // The talk icon over speaking characters.
        {u"会話.dds", u"Texture", TalkIconTexture()},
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
