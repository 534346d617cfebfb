/*
 * Poses several ship models from one formation matrix and hangs a single cargo object below them
 * on wires. The constructor builds the members, and StartCarrier creates the cargo and makes it a
 * rider. After that, Update places the models and sends the cargo the formation's matrix, while
 * SafeUpdate collects the anchor points and writes the wire points and occlusion box that drawing
 * depends on. StateRelease ends the carrying. The cargo is held weakly, so every use goes through
 * Cargo() and must allow for null.
 */
#include "game/airsupport/Transporter_Formation.h"

#include <algorithm>

#include "base/data/Tpo.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/airsupport/Transporter.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterRender.h"
#include "game/vehicles/DummyVehicleRider.h"
#include "game/vehicles/VehicleBase.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// Up to four numbers of an entry over (0, 0, 0, 1).
Vector OffsetOf(const tpk::TpoValue* entry) {
    // Numbers the entry lacks keep these defaults: an entry of 10 and 5 gives (10, 5, 0, 1), and a
    // null entry gives no offset. MemberMatrix uses just the first three.
    float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const int32_t count = entry ? std::min(entry->GetArrayCount(), 4) : 0;
    for (int32_t k = 0; k < count; ++k) {
        const tpk::TpoValue* e = entry->GetElement(k);
        v[k] = GameObjectBase::ParameterFloat(e, v[k], Transporter_Formation::kKeyFormation);
    }
    return {v[0], v[1], v[2], v[3]};
}

xgl::ren::LinePoint WirePoint(const Vector& at, float v) {
    xgl::ren::LinePoint p{};
    p.position[0] = at.x;
    p.position[1] = at.y;
    p.position[2] = at.z;
    p.pad0 = 1.0f;
    for (float& c : p.color) c = 1.0f;
    p.v = v;
    p.halfWidth = Transporter_Formation::kWireHalfWidth;
    return p;
}

}  // namespace

Transporter_Formation::Transporter_Formation(InitParam& param) : TransporterBase(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const EffectGenUtil* util = EffectGenUtil::GetInstance();
    m_wireTexture.Setup(util ? util->GetTexture(kWireTexture) : xgl::gs::TextureFile(), nullptr);
    m_flightSound = PlayTransporterFlightSound(GetPosition());

    const tpk::TpoDocument document = GetParameterDocument();
    const tpk::TpoValue* formation = document.FindValue(kKeyFormation);
    // A missing entry or a negative count leaves the formation without members; it still flies and
    // carries, but has no wires.
    int32_t count = formation ? std::max(formation->GetArrayCount(), 0) : 0;
    if (count > kMaxMembers) {
        tpk::DebugPrint("Transporter_Formation: %d ships are more than %d; the formation keeps %d\n", count,
                        kMaxMembers, kMaxMembers);
        count = kMaxMembers;
    }
    const char16_t* node = document.GetString(Transporter::kKeyContainerNode);
    const tpk::TpoValue* model = document.FindValue(Transporter::kKeyAnimationModel);
    const tpk::TpoValue* ragdoll = document.FindValue(Transporter::kKeyRagdoll);
    for (int32_t k = 0; k < count; ++k) {
        // Each member has its own allocation, so the model address handed to its ragdoll stays the
        // same while the vector grows.
        auto member = std::make_unique<Member>();
        member->offset = OffsetOf(formation->GetElement(k));
        const Matrix at = MemberMatrix(*member);
        // A member whose model fails is reported but kept, so member indices still match the
        // formation entries when the cargo is asked for anchor points.
        if (!model || !member->model.Create(at, model, AnimationModel::kFlagOcclusion))
            tpk::DebugPrint(u"Transporter_Formation( no model : %ls)\n", Transporter::kKeyAnimationModel);
        member->model.Nodes().SetWorldMatrix(at);
        member->ragdoll.Initialize(&member->model, ragdoll, RagdollController::kModeHitVolume, nullptr, this);
        StartTransporterClips(member->model, member->mainLayer, member->rotorLayer);
        member->containerNode = node ? member->model.Nodes().FindNode(node) : nullptr;
        if (!member->containerNode)
            tpk::DebugPrint(u"Transporter_Formation( container node not found : %ls)\n", node ? node : u"(none)");
        m_members.push_back(std::move(member));
    }
    // Sized once, two points a member, so SafeUpdate can write by index and the array behind
    // WirePoints() does not move.
    m_wirePoints.resize(m_members.size() * 2);

    // The formation's matrix is just a first box; SafeUpdate replaces it once there is cargo. If
    // creation fails, the members are already complete and the flight goes on without wires.
    if (!Create(effects::SceneCell(), GetWorld())) return;
    SetBitmask(kOpaqueBit);
    if (Library()) Library()->SetRenderCost(0.0f);
}

Transporter_Formation::~Transporter_Formation() {
    if (m_flightSound) m_flightSound->Stop();
    m_flightSound.Reset();
    m_wireTexture.Release();
    m_members.clear();
    Detach();
}

// Keeps the formation's rotation and moves the origin along its axes, so offsets turn with the
// formation. With the origin at (100, 50, 0) and the x axis pointing along (0, 0, 1), an offset of
// (10, 0, 0) puts the member at (100, 50, 10).
Matrix Transporter_Formation::MemberMatrix(const Member& member) const {
    Matrix m = GetWorld();
    const Vector at = m.GetRow(3);
    const Vector x = m.GetRow(0), y = m.GetRow(1), z = m.GetRow(2);
    const Vector& o = member.offset;
    m.SetRow(3, {at.x + o.x * x.x + o.y * y.x + o.z * z.x, at.y + o.x * x.y + o.y * y.y + o.z * z.y,
                 at.z + o.x * x.z + o.y * y.z + o.z * z.z, 1.0f});
    return m;
}

// Null before a cargo is taken on, after its release and once the object has gone. The locked
// handle ends on return, so use the pointer at once and do not store it.
GameObjectBase* Transporter_Formation::Cargo() const {
    if (!m_carrying) return nullptr;
    const xgs::game::SceneObjectHandle held = m_cargo.Lock();
    return dynamic_cast<GameObjectBase*>(held.Get());
}

void Transporter_Formation::StartCarrier(const tpk::ut::WeakPtr<xgs::game::SceneObject>& owner, const Vector& target,
                                         float heading, const char16_t* containerFile, const char16_t* vehicleFile,
                                         const tpk::TpoValue* vehicleSetting, int32_t mode, float scale) {
    // The base faces the hover heading + pi; one more half turn faces the given heading.
    TransporterBase::StartCarrier(owner, target, heading + tpk::mt::kPi, containerFile, vehicleFile, vehicleSetting,
                                  mode, scale);
    xgs::game::System* system = xgs::game::System::GetInstance();
    // Without a vehicle file the formation flies its plan empty, and m_carrying stays false.
    if (!system || !vehicleFile) return;
    GameObjectBase::InitParam record;
    const Matrix world = GetWorld();
    xgs::game::SceneObject* made = system->CreateSceneObjectFromParameters(&world, vehicleFile, record);
    auto* cargo = dynamic_cast<GameObjectBase*>(made);
    if (!cargo) {
        tpk::DebugPrint(u"Transporter_Formation( no cargo : %ls)\n", vehicleFile);
        // An object of the wrong type is removed again, or it would stay in the scene with nothing
        // carrying it.
        if (made) made->Remove();
        return;
    }
    // The flag stays set even if the cargo dies in flight, which tells StateRelease that there are
    // still wires to clear.
    m_cargo = tpk::ut::WeakPtr<xgs::game::SceneObject>(cargo->LockSelf());
    m_carrying = true;
    AddRider(cargo);
    if (auto* vehicle = dynamic_cast<VehicleBase*>(cargo)) {
        // The mode decides what scale means: a scale of 2 is AI level 2 for a crewed vehicle in
        // mode 1, and a durability factor of 2 in the other modes.
        if (mode == 1) {
            vehicle->SetAiLevel(scale);
            vehicle->SetTeam(kTeamCrew, true);
            vehicle->ClearWeaponMountMarks();
            DummyVehicleRider::SeatIn(*vehicle, kTeamCrew);
        } else {
            vehicle->durabilityScale = scale;
        }
        SetUpCargoVehicle(*vehicle, vehicleSetting);
        HandOver(owner, *vehicle);
    }
    // Sent last, so a vehicle hears it already set up and handed over; cargo of other kinds gets
    // it too.
    cargo->DeliverMessage(kMsgCarried, nullptr);
}

// Has an effect only after StartCarrier has made the cargo and while that cargo lives.
void Transporter_Formation::RegisterNetwork(const SupportNetworkRecord& record) {
    if (GameObjectBase* cargo = Cargo()) RegisterCargo(*cargo, record);
}

// The payload of a cargo query must be a weak scene object pointer, as the cast is unchecked.
// Without cargo the answer is false and the slot is left untouched.
bool Transporter_Formation::OnMessage(uint32_t code, void* payload) {
    if (code != kMsgCargoQuery) return TransporterBase::OnMessage(code, payload);
    GameObjectBase* cargo = Cargo();
    auto* slot = static_cast<tpk::ut::WeakPtr<xgs::game::SceneObject>*>(payload);
    if (!cargo || !slot) return false;
    *slot = tpk::ut::WeakPtr<xgs::game::SceneObject>(cargo->LockSelf());
    return true;
}

void Transporter_Formation::Update(const xgs::game::UpdateContext& context) {
    // The base step comes first, so the sound, members and cargo all follow the pose it leaves.
    TransporterBase::Update(context);
    if (IsRemoving()) return;
    if (m_flightSound) m_flightSound->SetPosition(GetPosition());
    for (const std::unique_ptr<Member>& member : m_members)
        StepTransporterModel(member->model, member->ragdoll, member->mainLayer, MemberMatrix(*member));
    if (GameObjectBase* cargo = Cargo()) {
        // The cargo gets the address of a local copy, which is valid only during the message.
        Matrix world = GetWorld();
        cargo->DeliverMessage(kMsgPlace, &world);
    }
}

void Transporter_Formation::SafeUpdate() {
    // The models are updated before the container nodes are read below, or the wire tops would lag
    // behind the ships.
    for (const std::unique_ptr<Member>& member : m_members) member->model.UpdateTransform();
    GameObjectBase* cargo = Cargo();
    if (!cargo) {
        m_wireCount = 0;
        return;
    }
    // The box starts inside out, so the first point sets both corners.
    Vector lo{3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 1.0f};
    Vector hi{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, 1.0f};
    for (size_t i = 0; i < m_members.size(); ++i) {
        Member& member = *m_members[i];
        // The cargo must answer with a world position; without an answer the wire would end at the
        // world origin.
        AnchorQuery query;
        query.index = static_cast<int32_t>(i);
        cargo->DeliverMessage(kMsgAnchor, &query);
        member.wireBottom = query.position;
        member.wireTop = member.containerNode ? member.containerNode->world.GetRow(3) : MemberMatrix(member).GetRow(3);
        for (const Vector& p : {member.wireBottom, member.wireTop}) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z), 1.0f};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z), 1.0f};
        }
        // The texture coordinate runs from 0 at the cargo to kWireTopV at the ship whatever the
        // distance, so a longer wire stretches the texture.
        m_wirePoints[i * 2] = WirePoint(member.wireBottom, 0.0f);
        m_wirePoints[i * 2 + 1] = WirePoint(member.wireTop, kWireTopV);
    }
    m_wireCount = static_cast<uint32_t>(m_members.size());
    if (m_members.empty() || !Library()) return;
    // The box matrix holds half extents on its diagonal and the centre in row 3: wires spanning x
    // from 90 to 110 give 10 and 100.
    Matrix box = tpk::mt::kIdentityMatrix;
    box.SetRow(0, {(hi.x - lo.x) / 2.0f, 0.0f, 0.0f, 0.0f});
    box.SetRow(1, {0.0f, (hi.y - lo.y) / 2.0f, 0.0f, 0.0f});
    box.SetRow(2, {0.0f, 0.0f, (hi.z - lo.z) / 2.0f, 0.0f});
    box.SetRow(3, {(hi.x + lo.x) / 2.0f, (hi.y + lo.y) / 2.0f, (hi.z + lo.z) / 2.0f, 1.0f});
    Object::SetMatrix(box);
}

void Transporter_Formation::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                                   const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseOpaque || m_wireCount == 0) return;
    xgl::ren::DrawUtility::SetStates(1, 1, 2);
    m_wireTexture.Bind(context);
    // The points are already in world space, hence the identity matrix; each wire is a strip of
    // its own two points.
    for (uint32_t i = 0; i < m_wireCount; ++i)
        xgl::ren::DrawUtility::DrawLineStrip(context, tpk::mt::kIdentityMatrix, &m_wirePoints[i * 2], 2, false);
}

void Transporter_Formation::StateRelease(int32_t phase, void* a, void* b) {
    TransporterBase::StateRelease(phase, a, b);
    // Only entering the state releases the cargo, and the flag makes a second entry do nothing
    // here.
    if (phase != 0 || !m_carrying) return;
    if (GameObjectBase* cargo = Cargo()) {
        // The cargo stops being a rider before it hears of the release, so its reaction starts
        // from a free object.
        RemoveRider(cargo);
        cargo->DeliverMessage(kMsgReleased, nullptr);
    }
    m_cargo = tpk::ut::WeakPtr<xgs::game::SceneObject>();
    m_carrying = false;
    m_wireCount = 0;
    // No wires any more: the occlusion box leaves the scene.
    Detach();
}
