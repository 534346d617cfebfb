/*
 * Turns a soldier into a list of HUD widgets in two stages. ReadSoldierHudPlan first copies slot
 * counts, sight flags and the gauge setting into a bounded plan; the plan overload of
 * BuildSoldierHud then appends widgets to the camera from that plan alone, using the soldier only
 * as the pointer put into each record. The order of its blocks is the order of the list, so moving
 * a block changes what is drawn over what. The object overload joins the two stages and is the one
 * registered as the hook.
 */
#include "ui/hud/SoldierHud.h"

#include <algorithm>

#include "base/text/DebugPrint.h"
#include "game/objects/cameras/SoldierHudHook.h"
#include "game/soldiers/SoldierBase.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "ui/hud/HudPlayer_Chat.h"
#include "ui/hud/HudPlayer_CrossHair.h"
#include "ui/hud/HudPlayer_DurabilityGauge.h"
#include "ui/hud/HudPlayer_FollowerDurability.h"
#include "ui/hud/HudPlayer_MultiPlayStatus.h"
#include "ui/hud/HudPlayer_Rader.h"
#include "ui/hud/HudPlayer_ReloadGauge.h"
#include "ui/hud/HudPlayer_RescueMessage.h"
#include "ui/hud/HudPlayer_Vehicle.h"
#include "ui/hud/HudPlayer_Weapon.h"

namespace {

constexpr const char16_t* kGaugeSettingKey = u"gauge_setting";
constexpr const char16_t* kSightKey = u"Sight_animation_model";

// A null weapon counts as having no sight, so a place in slot 0 that resolves to no weapon still
// lets the later slots have a cross-hair there.
bool HasOwnSight(const WeaponBase* weapon) {
    return weapon && weapon->GetParameterDocument().FindIndex(kSightKey) >= 0;
}

}  // namespace

SoldierHudPlan ReadSoldierHudPlan(const SoldierBase& soldier) {
    SoldierHudPlan plan;
    const std::span<SoldierBase::WeaponSet> sets = soldier.GetWeaponSets();
    if (sets.size() > SoldierHudPlan::kMaxSlots)
        tpk::DebugPrint("BuildSoldierHud( %zu weapon slots : the first %u get widgets )\n", sets.size(),
                        SoldierHudPlan::kMaxSlots);
    const size_t slots = std::min<size_t>(sets.size(), SoldierHudPlan::kMaxSlots);
    for (size_t i = 0; i < slots; ++i) {
        // A negative count becomes 0 here, since the unsigned casts below would turn it into a
        // huge number that the limit would then cut to a full slot of 16.
        const int32_t count = std::max(sets[i].Count(), 0);
        if (static_cast<uint32_t>(count) > SoldierHudPlan::kMaxSlotWeapons)
            tpk::DebugPrint("BuildSoldierHud( slot %zu lists %d weapons : the first %u get widgets )\n", i, count,
                            SoldierHudPlan::kMaxSlotWeapons);
        // Every slot within the bound gets an entry, even one with 0 weapons, because the position
        // in slotWeapons is used as the slot number when the widgets are built.
        plan.slotWeapons.push_back(std::min(static_cast<uint32_t>(count), SoldierHudPlan::kMaxSlotWeapons));
    }
    if (!plan.slotWeapons.empty()) {
        const std::vector<WeaponBase*>& weapons = soldier.GetWeapons();
        // Only the weapons that both exist and have a flag are looked at: 2 weapons touch flags 0
        // and 1, and 16 weapons touch flags 0 to 3.
        const uint32_t sighted = std::min<uint32_t>(plan.slotWeapons[0], SoldierHudPlan::kSightFlags);
        for (uint32_t j = 0; j < sighted; ++j) {
            const int32_t index = sets[0].IndexAt(static_cast<int32_t>(j));
            // The slot holds indices into the soldier's weapon list; a negative one or one past
            // its end is read as no weapon instead of being used to index.
            const bool listed = index >= 0 && static_cast<size_t>(index) < weapons.size();
            const WeaponBase* weapon = listed ? weapons[static_cast<size_t>(index)] : nullptr;
            plan.ownSight[j] = HasOwnSight(weapon);
        }
    }
    const tpk::TpoValue* setting = soldier.GetParameterDocument().FindValue(kGaugeSettingKey);
    const tpk::TpoValue* first = setting && setting->GetArrayCount() > 0 ? setting->GetElement(0) : nullptr;
    // The setting must be an array whose first element is an integer. A missing key, an empty
    // array or another element type all take the other branch, which leaves gaugeSetting at its
    // default of false.
    if (first && first->Is(tpk::TpoValueType::Int)) {
        plan.gaugeSetting = first->GetInt() != 0;
    } else {
        tpk::DebugPrint("BuildSoldierHud( no \"gauge_setting\" : read as 0 )\n");
    }
    return plan;
}

void BuildSoldierHud(xgs::game::SceneCamera& camera, xgs::game::SceneObject& object) {
    auto* soldier = dynamic_cast<SoldierBase*>(&object);
    if (!soldier) return;
    BuildSoldierHud(camera, soldier, ReadSoldierHudPlan(*soldier));
}

void BuildSoldierHud(xgs::game::SceneCamera& camera, SoldierBase* soldier, const SoldierHudPlan& plan) {
    const auto slots = static_cast<uint32_t>(plan.slotWeapons.size());
    {
        // CreateHudWidget writes the camera into the record as its owner, so each widget is given
        // a local record that can be changed.
        HudPlayer_FollowerDurability::InitParam record;
        record.soldier = soldier;
        CreateHudWidget<HudPlayer_FollowerDurability>(camera, record);
    }
    {
        HudPlayer_RescueMessage::InitParam record;
        record.soldier = soldier;
        CreateHudWidget<HudPlayer_RescueMessage>(camera, record);
    }
    for (uint32_t i = 0; i < slots; ++i) {
        for (uint32_t j = 0; j < plan.slotWeapons[i]; ++j) {
            HudPlayer_Weapon::InitParam record;
            record.soldier = soldier;
            record.firstSlot = i == 0 ? 1 : 0;
            record.slot = i;
            record.weapon = j;
            record.gaugeSetting = plan.gaugeSetting ? 1 : 0;
            CreateHudWidget<HudPlayer_Weapon>(camera, record);
        }
    }
    // The slots are walked again instead of adding the sight beside its panel, so that all the
    // panels come before all the sights in the list.
    for (uint32_t i = 0; i < slots; ++i) {
        for (uint32_t j = 0; j < plan.slotWeapons[i]; ++j) {
            // A later slot's weapon has a sight of its own only where slot
            // 0's weapon in its place draws none.
            const bool ownSight = j < SoldierHudPlan::kSightFlags ? plan.ownSight[j] : true;
            // Slot 0 always passes. If slot 0 has two weapons and only the first has a sight
            // model, the flags are true, false, true, true, so of three weapons in slot 1 only
            // weapon 1 gets a cross-hair. From the fifth weapon on there is no flag and later
            // slots get none.
            if (i != 0 && ownSight) continue;
            HudPlayer_CrossHair::InitParam record;
            record.soldier = soldier;
            record.slot = i;
            record.weapon = j;
            CreateHudWidget<HudPlayer_CrossHair>(camera, record);
        }
    }
    {
        HudPlayer_DurabilityGauge::InitParam record;
        record.soldier = soldier;
        CreateHudWidget<HudPlayer_DurabilityGauge>(camera, record);
    }
    {
        HudPlayer_Rader::InitParam record;
        record.soldier = soldier;
        CreateHudWidget<HudPlayer_Rader>(camera, record);
    }
    if (!plan.gaugeSetting) {
        for (uint32_t i = 0; i < slots; ++i) {
            for (uint32_t j = 0; j < plan.slotWeapons[i]; ++j) {
                HudPlayer_ReloadGauge::InitParam record;
                record.soldier = soldier;
                // The placement goes by the number of slots, not of weapons: with two slots, slot
                // 0's gauges sit right even when slot 1 is empty.
                record.placement = slots < 2 ? HudPlayer_ReloadGauge::kCentre
                                   : i == 0  ? HudPlayer_ReloadGauge::kRight
                                             : HudPlayer_ReloadGauge::kLeft;
                record.slot = i;
                record.weapon = j;
                CreateHudWidget<HudPlayer_ReloadGauge>(camera, record);
            }
        }
    }
    {
        HudPlayer_Vehicle::InitParam record;
        record.soldier = soldier;
        CreateHudWidget<HudPlayer_Vehicle>(camera, record);
    }
    {
        HudPlayer_MultiPlayStatus::InitParam record;
        record.soldier = soldier;
        CreateHudWidget<HudPlayer_MultiPlayStatus>(camera, record);
    }
    {
        HudPlayer_Chat::InitParam record;
        record.soldier = soldier;
        CreateHudWidget<HudPlayer_Chat>(camera, record);
    }
}

namespace {
// BuildSoldierHud is overloaded, and the pointer type selects the overload that takes a scene
// object. Install and uninstall share this constant so that they compare the same function.
constexpr SoldierHudBuilder kBuilder = &BuildSoldierHud;
}  // namespace

void InstallSoldierHud() { SetSoldierHudBuilder(kBuilder); }

void UninstallSoldierHud() {
    // A different builder registered in the meantime is left in place.
    if (GetSoldierHudBuilder() == kBuilder) SetSoldierHudBuilder(nullptr);
}
