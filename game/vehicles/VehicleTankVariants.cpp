/*
 * Builds four tank variants on VehicleTank, each adding its own step to the base class's setup,
 * firing, drive, sound and network calls. Three of them pose model nodes or run extra motor sounds
 * from the turret aims. The rescue vehicle does more: mission setup fills a heal supply, the drive
 * step spends it on passengers, and the track step turns the result into siren, lamp and heal
 * sound. Online, per-seat treatment counts are exchanged and the remaining supply is worked out
 * again from their sum, so those counts, not the local supply, are what peers share.
 */
#include "game/vehicles/VehicleTankVariants.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectMessage.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/vehicles/VehicleParameterValues.h"
#include "game/vehicles/VehicleRescueSeatRule.h"
#include "game/vehicles/VehicleTurrets.h"
#include "graphics/model/ModelInstance.h"

namespace {

namespace mt = tpk::mt;
using mt::Matrix;
using mt::Vector;

// One full turn. The lamp angle wraps here, and as the light pulses a whole number of times per
// turn, the wrap causes no jump in brightness.
constexpr float kSignalTurn = 6.2831855f;
constexpr float kQuarterTurn = 1.5707964f;

// Node lookups store -1 for a missing node, and this turns that, or an index past the end, into
// null. Callers test the pointer and skip the pose. Writes through it change the model's node
// directly.
tpk::mt::Matrix* LocalOf(tpm::ModelGpuData& nodes, int32_t node) {
    return node >= 0 && static_cast<size_t>(node) < nodes.nodes.size() ? &nodes.nodes[static_cast<size_t>(node)].local
                                                                        : nullptr;
}

// A rotation about X by a, the rows of the rotation part only.
void SetRotationX(Matrix& m, float a) {
    // Row 3 and the fourth column are left as they were, so a node posed this way keeps its place.
    // With positive a the Y row tips towards +Z.
    const float c = std::cos(a), s = std::sin(a);
    m.m[0][0] = 1.0f, m.m[0][1] = 0.0f, m.m[0][2] = 0.0f;
    m.m[1][0] = 0.0f, m.m[1][1] = c, m.m[1][2] = s;
    m.m[2][0] = 0.0f, m.m[2][1] = -s, m.m[2][2] = c;
}


}  // namespace

// ---- 403 ----

VehicleTank403::VehicleTank403(InitParam& param) : VehicleTank(param, kCrushListed) {
    if (!IsBuilt()) return;
    m_cylinder = Model().Nodes().FindNodeIndex(kCylinderNode);
    if (m_cylinder < 0) tpk::DebugPrint("VehicleTank403( no cannon_sub_cylinder : the cylinder stays )\n");
    // One handle for each turret after the main one: three aims give two handles.
    if (aims.size() > 1) sounds.SetHandleCount(kSeSecondaryMotor, static_cast<int32_t>(aims.size() - 1));
    for (VehicleWeaponAimAddSe& aim : aims) aim.stateSource = VehicleWeaponAimAddSe::kRatesOnly;
}

// Level (0) gives 30 degrees and 5 below level gives 45. At exactly 10 degrees both branches give
// 0, so the cylinder does not jump as the gun crosses the limit.
float VehicleTank403::CylinderAngle(float mainPitch) {
    return mainPitch < kCylinderPitch ? 3.0f * (kCylinderPitch - mainPitch) : 0.0f;
}

void VehicleTank403::ApplyMissionSetup(const tpk::TpoValue* setup) {
    VehicleTank::ApplyMissionSetup(setup);
    // Set again after the base step, so the constructor's choice holds whatever the setup did to
    // the aims.
    for (VehicleWeaponAimAddSe& aim : aims) aim.stateSource = VehicleWeaponAimAddSe::kRatesOnly;
}

void VehicleTank403::OnWeaponFired(int32_t slot) {
    VehicleBase::OnWeaponFired(slot);
    if (durability <= 0.0f || slot < 0 || static_cast<size_t>(slot) >= WeaponSlots().size()) return;
    // The main gun throws the hull back; the others kick their own turret.
    const int32_t kind = WeaponSlots()[static_cast<size_t>(slot)].recoil.kind;
    // True when both tests agree: slot 0 with a body recoil, or another slot with a recoil of
    // another kind. Slot 0 with a turret recoil, or slot 2 with a body recoil, gets no kick here.
    if ((slot == 0) == (kind == VehicleShotRecoil::kBody)) VehicleTurrets::KickFromShot(*this, aims, slot);
}

void VehicleTank403::UpdateTracksAndSound() {
    if (!aims.empty()) {
        if (Matrix* cylinder = LocalOf(Model().Nodes(), m_cylinder)) SetRotationX(*cylinder, CylinderAngle(aims[0].pitch.angle));
    }
    VehicleTank::UpdateTracksAndSound();
    PlayMotorSounds(true);
}

// ---- 404 ----

VehicleTank404::VehicleTank404(InitParam& param) : VehicleTank(param, kCrushAll) {
    if (IsBuilt() && aims.size() > 1) sounds.SetHandleCount(kSeSecondaryMotor, static_cast<int32_t>(aims.size() - 1));
}

void VehicleTank404::UpdateTracksAndSound() {
    VehicleTank::UpdateTracksAndSound();
    PlayMotorSounds(true);
}

// ---- Rocket ----

VehicleRocket::VehicleRocket(InitParam& param) : VehicleTank(param, kCrushListed) {
    if (!IsBuilt()) return;
    m_frame = Model().Nodes().FindNodeIndex(kFrameNode);
    // The rest pose must be read here, before the first update overwrites the node's local matrix.
    // Both axes are normalised so that scale in the model does not enter the offset.
    if (const Matrix* rest = LocalOf(Model().Nodes(), m_frame)) {
        Vector y = rest->GetRow(1), z = rest->GetRow(2);
        y.w = z.w = 0.0f;
        mt::Vec3Normalize(y);
        mt::Vec3Normalize(z);
        m_pitchOffset = mt::Vec3Dot(z, mt::Vec3Cross(Vector{0.0f, 1.0f, 0.0f, 0.0f}, y));
        // An axis of zero length could leave a value that is not finite, which would then spoil
        // the frame's matrix on each update.
        if (!std::isfinite(m_pitchOffset)) m_pitchOffset = 0.0f;
        // Kept because the update rebuilds the matrix from rotations alone and has to put the
        // position back.
        m_frameAt = rest->GetRow(3);
    } else {
        tpk::DebugPrint("VehicleRocket( no Rocketcannon_prop : the frame stays )\n");
    }
    if (aims.empty()) sounds.SetHandleCount(kSeMotor, 0);
}

void VehicleRocket::UpdateTracksAndSound() {
    Matrix* frame = LocalOf(Model().Nodes(), m_frame);
    if (frame && !aims.empty()) {
        // A quarter turn about Y, then the launcher's pitch about X.
        Matrix pitch = mt::kIdentityMatrix, turn = mt::kIdentityMatrix;
        SetRotationX(pitch, aims[0].pitch.angle + m_pitchOffset);
        turn.m[0][0] = std::cos(kQuarterTurn), turn.m[0][2] = -std::sin(kQuarterTurn);
        turn.m[2][0] = std::sin(kQuarterTurn), turn.m[2][2] = std::cos(kQuarterTurn);
        Matrix::Multiply(*frame, pitch, turn);
        // The product of two pure rotations has no translation; without this row the frame would
        // drop to its parent's origin.
        frame->SetRow(3, m_frameAt);
    }
    VehicleTank::UpdateTracksAndSound();
    PlayMotorSounds(false);
}

// ---- Rescue vehicle: the pure steps ----

VehicleRescueTank::Supply VehicleRescueTank::MakeSupply(float amount, float supply) {
    Supply out;
    // Written as !(amount > 0) so that NaN is refused too. A refused input returns the empty
    // supply, which heals nobody.
    if (!(amount > 0.0f) || !std::isfinite(amount) || !std::isfinite(supply) || supply <= 0.0f) return out;
    out.amount = amount;
    // A supply of 120 in amounts of 50 gives 2 units and a remainder of 20. The cap on units keeps
    // the cast within int32_t, and whatever lies beyond the cap stays in the remainder.
    const double units = std::floor(static_cast<double>(supply) / amount);
    out.units = static_cast<int32_t>(std::min(units, 1.0e6));
    out.remainder = std::max(0.0f, supply - static_cast<float>(out.units) * amount);
    return out;
}

// With 2 units and a remainder, three wounded passengers are served over two calls: the first two
// take a unit each and the loop stops, then the next call gives the remainder to the first
// passenger still wounded. Passengers at full or zero durability are passed over at no cost.
bool VehicleRescueTank::HealStep(Supply& supply, std::vector<Patient>& patients) {
    bool healed = false;
    if (supply.units < 1 && supply.remainder <= 0.0f) return false;
    for (Patient& p : patients) {
        if (!p.present || !(p.durability > 0.0f && p.durability < p.maximum)) continue;
        p.treated = true;
        healed = true;
        const float before = p.durability;
        if (supply.units >= 1) {
            // A unit is spent whole even when little of it fits: 90 of 100 with an amount of 50
            // ends at 100, `given` is 10 and the other 40 is gone. A passenger flagged dead uses
            // up the unit but keeps its durability.
            if (!p.dead) p.durability = std::max(std::min(before + supply.amount, p.maximum), p.floor);
            p.given = p.durability - before;
            p.notice = true;
            if (--supply.units < 1) break;
        } else {
            if (!p.dead) p.durability = std::max(std::min(before + supply.remainder, p.maximum), p.floor);
            p.given = p.durability - before;
            // The remainder serves one passenger, whole or not, and leaves `notice` false, so the
            // driver is not told of it.
            supply.remainder = 0.0f;
            break;
        }
    }
    return healed;
}

float VehicleRescueTank::SirenLevel(float level, float target) {
    // From 1 towards 0 the level goes 1, 0.95, 0.9025 and so on. Once the gap is under 0.01 it
    // lands exactly on the target, which matters because the siren is switched off by a test
    // against 0.
    if (level - target >= 0.01f) return level + (target - level) * kSirenFall;
    return target > level || level - target < 0.01f ? target : level;
}

int32_t VehicleRescueTank::UnitsLeft(int32_t setupUnits, const std::vector<int32_t>& counts) {
    // Summed in 64 bits so large counts cannot overflow. 10 units with counts 4 and 3 leave 3;
    // counts 8 and 5 overshoot and leave 0, as peers may treat at the same moment.
    int64_t left = setupUnits;
    for (const int32_t c : counts) left -= c;
    return left < 0 ? 0 : static_cast<int32_t>(left);
}

VehicleSeat* VehicleRescueTank::TryEnterShared(VehicleBase& vehicle, GameObjectBase* rider) {
    // Offline there is no rule, so the base entry below decides. That call names VehicleBase on
    // purpose: a virtual call would come back through VehicleRescueTank::TryEnter and recurse
    // without end.
    const VehicleRescueSeatRule* rule = IsOnlineMode() ? GetRescueSeatRule() : nullptr;
    std::vector<int32_t> permissions;
    if (rule && rider && rule->Permissions(vehicle, *rider, permissions))
        return vehicle.TryEnterPermitted(rider, permissions.data(), static_cast<int32_t>(permissions.size()));
    // A rider no player owns (a friend on the host) takes any free seat.
    return vehicle.VehicleBase::TryEnter(rider);
}

// ---- Rescue vehicle ----

VehicleRescueTank::VehicleRescueTank(InitParam& param) : VehicleTank(param, kCrushListed) {
    if (!IsBuilt()) return;
    m_signalBody = Ragdoll().FindBodyByName(kSignalName);
    m_signalNode = Model().Nodes().FindNodeIndex(kSignalName);
    if (Model().IsCreated()) m_lightColor.Bind(Model().Draw(), kLightMaterial, kLightVariable);
    sounds.SetHandleCount(kSeSiren, 1);
    sounds.SetHandleCount(kSeHealing, 1);
    // One record per passenger seat, so record i - 1 belongs to seat i. Offline the list stays
    // empty, and that alone turns off the counting and sending.
    if (IsOnlineMode() && SeatCount() > 1) m_records.assign(static_cast<size_t>(SeatCount() - 1), HealRecord{});
    // Virtual calls made while a base constructor runs do not reach this class's override, so the
    // rescue part of the setup is applied here.
    ApplyRescueSetup(GetMissionSetup());
}

VehicleRescueTank::~VehicleRescueTank() = default;

void VehicleRescueTank::ApplyMissionSetup(const tpk::TpoValue* setup) {
    VehicleTank::ApplyMissionSetup(setup);
    ApplyRescueSetup(setup);
}

void VehicleRescueTank::ApplyRescueSetup(const tpk::TpoValue* setup) {
    if (!IsBuilt()) return;
    const tpk::TpoValue* heal = setup ? setup->GetElement(2) : nullptr;
    m_supply = MakeSupply(vehicle_params::Number(heal ? heal->GetElement(0) : nullptr, 0.0f),
                          vehicle_params::Number(heal ? heal->GetElement(1) : nullptr, 0.0f));
    // The starting number of units is kept apart from the running supply, since OnlineUpdate
    // subtracts all counts from it each time.
    m_setupUnits = m_supply.units;
    // [2] is the supply here, so the tank's weapons of [2] are not ours:
    // the weapon that shows the supply is [3].
    const tpk::TpoValue* weapon = setup ? setup->GetElement(3) : nullptr;
    const tpk::TpoValue* file = weapon ? weapon->GetElement(0) : nullptr;
    // Only an empty slot 0 is filled, so applying the setup a second time leaves a live weapon in
    // place.
    if (file && file->GetString() && *file->GetString() && !WeaponSlots().empty() && !WeaponSlots()[0].Live()) {
        VehicleShotRecoil::Holder recoil;
        if (weapon->GetArrayCount() > 1) VehicleShotRecoil::CreateRecoil(recoil, weapon->GetElement(1));
        SetWeaponObject(0, file->GetString(), recoil, weaponPowerScale);
    }
    ShowSupply();
}

void VehicleRescueTank::ShowSupply() {
    if (WeaponSlots().empty()) return;
    if (WeaponBase* weapon = WeaponSlots()[0].Live()) {
        const double left = static_cast<double>(m_supply.units) * m_supply.amount + m_supply.remainder;
        // 2 units of 50 and a remainder of 20 show as 120. The small subtraction keeps rounding
        // dust such as 120.00001 from showing as 121, while a real fraction still rounds up, so
        // the display reads 0 only when next to nothing is left.
        weapon->ammo = static_cast<int32_t>(std::min(std::ceil(left - 1e-4), 1.0e9));
    }
}

VehicleSeat* VehicleRescueTank::TryEnter(GameObjectBase* rider) {
    if (!IsOnlineMode()) return VehicleBase::TryEnter(rider);
    return TryEnterShared(*this, rider);
}

void VehicleRescueTank::SafeUpdate() {
    m_lightColor.Apply();
    VehicleTank::SafeUpdate();
}

void VehicleRescueTank::UpdateDrive() {
    VehicleTank::UpdateDrive();
    HealPassengers();
    ShowSupply();
    const bool driven = !seats.empty() && seats[0].occupant;
    // Closes 2% of the gap each step: from rest 0.055, then 0.1089, towards 2.75. After the driver
    // leaves, the body spins down at the same rate, while the angle below drops to 0 at once.
    m_signalSpeed += ((driven ? kSignalSpeed : 0.0f) - m_signalSpeed) * kSignalRate;
    const float step = m_signalSpeed / 60.0f;
    // The light's turn and pulse go on with or without a body of its own;
    // a body turns with it about its own up axis.
    m_signalAngle = driven ? std::fmod(m_signalAngle + step, kSignalTurn) : 0.0f;
    if (m_signalBody < 0) return;
    pal::physics::RigidBody* body = Ragdoll().GetBody(static_cast<size_t>(m_signalBody)).rigidBody.Get();
    // A body outside a physics world is left alone.
    if (!body || !body->GetWorld()) return;
    const mt::Quaternion q = xgs::havok::FromPhysics(body->GetRotation());
    Matrix m = mt::kIdentityMatrix;
    Matrix::FromQuaternion(m, q);
    Vector up = m.GetRow(1);
    up.w = 0.0f;
    if (mt::Vec3Normalize(up) > 0.0f) {
        const float s = std::sin(step * 0.5f);
        // A quaternion takes half the angle. At full speed the step is about 0.0458 radians, so s
        // is the sine of 0.0229.
        const mt::Quaternion turn{up.x * s, up.y * s, up.z * s, std::cos(step * 0.5f)};
        mt::Quaternion turned;
        mt::Quaternion::Multiply(turned, q, turn);
        // The rotation is read back from the body on the next step, so rounding error would build
        // up without this.
        mt::Quaternion::Normalize(turned);
        body->SetRotation(xgs::havok::ToPhysics(turned));
    }
}

void VehicleRescueTank::HealPassengers() {
    // Cleared before the early return, so the heal sound cannot run on from an earlier step.
    m_healed = false;
    if (SeatCount() < 2) return;
    // HealStep works on copies, seat i at index i - 1, and the second loop writes back only those
    // it treated. Seat 0 is the driver's and is not healed.
    std::vector<Patient> patients(seats.size() - 1);
    for (size_t i = 1; i < seats.size(); ++i) {
        Patient& p = patients[i - 1];
        const GameObjectBase* rider = seats[i].occupant;
        p.present = rider != nullptr;
        if (!rider) continue;
        p.durability = rider->durability;
        p.maximum = rider->maxDurability;
        p.floor = rider->minDurability;
        p.dead = (rider->flags & GameObjectFlags::Dead) != 0;
    }
    m_healed = HealStep(m_supply, patients);
    GameObjectBase* driver = seats[0].occupant;
    for (size_t i = 1; i < seats.size(); ++i) {
        const Patient& p = patients[i - 1];
        GameObjectBase* rider = seats[i].occupant;
        if (!rider || !p.treated) continue;
        // Counts treatments, not durability, so the one that uses the remainder adds 1 as well.
        // OnlineUpdate relies on this.
        if (i - 1 < m_records.size()) ++m_records[i - 1].count;
        rider->durability = p.durability;
        if (p.notice && driver) {
            HealNoticeInfo notice;
            notice.healed = rider;
            notice.amount = p.given;
            driver->DeliverMessage(GameObjectMessage::HealNotice, &notice);
        }
    }
}

void VehicleRescueTank::UpdateTracksAndSound() {
    VehicleTank::UpdateTracksAndSound();
    const bool driven = !seats.empty() && seats[0].occupant;
    m_siren = SirenLevel(m_siren, driven ? 1.0f : 0.0f);
    tpm::ModelGpuData& nodes = Model().Nodes();
    const Vector signalAt = m_signalNode >= 0 && static_cast<size_t>(m_signalNode) < nodes.nodes.size()
                                ? nodes.nodes[static_cast<size_t>(m_signalNode)].world.GetRow(3)
                                : GetPosition();
    VehicleSePlayRequest siren;
    siren.on = m_siren != 0.0f;
    siren.volumeScale = m_siren;
    siren.position = signalAt;
    sounds.Update(siren, kSeSiren, 0, false);

    // The light's node turns by the signal angle about its up axis.
    if (Matrix* lamp = LocalOf(nodes, m_signalNode)) {
        const float c = std::cos(m_signalAngle), s = std::sin(m_signalAngle);
        lamp->m[0][0] = c, lamp->m[0][1] = 0.0f, lamp->m[0][2] = -s;
        lamp->m[1][0] = 0.0f, lamp->m[1][1] = 1.0f, lamp->m[1][2] = 0.0f;
        lamp->m[2][0] = s, lamp->m[2][1] = 0.0f, lamp->m[2][2] = c;
    }
    // Six pulses a turn. At angle 0 the value is -1 and red sits at its base of 0.5; at a twelfth
    // of a turn it is 1 and red peaks at 1.5.
    m_light = -std::cos(6.0f * m_signalAngle);
    if (!m_lightColor.current.empty()) {
        m_lightColor.current[0] = {{std::max(m_light, 0.0f) + 0.5f, 0.0f, 0.0f, 1.0f}};
    }
    const int32_t chassis = GetChassisNode();
    VehicleSePlayRequest healing;
    healing.on = m_healed;
    healing.position = chassis >= 0 && static_cast<size_t>(chassis) < nodes.nodes.size()
                           ? nodes.nodes[static_cast<size_t>(chassis)].world.GetRow(3)
                           : GetPosition();
    sounds.Update(healing, kSeHealing, 0, false);
}

void VehicleRescueTank::OnlineUpdate() {
    VehicleTank::OnlineUpdate();
    if (durability <= 0.0f || m_records.empty()) return;
    std::vector<int32_t> counts;
    counts.reserve(m_records.size());
    for (const HealRecord& r : m_records) counts.push_back(r.count);
    m_supply.units = UnitsLeft(m_setupUnits, counts);
    int64_t taken = 0;
    for (const int32_t c : counts) taken += c;
    // With 2 setup units, a total of 2 means the units are gone but the remainder is still there.
    // A total of 3 means someone has had the remainder too, so it is cleared here for this peer.
    if (taken > m_setupUnits) m_supply.remainder = 0.0f;
    bool asked = false;
    const bool ai = IsAiDriven();
    for (size_t i = 1; i < seats.size() && i - 1 < m_records.size(); ++i) {
        const VehicleSeat& seat = seats[i];
        if (!seat.occupant && !ai) continue;
        const LockedGameObject rider = LockGameObject(seat.riderHandle);
        HealRecord& record = m_records[i - 1];
        // This peer reports a seat whose rider is its own, dead or not found. A remote rider's
        // seat is left to others, but a record still marked from before is sent at once rather
        // than after the countdown.
        if (!rider.object || rider.object->IsDead() || !rider.object->IsRemoteCopy()) record.dirty = 1;
        else if (record.dirty) asked = true;
    }
    // If nothing is dirty the send leaves the countdown at 0, so the next record marked goes out
    // in that same step.
    if (m_resend <= 0 || asked) SendHealEvent();
    else --m_resend;
}

// The event holds its kind, a mask of seats, then one count per set bit from the lowest up.
// Records 0 and 2 give mask 5 and two counts. The mask is one byte, hence the limit of 8 records.
bool VehicleRescueTank::SendHealEvent() {
    if (m_records.empty()) return false;
    int32_t mask = 0;
    bool changed = false;
    for (size_t i = 0; i < m_records.size() && i < 8; ++i) {
        HealRecord& r = m_records[i];
        if (!r.dirty) continue;
        r.dirty = 0;
        changed = changed || r.lastSent != r.count;
        r.lastSent = r.count;
        mask |= 1 << i;
    }
    if (mask == 0) return false;
    tpk::SerialStream stream;
    stream.WriteInt(kHealEvent);
    stream.WriteInt(static_cast<int8_t>(mask));
    for (size_t i = 0; i < m_records.size() && i < 8; ++i)
        if (mask & (1 << i)) stream.WriteInt(m_records[i].count);
    SendEvent(stream, false);
    m_resend = changed ? kResendChanged : kResendQuiet;
    return true;
}

void VehicleRescueTank::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t kind = stream.ReadInt();
    if (stream.IsFailed() || kind != kHealEvent) {
        // The base reader expects to read the kind itself, so the cursor goes back first.
        stream.Seek(start);
        VehicleTank::ReceiveEvent(stream);
        return;
    }
    // The mask was written as a signed byte, so with bit 7 set it arrives negative: -128 becomes
    // 128 again here.
    const int64_t mask = stream.ReadInt() & 0xFF;
    for (int32_t i = 0; i < 8 && !stream.IsFailed(); ++i) {
        if (!(mask & (1 << i))) continue;
        const int64_t count = stream.ReadInt();
        if (stream.IsFailed()) break;
        // A bit beyond our records is read past and dropped.
        if (static_cast<size_t>(i) >= m_records.size()) continue;
        const int32_t value = static_cast<int32_t>(std::clamp<int64_t>(count, 0, INT32_MAX));
        // Counts are running totals and replace the old value, so a repeated event changes nothing
        // and a later one makes up for one that was lost. Setting lastSent as well keeps a
        // received count from passing as a local change.
        m_records[static_cast<size_t>(i)].count = value;
        m_records[static_cast<size_t>(i)].lastSent = value;
    }
    if (stream.IsFailed()) tpk::DebugPrint("VehicleRescueTank::ReceiveEvent( heal event cut short )\n");
}

// Writes nothing, and ReadAims reads nothing to match. Change the two together, or the reader
// loses its place in the stream.
void VehicleRescueTank::WriteAims(tpk::SerialStream&) const {}

bool VehicleRescueTank::ReadAims(tpk::SerialStream&) { return true; }
