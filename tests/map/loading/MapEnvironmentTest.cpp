/*
 * Checks how the weather tables of a map's placement file become the fields of a MapEnvironment.
 * Table writes one set of keys, Placement packs the variants and the shared table into a converted
 * file, and Loaded fills an environment from it for a given weather. Load picks one variant by
 * name, applies its keys and takes the scene type from the shared table. Fields without a key
 * mostly keep their defaults, but the light's colour and position do not.
 */
#include "map/loading/MapEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "map/loading/MapPlacement.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

using datakit::TpoNode;
using map::MapEnvironment;

using Keys = std::vector<std::pair<std::u16string, TpoNode>>;

std::vector<uint8_t> Table(const Keys& keys) {
    datakit::TpoWriter writer;
    for (const auto& [key, value] : keys) writer.Add(key, value);
    // The tables are written little-endian, whatever byte order the placement file around them is
    // stored in.
    return writer.Write(datakit::Endian::Little);
}

// A placement file with the given weather variants and shared table,
// converted as the loader leaves it.
std::vector<uint8_t> Placement(const std::vector<Keys>& variants, const Keys& shared = {}) {
    datakit::MapbSpec spec;
    for (const Keys& keys : variants) spec.environments.push_back(Table(keys));
    // An empty key list means no shared table at all, rather than a table without keys.
    if (!shared.empty()) spec.sharedEnvironment = Table(shared);
    std::vector<uint8_t> bytes = datakit::WriteMapb(spec, datakit::Endian::Big);
    // The ASSERT macros return without a value and so cannot be used in a function that returns
    // one.
    EXPECT_TRUE(map::MapPlacement::ConvertByteOrder(bytes.data(), bytes.size(), u"environment"));
    return bytes;
}

MapEnvironment Loaded(std::vector<uint8_t>& bytes, const char16_t* weather) {
    MapEnvironment environment;
    // The buffer belongs to the caller, and the tests keep it for as long as they read the
    // environment.
    environment.Load(bytes.data(), bytes.size(), weather, nullptr);
    return environment;
}

TEST(MapEnvironmentTest, DefaultsBeforeAnyMap) {
    const MapEnvironment e;
    EXPECT_FLOAT_EQ(e.wind, 0.3f);
    EXPECT_FLOAT_EQ(e.haloTextureSize, 0.0f);
    EXPECT_FLOAT_EQ(e.FogNear(), 50.0f);
    // Far is near plus the fog band, so the defaults stand for a begin of 50 and a band of 1000.
    EXPECT_FLOAT_EQ(e.FogFar(), 1050.0f);
    const float n = 1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(e.lightDirection[0], n, 1e-6f);
    EXPECT_NEAR(e.lightDirection[1], -n, 1e-6f);
    EXPECT_NEAR(e.lightDirection[2], n, 1e-6f);
    // Starts out set, so the default bloom counts as a change that has not been handed on yet.
    EXPECT_TRUE(e.bloomDirty);
}

TEST(MapEnvironmentTest, TheVariantIsChosenByItsLowerCasedName) {
    struct Case {
        const char* name;
        const char16_t* weather;
        float fogBegin;
    };
    const Case kCases[] = {
        {"capitals match small letters", u"Rain", 20.0f},
        // The first match is not entry 0: a rule that took the first match,
        // or only replaced entry 0, would give 15.
        {"the last match wins", u"clear", 30.0f},
        {"no match: entry 0", u"snow", 10.0f},
        {"no weather: entry 0", nullptr, 10.0f},
    };
    // For "clear" both entry 1 (15) and entry 3 (30) match once the names are lower-cased, and the
    // later one is used. The shared table holds the scene type, which must come out as 7 whichever
    // variant is chosen.
    std::vector<uint8_t> bytes = Placement({{{u"Name", TpoNode::String(u"dusk")}, {u"FogBegin", TpoNode::Float(10)}},
                                            {{u"Name", TpoNode::String(u"clear")}, {u"FogBegin", TpoNode::Float(15)}},
                                            {{u"Name", TpoNode::String(u"rain")}, {u"FogBegin", TpoNode::Float(20)}},
                                            {{u"Name", TpoNode::String(u"CLEAR")}, {u"FogBegin", TpoNode::Float(30)}}},
                                           {{u"SceneType", TpoNode::Int(7)}});
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const MapEnvironment e = Loaded(bytes, c.weather);
        EXPECT_FLOAT_EQ(e.fogBegin, c.fogBegin);
        EXPECT_EQ(e.sceneType, 7);
    }
}

TEST(MapEnvironmentTest, KeysFillTheirFieldsByTheirRules) {
    struct Case {
        const char* name;
        Keys keys;
        std::function<void(const MapEnvironment&)> check;
    };
    const Case kCases[] = {
        {"fog band beyond its begin",
         {{u"FogBegin", TpoNode::Int(100)}, {u"FogEnd", TpoNode::Float(400)}},
         [](const MapEnvironment& e) {
             // The begin is stored as an integer and still reads as 100. The far distance is 100 +
             // 400 = 500.
             EXPECT_FLOAT_EQ(e.FogNear(), 100.0f);
             EXPECT_FLOAT_EQ(e.FogFar(), 500.0f);
         }},
        {"a light at the origin shines along z",
         {{u"LightX", TpoNode::Float(0)}, {u"LightY", TpoNode::Float(0)}, {u"LightZ", TpoNode::Float(0)}},
         [](const MapEnvironment& e) {
             // A light at the origin has no direction towards it to normalise, so +z is used, for
             // the shadow as well.
             EXPECT_EQ(e.lightDirection, (MapEnvironment::Vec4{0, 0, 1, 1}));
             EXPECT_EQ(e.ShadowDirection()[2], 1.0f);
         }},
        {"a number stored as text", {{u"Wind", TpoNode::String(u"0.25")}},
         [](const MapEnvironment& e) { EXPECT_FLOAT_EQ(e.wind, 0.25f); }},
        {"a sub light needs all three keys",
         {{u"SubLightX", TpoNode::Float(5)}, {u"SubLightY", TpoNode::Float(6)}},
         [](const MapEnvironment& e) {
             // With SubLightZ missing, the two keys that are present are ignored too, and position
             // and direction both keep their defaults.
             EXPECT_EQ(e.subLightPosition, (MapEnvironment::Vec4{-100, 100, -100, 1}));
             EXPECT_EQ(e.subLightDirection, MapEnvironment().subLightDirection);
         }},
        {"light colour and position always written: missing keys give 0", {{u"LightColorG", TpoNode::Float(0.5f)}},
         [](const MapEnvironment& e) {
             // Missing red and blue overwrite the defaults with 0. The position keys are missing
             // as well, which puts the light at the origin and gives the +z direction.
             EXPECT_EQ(e.lightColor, (MapEnvironment::Vec4{0, 0.5f, 0, 0}));
             EXPECT_EQ(e.lightDirection, (MapEnvironment::Vec4{0, 0, 1, 1}));
         }},
        {"each colour key on its own", {{u"SkyColorG", TpoNode::Float(0.7f)}},
         [](const MapEnvironment& e) { EXPECT_EQ(e.skyColor, (MapEnvironment::Vec4{0.2f, 0.7f, 0.2f, 1})); }},
        {"wind and halo size without keys", {},
         [](const MapEnvironment& e) {
             EXPECT_FLOAT_EQ(e.wind, 0.3f);
             EXPECT_FLOAT_EQ(e.haloTextureSize, 0.0f);
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // These tables carry no Name, so the weather matches nothing and entry 0, the single
        // variant, is used.
        std::vector<uint8_t> bytes = Placement({c.keys});
        c.check(Loaded(bytes, u"clear"));
    }
}

TEST(MapEnvironmentTest, ATableThatIsNoParameterFileKeepsTheDefaults) {
    datakit::MapbSpec spec;
    // The bytes are no parameter table, but the placement file around them is well formed, so the
    // conversion succeeds and the failure shows when the environment is loaded.
    spec.environments = {std::vector<uint8_t>(32, 0x5A)};
    std::vector<uint8_t> bytes = datakit::WriteMapb(spec);
    ASSERT_TRUE(map::MapPlacement::ConvertByteOrder(bytes.data(), bytes.size(), u"environment"));
    // Has to exist before the load, since it is the load that writes the message.
    testsupport::TraceCapture trace;
    const MapEnvironment e = Loaded(bytes, u"clear");
    EXPECT_TRUE(trace.Contains("invalid TPO data"));
    EXPECT_FALSE(e.variant.IsAttached());
    EXPECT_FLOAT_EQ(e.fogBegin, 50.0f);
}

}  // namespace
