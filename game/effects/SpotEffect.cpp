/*
 * Steps a marker on a spotted point and draws it as four rings held inside the screen. The
 * constructor fixes the colour and whether a target is followed; Update then beeps, moves the
 * world matrix and counts the steps. SafeUpdate copies position and step into the draw members,
 * which is what Render works from. Render finds the point's place on the screen, turns that back
 * into a world point and draws the rings there, sized by its depth.
 */
#include "game/effects/SpotEffect.h"

#include <algorithm>
#include <cmath>

#include "audio_media/sound/SoundController.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterRender.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/TeamManager.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

void PlayBeepThroughSound(const char16_t* preset) {
    if (audio::SoundController* sound = audio::SoundController::GetInstance()) sound->PlaySinglePresetSe(preset);
}

// Shared by every marker and never null, since SetBeepPlayer swaps a null for the default; Update
// calls it without a check.
SpotEffect::BeepPlayer g_beepPlayer = &PlayBeepThroughSound;

constexpr Vector kHostileColor{1.0f, 0.0f, 0.0f, 1.0f};
constexpr Vector kFriendlyColor{0.25f, 0.25f, 1.0f, 1.0f};
constexpr Vector kNeutralColor{1.0f, 1.0f, 1.0f, 1.0f};
// View depth of a point behind or at the camera: just in front of it.
constexpr float kNearestDepth = -0.01f;
// Beyond this a pushed-out coordinate is only its sign.
constexpr float kLargest = 1.0e30f;

Matrix TranslationOf(const Vector& point) {
    Matrix m = tpk::mt::kIdentityMatrix;
    m.SetRow(3, {point.x, point.y, point.z, 1.0f});
    return m;
}

// The colour by how the target's team stands to the spotter's; a side
// without a team counts as hostile.
Vector RelationColor(const tpk::ut::WeakPtr<xgs::game::SceneObject>& spotter,
                     const tpk::ut::WeakPtr<xgs::game::SceneObject>& target) {
    const LockedGameObject from = LockGameObject(spotter);
    const LockedGameObject to = LockGameObject(target);
    // The colour is neutral as soon as either object is gone, before any team is looked at.
    if (!from.object || !to.object) return kNeutralColor;
    const TeamID spotterTeam = from.object->GetTeam();
    const TeamID targetTeam = to.object->GetTeam();
    int32_t relation = kTeamHostile;
    if (spotterTeam != kNoTeam && targetTeam != kNoTeam) {
        const TeamManager* teams = TeamManager::GetInstance();
        relation = teams ? teams->GetRelation(targetTeam, spotterTeam) : kTeamNeutral;
    }
    if (relation == kTeamFriendly) return kFriendlyColor;
    if (relation == kTeamHostile) return kHostileColor;
    return kNeutralColor;
}

float Bounded(float v) {
    // NaN has to be caught first, because clamp would let it through. Infinity becomes 1e30, which
    // still scales back to the edge; left infinite, it would be multiplied by a factor of 0 and
    // give NaN.
    if (std::isnan(v)) return 0.0f;
    return std::clamp(v, -kLargest, kLargest);
}

}  // namespace

void SpotEffect::SetBeepPlayer(BeepPlayer player) { g_beepPlayer = player ? player : &PlayBeepThroughSound; }

SpotEffect::SpotEffect(InitParam& param)
    : SceneObject(param), m_spotter(param.m_spotter), m_target(param.m_target), m_offset(param.m_offset) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const EffectGenUtil* util = EffectGenUtil::GetInstance();
    m_texture.Setup(util ? util->GetTexture(kTexture) : xgl::gs::TextureFile(), nullptr);
    // Decided once. A marker whose target is already gone here stays where it was made, while one
    // that follows is removed when its target disappears.
    m_follows_target = !m_target.IsEmpty() && m_target.Lock();
    m_color = RelationColor(m_spotter, m_target);
    // Without a library object the marker still steps and beeps; the lines below need that object.
    if (!Create(effects::SceneCell(), GetWorld())) return;
    SetBitmask(kTranslucentBit);
    Library()->SetRenderCost(0.0f);
    // New to the library: nothing draws it yet.
    ApplyProperty(pal::occlusion::kOccluder, false);
    ApplyProperty(pal::occlusion::kMarker, true);
    sortBias = kSortBias;
}

void SpotEffect::Update(const xgs::game::UpdateContext&) {
    const uint32_t c = m_step_count;
    // The first test keeps the unsigned subtraction from wrapping. The span ends the series: 195 -
    // 15 = 180 is below 200, but 255 - 15 = 240 is not.
    if (c >= kFirstBeep && (c - kFirstBeep) % kBeepInterval == 0 && c - kFirstBeep < kBeepSpan)
        g_beepPlayer(kBeepPreset);
    if (m_follows_target) {
        const xgs::game::SceneObjectHandle target = m_target.Lock();
        if (!target) {
            Remove();
            return;
        }
        Matrix world;
        // The offset comes first, so it is turned and scaled by the target's matrix and the marker
        // swings round with the target.
        Matrix::Multiply(world, TranslationOf(m_offset), target->GetWorld());
        SetWorld(world);
    }
    // The test sees the count before the increment: 0 to 600 pass and 601 removes the marker.
    if (m_step_count++ > kLastStep) Remove();
}

void SpotEffect::SafeUpdate() {
    Matrix box = GetWorld();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) box.m[r][c] *= 2.0f;
    if (Library()) Object::SetMatrix(box);
    m_draw_position = GetWorld().GetRow(3);
    m_draw_step = m_step_count;
}

Vector SpotEffect::ScreenPoint(const Vector& position, const Matrix& view, const Matrix& projection) {
    Vector q = Vector::Transform({position.x, position.y, position.z, 1.0f}, view);
    // The view looks along -Z, so a point at or behind the camera is moved just in front of it.
    // Its x and y keep their signs, where dividing by a negative w would mirror them to the wrong
    // side.
    q.z = std::min(q.z, kNearestDepth);
    q.w = 1.0f;
    const Vector clip = Vector::Transform(q, projection);
    const float w = clip.w != 0.0f ? clip.w : 1.0f;
    float x = clip.x / w;
    float y = clip.y / w;
    // Behind the camera the projection would put the point anywhere; out to
    // the edge on its side is where the player should turn.
    if (!(clip.z / w > 0.0f)) {
        // Even a tiny offset lands beyond the edge: 0.001 becomes 10000. The negated test above
        // also sends a NaN depth this way.
        x *= kBehindPush;
        y *= kBehindPush;
    }
    x = Bounded(x);
    y = Bounded(y);
    // Both coordinates shrink by the same factor, which keeps the direction from the centre. (1.8,
    // 3.6) becomes (0.9, 1.8) here and (0.45, 0.9) below; the second scaling can only bring x
    // further in.
    if (std::fabs(x) > kScreenEdge) {
        const float k = kScreenEdge / std::fabs(x);
        x *= k;
        y *= k;
    }
    if (std::fabs(y) > kScreenEdge) {
        const float k = kScreenEdge / std::fabs(y);
        x *= k;
        y *= k;
    }
    return {x, y, 0.5f, 1.0f};
}

void SpotEffect::BuildRings(xgl::ren::ParticleRecord (&out)[kRings], uint32_t drawStep, float unit,
                            const Vector& color) {
    // One cycle every 16 steps: the rings shrink towards the point and
    // grow more opaque.
    const float cycle = static_cast<float>((16u - drawStep % 16u) % 16u) / 64.0f;
    for (uint32_t i = 0; i < kRings; ++i) {
        const float c = cycle + static_cast<float>(i) / 4.0f;
        xgl::ren::ParticleRecord& r = out[i];
        r = {};
        r.color[0] = color.x;
        r.color[1] = color.y;
        r.color[2] = color.z;
        r.color[3] = 1.0f - c;
        r.normal[2] = 1.0f;
        r.pad1 = 1.0f;
        r.angle = 0.0f;
        r.size = (1.0f + c) * unit;
    }
}

void SpotEffect::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase, const xgs::umbra::RenderSetting& setting) {
    const Vector screen = ScreenPoint(m_draw_position, setting.view, setting.projection);
    Matrix viewProjection, inverse;
    Matrix::Multiply(viewProjection, setting.view, setting.projection);
    // Both early returns come before the depth test is switched off, so they leave no changed
    // state behind.
    if (!Matrix::Inverse(inverse, viewProjection)) return;
    Vector at = Vector::Transform(screen, inverse);
    if (at.w == 0.0f) return;
    at = {at.x / at.w, at.y / at.w, at.z / at.w, 1.0f};
    const float depth = Vector::Transform(at, setting.view).z;
    const float unit = kRingScale * setting.zoomRatio * std::fabs(depth);
    xgl::ren::ParticleRecord rings[kRings];
    BuildRings(rings, m_draw_step, unit, m_color);
    xgl::ren::DrawUtility::SetStates(0, 1, 0);
    xgl::ren::DrawUtility::SetDepthTest(0);
    m_texture.Bind(context);
    xgl::ren::DrawUtility::DrawBillboards(context, TranslationOf(at), rings, kRings, 1);
    xgl::ren::DrawUtility::SetDepthTest(1);
}
