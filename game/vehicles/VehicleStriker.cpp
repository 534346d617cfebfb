/*
 * Adds a driver-aimed cannon turret to the wheeled car and carries its angles over the network.
 * The constructor finds the two turret nodes, reads the limits and points seat 0 at the turret;
 * the set-up step then mounts the weapon. In each model pass the seat's input moves the turret,
 * which writes its node matrices before the car's own pass and plays its motor sound after it. A
 * shot passes through the slot's recoil to the chassis. Serialize and Deserialize must keep the
 * same order of fields.
 */
#include "game/vehicles/VehicleStriker.h"

#include <cmath>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"
#include "game/objects/GameDataLink.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/vehicles/VehicleParameterValues.h"
#include "game/vehicles/VehicleTankVariants.h"
#include "graphics/model/ModelInstance.h"

namespace {

constexpr float kStrikerDegree = 0.017453292f;

}  // namespace

VehicleStriker::CannonLimits VehicleStriker::ReadCannonLimits(const tpk::TpoValue* value) {
    CannonLimits limits;
    const int32_t count = value ? value->GetArrayCount() : 0;
    if (count < 3) return limits;
    // An element that is no number counts as 0 degrees, so a malformed limit closes that end at
    // the zero angle.
    auto degrees = [&](int32_t i) { return vehicle_params::Number(value->GetElement(i), 0.0f) * kStrikerDegree; };
    limits.pitchMinimum = degrees(0);
    limits.pitchMaximum = degrees(1);
    if (count == 3) {
        // The absolute value keeps minimum below maximum whatever the sign: [-5, 20, -45] gives a
        // yaw from -45 to 45 degrees, about -0.785 to 0.785 radians.
        limits.yawMaximum = std::fabs(degrees(2));
        limits.yawMinimum = -limits.yawMaximum;
    } else {
        limits.yawMinimum = degrees(2);
        limits.yawMaximum = degrees(3);
    }
    limits.ok = true;
    return limits;
}

VehicleStriker::VehicleStriker(InitParam& param) : VehicleCarDefault(param) {
    // A car that failed to build gets no turret, and the later passes test IsBuilt for the same
    // reason.
    if (!IsBuilt()) return;
    const tpk::TpoDocument document = GetParameterDocument();
    tpm::ModelGpuData& nodes = Model().Nodes();
    turret.yaw.node = nodes.FindNodeIndex(kYawNode);
    turret.pitch.node = nodes.FindNodeIndex(kPitchNode);
    if (turret.yaw.node < 0 || turret.pitch.node < 0)
        tpk::DebugPrint(u"VehicleStriker( the model lacks %ls or %ls : that axis turns no node )\n", kYawNode,
                        kPitchNode);
    const CannonLimits limits = ReadCannonLimits(document.FindValue(kKeyCannonControl));
    if (!limits.ok) tpk::DebugPrint("VehicleStriker( no striker_cannon_ctrl : the turret does not turn )\n");
    turret.pitch.minimum = limits.pitchMinimum;
    turret.pitch.maximum = limits.pitchMaximum;
    turret.yaw.minimum = limits.yawMinimum;
    turret.yaw.maximum = limits.yawMaximum;
    turret.weaponSlots = {0};
    turret.inputMode = VehicleWeaponAim::kViewStick;
    turret.bindings = {{VehicleWeaponAim::kTrigger, VehicleWeaponAim::kSecondTrigger}};
    if (!seats.empty()) seats[0].weaponAim = &turret;
    sounds.SetHandleCount(kSeMotor, 1);
    StartRemoteDrive(remoteDrive);
    // Made by a console or a test with no mission set-up to come: the
    // cannon of the parameter file's own set-up.
    ApplyStrikerSetup(GetMissionSetup());
}

VehicleStriker::~VehicleStriker() {
    // The seats belong to the base class and outlive the turret member, so their pointers to it
    // are cleared before it is destroyed.
    for (VehicleSeat& seat : seats) seat.weaponAim = nullptr;
}

void VehicleStriker::ApplyMissionSetup(const tpk::TpoValue* setup) {
    VehicleCarDefault::ApplyMissionSetup(setup);
    ApplyStrikerSetup(setup);
}

void VehicleStriker::ApplyStrikerSetup(const tpk::TpoValue* setup) {
    if (!IsBuilt()) return;
    MountSetupWeapon(turret, setup);
    SetupWaterSounds(1.0f);
}

void VehicleStriker::UpdateModel() {
    const bool alive = durability > 0.0f && IsBuilt() && !seats.empty();
    if (alive) {
        VehicleWeaponAim::UpdateFromSeat(turret, seats[0], *this);
        tpm::ModelGpuData& nodes = Model().Nodes();
        auto local = [&](int32_t node) -> tpk::mt::Matrix* {
            return node >= 0 && static_cast<size_t>(node) < nodes.nodes.size()
                       ? &nodes.nodes[static_cast<size_t>(node)].local
                       : nullptr;
        };
        // GetMatrices needs two targets. An axis whose node is missing writes into a spare matrix
        // that is then dropped, while the other axis still moves its node.
        tpk::mt::Matrix spareYaw = tpk::mt::kIdentityMatrix, sparePitch = tpk::mt::kIdentityMatrix;
        tpk::mt::Matrix* yaw = local(turret.yaw.node);
        tpk::mt::Matrix* pitch = local(turret.pitch.node);
        turret.GetMatrices(yaw ? *yaw : spareYaw, pitch ? *pitch : sparePitch);
    }
    VehicleCarDefault::UpdateModel();
    if (alive) turret.PlaySe(sounds, kSeMotor, 0, Model().Nodes());
}

void VehicleStriker::OnWeaponFired(int32_t slot) {
    VehicleBase::OnWeaponFired(slot);
    if (durability <= 0.0f || slot < 0 || static_cast<size_t>(slot) >= WeaponSlots().size()) return;
    pal::physics::RigidBody* chassis = GetChassisBody();
    const VehicleWeaponSlot& fired = WeaponSlots()[static_cast<size_t>(slot)];
    // Only a body recoil is handled here; a slot of another kind, or a chassis outside the physics
    // world, gets no kick.
    if (!chassis || !chassis->GetWorld() || fired.recoil.kind != VehicleShotRecoil::kBody) return;
    const auto* kick = dynamic_cast<const VehicleShotRecoil::BodyRecoil*>(fired.recoil.recoil.Get());
    const WeaponBase* weapon = fired.Live();
    // With no live weapon the strength is 0, and with no slot node the push follows the car's own
    // Z axis.
    if (kick) kick->Apply(chassis, weapon ? weapon->recoil : 0.0f, fired.node ? fired.node->world : GetWorld());
}

VehicleSeat* VehicleStriker::TryEnter(GameObjectBase* rider) {
    if (!IsOnlineMode()) return VehicleBase::TryEnter(rider);
    return VehicleRescueTank::TryEnterShared(*this, rider);
}

void VehicleStriker::OnlineUpdate() { FollowRemoteDrive(remoteDrive, kFollowShare); }

bool VehicleStriker::Serialize(tpk::SerialStream& stream) {
    if (durability <= 0.0f) return false;
    // The counter advances before the seat test, so the send schedule keeps running while another
    // peer drives.
    const int32_t n = ++remoteDrive.sendCounter;
    if (!IsSeatLocal(0)) return false;
    const int32_t flags = DriveSendFlags(n, RemoteDrive::kInputs | RemoteDrive::kPose | kSendTurret);
    stream.WriteInt8(static_cast<int8_t>(flags));
    WriteDriveState(stream, flags);
    // The angles come after the drive state and only with their flag; Deserialize reads them in
    // this order.
    if (flags & kSendTurret) turret.WriteAngles(stream);
    return true;
}

void VehicleStriker::Deserialize(tpk::SerialStream& stream) {
    if (durability <= 0.0f) return;
    const int64_t flags = stream.ReadInt();
    // A low byte of 0xFF carries no state, and the record is dropped before anything is applied.
    if (stream.IsFailed() || (flags & 0xFF) == 0xFF) return;
    if (!ReadDriveState(remoteDrive, stream, static_cast<int32_t>(flags))) return;
    if (flags & kSendTurret) turret.ReadAngles(stream);
}
