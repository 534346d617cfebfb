#pragma once
// The map's lighting and atmosphere record: lights, sky and ground colours,
// fog, sun, halo, sky and environment textures, bloom and tone values, the
// camera far clip and the wind strength. Made with its defaults when no map
// is loaded; the synchronous load phase builds a loaded one from the weather
// variant and the shared table of "map.mapb". Read by the renderer and the
// map manager's per-frame hand-off through a strong handle
// (MapMgr::GetEnvironment); main thread. Vectors are four floats, colours
// R, G, B, A; distances in world units.
#include <array>
#include <cstddef>
#include <cstdint>

#include "base/data/Tpo.h"
#include "base/handles/SmartPtr.h"
#include "map/resource/MapResourceHolders.h"

namespace map {

class MapMgr;
class MapResourceStore;

class MapEnvironment {
public:
    using Vec4 = std::array<float, 4>;
    using TextureHandle = tpk::ut::SmartPtr<res::Holder>;
    // Squared length below which a light direction falls back to (0, 0, 1).
    static constexpr float kMinDirection = 1.1920929e-7f;
    static constexpr float kLoadedWind = 0.3f;

    explicit MapEnvironment(MapMgr* owner = nullptr);

    void ResetLights();
    void ResetFog();
    // Builds the record from the placement file (converted, checked): the
    // variant whose "Name" matches `weather` (lower-cased; the last match
    // of the first nine wins, else entry 0) and the shared table. Textures
    // come from the store as "env_dds" (null: none).
    void Load(const uint8_t* placement, size_t size, const char16_t* weather, MapResourceStore* store);

    // Minus (lightPosition + shadowLightOffset), normalised; (0, 0, 1) when
    // too short.
    Vec4 ShadowDirection() const;
    float FogNear() const { return fogBegin; }
    float FogFar() const { return fogBegin + fogEnd; }
    // Minus the position, normalised; (0, 0, 1) when too short.
    static Vec4 DirectionFrom(const Vec4& position);

    tpk::TpoDocument variant;
    tpk::TpoDocument shared;
    int32_t sceneType = 0;
    Vec4 lightDirection{}, lightPosition{}, lightColor{}, specularColor{};
    Vec4 subLightDirection{}, subLightPosition{}, subLightColor{}, subSpecularColor{};
    Vec4 skyTextureColor{1, 1, 1, 1}, skyColor{0.2f, 0.2f, 0.2f, 1}, groundColor{0.2f, 0.2f, 0.2f, 1};
    float fixedValueA = 20.0f;
    float fogBegin = 50.0f;
    float fogEnd = 1000.0f;
    Vec4 fogColor{0.5f, 0.5f, 0.5f, 1};
    Vec4 shadowLightOffset{0, 0, 0, 1};
    float farClipZ = 1000.0f;
    // Strength the wind oscillator's sine is multiplied by.
    float wind = kLoadedWind;
    float fixedValueB = 0.65f;
    float fixedValueC = 75.0f;
    Vec4 sunPosition{0, 0, 0, 1};
    Vec4 sunTextureColor{1, 1, 1, 1};
    float sunTextureSize = 150.0f;
    Vec4 haloTextureColor{0, 0, 0, 1};
    float haloTextureSize = 0.0f;
    float sunMaskAlpha = 1.0f;
    MapMgr* owner = nullptr;
    TextureHandle skyTextures[2];
    TextureHandle sunMaskTextures[2];
    TextureHandle sunTexture;
    TextureHandle haloTexture;
    TextureHandle envmapTexture;
    bool bloomDirty = true;
    Vec4 highBloom{0.5f, 0.4f, 1000.0f, 0.2f};
    Vec4 lowBloom{0.0f, 0.2f, 1000.0f, 0.2f};
    Vec4 tone{0.0f, 0.0f, 0.5f, 0.5f};
    float toneIntensity = 0.9f;
};

}  // namespace map
