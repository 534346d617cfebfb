/*
 * Serves the effects with shared resources and decides how much detail they deserve. The instance
 * opens the effect and light archives, builds a sphere mesh and registers PointLight as the light
 * class for as long as it lives. The detail functions ask the scene system how far away and how
 * visible a position is, and compare the distance with multiples of the effect's size.
 * InstallEffectGenUtil ties the instance's life to the application's manager hooks.
 */
#include "game/effects/EffectGenUtil.h"

#include "game/effects/EffectCreation.h"
#include "game/effects/LightEffect.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/fs/FileBufferCache.h"
#include "base/text/DebugPrint.h"
#include "framework/app/Application.h"
#include "framework/scene/System.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/cameras/CameraMessage.h"
#include "graphics/model/ModelResource.h"

namespace {

xgl::gs::TextureFile FindTexture(const tpm::res::ResourceArchive& archive, const char16_t* name, const char16_t* line) {
    // The cast gives null both for a missing entry and for a resource of another type; either way
    // one line is traced and an empty texture returned. `line` needs exactly one %ls for the name.
    auto* texture = dynamic_cast<tpm::res::TextureResource*>(archive.FindResource(u"Texture", name ? name : u""));
    if (texture == nullptr) {
        tpk::DebugPrint(line, name ? name : u"");
        return xgl::gs::TextureFile();
    }
    return texture->texture;
}

xgs::game::ViewDistance SeenFrom(const tpk::mt::Vector& position, float radius) {
    const xgs::game::System* system = xgs::game::System::GetInstance();
    return system ? system->QueryViewDistance(position, radius) : xgs::game::ViewDistance{};
}

// Distance from the point to the nearest active camera of any view, whether
// or not the point is in its view; the largest float without cameras.
float NearestCameraDistance(const tpk::mt::Vector& position) {
    float nearest = 3.4028235e38f;
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system == nullptr) return nearest;
    for (uint32_t i = 0; i < xgs::game::SceneCamera::kViewCount; ++i) {
        const auto camera = system->GetView(i).LockActive();
        // A view without an active camera is skipped and does not count as near.
        if (!camera) continue;
        nearest = std::min(nearest, tpk::mt::Vec3Length(tpk::mt::Vec3Sub(position, camera->GetWorld().GetRow(3))));
    }
    return nearest;
}

}  // namespace

EffectGenUtil::EffectGenUtil() {
    if (!m_effectArchive.Open(kEffectArchive))
        tpk::DebugPrint(u"EffectGenUtil: no effect archive %ls\n", kEffectArchive);
    if (!m_lightArchive.Open(kLightArchive)) tpk::DebugPrint(u"EffectGenUtil: no light archive %ls\n", kLightArchive);
    if (!m_sphere.CreateSphere(10, 10)) tpk::DebugPrint("EffectGenUtil: no sphere mesh\n");
    effects::RegisterPointLightCreator(&effects::PointLightCreatorOf<PointLight>);
}

EffectGenUtil::~EffectGenUtil() {
    // Another class may have been registered since; the pointer is cleared only if it is still
    // this one's.
    if (effects::GetPointLightCreator() == &effects::PointLightCreatorOf<PointLight>)
        effects::RegisterPointLightCreator(nullptr);
    m_sphere.Release();
    m_lightArchive.Release();
    m_effectArchive.Release();
}

xgl::gs::TextureFile EffectGenUtil::GetTexture(const char16_t* name) const {
    constexpr const char16_t* kMissing = u"EffectGenUtil::GetTexture( not found. : %ls )\n";
    const std::u16string_view text(name ? name : u"");
    // The last '@' splits the name, so the archive path may contain one itself: "a@b@c" means
    // entry "c" of archive "a@b". A null name becomes an empty text without '@' and leaves through
    // the next line.
    const size_t at = text.rfind(u'@');
    if (at == std::u16string_view::npos) return FindTexture(m_effectArchive, name, kMissing);
    // "<archive path>@<entry>": an entry of the effect or the light archive.
    const tpk::fs::PathKey archive(text.substr(0, at));
    const std::u16string entry(text.substr(at + 1));
    if (archive == tpk::fs::PathKey(kEffectArchive)) return FindTexture(m_effectArchive, entry.c_str(), kMissing);
    if (archive == tpk::fs::PathKey(kLightArchive)) return FindTexture(m_lightArchive, entry.c_str(), kMissing);
    tpk::DebugPrint(kMissing, name);
    return xgl::gs::TextureFile();
}

xgl::gs::TextureFile EffectGenUtil::GetLightTexture(const char16_t* name) const {
    return FindTexture(m_lightArchive, name, u"EffectGenUtil::GetLightTexture( not found. : %ls )\n");
}

uint32_t EffectGenUtil::GetOnlineReduction() { return IsOnlineMode() ? 2u : 1u; }

void EffectGenUtil::ShakeCameras(const tpk::mt::Vector& position, float strength, float scale) {
    if (strength < kLeastShake) return;
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system == nullptr) return;
    CameraShakeRequest shake;
    shake.position = position;
    shake.strength = strength;
    shake.scale = scale;
    shake.mode = 1;
    // The request lives on this stack frame, so a camera must copy what it wants to keep.
    system->SendMessageToCameras(CameraMessage::Shake, &shake);
}

// For a visible blast of size 2, the level is 3 beyond 450 units, 2 beyond 150, and nearer than
// that 1, or 2 online. An unseen one starts at 4.
uint32_t EffectGenUtil::ExplosionDetail(const tpk::mt::Vector& position, float size) {
    const xgs::game::ViewDistance seen = SeenFrom(position, size);
    uint32_t level = 4;
    if (seen.visible) {
        level = GetOnlineReduction();
        if (seen.distance > 225.0f * size) {
            level = 3;
        } else if (seen.distance > 75.0f * size) {
            level = 2;
        }
    }
    // A big blast right by a camera would fill its screen with particles the
    // moment it turns: any camera near enough sets the level, in view or not.
    if (size > 1.5f) {
        // This result replaces the level above in both directions. At size 2, a camera within 10
        // units forces 4, while an unseen blast 15 units away drops from 4 to 2. Without cameras
        // the distance is the largest float and neither test holds.
        const float nearest = NearestCameraDistance(position);
        if (nearest < 5.0f * size) {
            level = 4;
        } else if (nearest < 10.0f * size) {
            level = 2;
        }
    }
    return level;
}

uint32_t EffectGenUtil::ImpactDetail(const tpk::mt::Vector& position, float radius) {
    const xgs::game::ViewDistance seen = SeenFrom(position, radius);
    // Unseen impacts answer 0 here, not the 4 of ExplosionDetail and SmokeDetail, so the levels
    // cannot be swapped between them.
    if (!seen.visible) return 0;
    if (seen.distance > 30.0f * radius) return 3;
    if (seen.distance > 10.0f * radius) return 2;
    return GetOnlineReduction();
}

bool EffectGenUtil::WithinCutOff(const tpk::mt::Vector& position, float radius, float cutScale) {
    const xgs::game::ViewDistance seen = SeenFrom(position, radius);
    // A distance exactly at the limit still counts as within.
    return seen.visible && !(seen.distance > radius * cutScale);
}

uint32_t EffectGenUtil::SmokeDetail(const tpk::mt::Vector& position, float radius) {
    // Distance plays no part for smoke; only visibility decides.
    return SeenFrom(position, radius).visible ? GetOnlineReduction() : 4u;
}

void InstallEffectGenUtil() {
    xgs::Application::ManagerHooks hooks;
    hooks.create = [] {
        // Any earlier instance goes first, so a repeated create starts with freshly opened
        // archives.
        EffectGenUtil::DestroyInstance();
        return EffectGenUtil::CreateInstance() != nullptr;
    };
    hooks.destroy = [] { EffectGenUtil::DestroyInstance(); };
    xgs::Application::SetManagerHooks("EffectGenUtil", hooks);
}
