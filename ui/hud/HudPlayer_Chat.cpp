/*
 * Shows the fixed chat phrases of soldiers as balloons with a tail pointing at the speaker. A
 * message from the feed becomes an entry in m_balloons; Step ages the entries and records in
 * m_speakers, index for index, what drawing needs to know of each speaker. Draw then walks both
 * lists together, and each balloon is measured, placed, moved clear of those already drawn in the
 * frame, and drawn as nine patches, a tail and the text. Any change to one list's order must keep
 * the other in step.
 */
#include "ui/hud/HudPlayer_Chat.h"

#include <algorithm>
#include <cmath>

#include "framework/scene/SceneCamera.h"
#include "game/soldiers/SoldierBase.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "platform/gpu/Gpu.h"
#include "ui/framework/Base.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/UiResource.h"
#include "ui/hud/HudOnlineSkin.h"

namespace {

using tpk::mt::Matrix;
using tpk::mt::Vector;

constexpr float kBalloonWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kBalloonOutline[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kBalloonOutlineWidth = 1.5f;
constexpr float kTailGap = 7.0f;
constexpr float kTailBase = 8.0f;
constexpr float kTailLength = 30.0f;

struct TailPoint {
    float x = 0.0f, y = 0.0f;
};

// The point of segment a-b closest to p and its distance.
TailPoint ClosestOnEdge(TailPoint a, TailPoint b, TailPoint p, float& distance) {
    // Projects p onto the edge and limits the result to its ends. For a (0, 0), b (0, 40) and p
    // (-50, 10), t is 0.25, the point (0, 10) and the distance 50. An edge without length gives a,
    // and a t that is not finite becomes 0, because clamp would let a NaN through.
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    float t = length2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0f;
    t = std::clamp(std::isfinite(t) ? t : 0.0f, 0.0f, 1.0f);
    const TailPoint c{a.x + t * dx, a.y + t * dy};
    distance = std::hypot(p.x - c.x, p.y - c.y);
    return c;
}

SoldierBase* LockSpeaker(const tpk::ut::WeakPtr<xgs::game::SceneObject>& weak, xgs::game::SceneObjectHandle& keep) {
    keep = weak.Lock();
    return keep ? dynamic_cast<SoldierBase*>(keep.Get()) : nullptr;
}

}  // namespace

HudPlayer_Chat::HudPlayer_Chat(const InitParam& param) : MultiPlayHud_Base(param) {
    LoadOnlineHudTextures({{kSlotTextures[0], &m_textures[0]},
                           {kSlotTextures[1], &m_textures[1]},
                           {kSlotTextures[2], &m_textures[2]},
                           {kSlotTextures[3], &m_textures[3]}},
                          "HudPlayer_Chat");
    m_samplerMade = ui::CreateIconSampler(m_sampler);
    // Joined last, once textures and sampler are in place; the destructor leaves the feed so that
    // it keeps no pointer to a dead widget.
    HudChatFeed::AddListener(this);
}

HudPlayer_Chat::~HudPlayer_Chat() { HudChatFeed::RemoveListener(this); }

void HudPlayer_Chat::AddMessage(const HudChatMessage& message) {
    if (message.userText) return;
    xgs::game::SceneObjectHandle speaker = message.speaker.Lock();
    if (!speaker) return;
    // A speaker has at most one balloon: a new phrase replaces the old one, starts its age afresh
    // and goes to the end of the list. Entries whose speaker is gone lock to null and cannot match
    // here.
    for (auto it = m_balloons.begin(); it != m_balloons.end(); ++it) {
        if (it->speaker.Lock().Get() == speaker.Get()) {
            m_balloons.erase(it);
            break;
        }
    }
    xgs::game::SceneObjectHandle own;
    SoldierBase* soldier = m_soldier.Lock(own);
    HudChatEntry entry;
    // 0 marks the widget's own soldier, 1 anybody else, also when the own soldier is gone. Both
    // sides are compared as SceneObject pointers.
    entry.other = soldier && static_cast<xgs::game::SceneObject*>(soldier) == speaker.Get() ? 0 : 1;
    entry.speaker = message.speaker;
    entry.text = message.text;
    m_balloons.push_back(std::move(entry));
}

void HudPlayer_Chat::OnUpdate(const xgs::game::UpdateContext& context) { Step(context.elapsed); }

void HudPlayer_Chat::Step(float elapsed) {
    for (HudChatEntry& entry : m_balloons) {
        entry.age += elapsed;
        if (entry.speaker.StrongCount() == 0 || entry.age > kLifeSeconds) entry.expired = true;
    }
    // Expired entries go before the snapshot is built, so the two lists start out equally long.
    m_balloons.remove_if([](const HudChatEntry& entry) { return entry.expired; });

    m_speakers.clear();
    xgs::game::SceneObjectHandle ownKeep;
    SoldierBase* own = m_soldier.Lock(ownKeep);
    for (const HudChatEntry& entry : m_balloons) {
        Speaker s;
        xgs::game::SceneObjectHandle keep;
        SoldierBase* speaker = LockSpeaker(entry.speaker, keep);
        int32_t soldierClass = -1;
        std::u16string name;
        // Only the slot is used, to pick the balloon's texture. It stays -1 for an online soldier
        // without a player record, and the balloon is then not drawn.
        if (speaker && own) GetPlayerLabel(entry.speaker, s.slot, soldierClass, name);
        s.drawn = speaker && own && s.slot >= 0;
        if (s.drawn) {
            const Vector p = speaker->GetPosition();
            s.feet = {p.x, p.y, p.z, 1.0f};
            s.head = {p.x, p.y + kHeadLift, p.z, 1.0f};
            s.down = speaker->durability <= 0.0f;
            // The null test comes first because two soldiers on foot both have a null vehicle and
            // would otherwise pass as riding together.
            if (entry.other && speaker->LiveVehicle() && speaker->LiveVehicle() == own->LiveVehicle()) {
                std::u16string seat;
                s.seat = GetVehicleSeatLabel(entry.speaker, tpk::ut::WeakPtr<xgs::game::SceneObject>(ownKeep), seat);
            }
        }
        // Pushed even when not drawn; skipping it would shift all later speakers onto the wrong
        // balloons.
        m_speakers.push_back(s);
    }
}

HudPlayer_Chat::Placement HudPlayer_Chat::Place(bool other, const Speaker& speaker, const float (&head)[2],
                                                const float (&feet)[2], float tw, float th,
                                                const HudViewport& viewport, float windowWidth, float windowHeight) {
    Placement out;
    // A speaker in the viewer's own vehicle gets a fixed row at the left by seat number instead of
    // a place in the world. In a 1920 x 1080 window seat 2 has its target at (300, 540) and its
    // balloon at x 500; at 1280 x 720 the target is (200, 360) and the balloon at x 400, as the
    // 200 pixel offset does not scale. This place skips the clamp below.
    if (other && speaker.seat >= 0) {
        out.targetX = 300.0f * windowWidth / 1920.0f;
        out.targetY = static_cast<float>(speaker.seat) * 110.0f * windowHeight / 1080.0f + 320.0f * windowHeight / 1080.0f;
        out.x = out.targetX + 200.0f;
        out.y = out.targetY;
        return out;
    }
    out.targetX = head[0];
    out.targetY = head[1];
    out.y = head[1] + 110.0f;
    if (!other) {
        out.x = head[0] + 200.0f;
        out.targetY = head[1] + 140.0f;
        if (speaker.down) {
            out.targetX = feet[0];
            out.targetY = feet[1];
        }
    } else {
        // The balloon goes to the side with more room. In a window 1920 wide, with text 200 wide,
        // a head at x 1500 puts it at 1500 - 500 = 1000, while a head at 400 puts it at 600.
        out.x = head[0] > windowWidth / 2.0f ? head[0] - (1.5f * tw + 200.0f) : head[0] + 200.0f;
        if (speaker.down) {
            out.targetX = feet[0];
            out.targetY = feet[1];
        }
    }
    const float cx = static_cast<float>(viewport.width) / 2.0f, cy = static_cast<float>(viewport.height) / 2.0f;
    // The clamp works on a point three quarters of the text size in from the corner, measured from
    // the viewport's centre. When it lies too far out, both coordinates are divided by the same
    // factor, so it slides straight towards the centre: at twice the allowed width, x and y are
    // both halved. The height test then uses the already reduced y.
    float ax = out.x + 0.75f * tw - cx, ay = out.y + 0.75f * th - cy;
    const float halfW = kClampHalf * static_cast<float>(viewport.width);
    const float halfH = kClampHalf * static_cast<float>(viewport.height);
    // A viewport without size gives factor 0, which skips the division.
    const float f = halfW > 0.0f ? std::fabs(ax) / halfW : 0.0f;
    if (f > 1.0f) {
        ax /= f;
        ay /= f;
    }
    const float g = halfH > 0.0f ? std::fabs(ay) / halfH : 0.0f;
    if (g > 1.0f) {
        ax /= g;
        ay /= g;
    }
    out.x = cx + ax - 0.75f * tw;
    out.y = cy + ay - 0.75f * th;
    return out;
}

void HudPlayer_Chat::Draw(xgs::game::OverlayContext& context, const HudViewport& viewport) {
    // Cleared before the early return, so no rectangle from an earlier frame pushes balloons
    // aside.
    m_labels.Clear();
    xgl::gs::Context* gpu = context.GpuContext();
    if (!gpu || !GetOwner()) return;
    size_t i = 0;
    for (const HudChatEntry& entry : m_balloons) {
        // Guards the index should the list have grown since the last Step.
        if (i >= m_speakers.size()) break;
        const Speaker& speaker = m_speakers[i++];
        if (speaker.drawn) DrawBalloon(*gpu, viewport, entry, speaker);
    }
}

void HudPlayer_Chat::DrawBalloon(xgl::gs::Context& context, const HudViewport& viewport, const HudChatEntry& entry,
                                 const Speaker& speaker) {
    xgl::Font* font = UiResource::CurrentFont();
    if (!font) return;
    // The outline is set before measuring so that the size is taken with the same font settings as
    // the drawing; box, text and wrapping must match the draw call below too.
    font->SetBorder(xgl::Font::kMaterialBordered, kBalloonOutline, kBalloonOutlineWidth);
    ui::TextDrawParam text;
    text.context = &context;
    text.font = font;
    text.scale = kTextScale;
    text.letterSpacing = 1.0f;
    font->SetScale(kTextScale, kTextScale);
    const ui::TextRect box{0.0f, 0.0f, kWrapWidth, 0.0f};
    const Vector size = ui::MeasureTaggedText(text, box, entry.text.c_str(), true);
    const float tw = size.x, th = size.y;

    const Vector head = HudProjectToScreen(speaker.head, *GetOwner(), viewport);
    const Vector feet = HudProjectToScreen(speaker.feet, *GetOwner(), viewport);
    const ui::ScreenSize window = ui::GetScreenSize();
    const Placement at = Place(entry.other != 0, speaker, {head.x, head.y}, {feet.x, feet.y}, tw, th, viewport,
                               static_cast<float>(window.width), static_cast<float>(window.height));

    HudLabelRects::Rect rect{at.x, at.y - kEdgeY, tw, th + 2.0f * kEdgeY};
    m_labels.AvoidOverlap(rect, static_cast<float>(window.height));
    m_labels.Add(rect);
    // Taken after AvoidOverlap, so patches, tail and text all move with the shifted rectangle.
    const TailPoint o{rect.x, rect.y - kEdgeY};
    World() = tpk::mt::kIdentityMatrix;
    const Vector origin = ScreenToHud({o.x, o.y, kDepth, 1.0f}, viewport);
    // Puts the widget's origin at this corner; everything below is given relative to it. It must
    // precede SetupDrawState, which reads the world matrix.
    World().SetRow(3, {origin.x, origin.y, origin.z, 1.0f});
    SetupDrawState(context, viewport);

    // There are four textures, so slots above 3 share the last one.
    const int32_t slot = std::clamp(speaker.slot, 0, 3);
    const xgl::gs::TextureFile& texture = m_textures[slot];
    const xgl::gs::SamplerState* sampler = m_samplerMade ? &m_sampler : nullptr;
    const float ex = kEdgeX, ey = kEdgeY;
    // Nine patches around the text: the corners keep their size, while the middle row and column
    // stretch to th and tw. The rows run from -ey to 0, 0 to th and th to th + ey.
    const float rows[3][2] = {{-ey, ey}, {0.0f, th}, {th, ey}};          // y, height
    const float columns[3][2] = {{-ex, ex}, {0.0f, tw}, {tw, ex}};       // x, width
    const float us[3] = {0.0f, 0.333333f, 0.666666f};
    const float vs[3] = {0.0f, 0.29f, 0.666667f};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const float corners[4] = {columns[c][0], rows[r][0], columns[c][0] + columns[c][1], rows[r][0] + rows[r][1]};
            const float uv[4] = {us[c], vs[r], us[c] + 0.333333f, vs[r] + 0.29f};
            DrawOnlineHudQuad(context, sampler, texture, GetWorld(), kBalloonWhite, corners, uv);
        }
    }

    // The tail from the edge nearest the target, 7 pixels out from the text.
    const TailPoint target{at.targetX, at.targetY};
    // Left, bottom, right and top, so odd indices are the horizontal edges. With o (100, 100),
    // text 200 x 40 and target (150, 300), the bottom edge at y 147 wins with the point (150,
    // 147), 153 away.
    const TailPoint edges[4][2] = {{{o.x - kTailGap, o.y}, {o.x - kTailGap, o.y + th}},
                               {{o.x, o.y + th + kTailGap}, {o.x + tw, o.y + th + kTailGap}},
                               {{o.x + tw + kTailGap, o.y + th}, {o.x + tw + kTailGap, o.y}},
                               {{o.x + tw, o.y - kTailGap}, {o.x, o.y - kTailGap}}};
    int best = 0;
    float bestDistance = 0.0f;
    TailPoint nearest{};
    for (int e = 0; e < 4; ++e) {
        float d = 0.0f;
        const TailPoint c = ClosestOnEdge(edges[e][0], edges[e][1], target, d);
        // Strictly less, so on a tie the earlier edge stays.
        if (e == 0 || d < bestDistance) {
            best = e;
            bestDistance = d;
            nearest = c;
        }
    }
    const bool horizontal = best == 1 || best == 3;
    const float along = horizontal ? nearest.x : nearest.y;
    const float low = horizontal ? o.x : o.y;
    const float high = horizontal ? o.x + tw : o.y + th;
    float a = along - kTailBase / 2.0f, b = along + kTailBase / 2.0f;
    // Keeps the base within the text's extent near a corner. On an edge from 100 to 300, along 102
    // gives 100 to 110 and along 298 gives 290 to 300, slightly wider than the usual 8.
    if (a < low) {
        a = low;
        b = along + kTailBase;
    }
    if (b > high) {
        a = a - kTailBase / 2.0f;
        b = high;
    }
    const TailPoint e1 = horizontal ? TailPoint{a, nearest.y} : TailPoint{nearest.x, a};
    const TailPoint e2 = horizontal ? TailPoint{b, nearest.y} : TailPoint{nearest.x, b};
    const float dx = target.x - nearest.x, dy = target.y - nearest.y;
    const float length = std::hypot(dx, dy);
    // The tail has a fixed length towards the target whatever the distance: in the example above
    // the tip is (150, 177). A target exactly on the edge has no direction, so the tip falls on
    // the base and nothing visible is drawn.
    const TailPoint tip = length > 0.0f ? TailPoint{nearest.x + kTailLength * dx / length, nearest.y + kTailLength * dy / length}
                                    : nearest;
    // All tail vertices share one texture coordinate, inside the left middle patch, so the tail
    // takes a single colour from the balloon's own texture.
    const float tu = 1.0f / 12.0f, tv = 25.0f / 48.0f;
    // The same triangle in both windings, since which side faces the camera depends on the edge
    // chosen.
    const float tail[6][5] = {{e1.x - o.x, e1.y - o.y, 0.0f, tu, tv},   {e2.x - o.x, e2.y - o.y, 0.0f, tu, tv},
                              {tip.x - o.x, tip.y - o.y, 0.0f, tu, tv}, {e2.x - o.x, e2.y - o.y, 0.0f, tu, tv},
                              {e1.x - o.x, e1.y - o.y, 0.0f, tu, tv},   {tip.x - o.x, tip.y - o.y, 0.0f, tu, tv}};
    const int32_t list = static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleList);
    if (texture.Handle() && sampler) {
        xgl::ren::DrawUtility::SetColorTexture(context, *sampler, texture);
        xgl::ren::DrawUtility::DrawTexturedVertices(context, GetWorld(), kBalloonWhite, list, tail, 6);
    }

    Matrix view;
    // World first, then view: the text is laid out from the box's origin and needs the balloon's
    // position in its matrix.
    Matrix::Multiply(view, GetWorld(), GetViewMatrix(viewport));
    font->BeginDraw(context, view, GetProjection(viewport));
    // SetupDrawState has cleared the outline since the measuring, so it is set again.
    font->SetBorder(xgl::Font::kMaterialBordered, kBalloonOutline, kBalloonOutlineWidth);
    ui::DrawTaggedText(text, box, entry.text.c_str(), true);
    font->EndDraw(context);
    // The font is shared, so the outline is taken off for whatever draws text next.
    font->SetBorder(xgl::Font::kMaterialPlain, kBalloonOutline, 0.0f);
}
