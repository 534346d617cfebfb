/*
 * Draws what surrounds the soldier as a flat map that turns with his heading. OnUpdate has Read
 * gather world positions into m_scratch, and Step keeps them in m_reading and ages the pings that
 * OnMessage queued. DrawOn first builds the heading matrices that its helpers share, then draws
 * blips, icons and point pings, whose positions RadarOffset holds within range. Strips and the
 * area outline may reach beyond the range, so they come after DrawClipCircle has set the stencil.
 * Each helper also adds what it drew to m_record.
 */
#include "ui/hud/HudPlayer_Rader.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/scene/System.h"
#include "game/objects/DropItemManager.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/MoveAreaManager.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/SoldierBase.h"
#include "game/vehicles/VehicleBase.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/model/ModelResource.h"
#include "graphics/render/Context.h"
#include "ui/framework/Base.h"
#include "ui/framework/UiClip.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/hud/HudLabels.h"
#include "ui/hud/HudPlayer_DurabilityGauge.h"

namespace {

namespace gpu = pal::gpu;
using tpk::mt::Matrix;
using tpk::mt::Vector;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kClipColour[4] = {1.0f, 0.0f, 0.0f, 0.0f};
constexpr float kOutlineColour[4] = {1.0f, 0.0f, 0.0f, 1.0f};
// Texture cells of "Radar_item.dds" are a quarter of the texture wide.
constexpr float kCell = 0.25f;

int32_t Topology(gpu::PrimitiveTopology t) { return static_cast<int32_t>(t); }

// Rows (c, s), (-s, c) with the translation (x, y): a turn by `angle` in the
// widget's plane, then the move.
Matrix Turn(float angle, float x = 0.0f, float y = 0.0f) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {{{c, s, 0.0f, 0.0f}, {-s, c, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {x, y, 0.0f, 1.0f}}};
}

// Points are row vectors, so a acts first and b second; swapping them would turn a blip around the
// wrong centre.
Matrix Then(const Matrix& a, const Matrix& b) {
    Matrix out;
    Matrix::Multiply(out, a, b);
    return out;
}

// w is not tested, since positions and directions are used here by their first three parts.
bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void CopyColour(const float (&from)[4], float (&to)[4]) { std::copy(std::begin(from), std::end(from), to); }

void CopyColour(const Vector& from, float (&to)[4]) {
    to[0] = from.x;
    to[1] = from.y;
    to[2] = from.z;
    to[3] = from.w;
}

// Collects the positions of the objects a team walk hands over.
class PositionCollector : public TeamManager::EnumCallback {
public:
    explicit PositionCollector(std::vector<Vector>& out) : m_out(out) {}
    // The position is copied during the walk, so no reference to the object remains afterwards.
    void Invoke(GameObjectBase* object) override {
        if (object) m_out.push_back(object->GetPosition());
    }

private:
    std::vector<Vector>& m_out;
};

// The other players' soldiers of the players' team.
class IconCollector : public TeamManager::EnumCallback {
public:
    IconCollector(const SoldierBase* self, std::vector<HudPlayer_Rader::Icon>& out) : m_self(self), m_out(out) {}
    void Invoke(GameObjectBase* object) override {
        auto* soldier = dynamic_cast<SoldierBase*>(object);
        // The viewer is left out because the map is centred on him, and objects that are not
        // soldiers are passed over.
        if (!soldier || soldier == m_self) return;
        HudPlayer_Rader::Icon icon;
        icon.position = soldier->GetPosition();
        std::u16string name;
        GetPlayerLabel(tpk::ut::WeakPtr<xgs::game::SceneObject>(soldier->LockSelf()), icon.slot, icon.soldierClass,
                       name);
        m_out.push_back(icon);
    }

private:
    const SoldierBase* m_self;
    std::vector<HudPlayer_Rader::Icon>& m_out;
};

}  // namespace

// Rows are indexed by the same numbers as Reading::lists, and DrawOn pairs the two by that index,
// so a new list needs its row here.
const float HudPlayer_Rader::kListColours[kListCount][4] = {
    {1.0f, 1.0f, 1.0f, 1.0f},   // civilians: white
    {0.0f, 1.0f, 0.0f, 1.0f},   // dropped items: green
    {0.0f, 0.75f, 1.0f, 1.0f},  // friendly units: sky blue
    {1.0f, 0.0f, 0.0f, 1.0f},   // hostiles: red
    {1.0f, 1.0f, 0.0f, 1.0f},   // vehicles: yellow
};
const float HudPlayer_Rader::kSlotColours[4][4] = {
    {1.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}};
// A player soldier without a slot (not bound to a player) has no slot colour.
const float HudPlayer_Rader::kUnknownSlotColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// The offset is viewer minus target, so the signs are reversed: with the viewer at the origin, a
// target at z +10 gives a y of -10 kScale. Height is left out of the distance and comes back in h
// alone, held to kHeightLimit either way.
HudPlayer_Rader::Offset HudPlayer_Rader::RadarOffset(const Vector& p, const Vector& q, bool clamp) {
    Offset out;
    float dx = q.x - p.x, dz = q.z - p.z;
    const float dy = q.y - p.y;
    const float r = std::sqrt(dx * dx + dz * dz);
    // Both parts shrink by the same factor, which keeps the direction: a target at twice kRange
    // lands on the rim, flagged as out of range. Callers that need true positions pass clamp as
    // false.
    if (clamp && r > kRange) {
        dx *= kRange / r;
        dz *= kRange / r;
        out.outOfRange = true;
    }
    out.x = dx * kScale;
    out.y = dz * kScale;
    out.h = std::clamp(dy * kHeightScale, -kHeightLimit, kHeightLimit);
    // A point that is no number lands on the centre rather than anywhere.
    if (!std::isfinite(out.x) || !std::isfinite(out.y)) out.x = out.y = 0.0f;
    // std::clamp hands back a value that is no number unchanged, so h needs its own test.
    if (!std::isfinite(out.h)) out.h = 0.0f;
    return out;
}

// Near the vertical, the flat part of forward is too short to give a steady heading, so the up
// vector stands in. Looking down, up leans ahead and is used as it is; looking up, it leans back
// and is negated. Forward (0, -1, 0) with up (0, 0, 1) gives yaw 0, the same as level sight along
// +z.
float HudPlayer_Rader::RadarYaw(const Vector& forward, const Vector& up) {
    const float flat = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    const float pitch = -std::atan2(forward.y, flat);
    if (pitch > kPitchLimit) return std::atan2(up.x, up.z);
    if (pitch < -kPitchLimit) return std::atan2(-up.x, -up.z);
    return std::atan2(forward.x, forward.z);
}

float HudPlayer_Rader::StripAngle(const Vector& from, const Vector& to) {
    // Ends that are equal have no direction, so a fixed quarter turn is returned; DrawStrip pairs
    // it with the opposite angle for the other end.
    if (from.x == to.x && from.y == to.y && from.z == to.z) return kPi / 2.0f;
    return std::atan2(from.x - to.x, from.z - to.z);
}

// Fills a reading that the caller keeps, so the lists hold on to their memory between updates.
// They are emptied before the null test, so a lost soldier leaves no old blips behind.
void HudPlayer_Rader::Read(SoldierBase* soldier, Reading& out) {
    out.alive = false;
    for (std::vector<Vector>& list : out.lists) list.clear();
    out.icons.clear();
    out.hasArea = false;
    if (!soldier) return;
    out.alive = true;
    const Matrix& world = soldier->GetWorld();
    // Row 3 of a world matrix is the position, row 2 the forward and row 1 the up direction.
    out.position = world.GetRow(3);
    out.forward = world.GetRow(2);
    out.up = world.GetRow(1);
    // A rider looks where his seat faces, so both directions come from the seat; the position
    // remains the soldier's own.
    if (soldier->LiveVehicle()) {
        if (const VehicleSeat* seat = soldier->LiveSeat()) {
            out.forward = seat->world.GetRow(2);
            out.up = seat->world.GetRow(1);
        }
    }
    const int32_t player = soldier->playerIndex >= 0 ? soldier->playerIndex : soldier->GetPlayerIndex();
    // These values stand for a soldier who is not a local player, and for the case without game
    // data.
    out.radarOn = true;
    out.uiSize = 0;
    out.modeKind = 0;
    if (GameDataMgr* data = GameDataMgr::GetInstance()) {
        // Only the local players have a switch and an option; others see theirs.
        if (player >= 0 && player < 2) {
            out.radarOn = data->Progress().versusRadar[player] != 0;
            out.uiSize = data->Options().players[player].uiSize;
        }
        out.modeKind = data->GetCurrentModeType();
    }
    // Clearing keeps the capacity, so this allocates on the first use of a reading and costs
    // nothing later.
    for (std::vector<Vector>& list : out.lists) list.reserve(kReserved);

    // The mode decides list by list; a list that is not shown stays empty, and the drawing needs
    // no test of its own.
    const auto shown = [&](int32_t list) { return ListShown(list, out.modeKind); };
    if (TeamManager* teams = TeamManager::GetInstance()) {
        PositionCollector civilians(out.lists[kCivilians]);
        PositionCollector friends(out.lists[kFriends]);
        PositionCollector hostiles(out.lists[kHostiles]);
        PositionCollector vehicles(out.lists[kVehicles]);
        if (shown(kCivilians)) teams->EnumerateTeam(kCiviliansTeam, civilians);
        if (shown(kFriends)) teams->EnumerateTeam(kFriendsTeam, friends);
        // Hostility is judged from the soldier's own team, so without a valid team this list stays
        // empty while the others are still filled.
        if (shown(kHostiles) && TeamManager::IsValidTeam(soldier->team)) teams->EnumerateHostiles(soldier->team, hostiles);
        if (shown(kVehicles)) teams->EnumerateTeam(kVehiclesTeam, vehicles);
        if (shown(kPlayerIcons)) {
            IconCollector icons(soldier, out.icons);
            teams->EnumerateTeam(kPlayersTeam, icons);
        }
    }
    if (shown(kItems)) {
        if (DropItemManager* items = DropItemManager::GetInstance()) {
            // Drops come from their own manager rather than a team walk, and empty handles among
            // them are skipped.
            for (const DropItemManager::UnitHandle& unit : items->GetDrops())
                if (unit) out.lists[kItems].push_back(unit->world.GetRow(3));
        }
    }
    if (MoveAreaManager* area = MoveAreaManager::GetInstance()) {
        out.areaMin = area->boxMin;
        out.areaMax = area->boxMax;
        out.hasArea = true;
    }
}

HudPlayer_Rader::HudPlayer_Rader(const InitParam& param) : HudBase(param), m_soldier(param.soldier) {
    SetDrawMode(HudDrawMode::Perspective);
    // Chosen once from the number of local players when the widget is made; DrawOn scales it by
    // the size option on each draw.
    m_depth = GetGameData().GetLocalPlayerCount() > 1 ? kDepthTwoPlayers : kDepth;
    m_model.Load(kFile, u"HudPlayer_Rader");
    tpm::res::ResourceArchive archive;
    if (archive.Open(kTextureArchive)) {
        for (auto [name, texture] : {std::pair{kBlipTexture, &m_blipTexture}, std::pair{kPointTexture, &m_pointTexture},
                                     std::pair{kAreaTexture, &m_areaTexture}}) {
            // The cast gives null both for a name that is not found and for a resource of another
            // type, so one test covers both. The texture then stays without a handle and DrawQuad
            // draws plain squares in its place.
            auto* found = dynamic_cast<tpm::res::TextureResource*>(archive.FindResource(u"Texture", name));
            if (found)
                *texture = found->texture;
            else
                tpk::DebugPrint(u"HudPlayer_Rader( no texture : %ls )\n", name);
        }
    } else {
        tpk::DebugPrint(u"HudPlayer_Rader( archive not found : %ls )\n", kTextureArchive);
    }
    m_samplerMade = ui::CreateIconSampler(m_sampler);
    m_pings.reserve(16);
    m_record.reserve(kReserved);
}

bool HudPlayer_Rader::HasTextures() const {
    return m_blipTexture.Handle() && m_pointTexture.Handle() && m_areaTexture.Handle();
}

// The result tells whether the code was a ping, not whether the ping was kept: a rejected one
// still returns true.
bool HudPlayer_Rader::OnMessage(uint32_t code, void* data) {
    if (code != kPingMessage) return false;
    if (!data) {
        tpk::DebugPrint("HudPlayer_Rader( ping without its record : ignored )\n");
        return true;
    }
    // The code is all that tells what data points to, so whoever sends kPingMessage must pass a
    // HudPingInfo. The record is copied into the list below and need not outlive the call.
    const HudPingInfo& ping = *static_cast<const HudPingInfo*>(data);
    if (!Finite(ping.position) || !Finite(ping.vector) || !std::isfinite(ping.size)) {
        tpk::DebugPrint("HudPlayer_Rader( ping at a point that is no number : ignored )\n");
        return true;
    }
    // New pings go to the back, so the front is the oldest. Removing it first keeps the list at
    // kMaxPings or fewer.
    if (m_pings.size() >= kMaxPings) {
        tpk::DebugPrint("HudPlayer_Rader( more than %zu pings : the oldest goes )\n", kMaxPings);
        m_pings.erase(m_pings.begin());
    }
    m_pings.push_back(ping);
    return true;
}

void HudPlayer_Rader::OnUpdate(const xgs::game::UpdateContext&) {
    xgs::game::SceneObjectHandle keep;
    // The scratch reading is a member so that its lists keep their capacity from one update to the
    // next.
    Read(m_soldier.Lock(keep), m_scratch);
    const xgs::game::System* scene = xgs::game::System::GetInstance();
    // Without a scene system the game counts as running, and pings age.
    Step(m_scratch, scene && scene->IsPaused());
}

void HudPlayer_Rader::Step(const Reading& reading, bool paused) {
    // Stored before the pause test: in a pause the positions still follow the reading while the
    // pings hold their time.
    m_reading = reading;
    if (!reading.alive || paused) return;
    // Durations count steps, not seconds, for points and strips alike. A ping of 3 goes to 2, then
    // 1, and is removed on the third step.
    for (HudPingInfo& ping : m_pings) --ping.duration;
    // A ping that arrived with no time left goes too, rather than living
    // on below 0.
    std::erase_if(m_pings, [](const HudPingInfo& ping) { return ping.duration <= 0; });
}

void HudPlayer_Rader::Draw(xgs::game::OverlayContext& context, const HudViewport& viewport) {
    if (xgl::gs::Context* gpu = context.GpuContext()) DrawOn(*gpu, viewport);
}

void HudPlayer_Rader::DrawQuad(xgl::gs::Context& context, const xgl::gs::TextureFile& texture, const Matrix& world,
                               const float (&colour)[4], const float (&corners)[4], const float (&uv)[4]) {
    // corners {x0, y0, x1, y1} and uv {u0, v0, u1, v1}: (u0, v0) at (x0, y0).
    if (texture.Handle() && m_samplerMade) {
        // Each vertex is x, y, z, u, v. The order right, left, right, left makes the strip's two
        // triangles share the diagonal and fill the rectangle.
        const float quad[4][5] = {{corners[2], corners[1], 0.0f, uv[2], uv[1]},
                                  {corners[0], corners[1], 0.0f, uv[0], uv[1]},
                                  {corners[2], corners[3], 0.0f, uv[2], uv[3]},
                                  {corners[0], corners[3], 0.0f, uv[0], uv[3]}};
        xgl::ren::DrawUtility::SetColorTexture(context, m_sampler, texture);
        xgl::ren::DrawUtility::DrawTexturedVertices(context, world, colour, Topology(gpu::PrimitiveTopology::TriangleStrip),
                                                    quad, 4);
        return;
    }
    // Without its texture the piece still shows, as a plain square.
    const float quad[4][3] = {{corners[2], corners[1], 0.0f},
                              {corners[0], corners[1], 0.0f},
                              {corners[2], corners[3], 0.0f},
                              {corners[0], corners[3], 0.0f}};
    xgl::ren::DrawUtility::DrawPositionVertices(context, world, colour, Topology(gpu::PrimitiveTopology::TriangleStrip),
                                                quad, 4);
}

void HudPlayer_Rader::DrawLine(xgl::gs::Context& context, const Matrix& world, const float (&colour)[4],
                               const float (*points)[3], uint32_t count) {
    // In a line list each pair of points is a separate line, so count must be even and a shared
    // corner is given twice.
    xgl::ren::DrawUtility::DrawPositionVertices(context, world, colour, Topology(gpu::PrimitiveTopology::LineList),
                                                points, count);
}

void HudPlayer_Rader::DrawOn(xgl::gs::Context& context, const HudViewport& viewport) {
    // Emptied before the test, so the record reads empty while the radar is off.
    m_record.clear();
    if (!m_reading.alive || !m_reading.radarOn) return;
    const float depth = m_depth * HudPlayer_DurabilityGauge::DepthFactor(m_reading.uiSize);
    m_drawnDepth = depth;
    const ui::ScreenSize window = ui::GetScreenSize();
    const float sw = static_cast<float>(window.width) / 1920.0f;
    const float sh = static_cast<float>(window.height) / 1080.0f;
    // The inset is measured from the right and top edges of this player's viewport but scaled by
    // the whole window: in a 1280 x 720 window it is two thirds of kAnchorInset.
    const Vector p =
        ScreenToHud({static_cast<float>(viewport.width) - kAnchorInset * sw, kAnchorInset * sh, depth, 1.0f}, viewport);
    World() = {{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {p.x, p.y, p.z, 1.0f}}};
    SetupDrawState(context, viewport);

    // The turn brings whatever lies ahead onto negative y. Facing +x the yaw is pi / 2, and a
    // target 10 ahead has the offset (-10, 0) times kScale, which turns into (0, -10) times
    // kScale. The helpers below read these members, so they must be set first.
    m_drawnYaw = RadarYaw(m_reading.forward, m_reading.up);
    m_turn = Turn(m_drawnYaw);
    m_turnCentre = Then(m_turn, Turn(0.0f, kCentreX, kCentreY));

    const Matrix root = {{{kFrameScale, 0.0f, 0.0f, 0.0f},
                          {0.0f, kFrameScale, 0.0f, 0.0f},
                          {0.0f, 0.0f, kFrameScale, 0.0f},
                          {0.0f, 0.0f, 0.0f, 1.0f}}};
    m_model.Draw(context, root);
    // The frame model leaves its own states behind.
    xgl::ren::DrawUtility::SetStates(0, 1, 0);

    m_clipping = false;
    // Lists are drawn in index order with the icons after them, so vehicles come after hostiles
    // and the other players last.
    for (int32_t list = 0; list < kListCount; ++list) DrawBlips(context, m_reading.lists[list], kListColours[list]);
    DrawIcons(context);
    for (const HudPingInfo& ping : m_pings)
        if (ping.active == 1) DrawPoint(context, ping);
    // From here on drawing is cut to the circle. Point pings with active 1 were drawn before it,
    // strips with active 0 follow, and a ping with another value ages without being drawn.
    DrawClipCircle(context);
    for (const HudPingInfo& ping : m_pings)
        if (ping.active == 0) DrawStrip(context, ping);
    DrawOutline(context);
    xgl::gs::RenderState& state = context.State();
    // The stencil test is switched off again, or whatever is drawn next with this context would be
    // cut by the circle as well.
    state.depthStencil.StencilEnable = 0;
    state.dirty |= xgl::gs::kDirtyDepthStencil;
    m_clipping = false;
}

void HudPlayer_Rader::DrawBlips(xgl::gs::Context& context, const std::vector<Vector>& positions,
                                const float (&colour)[4]) {
    for (const Vector& position : positions) {
        const Offset o = RadarOffset(position, m_reading.position, true);
        // The angle turns the quad's y0 edge outward from the centre. The centre is tested apart
        // because an o.y of 0 negates to -0, for which atan2 gives pi and would stand the blip on
        // its head.
        const float a = o.x == 0.0f && o.y == 0.0f ? 0.0f : std::atan2(o.x, -o.y);
        Matrix m = Then(Turn(a, o.x, o.y), m_turnCentre);
        const float x = m.m[3][0], ground = m.m[3][1];
        // Height is added after the turn, so it shifts the blip along the widget's y axis whatever
        // the heading; added before, it would swing round with the map.
        m.m[3][1] += o.h;
        // In range: cell (0, 0), v 0 at the edge away from the centre; out of
        // range: cell (1, 0) upside down.
        static constexpr float kInRange[4] = {0.0f, 0.0f, kCell, kCell};
        static constexpr float kOutside[4] = {kCell, kCell, 2.0f * kCell, 0.0f};
        static constexpr float kCorners[4] = {-kBlipSize / 2.0f, -kBlipSize / 2.0f, kBlipSize / 2.0f, kBlipSize / 2.0f};
        DrawQuad(context, m_blipTexture, m, colour, kCorners, o.outOfRange ? kOutside : kInRange);
        // The stem joins the lifted blip to its ground point. Both ends are already turned and
        // centred, hence the identity matrix.
        const float line[2][3] = {{x, ground + o.h, 0.0f}, {x, ground, 0.0f}};
        DrawLine(context, tpk::mt::kIdentityMatrix, colour, line, 2);
        Drawn drawn;
        drawn.kind = Drawn::kBlip;
        CopyColour(colour, drawn.colour);
        drawn.x = x;
        drawn.y = ground + o.h;
        drawn.angle = a;
        drawn.outOfRange = o.outOfRange;
        m_record.push_back(drawn);
    }
}

void HudPlayer_Rader::DrawIcons(xgl::gs::Context& context) {
    for (const Icon& icon : m_reading.icons) {
        const Offset o = RadarOffset(icon.position, m_reading.position, true);
        // Only the icon's centre goes through the heading turn; the quad gets an angle of 0, so
        // the icon stays upright while the map turns beneath it.
        const Vector at = Vector::Transform({o.x, o.y, 0.0f, 1.0f}, m_turnCentre);
        const Matrix m = Turn(0.0f, at.x, at.y + o.h);
        // Classes 1 to 3 have their own cells in the second row and any other value falls back to
        // cell 0. Class 2 takes u from 0.5 to 0.75 and v from 0.25 to 0.5.
        const int32_t cell = icon.soldierClass >= 1 && icon.soldierClass <= 3 ? icon.soldierClass : 0;
        const float (&colour)[4] = icon.slot >= 0 && icon.slot < 4 ? kSlotColours[icon.slot] : kUnknownSlotColour;
        const float uv[4] = {static_cast<float>(cell) * kCell, kCell, static_cast<float>(cell + 1) * kCell, 2.0f * kCell};
        static constexpr float kCorners[4] = {-kIconSize / 2.0f, -kIconSize / 2.0f, kIconSize / 2.0f, kIconSize / 2.0f};
        DrawQuad(context, m_blipTexture, m, colour, kCorners, uv);
        const float line[2][3] = {{at.x, at.y + o.h, 0.0f}, {at.x, at.y, 0.0f}};
        DrawLine(context, tpk::mt::kIdentityMatrix, colour, line, 2);
        Drawn drawn;
        drawn.kind = Drawn::kIcon;
        CopyColour(colour, drawn.colour);
        drawn.x = at.x;
        drawn.y = at.y + o.h;
        drawn.outOfRange = o.outOfRange;
        drawn.cell = cell;
        m_record.push_back(drawn);
    }
}

void HudPlayer_Rader::DrawPoint(xgl::gs::Context& context, const HudPingInfo& ping) {
    const Offset o = RadarOffset(ping.position, m_reading.position, true);
    const float a = o.x == 0.0f && o.y == 0.0f ? 0.0f : std::atan2(o.x, -o.y);
    Matrix m = Then(Turn(a, o.x, o.y), m_turnCentre);
    m.m[3][1] += o.h;
    // The ping's size is a world length brought to the map by the same kScale as positions: a size
    // of 20 gives a half width of 10 kScale.
    const float half = ping.size * kScale / 2.0f;
    const float corners[4] = {-half, -half, half, half};
    static constexpr float kWhole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float colour[4];
    CopyColour(ping.colour, colour);
    DrawQuad(context, m_pointTexture, m, colour, corners, kWhole);
    Drawn drawn;
    drawn.kind = Drawn::kPoint;
    CopyColour(colour, drawn.colour);
    drawn.x = m.m[3][0];
    drawn.y = m.m[3][1];
    drawn.angle = a;
    drawn.outOfRange = o.outOfRange;
    m_record.push_back(drawn);
}

void HudPlayer_Rader::DrawClipCircle(xgl::gs::Context& context) {
    xgl::gs::RenderState& state = context.State();
    // One reference is taken for each draw; the circle writes it and the later test compares
    // against it.
    m_stencilReference = ui::NextStencilReference();
    state.stencilRef = m_stencilReference;
    state.depthStencil.StencilEnable = 1;
    state.depthStencil.StencilReadMask = 0xFF;
    state.depthStencil.StencilWriteMask = 0xFF;
    // First pass: the circle writes the reference wherever it falls, even where the depth test
    // fails. Both faces are set alike, so the winding of the triangles does not matter.
    for (gpu::StencilOpDesc* face : {&state.depthStencil.FrontFace, &state.depthStencil.BackFace}) {
        face->StencilFailOp = gpu::StencilOp::Keep;
        face->StencilDepthFailOp = gpu::StencilOp::Replace;
        face->StencilPassOp = gpu::StencilOp::Replace;
        face->StencilFunc = gpu::ComparisonFunc::Always;
    }
    state.dirty |= xgl::gs::kDirtyDepthStencil;
    float triangles[kClipTriangles * 3][3];
    for (int32_t i = 0; i < kClipTriangles; ++i) {
        // The triangles form a fan round the centre. Each ends at the angle where the next begins,
        // so no gap is left, and the last closes the circle at 2 pi.
        const float a0 = static_cast<float>(i) / kClipTriangles * 2.0f * kPi;
        const float a1 = static_cast<float>(i + 1) / kClipTriangles * 2.0f * kPi;
        const float corners[3][3] = {{0.0f, 0.0f, 0.0f},
                                     {kClipRadius * std::cos(a0), kClipRadius * std::sin(a0), 0.0f},
                                     {kClipRadius * std::cos(a1), kClipRadius * std::sin(a1), 0.0f}};
        std::copy(&corners[0][0], &corners[0][0] + 9, &triangles[i * 3][0]);
    }
    const Matrix centre = Turn(0.0f, kCentreX, kCentreY);
    xgl::ren::DrawUtility::DrawPositionVertices(context, centre, kClipColour,
                                                Topology(gpu::PrimitiveTopology::TriangleList), triangles,
                                                kClipTriangles * 3);
    // Second pass: nothing is written any more, and only pixels that carry the reference are
    // drawn. The fail operation is Keep from the first pass.
    for (gpu::StencilOpDesc* face : {&state.depthStencil.FrontFace, &state.depthStencil.BackFace}) {
        face->StencilDepthFailOp = gpu::StencilOp::Keep;
        face->StencilPassOp = gpu::StencilOp::Keep;
        face->StencilFunc = gpu::ComparisonFunc::Equal;
    }
    // Flagged a second time because the state changed again after the circle was drawn.
    state.dirty |= xgl::gs::kDirtyDepthStencil;
    m_clipping = true;
    Drawn drawn;
    drawn.kind = Drawn::kClip;
    CopyColour(kClipColour, drawn.colour);
    drawn.x = kCentreX;
    drawn.y = kCentreY;
    m_record.push_back(drawn);
}

void HudPlayer_Rader::DrawStrip(xgl::gs::Context& context, const HudPingInfo& ping) {
    const Vector& a = ping.position;
    const Vector& b = ping.vector;
    // The ends stay unclamped: pulling them to the rim would change the strip's direction, and the
    // stencil cuts the excess instead.
    const Offset oa = RadarOffset(a, m_reading.position, false);
    const Offset ob = RadarOffset(b, m_reading.position, false);
    const float w = ping.size * kScale;
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz) * kScale;
    float colour[4];
    CopyColour(ping.colour, colour);
    // Offsets are reversed against the world, so turning by -angleA points local +y from a to b.
    // With the viewer and b at the origin and a at z +10, angleA is 0 and the band runs from y -10
    // kScale up to 0, where b lies.
    const float angleA = StripAngle(a, b);
    // Ends that meet: the caps face opposite ways.
    const float angleB = a.x == b.x && a.y == b.y && a.z == b.z ? -kPi / 2.0f : StripAngle(b, a);
    // A cap covers the half width behind its end, on the side away from the band, so the strip
    // reaches w / 2 beyond each point.
    const float cap[4] = {-w / 2.0f, -w / 2.0f, w / 2.0f, 0.0f};
    static constexpr float kCapUv[4] = {0.0f, 0.0f, 1.0f, 0.5f};
    const float band[4] = {-w / 2.0f, 0.0f, w / 2.0f, length};
    // The band stretches a thin slice of the texture next to the caps' inner edge at v 0.5, so its
    // look carries on from theirs over the full length.
    static constexpr float kBandUv[4] = {0.0f, 0.49f, 1.0f, 0.5f};
    const Matrix atA = Then(Turn(-angleA, oa.x, oa.y), m_turnCentre);
    const Matrix atB = Then(Turn(-angleB, ob.x, ob.y), m_turnCentre);
    DrawQuad(context, m_areaTexture, atA, colour, cap, kCapUv);
    DrawQuad(context, m_areaTexture, atB, colour, cap, kCapUv);
    DrawQuad(context, m_areaTexture, atA, colour, band, kBandUv);
    // Recorded in drawing order: the cap at a, the cap at b, then the band, which alone has a
    // length.
    for (const auto& [m, angle, len] : {std::tuple{atA, angleA, 0.0f}, std::tuple{atB, angleB, 0.0f},
                                        std::tuple{atA, angleA, length}}) {
        Drawn drawn;
        drawn.kind = Drawn::kStrip;
        CopyColour(colour, drawn.colour);
        drawn.x = m.m[3][0];
        drawn.y = m.m[3][1];
        drawn.angle = angle;
        drawn.length = len;
        drawn.stencilEqual = m_clipping;
        m_record.push_back(drawn);
    }
}

void HudPlayer_Rader::DrawOutline(xgl::gs::Context& context) {
    if (!m_reading.hasArea) return;
    const Vector& lo = m_reading.areaMin;
    const Vector& hi = m_reading.areaMax;
    const float cx = (hi.x + lo.x) / 2.0f, cz = (hi.z + lo.z) / 2.0f;
    const float hx = (hi.x - lo.x) / 2.0f, hz = (hi.z - lo.z) / 2.0f;
    // The signs pick a corner from centre and half size: for x from 0 to 100, -1 gives 0 and +1
    // gives 100. The height of 0 is harmless because the outline uses only x and y of the offset.
    const auto corner = [&](float sx, float sz) {
        return RadarOffset({cx + sx * hx, 0.0f, cz + sz * hz, 1.0f}, m_reading.position, false);
    };
    const Offset p0 = corner(-1.0f, -1.0f), p1 = corner(-1.0f, 1.0f), p2 = corner(1.0f, -1.0f), p3 = corner(1.0f, 1.0f);
    // The pairs are p0 p1, p0 p2, p2 p3 and p1 p3: the four sides, with no diagonal. The corners
    // are unclamped so that the sides keep their true directions.
    const float lines[8][3] = {{p0.x, p0.y, 0.0f}, {p1.x, p1.y, 0.0f}, {p0.x, p0.y, 0.0f}, {p2.x, p2.y, 0.0f},
                               {p2.x, p2.y, 0.0f}, {p3.x, p3.y, 0.0f}, {p1.x, p1.y, 0.0f}, {p3.x, p3.y, 0.0f}};
    DrawLine(context, m_turnCentre, kOutlineColour, lines, 8);
    Drawn drawn;
    drawn.kind = Drawn::kOutline;
    CopyColour(kOutlineColour, drawn.colour);
    drawn.stencilEqual = m_clipping;
    m_record.push_back(drawn);
}
