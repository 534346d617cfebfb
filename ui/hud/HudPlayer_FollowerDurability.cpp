/*
 * Draws a small durability bar over the head of each member that the walk through the soldier's
 * followers yields. Read copies head positions and ratios as plain values and Step keeps them.
 * DrawOn projects each head with the camera's matrices into viewport pixels, draws a backing and a
 * coloured bar there, and notes in m_record what it drew.
 */
#include "ui/hud/HudPlayer_FollowerDurability.h"

#include <algorithm>
#include <cmath>

#include "framework/scene/SceneCamera.h"
#include "game/soldiers/SoldierBase.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/render/Context.h"

namespace {

using tpk::mt::Matrix;
using tpk::mt::Vector;

// 0.2 gives 0, 0.25 gives 1, and a full 1.0 gives 4, which is held to 3. A ratio that is not
// finite gives 0.
int32_t Quarter(float ratio) {
    if (!std::isfinite(ratio)) return 0;
    return std::clamp(static_cast<int32_t>(std::floor(ratio * 4.0f)), 0, 3);
}

}  // namespace

const float HudPlayer_FollowerDurability::kBackColour[4] = {0.0f, 0.0f, 0.0f, 0.5f};
// By quarter: red below 0.25, yellow below 0.5, and the same light blue for both upper quarters.
const float HudPlayer_FollowerDurability::kQuarterColours[4][4] = {
    {1.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f}, {0.5f, 0.5f, 1.0f, 1.0f}, {0.5f, 0.5f, 1.0f, 1.0f}};

float HudPlayer_FollowerDurability::BarLength(float ratio) {
    return std::isfinite(ratio) ? std::clamp(ratio, 0.0f, 1.0f) * kBarWidth : 0.0f;
}

const float (&HudPlayer_FollowerDurability::BarColour(float ratio))[4] { return kQuarterColours[Quarter(ratio)]; }

HudPlayer_FollowerDurability::Reading HudPlayer_FollowerDurability::Read(const SoldierBase* soldier) {
    Reading reading;
    if (!soldier) return reading;
    reading.alive = true;
    reading.shown = soldier->followerGauge;
    // A hidden gauge stops here, before the walk through the followers, so members stays empty.
    if (!reading.shown) return reading;
    std::vector<GameObjectBase*> order;
    Order(static_cast<GameObjectBase*>(const_cast<SoldierBase*>(soldier)), [](GameObjectBase* member) -> const std::list<GameObjectBase*>& {
        return member->GetFollowers();
    }, order);
    reading.members.reserve(order.size());
    for (const GameObjectBase* member : order) {
        Member m;
        const Vector p = member->GetPosition();
        m.head = {p.x, p.y + kHeadLift, p.z, 1.0f};
        const float ratio = member->durability / member->maxDurability;
        m.ratio = member->maxDurability > 0.0f && std::isfinite(ratio) ? ratio : 0.0f;
        reading.members.push_back(m);
    }
    return reading;
}

HudPlayer_FollowerDurability::HudPlayer_FollowerDurability(const InitParam& param)
    : HudBase(param), m_soldier(param.soldier) {
    SetDrawMode(HudDrawMode::Screen);
}

void HudPlayer_FollowerDurability::OnUpdate(const xgs::game::UpdateContext&) {
    xgs::game::SceneObjectHandle keep;
    Step(Read(m_soldier.Lock(keep)));
}

void HudPlayer_FollowerDurability::Draw(xgs::game::OverlayContext& context, const HudViewport& viewport) {
    xgl::gs::Context* gpu = context.GpuContext();
    const xgs::game::SceneCamera* camera = GetOwner();
    if (!gpu || !camera) return;
    const xgs::game::ViewRect& own = camera->GetRect();
    // The aspect comes from the camera's own rectangle, else from the viewport, else it is 1; each
    // height is tested before it divides.
    const float aspect = own.height > 0 ? static_cast<float>(own.width) / static_cast<float>(own.height)
                         : viewport.height > 0 ? static_cast<float>(viewport.width) / static_cast<float>(viewport.height)
                                               : 1.0f;
    Matrix projection;
    Matrix::PerspectiveFov(projection, camera->fov, aspect, camera->zNear, camera->zFar);
    DrawOn(*gpu, viewport, camera->GetViewMatrix(), projection);
}

void HudPlayer_FollowerDurability::DrawOn(xgl::gs::Context& context, const HudViewport& viewport, const Matrix& view,
                                          const Matrix& projection) {
    m_record.clear();
    if (!m_reading.alive || !m_reading.shown || m_reading.members.empty()) return;
    SetupDrawState(context, viewport);
    Matrix vp;
    Matrix::Multiply(vp, view, projection);
    const float w = static_cast<float>(viewport.width), h = static_cast<float>(viewport.height);
    for (const Member& member : m_reading.members) {
        const Vector p = Vector::Transform(member.head, vp);
        // Behind the camera (or in its plane) nothing is drawn.
        if (!(p.w > 0.0f)) continue;
        const float x = p.x / p.w, y = p.y / p.w, z = p.z / p.w;
        // Tested on the head's point alone: a bar whose centre leaves the view vanishes whole
        // instead of being cut at the edge. The negated form also skips a NaN, which fails every
        // comparison.
        if (!(std::fabs(x) <= 1.0f && std::fabs(y) <= 1.0f && z >= 0.0f && z <= 1.0f)) continue;
        const float sx = x * w / 2.0f + w / 2.0f;
        // Projected y points up and pixel y down, hence the minus: y = 0.5 at height 720 gives
        // -180 + 360 = 180, a quarter from the top.
        const float sy = -y * h / 2.0f + h / 2.0f;
        const Matrix at = {{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {sx, sy, z, 1.0f}}};
        const float back[4][3] = {{31.0f, -3.0f, 0.0f}, {-31.0f, -3.0f, 0.0f}, {31.0f, 3.0f, 0.0f}, {-31.0f, 3.0f, 0.0f}};
        const int32_t strip = static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleStrip);
        xgl::ren::DrawUtility::DrawPositionVertices(context, at, kBackColour, strip, back, 4);
        const float length = BarLength(member.ratio);
        // The bar is fixed at its left end, x = -30, and shrinks from the right; length 0 puts
        // both ends at -30 and covers nothing. The backing reaches one pixel further left, up and
        // down.
        const float right = length - 30.0f;
        const float bar[4][3] = {{right, -2.0f, 0.0f}, {-30.0f, -2.0f, 0.0f}, {right, 2.0f, 0.0f}, {-30.0f, 2.0f, 0.0f}};
        xgl::ren::DrawUtility::DrawPositionVertices(context, at, BarColour(member.ratio), strip, bar, 4);
        // Skipped members leave no entry, so an index into m_record is not an index into members.
        m_record.push_back({sx, sy, z, length, Quarter(member.ratio)});
    }
}
