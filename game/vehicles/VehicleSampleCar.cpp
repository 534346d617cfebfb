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
#include "game/vehicles/VehicleShotRecoil.h"

namespace {

constexpr float kDegree = 0.017453292f;
constexpr int32_t kAimEntryElements = 6;

}  // namespace

VehicleSampleCar::VehicleSampleCar(InitParam& param) : VehicleCarBasic(param) {
    if (!IsBuilt()) return;
    const tpk::TpoDocument document = GetParameterDocument();
    sounds.Load(document.FindValue(kKeySoundTable));
    for (const int32_t row :
         {static_cast<int32_t>(kSeEngineIdle), static_cast<int32_t>(kSeEngineDrive), static_cast<int32_t>(kSeWading),
          static_cast<int32_t>(kSeMotor)})
        sounds.SetHandleCount(row, 1);
    sounds.SetFadeOutFrames(kSeEngineIdle, kIdleFadeFrames);
    if (const tpk::TpoValue* scaling = document.FindValue(kKeyDamageScaling)) {
        impactScaling.volumeLow = vehicle_params::Number(scaling->GetElement(0), 1.0f);
        impactScaling.volumeHigh = vehicle_params::Number(scaling->GetElement(1), 1.0f);
        impactScaling.pitchLow = vehicle_params::Number(scaling->GetElement(2), 1.0f);
        impactScaling.pitchHigh = vehicle_params::Number(scaling->GetElement(3), 1.0f);
    }
    ReadAims(document.FindValue(kKeyCannonControl), document.FindValue(kKeyWeaponTable));

    const tpm::ModelGpuData* nodes = &Model().Nodes();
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
    MountWeapons(setup ? setup->GetElement(2) : nullptr);
}

VehicleSampleCar::~VehicleSampleCar() {
    contactSound.DetachAll();
    for (VehicleSeat& seat : seats) seat.weaponAim = nullptr;
}

void VehicleSampleCar::ReadAims(const tpk::TpoValue* control, const tpk::TpoValue* weaponTable) {
    const int32_t count = control ? control->GetArrayCount() : 0;
    aims.reserve(static_cast<size_t>(std::max(count, 0)));
    tpm::ModelGpuData& nodes = Model().Nodes();
    for (int32_t k = 0; k < count; ++k) {
        const tpk::TpoValue* entry = control->GetElement(k);
        if (!entry || entry->GetArrayCount() < kAimEntryElements) {
            tpk::DebugPrint("VehicleSampleCar::ReadAims( turret %d has no six values : left out )\n", k);
            continue;
        }
        VehicleWeaponAimAddSe aim;
        const tpk::TpoValue* yawNode = entry->GetElement(0);
        const tpk::TpoValue* pitchNode = entry->GetElement(1);
        aim.yaw.node = yawNode && yawNode->GetString() ? nodes.FindNodeIndex(yawNode->GetString()) : -1;
        aim.pitch.node = pitchNode && pitchNode->GetString() ? nodes.FindNodeIndex(pitchNode->GetString()) : -1;
        aim.yaw.minimum = vehicle_params::Number(entry->GetElement(2), 0.0f) * kDegree;
        aim.yaw.maximum = vehicle_params::Number(entry->GetElement(3), 0.0f) * kDegree;
        aim.pitch.minimum = vehicle_params::Number(entry->GetElement(4), 0.0f) * kDegree;
        aim.pitch.maximum = vehicle_params::Number(entry->GetElement(5), 0.0f) * kDegree;
        aim.inputMode = VehicleWeaponAim::kViewStick;
        aim.SetStandardBindings();
        aims.push_back(aim);
    }
    const int32_t slots = static_cast<int32_t>(WeaponSlots().size());
    for (int32_t i = 0; i < slots && !aims.empty(); ++i) {
        int32_t k = i % static_cast<int32_t>(aims.size());
        if (weaponTable) {
            k = static_cast<int32_t>(vehicle_params::Number(weaponTable->GetElement(i), -1.0f));
            if (k < 0 || k >= static_cast<int32_t>(aims.size())) {
                tpk::DebugPrint("VehicleSampleCar::ReadAims( slot %d names turret %d of %d )\n", i, k,
                                static_cast<int32_t>(aims.size()));
                continue;
            }
        }
        aims[static_cast<size_t>(k)].weaponSlots.push_back(i);
    }
    for (size_t i = 0; i < seats.size() && i < aims.size(); ++i) seats[i].weaponAim = &aims[i];
}

void VehicleSampleCar::MountWeapons(const tpk::TpoValue* weapons) {
    const int32_t count = weapons ? weapons->GetArrayCount() : 0;
    const int32_t slots = static_cast<int32_t>(WeaponSlots().size());
    for (int32_t j = 0; j < count && j < slots; ++j) {
        if (WeaponSlots()[static_cast<size_t>(j)].Live()) continue;
        const tpk::TpoValue* node = weapons->GetElement(j);
        if (j < static_cast<int32_t>(aims.size())) {
            MountWeapon(&aims[static_cast<size_t>(j)], node, j);
            continue;
        }
        const tpk::TpoValue* file = node ? node->GetElement(0) : nullptr;
        if (!file || !file->GetString() || !*file->GetString()) continue;
        VehicleShotRecoil::Holder recoil;
        if (node->GetArrayCount() > 1) VehicleShotRecoil::CreateRecoil(recoil, node->GetElement(1));
        SetWeaponObject(j, file->GetString(), recoil, weaponPowerScale);
    }
}

void VehicleSampleCar::ApplyMissionSetup(const tpk::TpoValue* setup) {
    VehicleBase::ApplyMissionSetup(setup);
    MountWeapons(setup ? setup->GetElement(2) : nullptr);
}

// ---- Passes ----

void VehicleSampleCar::PreUpdate(const xgs::game::UpdateContext& context) {
    VehicleCarBasic::PreUpdate(context);
    contactSound.Tick();
    contactSound.Flush();
}

void VehicleSampleCar::Update(const xgs::game::UpdateContext& context) {
    if (m_wrecked) {
        bool occupied = false;
        for (const VehicleSeat& seat : seats) occupied = occupied || seat.occupant != nullptr;
        if (wreck.Update(context) && !occupied) {
            Remove();
            return;
        }
    } else {
        for (size_t k = 0; k < aims.size() && k < seats.size(); ++k)
            VehicleWeaponAim::UpdateFromSeat(aims[k], seats[k], *this);
    }
    VehicleCarBasic::Update(context);
}

void VehicleSampleCar::UpdateModel() {
    tpm::ModelGpuData& nodes = Model().Nodes();
    auto local = [&](int32_t node) -> tpk::mt::Matrix* {
        return node >= 0 && static_cast<size_t>(node) < nodes.nodes.size()
                   ? &nodes.nodes[static_cast<size_t>(node)].local
                   : nullptr;
    };
    if (!m_wrecked) {
        for (const VehicleWeaponAimAddSe& aim : aims) {
            tpk::mt::Matrix* yaw = local(aim.yaw.node);
            tpk::mt::Matrix* pitch = local(aim.pitch.node);
            tpk::mt::Matrix spareYaw = tpk::mt::kIdentityMatrix, sparePitch = tpk::mt::kIdentityMatrix;
            aim.GetMatrices(yaw ? *yaw : spareYaw, pitch ? *pitch : sparePitch);
        }
    }
    VehicleCarBasic::UpdateModel();
    if (m_wrecked) return;
    // The turret motor of the first aim, the engine while manned.
    if (!aims.empty()) aims[0].PlaySe(sounds, kSeMotor, 0, nodes);
    bool manned = aims.size() < 2 ? !seats.empty() && seats[0].occupant : false;
    for (const VehicleSeat& seat : seats) manned = manned || (aims.size() >= 2 && seat.occupant);
    VehicleSePlayRequest idle;
    idle.on = manned;
    idle.position = GetPosition();
    sounds.Update(idle, kSeEngineIdle, 0, false);
    // Under way the engine works harder: its loop rises in pitch and grows
    // louder with the speed, full at kDriveSoundFullSpeed.
    const float speed = std::fabs(GetForwardSpeed());
    const float share = std::clamp(speed / kDriveSoundFullSpeed, 0.0f, 1.0f);
    VehicleSePlayRequest drive;
    drive.on = manned && speed >= kDriveSoundSpeed;
    drive.pitchScale = 0.8f + 0.5f * share;
    drive.volumeScale = 0.4f + 0.6f * LevelCurve(share, 0.25f, 0.5f);
    drive.position = idle.position;
    sounds.Update(drive, kSeEngineDrive, 0, false);
    water.Update(sounds, waterState, GetChassisBody());
    waterState = static_cast<uint8_t>((waterState & 1) * 2);
    VehicleSeHelper::PlaySeatChangeSe(*this, sounds, kSeEnter, kSeLeave);
}

bool VehicleSampleCar::OnMessage(uint32_t code, void* payload) {
    if (code == GameObjectMessage::WaterNotice) {
        const auto* notice = static_cast<const WaterNoticeInfo*>(payload);
        pal::physics::RigidBody* chassis = GetChassisBody();
        if (durability > 0.0f && notice && chassis && notice->body == chassis) waterState |= 1;
        return true;
    }
    return VehicleBase::OnMessage(code, payload);
}

void VehicleSampleCar::OnDamageReaction(DamageInfo& damage) {
    if (!m_wrecked) {
        float k = 1.0f;
        if (damage.attackerTeam == -1) {
            // The car's own damage (its destruction, the water) shakes as
            // hard as it hurts and makes no impact sound.
            if (maxDurability > 0.0f) k = std::clamp(damage.amount, 0.0f, maxDurability) / maxDurability;
        } else {
            VehicleSeHelper::PlayImpactSe(sounds, kSeLightImpact, kSeHeavyImpact, damage, maxDurability,
                                          &impactScaling);
            k = damage.radius > 0.000001f ? 1.0f : 0.2f;
        }
        AddFeedback(k, k);
        if (durability <= 0.0f) BeginWreck();
    }
    VehicleBase::OnDamageReaction(damage);
}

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
    const VehicleWeaponSlot& fired = WeaponSlots()[static_cast<size_t>(slot)];
    const WeaponBase* weapon = fired.Live();
    const float x = weapon ? weapon->recoil : 0.0f;
    if (fired.recoil.kind == VehicleShotRecoil::kBody) {
        pal::physics::RigidBody* chassis = GetChassisBody();
        const auto* body = dynamic_cast<const VehicleShotRecoil::BodyRecoil*>(fired.recoil.recoil.Get());
        if (body && chassis && chassis->GetWorld())
            body->Apply(chassis, x, fired.node ? fired.node->world : GetWorld());
    } else if (fired.recoil.kind == VehicleShotRecoil::kAim) {
        const auto* kick = dynamic_cast<const VehicleShotRecoil::AimRecoil*>(fired.recoil.recoil.Get());
        for (VehicleWeaponAimAddSe& aim : aims) {
            if (std::find(aim.weaponSlots.begin(), aim.weaponSlots.end(), slot) == aim.weaponSlots.end()) continue;
            if (kick) kick->Apply(aim, x);
            break;
        }
    }
}

void VehicleSampleCar::OnlineUpdate() {
    VehicleBase::OnlineUpdate();
    FollowRemoteAims();
}
