/*
 * Fills a light, fog, sky, sun and bloom record from the weather tables of a map's placement file.
 * The constructor sets only lights and fog; the other members begin with their initialisers. Load
 * picks one variant table by name, attaches it with the shared table, then writes file values over
 * whatever the record holds, so defaults have to be set before the reads. The small readers at the
 * top decide what a missing key does: Number and EachKey leave one component as it was, AllThree
 * leaves the whole vector.
 */
#include "map/loading/MapEnvironment.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "base/text/StringUtil.h"
#include "base/text/Utf.h"
#include "map/loading/MapPlacement.h"
#include "map/resource/MapResources.h"

namespace map {

namespace {

using Vec4 = MapEnvironment::Vec4;

// A numeric key of any of the three value types: an integer is converted,
// a float taken as it is, a string parsed as a decimal number.
bool Number(const tpk::TpoDocument& doc, const char16_t* key, float* out) {
    // On false *out is untouched. Callers depend on that: they preset a default and ignore the
    // result.
    const tpk::TpoValue* value = doc.FindValue(key);
    if (!value) return false;
    if (value->Is(tpk::TpoValueType::Int)) {
        *out = static_cast<float>(value->GetInt());
        return true;
    }
    if (value->Is(tpk::TpoValueType::Float)) {
        *out = value->GetFloat();
        return true;
    }
    if (value->Is(tpk::TpoValueType::String)) {
        const char16_t* text = value->GetString();
        if (!text) return false;
        // strtof takes the leading numeric part and gives 0 when there is none, so a string such
        // as "abc" still counts as read and replaces the default with 0.
        const std::string utf8 = tpk::text::Utf16ToUtf8(text);
        *out = std::strtof(utf8.c_str(), nullptr);
        return true;
    }
    return false;
}

// Each key on its own: a missing key leaves its component.
void EachKey(const tpk::TpoDocument& doc, std::initializer_list<const char16_t*> keys, Vec4& out) {
    size_t i = 0;
    // The index moves on for a missing key too, so the later keys still reach their own
    // components. Vec4 has room for at most four keys.
    for (const char16_t* key : keys) Number(doc, key, &out[i++]);
}

// All three or nothing; the fourth component is set to `w`.
bool AllThree(const tpk::TpoDocument& doc, const char16_t* x, const char16_t* y, const char16_t* z, float w,
              Vec4& out) {
    // Read into a local first: if the third key is missing, `out` keeps its old values, the fourth
    // component included.
    Vec4 read{0, 0, 0, w};
    if (!Number(doc, x, &read[0]) || !Number(doc, y, &read[1]) || !Number(doc, z, &read[2])) return false;
    out = read;
    return true;
}

// Attaches a table blob of the placement file; the blob runs to the file's
// end at most. Attach writes the trace line of a blob that is no "TPO".
bool AttachTable(tpk::TpoDocument& doc, const uint8_t* placement, size_t size, const uint8_t* table) {
    if (!table) return false;
    // `table` must point into the placement buffer. A table 1000 bytes into a 5000-byte file gets
    // 4000 bytes of room.
    const size_t room = size - static_cast<size_t>(table - placement);
    return doc.Attach(const_cast<uint8_t*>(table), room);
}

MapEnvironment::TextureHandle Texture(const tpk::TpoDocument& doc, const char16_t* key, MapResourceStore* store,
                                      const char16_t* fallback = nullptr) {
    const char16_t* name = doc.GetString(key, fallback);
    if (!store || !name) return {};
    return store->GetResource(name, u"env_dds");
}

}  // namespace

MapEnvironment::MapEnvironment(MapMgr* manager) : owner(manager) {
    ResetLights();
    ResetFog();
}

Vec4 MapEnvironment::DirectionFrom(const Vec4& position) {
    const float x = -position[0], y = -position[1], z = -position[2];
    const float squared = x * x + y * y + z * z;
    // Guards the division below against a zero or tiny length. The default position (-100, 100,
    // -100) has a squared length of 30000 and gives about (0.577, -0.577, 0.577). The fourth
    // component is passed through unchanged.
    if (squared < kMinDirection) return {0.0f, 0.0f, 1.0f, position[3]};
    const float scale = 1.0f / std::sqrt(squared);
    return {x * scale, y * scale, z * scale, position[3]};
}

void MapEnvironment::ResetLights() {
    lightPosition = {-100.0f, 100.0f, -100.0f, 1.0f};
    lightDirection = DirectionFrom(lightPosition);
    lightColor = specularColor = subLightColor = subSpecularColor = {0.8f, 0.8f, 0.8f, 1.0f};
    subLightPosition = lightPosition;
    subLightDirection = lightDirection;
}

void MapEnvironment::ResetFog() {
    farClipZ = 1000.0f;
    fogBegin = 50.0f;
    // FogFar adds fogBegin to this value, so it is a length counted from fogBegin: the defaults
    // put the far fog distance at 1050.
    fogEnd = farClipZ;
    fogColor = {0.5f, 0.5f, 0.5f, 1.0f};
}

Vec4 MapEnvironment::ShadowDirection() const {
    const Vec4 sum{lightPosition[0] + shadowLightOffset[0], lightPosition[1] + shadowLightOffset[1],
                   lightPosition[2] + shadowLightOffset[2], 0.0f};
    return DirectionFrom(sum);
}

void MapEnvironment::Load(const uint8_t* placement, size_t size, const char16_t* weather, MapResourceStore* store) {
    variant.Detach();
    shared.Detach();
    // The variant: the last of the first nine whose name matches, else 0.
    size_t chosen = 0;
    if (placement && weather && *weather) {
        const std::u16string wanted = tpk::ToLowerAscii(std::u16string(weather));
        // There is no early exit, so if tables 2 and 5 both carry the wanted name, 5 is chosen.
        // Tables that do not attach are passed over.
        for (size_t i = 0; i < MapPlacement::kWeatherTables; ++i) {
            tpk::TpoDocument table;
            if (!AttachTable(table, placement, size, MapPlacement::EnvironmentTable(placement, i))) continue;
            const char16_t* name = table.GetString(u"Name");
            if (name && tpk::ToLowerAscii(std::u16string(name)) == wanted) chosen = i;
        }
    }
    if (placement) {
        AttachTable(variant, placement, size, MapPlacement::EnvironmentTable(placement, chosen));
        AttachTable(shared, placement, size, MapPlacement::SharedEnvironment(placement));
    }
    // The sub light and both specular colours keep these defaults when one of their three keys is
    // missing. Fog is not reset here, so a missing fog key keeps the value the record already had.
    ResetLights();
    sceneType = 0;
    if (const tpk::TpoValue* value = shared.FindValue(u"SceneType")) sceneType = value->value;

    const tpk::TpoDocument& v = variant;
    // The main light does not fall back to its default colour: a table with only LightColorR = 0.9
    // gives (0.9, 0, 0, 0).
    lightColor = {0, 0, 0, 0};
    Number(v, u"LightColorR", &lightColor[0]);
    Number(v, u"LightColorG", &lightColor[1]);
    Number(v, u"LightColorB", &lightColor[2]);
    lightPosition = {0, 0, 0, 1};
    Number(v, u"LightX", &lightPosition[0]);
    Number(v, u"LightY", &lightPosition[1]);
    Number(v, u"LightZ", &lightPosition[2]);
    lightDirection = DirectionFrom(lightPosition);
    AllThree(v, u"SubLightColorR", u"SubLightColorG", u"SubLightColorB", 0.0f, subLightColor);
    // The direction is recomputed only with a new position. Otherwise both stay those of the
    // default light, not of the main light just loaded.
    if (AllThree(v, u"SubLightX", u"SubLightY", u"SubLightZ", 1.0f, subLightPosition))
        subLightDirection = DirectionFrom(subLightPosition);
    AllThree(v, u"SpecularColorR", u"SpecularColorG", u"SpecularColorB", 0.0f, specularColor);
    AllThree(v, u"SubSpecularColorR", u"SubSpecularColorG", u"SubSpecularColorB", 0.0f, subSpecularColor);
    EachKey(v, {u"GroundColorR", u"GroundColorG", u"GroundColorB"}, groundColor);
    EachKey(v, {u"SkyColorR", u"SkyColorG", u"SkyColorB"}, skyColor);
    EachKey(v, {u"SkyTextureColorR", u"SkyTextureColorG", u"SkyTextureColorB"}, skyTextureColor);
    Number(v, u"FarClipZ", &farClipZ);
    Number(v, u"FogBegin", &fogBegin);
    Number(v, u"FogEnd", &fogEnd);
    EachKey(v, {u"FogColorR", u"FogColorG", u"FogColorB", u"FogColorA"}, fogColor);
    EachKey(v, {u"v2_HighBloomCutOff", u"v2_HighBloomCutOffFade", u"v2_HighBloomBrightnessMax", u"v2_HighBloomBrightness"},
            highBloom);
    EachKey(v, {u"v2_LowBloomCutOff", u"v2_LowBloomCutOffFade", u"v2_LowBloomBrightnessMax", u"v2_LowBloomBrightness"},
            lowBloom);
    Number(v, u"v2_Brightness", &tone[2]);
    Number(v, u"v2_BrightnessLerp", &tone[3]);
    Number(v, u"v2_ToneIntensity", &toneIntensity);
    envmapTexture = Texture(v, u"EnvmapTexture", store, u"default_env.dds");
    sunTexture = Texture(v, u"SunTexture", store);
    sunMaskTextures[0] = Texture(v, u"SunMaskTexture", store);
    skyTextures[0] = Texture(v, u"SkyTexture", store);
    haloTexture = Texture(v, u"HaloTexture", store);
    EachKey(v, {u"SunTextureColorR", u"SunTextureColorG", u"SunTextureColorB", u"SunTextureColorA"}, sunTextureColor);
    EachKey(v, {u"SunPositionX", u"SunPositionY", u"SunPositionZ"}, sunPosition);
    Number(v, u"SunMaskAlpha", &sunMaskAlpha);
    Number(v, u"SunTextureSize", &sunTextureSize);
    EachKey(v, {u"HaloTextureColorR", u"HaloTextureColorG", u"HaloTextureColorB", u"HaloTextureColorA"},
            haloTextureColor);
    Number(v, u"HaloTextureSize", &haloTextureSize);
    EachKey(v, {u"ShadowLightOffsetX", u"ShadowLightOffsetY", u"ShadowLightOffsetZ"}, shadowLightOffset);
    // Makes the next MapMgr::ApplyEnvironment hand the bloom and tone values to the scene; it
    // clears the flag once that is done.
    bloomDirty = true;
    // Set before the read, so a second Load without a Wind key returns to 0.3 instead of keeping
    // the earlier wind.
    wind = kLoadedWind;
    Number(v, u"Wind", &wind);
}

}  // namespace map
