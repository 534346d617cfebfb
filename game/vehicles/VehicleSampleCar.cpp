/*
 * Runs an armoured car from its parameter document through the frame passes until its wreck has
 * played out. The constructor loads the sounds, aims and wreck parts; Update then moves the aims
 * from the seats, and UpdateModel writes them to the model and feeds the looping sounds. Damage
 * that leaves no durability calls BeginWreck, after which m_wrecked turns Update over to the wreck
 * sequence and cuts UpdateModel short. Water notices set a bit in waterState that UpdateModel uses
 * up, so the sound pass depends on messages that came before it.
 */
#include "game/vehicles/VehicleSampleCar.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"
#include "game/objects/GameObjectMessage.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/vehicles/VehicleParameterValues.h"
#include "game/vehicles/VehicleTurrets.h"

VehicleSampleCar::VehicleSampleCar(InitParam& param) : VehicleCarBasic(param) {
    // When the base failed to build, the aims, sounds and wreck parts stay empty, which is why
    // later code checks the aims' size before it indexes them.
    if (!IsBuilt()) return;
    const tpk::TpoDocument document = GetParameterDocument();
    sounds.Load(document.FindValue(kKeySoundTable));
    // These rows carry continuous sounds that are updated through handle 0 on each model pass, so
    // one handle a row is enough.
    for (const int32_t row :
         {static_cast<int32_t>(kSeEngineIdle), static_cast<int32_t>(kSeEngineDrive), static_cast<int32_t>(kSeWading),
          static_cast<int32_t>(kSeMotor)})
        sounds.SetHandleCount(row, 1);
    sounds.SetFadeOutFrames(kSeEngineIdle, kIdleFadeFrames);
    impactScaling = VehicleSeHelper::ReadImpactScaling(document.FindValue(kKeyDamageScaling));
    VehicleTurrets::ReadAims(*this, aims, document.FindValue(kKeyCannonControl), document.FindValue(kKeyWeaponTable),
                             "VehicleSampleCar");

    const tpm::ModelGpuData* nodes = &Model().Nodes();
    // The parts go in before Setup hands the manager the dead effect's value; a new part belongs
    // above that call.
    wreck.Add(tpk::ut::MakeShared<ExplosionPartFunc>(nodes, sounds.GetPreset(kSeWreckBurst)));
    wreck.Add(tpk::ut::MakeShared<BlazingPartFunc>(&Ragdoll(), sounds.GetPreset(kSeWreckFlames)));
    wreck.Add(tpk::ut::MakeShared<BrakePartFunc>(nodes, &Ragdoll(), sounds.GetPreset(kSeWreckSecondBurst)));
    auto pause = tpk::ut::MakeShared<StandbyPartFunc>();
    pause->remaining = static_cast<float>(kStandbySeconds);
    wreck.Add(pause);
    wreck.Setup(document.FindValue(kKeyDeadEffect));

    if (pal::physics::RigidBody* chassis = GetChassisBody()) {
        contactSound.maxContacts = 1;
        contactSound.Attach(chassis, &sounds, &ContactDamage(), kSeLightImpact, kSeHeavyImpact);
    }
    water.splashRow = kSeSplash;
    water.wadingRow = kSeWading;
    water.exitRow = kSeWaterExit;

    // Made by a console or a test with no mission set-up to come: the
    // weapons of the set-up are mounted now.
    const tpk::TpoValue* setup = GetMissionSetup();
    VehicleTurrets::MountWeapons(*this, aims, setup ? setup->GetElement(2) : nullptr);
}

// The aims are members of this class and die before the base's seats, so the seats' aim pointers
// are cleared while both still exist. The contact procedure borrows the sound table and is
// detached first.
VehicleSampleCar::~VehicleSampleCar() {
    contactSound.DetachAll();
    for (VehicleSeat& seat : seats) seat.weaponAim = nullptr;
}

void VehicleSampleCar::ApplyMissionSetup(const tpk::TpoValue* setup) {
    VehicleBase::ApplyMissionSetup(setup);
    VehicleTurrets::MountWeapons(*this, aims, setup ? setup->GetElement(2) : nullptr);
}

// ---- Passes ----

void VehicleSampleCar::PreUpdate(const xgs::game::UpdateContext& context) {
    // Tick comes before Flush so that the repeat counter has moved on for this frame before the
    // queued contacts are handled.
    VehicleCarBasic::PreUpdate(context);
    contactSound.Tick();
    contactSound.Flush();
}

void VehicleSampleCar::Update(const xgs::game::UpdateContext& context) {
    if (m_wrecked) {
        bool occupied = false;
        for (const VehicleSeat& seat : seats) occupied = occupied || seat.occupant != nullptr;
        // The sequence advances even while somebody is still seated, because it stands first in
        // the condition; removal waits until it has finished and the seats are empty. After Remove
        // the base's update is skipped.
        if (wreck.Update(context) && !occupied) {
            Remove();
            return;
        }
    } else {
        // Aim k belongs to seat k; seats beyond the last aim have none to move.
        for (size_t k = 0; k < aims.size() && k < seats.size(); ++k)
            VehicleWeaponAim::UpdateFromSeat(aims[k], seats[k], *this);
    }
    VehicleCarBasic::Update(context);
}

void VehicleSampleCar::UpdateModel() {
    if (!m_wrecked) VehicleTurrets::WriteAimNodes(*this, aims);
    VehicleCarBasic::UpdateModel();
    if (m_wrecked) return;
    // The turret motor of the first aim, the engine while manned.
    if (!aims.empty()) aims[0].PlaySe(sounds, kSeMotor, 0, Model().Nodes());
    // With fewer than two aims the engine runs for the occupant of seat 0 alone, so a lone
    // passenger leaves it silent. With two or more aims an occupant of any seat counts as manning
    // the car.
    bool manned = aims.size() < 2 ? !seats.empty() && seats[0].occupant : false;
    for (const VehicleSeat& seat : seats) manned = manned || (aims.size() >= 2 && seat.occupant);
    VehicleSePlayRequest idle;
    idle.on = manned;
    idle.position = GetPosition();
    sounds.Update(idle, kSeEngineIdle, 0, false);
    // Under way the engine works harder: its loop rises in pitch and grows
    // louder with the speed, full at kDriveSoundFullSpeed.
    const float speed = std::fabs(GetForwardSpeed());
    // At 10 units per second the share is 0.5 and the pitch 0.8 + 0.25 = 1.05. Reversing sounds
    // the same as driving forward, as the speed is taken without its sign.
    const float share = std::clamp(speed / kDriveSoundFullSpeed, 0.0f, 1.0f);
    VehicleSePlayRequest drive;
    drive.on = manned && speed >= kDriveSoundSpeed;
    drive.pitchScale = 0.8f + 0.5f * share;
    drive.volumeScale = 0.4f + 0.6f * LevelCurve(share, 0.25f, 0.5f);
    drive.position = idle.position;
    sounds.Update(drive, kSeEngineDrive, 0, false);
    water.Update(sounds, waterState, GetChassisBody());
    // Bit 0 means a notice came since the last pass, bit 1 that one came before the pass prior.
    // The first notice gives state 1, the shift makes it 2, and another notice makes 3 (still in
    // the water); without one, 2 reads as just left and then falls to 0. The shift must follow
    // water.Update, which needs the unshifted state.
    waterState = static_cast<uint8_t>((waterState & 1) * 2);
    VehicleSeHelper::PlaySeatChangeSe(*this, sounds, kSeEnter, kSeLeave);
}

bool VehicleSampleCar::OnMessage(uint32_t code, void* payload) {
    if (code == GameObjectMessage::WaterNotice) {
        const auto* notice = static_cast<const WaterNoticeInfo*>(payload);
        pal::physics::RigidBody* chassis = GetChassisBody();
        // Notices for bodies other than the chassis are ignored but still count as handled.
        if (durability > 0.0f && notice && chassis && notice->body == chassis) waterState |= 1;
        return true;
    }
    return VehicleBase::OnMessage(code, payload);
}

void VehicleSampleCar::OnDamageReaction(DamageInfo& damage) {
    // Once wrecked, further damage goes to the base alone, so BeginWreck cannot run a second time.
    if (!m_wrecked) {
        float k = 1.0f;
        if (damage.attackerTeam == -1) {
            // The car's own damage (its destruction, the water) shakes as
            // hard as it hurts and makes no impact sound.
            if (maxDurability > 0.0f) k = std::clamp(damage.amount, 0.0f, maxDurability) / maxDurability;
        } else {
            VehicleSeHelper::PlayImpactSe(sounds, kSeLightImpact, kSeHeavyImpact, damage, maxDurability,
                                          &impactScaling);
            // A hit with a radius shakes at full strength, one without at a fifth.
            k = damage.radius > 0.000001f ? 1.0f : 0.2f;
        }
        AddFeedback(k, k);
        if (durability <= 0.0f) BeginWreck();
    }
    VehicleBase::OnDamageReaction(damage);
}

// The flag keeps UpdateModel from starting the loops again after StopAll, and detaching the
// procedure ends the collision sounds.
void VehicleSampleCar::BeginWreck() {
    m_wrecked = true;
    sounds.StopAll();
    contactSound.DetachAll();
    // The wreck rolls no more: its bodies, the turret's too, fall loose.
    ReleaseVehicleKit();
    Ragdoll().ActivateAllBodies();
    SendDeadNote();
}

void VehicleSampleCar::OnWeaponFired(int32_t slot) {
    VehicleBase::OnWeaponFired(slot);
    if (durability <= 0.0f || slot < 0 || static_cast<size_t>(slot) >= WeaponSlots().size()) return;
    VehicleTurrets::KickFromShot(*this, aims, slot);
}

void VehicleSampleCar::OnlineUpdate() {
    VehicleBase::OnlineUpdate();
    FollowRemoteAims();
}
