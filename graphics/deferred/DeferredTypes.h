#pragma once
// Records of the deferred renderer that travel to shaders or through
// commands, laid out byte for byte as the shaders read them: the per-view
// "xgl_system" block, point lights, the callers' spot- and bar-light records,
// the lighting settings of a view and the post-combine parameters. Plain
// values; any thread on its own copies. Distances in world units, angles in
// radians, colours linear.
#include <cstddef>
#include <cstdint>

#include "base/math/Matrix.h"

namespace xgl::gs {
class StructuredBuffer;
}

namespace xgl::ren {

struct DirectionalLightBlock {
    float vector[3];  // the direction the light travels, normalised
    float pad0;
    float color[3];
    float pad1;
    float specularColor[3];
    float pad2;
};

// The "xgl_system" block (constant slot 0 of every shader). Matrices are
// stored transposed, as column-major shader matrices read them.
struct SystemConstants {
    float view[16];
    float viewInverse[16];
    float projection[16];
    float viewProjection[16];
    float viewProjectionInverse[16];
    float time;  // seconds
    float pad[3];
    DirectionalLightBlock lights[4];
    float ambientColor[3];
    float pad3;
    float fogMul, fogAdd, fadeMul, fadeAdd;
    float fogColor[4];  // rgb, a: strongest fog amount
};
static_assert(sizeof(SystemConstants) == 576);
static_assert(offsetof(SystemConstants, time) == 320 && offsetof(SystemConstants, lights) == 336 &&
              offsetof(SystemConstants, ambientColor) == 528 && offsetof(SystemConstants, fogMul) == 544 &&
              offsetof(SystemConstants, fogColor) == 560);

// One point light of a frame (64 bytes, the shaders' element).
struct PointLight {
    float position[3];
    float radius;  // no light at or beyond it
    float color[3];
    float invRadius;
    float vector[3];  // not read
    uint32_t type;    // not read
    float minZ;       // slice-space depth range, written by the lighting pass
    float maxZ;
    float smooth;  // wrap factor of the diffuse term
    float pad;
};
static_assert(sizeof(PointLight) == 64);

// A spot light as callers give it: rows x, y, z (the light's direction) and
// the position in the world matrix.
struct SpotLight {
    tpk::mt::Matrix world;
    float color[3];
    float pad0;
    float angle;
    float distance;
    float pad1[2];
};
static_assert(sizeof(SpotLight) == 96);

// A light along a segment, as callers give it.
struct BarLight {
    float start[3];
    float pad0;
    float end[3];
    float pad1;
    float color[3];
    float pad2;
    float radius;
    float pad3[3];
};
static_assert(sizeof(BarLight) == 64);

struct ShadowCascade {
    tpk::mt::Matrix view;
    tpk::mt::Matrix projection;
    float splitDistance = 100.0f;  // view distance where the cascade ends
};

// What the scene renderer asks of one view's lighting pass.
struct LightingSettings {
    float backgroundColor[4] = {0.5f, 0.5f, 1.0f, 0.0f};
    float backgroundFadeDistance = 50.0f;
    uint8_t shadowsEnabled = 0;
    ShadowCascade cascades[2];
    uint8_t unfogged = 0;

    LightingSettings() {
        for (ShadowCascade& c : cascades) c.view = c.projection = tpk::mt::kIdentityMatrix;
        cascades[1].splitDistance = 200.0f;
    }
};

// The post combine's parameters (64 bytes, carried in its command).
struct PostCombineParams {
    float border0, fade0, maximum0;
    float brightness0;
    float border1, fade1, maximum1;
    float brightness1;
    const gs::StructuredBuffer* toneBuffer;
    float toneTarget, toneLerp, tonePower;
    uint8_t pad[12];
};
static_assert(sizeof(PostCombineParams) == 64);

}  // namespace xgl::ren
