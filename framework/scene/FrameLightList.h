#pragma once
// The lights a main view gathers while its opaque pass draws, for that
// view's lighting step: point lights, and spot lights grouped by the texture
// they project (each group is drawn with its texture, groups in key order).
// The scene system owns the one list; it is filled and emptied on the render
// thread within one main view. Units as the deferred renderer's records.
#include <map>
#include <vector>

#include "graphics/deferred/DeferredTypes.h"
#include "graphics/device/Texture.h"

namespace xgs::game {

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
    bool Empty() const { return pointLights.empty() && spotGroups.empty(); }
    void Clear() {
        pointLights.clear();
        spotGroups.clear();
    }

    std::vector<xgl::ren::PointLight> pointLights;
    std::map<const void*, SpotGroup> spotGroups;
};

}  // namespace xgs::game
