#pragma once
// The lights a main view gathers while its opaque pass draws, for that
// view's lighting step: point lights, spot lights grouped by the texture
// they project (each group is drawn with its texture, groups in key order),
// and line lights (a lit segment, such as a laser beam), which the lighting
// step turns into a row of point lights along each segment.
// The scene system owns the one list; it is filled and emptied on the render
// thread within one main view. Units as the deferred renderer's records.
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "base/math/Vector.h"

#include "graphics/deferred/DeferredTypes.h"
#include "graphics/device/Texture.h"

namespace xgs::game {

// A lit segment: light of `colour` reaching `radius` world units around
// every point from `start` to `end`.
struct LineLight {
    tpk::mt::Vector start{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector end{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector colour{0.0f, 0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
};

// The most point lights one line light becomes; longer segments space them
// farther apart than their radius.
inline constexpr uint32_t kMaxPointsPerLineLight = 32;

// The point lights standing in for `line`: spaced one radius apart (fewer
// and wider apart past kMaxPointsPerLineLight), each of the line's colour
// and radius, ends included; at most `room` of them are appended. Returns
// how many were appended. A line without radius lights nothing.
inline uint32_t AppendLineLightPoints(const LineLight& line, uint32_t room, std::vector<xgl::ren::PointLight>& out) {
    if (!(line.radius > 0.0f) || room == 0) return 0;
    const float dx = line.end.x - line.start.x, dy = line.end.y - line.start.y, dz = line.end.z - line.start.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!std::isfinite(length)) return 0;
    const float wanted = length / line.radius;
    uint32_t gaps = wanted < static_cast<float>(kMaxPointsPerLineLight - 1)
                        ? static_cast<uint32_t>(std::ceil(wanted))
                        : kMaxPointsPerLineLight - 1;
    uint32_t points = gaps + 1;
    if (points > room) points = room;
    for (uint32_t i = 0; i < points; ++i) {
        const float t = gaps == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(gaps);
        xgl::ren::PointLight light{};
        light.position[0] = line.start.x + dx * t;
        light.position[1] = line.start.y + dy * t;
        light.position[2] = line.start.z + dz * t;
        light.radius = line.radius;
        light.invRadius = 1.0f / line.radius;
        light.color[0] = line.colour.x;
        light.color[1] = line.colour.y;
        light.color[2] = line.colour.z;
        out.push_back(light);
    }
    return points;
}

struct FrameLightList {
    struct SpotGroup {
        xgl::gs::TextureBase texture;
        std::vector<xgl::ren::SpotLight> lights;
    };

    // Keyed by the projected texture's record: one group per texture.
    void AddSpotLight(const xgl::ren::SpotLight& light, const xgl::gs::TextureBase& texture) {
        SpotGroup& group = spotGroups[texture.Resource().Get()];
        if (group.lights.empty()) group.texture = texture;
        group.lights.push_back(light);
    }
    // Grows as vectors do (twice the capacity); laser bullets add theirs in
    // the opaque phase.
    void AddLineLight(const LineLight& light) { lineLights.push_back(light); }
    bool Empty() const { return pointLights.empty() && spotGroups.empty() && lineLights.empty(); }
    void Clear() {
        pointLights.clear();
        spotGroups.clear();
        lineLights.clear();
    }

    std::vector<xgl::ren::PointLight> pointLights;
    std::map<const void*, SpotGroup> spotGroups;
    std::vector<LineLight> lineLights;
};

}  // namespace xgs::game
