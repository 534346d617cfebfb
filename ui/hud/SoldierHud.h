#pragma once
// The builder of a soldier's HUD: the widgets of a player's soldier in the
// camera's widget list, in their drawing order:
//  1. the followers' armour bars; 2. the rescue and board prompt;
//  3. a weapon panel per weapon of each slot (slot by slot);
//  4. a sight per weapon of each slot, for slot 0 always and for the other
//     slots only where weapon j of slot 0 (j < 4) has no sight model of its
//     own ("Sight_animation_model");
//  5. the armour gauge; 6. the radar;
//  7. when the soldier's "gauge_setting" is 0: a reload gauge per weapon of
//     each slot (centred for a soldier of one slot, else right for slot 0
//     and left for the others);
//  8. the vehicle weapon gauge; 9. the online status; 10. the chat.
// An object that is no soldier gets none; building twice gives two sets.
//
// The HUD layer registers BuildSoldierHud as the cameras' soldier-HUD hook
// at start-up (InstallSoldierHud, run by the UI system's install), so the
// mission's player natives and the console's `player` build it.
//
// Main thread. The camera's list owns the widgets (one shared handle each);
// widgets are made with the nothrow allocation and one that cannot be made
// is left out, so the list holds only live widgets.
#include <cstdint>
#include <new>
#include <vector>

#include "framework/scene/SceneCamera.h"

class SoldierBase;

namespace xgs::game {
class SceneObject;
}

// What the builder reads of a soldier.
struct SoldierHudPlan {
    static constexpr int32_t kSightFlags = 4;
    // Bounds on what a soldier's file can ask for.
    static constexpr uint32_t kMaxSlots = 8;
    static constexpr uint32_t kMaxSlotWeapons = 16;

    std::vector<uint32_t> slotWeapons;  // the weapon count of each slot
    // Weapon j of slot 0 has its own sight model; entries past slot 0's
    // weapons stay set.
    bool ownSight[kSightFlags] = {true, true, true, true};
    bool gaugeSetting = false;  // the first value of "gauge_setting" is not 0
};

// The plan of a soldier (slots and counts held to the bounds, traced).
SoldierHudPlan ReadSoldierHudPlan(const SoldierBase& soldier);

// The hook: the plan of `object` when it is a soldier, built into the camera.
void BuildSoldierHud(xgs::game::SceneCamera& camera, xgs::game::SceneObject& object);
// The widgets of a plan, each watching `soldier`.
void BuildSoldierHud(xgs::game::SceneCamera& camera, SoldierBase* soldier, const SoldierHudPlan& plan);

// Appends a widget of type W made from the record (its owner set to the
// camera) to the camera's list; the widget, or null when it could not be made.
template <class W>
W* CreateHudWidget(xgs::game::SceneCamera& camera, typename W::InitParam& record) {
    record.owner = &camera;
    W* widget = new (std::nothrow) W(record);
    if (!widget) return nullptr;
    camera.HudList().push_back(tpk::ut::SmartPtr<xgs::game::Hud>(widget));
    return widget;
}

// Registers and takes out the builder (SetSoldierHudBuilder).
void InstallSoldierHud();
void UninstallSoldierHud();
