/*
 * Runs a two-seat bike as a layer over VehicleCarDefault, with seat 0 steering and seat 1 aiming a
 * gun. Construction reads the parameter document and then applies the mission set-up, which
 * ApplyMissionSetup may apply again later. Update sets the steering scale before the car's drive
 * step uses it, then turns steering and gun angles into seat poses. UpdateModel turns the gun node
 * before the car's node pass and places fork and swing arm after it, since these follow the
 * finished wheel matrices. Serialize and Deserialize walk the seats in the same order, so sender
 * and receiver need equal seat counts.
 */
#include "game/vehicles/VehicleBike.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/VehicleInstance.h"
#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"
#include "game/effects/EffectGenUtil.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/vehicles/VehicleParameterValues.h"
#include "graphics/model/ModelInstance.h"

namespace {

namespace mt = tpk::mt;
using mt::Vector;
using vehicle_params::Number;

constexpr float kBikeDegree = 0.017453292f;

// A null array is handed on to Number as a null element together with the fallback, so callers can
// pass the unchecked result of FindValue or GetElement.
float BikeElement(const tpk::TpoValue* array, int32_t i, float fallback) {
    return Number(array ? array->GetElement(i) : nullptr, fallback);
}

Vector BikeAxis(const mt::Matrix& m, int row) { return {m.m[row][0], m.m[row][1], m.m[row][2], 0.0f}; }

}  // namespace

// With s0 20 and s1 0.4, a speed of 10 gives f 0.5 and a scale of -0.6 x 0.5 + 1 = 0.7; from 20 on
// it stays 0.4. Reversing counts like driving ahead. A zero s0 or a non-finite speed leaves f at 1
// and so yields s1 itself.
float VehicleBike::SteeringScaleAt(float speed, float s0, float s1) {
    float f = 1.0f;
    if (s0 != 0.0f && std::isfinite(speed)) f = std::min(std::fabs(speed) / std::fabs(s0), 1.0f);
    const float scale = (s1 - 1.0f) * f + 1.0f;
    return std::isfinite(scale) ? scale : 1.0f;
}

// The lower limit is expected to be negative, so angle / minimum is positive and the minus sign
// restores the side: -0.25 against a minimum of -0.5 gives -0.5. A limit of zero on the angle's
// side gives 0 instead of a division by zero.
float VehicleBike::PoseOf(float angle, float minimum, float maximum) {
    float pose = 0.0f;
    if (angle >= 0.0f) pose = maximum != 0.0f ? angle / maximum : 0.0f;
    else pose = minimum != 0.0f ? -(angle / minimum) : 0.0f;
    return std::isfinite(pose) ? std::clamp(pose, -1.0f, 1.0f) : 0.0f;
}

VehicleBike::VehicleBike(InitParam& param) : VehicleCarDefault(param) {
    if (!IsBuilt()) return;
    const tpk::TpoDocument document = GetParameterDocument();
    AnimationModel& model = Model();
    tpm::ModelGpuData& nodes = model.Nodes();
    // An index that is negative or past the node list is tolerated: UpdateFrame tests each one and
    // leaves out the part that needs it.
    for (int32_t k = 0; k < kFrameNodes; ++k) m_frameNodes[k] = nodes.FindNodeIndex(kFrameNodeNames[k]);

    const tpk::TpoValue* steering = document.FindValue(kKeySteeringSpeed);
    const tpk::TpoValue* pair = steering ? steering->GetElement(0) : nullptr;
    m_steeringThreshold = BikeElement(pair, 0, 0.0f);
    m_steeringAtSpeed = BikeElement(pair, 1, 0.0f);
    // Holds until the first Update computes the scale from the real speed.
    SetSteeringScale(m_steeringAtSpeed);

    const tpk::TpoValue* limits = document.FindValue(kKeyGunControl);
    // Yaw and pitch turn the same node. The four limits come in degrees as yaw minimum, yaw
    // maximum, pitch minimum, pitch maximum and are kept in radians; a zero limit makes PoseOf
    // return 0 on that side.
    gun.yaw.node = gun.pitch.node = nodes.FindNodeIndex(kGunNode);
    gun.yaw.minimum = BikeElement(limits, 0, 0.0f) * kBikeDegree;
    gun.yaw.maximum = BikeElement(limits, 1, 0.0f) * kBikeDegree;
    gun.pitch.minimum = BikeElement(limits, 2, 0.0f) * kBikeDegree;
    gun.pitch.maximum = BikeElement(limits, 3, 0.0f) * kBikeDegree;
    gun.weaponSlots = {0};
    gun.inputMode = VehicleWeaponAim::kViewStick;
    gun.bindings = {{VehicleWeaponAim::kTrigger, VehicleWeaponAim::kSecondTrigger}};
    // The seat borrows a pointer to a member of this object, which the destructor has to take
    // back.
    if (seats.size() >= 2) seats[1].weaponAim = &gun;
    else tpk::DebugPrint("VehicleBike( %d riding positions : no gunner's seat )\n", SeatCount());

    const tpk::TpoValue* light = document.FindValue(kKeySpotlight);
    const tpk::TpoValue* entry = light ? light->GetElement(0) : nullptr;
    const char16_t* name = entry ? entry->GetString() : nullptr;
    if (!name || !model.GetMabEntry(&m_lightLocator, name) || !m_lightLocator.node)
        tpk::DebugPrint(u"VehicleBike( headlight entry not found : %ls )\n", name ? name : u"");
    xgl::gs::TextureFile mask;
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) mask = effects->GetLightTexture(kLightMask);
    const tpk::TpoValue* rgb = light ? light->GetElement(3) : nullptr;
    headlight.Setup(mask, GetWorld(),
                    {BikeElement(rgb, 0, 1.0f), BikeElement(rgb, 1, 1.0f), BikeElement(rgb, 2, 1.0f), 1.0f});
    headlight.m_cone_angle = BikeElement(light, 1, 0.0f);
    headlight.m_range = BikeElement(light, 2, 0.0f);
    headlight.m_enabled = false;

    // Must be read before ApplyBikeSetup below, which hands it to the self-damage procedure.
    contactDamageScale = Number(document.FindValue(kKeyContactDamageScale), 0.0f);
    sounds.SetHandleCount(kSeMotor, 1);
    // However far it leans, its submerge point is straight above the chassis.
    submergeAlongUp = false;
    StartRemoteDrive(remoteDrive);
    // Made by a console or a test with no mission set-up to come.
    ApplyBikeSetup(GetMissionSetup());
}

// The seats belong to the base class and outlive the gun, so their pointers to it are cleared
// before the base destructors run. The self-damage lets go of the chassis while that body still
// exists.
VehicleBike::~VehicleBike() {
    selfDamage.DetachAll();
    for (VehicleSeat& seat : seats) seat.weaponAim = nullptr;
}

void VehicleBike::ApplyMissionSetup(const tpk::TpoValue* setup) {
    VehicleCarDefault::ApplyMissionSetup(setup);
    ApplyBikeSetup(setup);
}

// Runs from the constructor and again for each mission set-up, so it has to bear repetition: the
// old contact hook is detached before the new one is made. The car's own set-up must have run
// first, because the water sounds are scaled by the top speed it stores.
void VehicleBike::ApplyBikeSetup(const tpk::TpoValue* setup) {
    if (!IsBuilt()) return;
    MountSetupWeapon(gun, setup);
    if (pal::physics::RigidBody* chassis = GetChassisBody()) {
        selfDamage.DetachAll();
        selfDamage.maxContacts = 1;
        selfDamage.Setup(chassis, this, {maxDurability, contactDamageScale, kSelfDamageThreshold}, true);
    }
    SetupWaterSounds(kWaterSpeedShare);
}

// ---- Passes ----

void VehicleBike::SafeUpdate() {
    VehicleBase::SafeUpdate();
    headlight.m_enabled = IsDriven();
    if (m_lightLocator.IsValid()) m_lightLocator.GetWorldMatrix(headlight.m_matrix);
    else headlight.m_matrix = GetWorld();
    headlight.UpdateProjection();
}

void VehicleBike::PreUpdate(const xgs::game::UpdateContext& context) {
    VehicleCarDefault::PreUpdate(context);
    // Contacts queued during the physics step are worked off here on the main thread.
    selfDamage.Flush();
}

void VehicleBike::Update(const xgs::game::UpdateContext& context) {
    // Must precede the car's Update, whose drive step multiplies the steering by this scale. A
    // wreck keeps its last scale.
    if (durability > 0.0f) SetSteeringScale(SteeringScaleAt(GetForwardSpeed(), m_steeringThreshold, m_steeringAtSpeed));
    VehicleCarDefault::Update(context);
    if (!seats.empty()) {
        // The pose takes the scaled steering, so the rider moves as far as the wheels do: steering
        // 1 at scale 0.4 gives 0.4.
        seats[0].pose[0] = GetSteeringScale() * GetSteering();
        seats[0].pose[1] = 0.0f;
    }
    if (seats.size() >= 2) {
        seats[1].pose[0] = PoseOf(gun.yaw.angle, gun.yaw.minimum, gun.yaw.maximum);
        seats[1].pose[1] = PoseOf(gun.pitch.angle, gun.pitch.minimum, gun.pitch.maximum);
    }
}

void VehicleBike::UpdateModel() {
    const bool alive = durability > 0.0f && IsBuilt() && seats.size() >= 2;
    tpm::ModelGpuData& nodes = Model().Nodes();
    if (alive) {
        // The gun's local matrix has to be written before the car's UpdateModel, so that the node
        // pass starts from this step's aim. Both arguments of GetMatrices are one matrix because
        // yaw and pitch share the node.
        VehicleWeaponAim::UpdateFromSeat(gun, seats[1], *this);
        if (gun.yaw.node >= 0 && static_cast<size_t>(gun.yaw.node) < nodes.nodes.size()) {
            mt::Matrix& local = nodes.nodes[static_cast<size_t>(gun.yaw.node)].local;
            gun.GetMatrices(local, local);
        }
    }
    VehicleCarDefault::UpdateModel();
    if (!alive || IsWrecked() || !GetVehicleKit()) return;
    UpdateFrame();
    gun.PlaySe(sounds, kSeMotor, 0, nodes);
}

// Writes world matrices directly, so it has to follow the pass that places the wheel nodes. A
// missing node drops just the part that depends on it.
void VehicleBike::UpdateFrame() {
    std::vector<tpm::InstanceNode>& nodes = Model().Nodes().nodes;
    auto node = [&](FrameNode which) -> tpm::InstanceNode* {
        const int32_t i = m_frameNodes[which];
        return i >= 0 && static_cast<size_t>(i) < nodes.size() ? &nodes[static_cast<size_t>(i)] : nullptr;
    };
    const xgs::havok::VehicleInstance* kit = GetVehicleKit();
    tpm::InstanceNode* frontTire = node(kFrontTire);
    tpm::InstanceNode* fork = node(kFrontFork);
    if (fork && frontTire && kit && !kit->wheelsInfo.empty()) {
        // The fork stands along the front suspension, its own length above the wheel.
        Vector u = mt::Vec3Scale(kit->wheelsInfo[0].suspensionDirectionWs, -1.0f);
        u.w = 0.0f;
        mt::Vec3Normalize(u);
        const Vector x = BikeAxis(frontTire->world, 0);
        // The tyre's axle and the suspension's up direction span the fork's frame: x (1,0,0) and u
        // (0,1,0) give z (0,0,1).
        const Vector z = mt::Vec3Cross(x, u);
        const Vector t = frontTire->local.GetRow(3);
        // The fork's length is the distance of the tyre from its parent node, taken from the
        // tyre's local offset.
        const float e = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
        const Vector at = mt::Vec3Add(frontTire->world.GetRow(3), mt::Vec3Scale(u, e));
        fork->world.SetRow(0, x);
        fork->world.SetRow(1, u);
        fork->world.SetRow(2, z);
        fork->world.SetRow(3, {at.x, at.y, at.z, 1.0f});
        if (tpm::InstanceNode* handle = node(kHandle))
            for (int row = 0; row < 3; ++row) handle->world.SetRow(row, BikeAxis(fork->world, row));
    }
    tpm::InstanceNode* rearTire = node(kRearTire);
    tpm::InstanceNode* arm = node(kSwingArm);
    if (arm && rearTire) {
        Vector z = mt::Vec3Sub(arm->world.GetRow(3), rearTire->world.GetRow(3));
        z.w = 0.0f;
        // If the pivot lies exactly on the wheel's centre there is no direction to point along,
        // and the arm keeps the orientation it had.
        if (mt::Vec3Normalize(z) > 0.0f) {
            const Vector x = BikeAxis(rearTire->world, 0);
            arm->world.SetRow(0, x);
            arm->world.SetRow(1, mt::Vec3Cross(z, x));
            arm->world.SetRow(2, z);
        }
        // Comes after the arm is turned, as it copies the arm's new axes.
        if (tpm::InstanceNode* end = node(kSwingArmEnd)) {
            end->world.SetRow(3, rearTire->world.GetRow(3));
            end->world.SetRow(2, BikeAxis(arm->world, 2));
            end->world.SetRow(1, BikeAxis(arm->world, 1));
        }
    }
}

void VehicleBike::OnWeaponFired(int32_t slot) {
    VehicleBase::OnWeaponFired(slot);
    if (durability <= 0.0f || slot < 0 || static_cast<size_t>(slot) >= WeaponSlots().size()) return;
    const VehicleWeaponSlot& fired = WeaponSlots()[static_cast<size_t>(slot)];
    if (fired.recoil.kind != VehicleShotRecoil::kAim) return;
    const auto* kick = dynamic_cast<const VehicleShotRecoil::AimRecoil*>(fired.recoil.recoil.Get());
    const WeaponBase* weapon = fired.Live();
    // The weapon may be gone by now; the kick then gets a recoil of 0.
    if (kick) kick->Apply(gun, weapon ? weapon->recoil : 0.0f);
}

void VehicleBike::OnlineUpdate() { FollowRemoteDrive(remoteDrive, kFollowShare); }

// Each seat writes a record even when it has nothing to say, because the reader finds a seat's
// data by order alone.
bool VehicleBike::Serialize(tpk::SerialStream& stream) {
    if (durability <= 0.0f) return false;
    const int32_t n = ++remoteDrive.sendCounter;
    for (int32_t i = 0; i < SeatCount(); ++i) {
        if (i == 0 && IsSeatLocal(0)) {
            const int32_t flags = DriveSendFlags(n, RemoteDrive::kInputs | RemoteDrive::kPose);
            stream.WriteInt8(static_cast<int8_t>(flags));
            WriteDriveState(stream, flags);
        } else if (i == 1 && IsSeatLocal(1)) {
            stream.WriteInt(RemoteDrive::kInputs);
            gun.WriteAngles(stream);
        } else {
            stream.WriteInt8(-1);
        }
    }
    return true;
}

void VehicleBike::Deserialize(tpk::SerialStream& stream) {
    if (durability <= 0.0f) return;
    for (int32_t i = 0; i < SeatCount(); ++i) {
        const int64_t flags = stream.ReadInt();
        if (stream.IsFailed()) {
            tpk::DebugPrint("VehicleBike::Deserialize( cut short at seat %d )\n", i);
            return;
        }
        // The mask recognises the empty marker whether the stream returns it as -1 or as 255.
        if ((flags & 0xFF) == 0xFF) continue;
        if (i == 0) {
            // A failed read ends the whole record, since the start of the next seat's data is then
            // unknown.
            if (!ReadDriveState(remoteDrive, stream, static_cast<int32_t>(flags))) return;
        } else if (i == 1 && (flags & RemoteDrive::kInputs)) {
            if (!gun.ReadAngles(stream)) return;
        }
    }
}
