// The soldier's weapon list and weapon sets: building, creating weapons,
// switching and the sets' own state machines.
#include <algorithm>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/soldiers/SoldierBase.h"
#include "game/soldiers/weapons/WeaponBase.h"

namespace {

// A missing array, a missing element and an element of another type all come out as null, so
// callers have one case to test.
const char16_t* SetStringAt(const tpk::TpoValue* array, int32_t i) {
    const tpk::TpoValue* v = array ? array->GetElement(i) : nullptr;
    return v && v->Is(tpk::TpoValueType::String) ? v->GetString() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Building

void SoldierBase::InitailizeWeapon() { BuildSets(GetParameterDocument()); }

// Each entry of the slot list holds, in order, the set's list of weapon indices, its animation
// layer name, its attach node name and its name suffix. The sets are built before the weapons are
// loaded because AddWeapon searches them for the set that lists the new weapon's index.
void SoldierBase::BuildSets(const tpk::TpoDocument& document) {
    weaponLock = 0;
    xgl::anm::CASController& controller = model.Controller();
    if (const tpk::TpoValue* slots = document.FindValue(kKeyWeaponSlot)) {
        const int32_t n = slots->GetArrayCount();
        // Sized once: the agents keep pointers to their sets.
        const size_t count = static_cast<size_t>(std::max(n, 0));
        m_setArray = std::make_unique<WeaponSet[]>(count);
        m_sets = std::span<WeaponSet>(m_setArray.get(), count);
        for (int32_t i = 0; i < n; ++i) {
            WeaponSet& set = m_sets[static_cast<size_t>(i)];
            const tpk::TpoValue* entry = slots->GetElement(i);
            set.owner = this;
            const tpk::TpoValue* indices = entry ? entry->GetElement(0) : nullptr;
            // The set keeps a pointer into the parameter data, not a copy, so that data must
            // outlive the set. Anything but an array is stored as null, which Count reports as 0,
            // and the set then never selects a weapon.
            set.indices = indices && indices->Is(tpk::TpoValueType::Array) ? indices : nullptr;
            const char16_t* layerName = SetStringAt(entry, 1);
            // A set without a layer still works: its states skip playback on the weapon layer, and
            // PutAway and Draw move on at their first phase 1 call.
            set.layer = layerName && controller.IsInitialized() ? controller.FindLayer(layerName) : -1;
            if (set.layer == -1)
                tpk::DebugPrint(u"SoldierBase::InitializeWeapon( cas player not found. %ls)\n",
                                layerName ? layerName : u"");
            if (const char16_t* node = SetStringAt(entry, 2)) {
                set.attachNode = model.Nodes().FindNode(node);
                if (!set.attachNode) tpk::DebugPrint(u"SoldierBase::InitializeWeapon( node not found. %ls)\n", node);
            }
            set.suffix = SetStringAt(entry, 3);
            set.agent.Bind(&set.record, &set);
            using Function = StateMachineTable::ActionTable::Function<WeaponSet>;
            // All four states are put into the table before the first ChangeAction names one of
            // them.
            for (Function::Method m : {&WeaponSet::Ready, &WeaponSet::Action, &WeaponSet::PutAway, &WeaponSet::Draw})
                set.record.table.AddFunction(StateMachineTable::ActionTable::Handle(new Function(m, &set)));
            set.agent.ChangeAction(&WeaponSet::Ready);
        }
    }
    if (const tpk::TpoValue* files = document.FindValue(kKeyLoadWeapon)) {
        for (int32_t i = 0; i < files->GetArrayCount(); ++i) {
            const char16_t* file = SetStringAt(files, i);
            if (file) {
                AddWeapon(file);
            } else {
                tpk::DebugPrint(u"SoldierBase::InitializeWeapon( weapon file %d is no string )\n", i);
                // The null entry holds the place of the bad one. With three entries of which the
                // second is no string, the third still gets index 2, the number the sets' lists
                // use for it.
                m_weapons.push_back(nullptr);
            }
        }
        SelectInitialWeapons();
    }
}

// The weapon's index is its place at the end of the list, and it is fitted to the set whose index
// list holds that number. With lists {0, 2} and {1}, the third weapon has index 2 and goes to the
// first set. If several sets list the index the last one wins; if none does, the first set is
// used. A soldier without sets makes the weapon with no attach node and layer -1.
WeaponBase* SoldierBase::AddWeapon(const char16_t* file) {
    const int32_t index = static_cast<int32_t>(m_weapons.size());
    WeaponSet* set = m_sets.empty() ? nullptr : &m_sets.front();
    for (WeaponSet& s : m_sets)
        for (int32_t k = 0; k < s.Count(); ++k)
            if (s.IndexAt(k) == index) set = &s;

    WeaponBase::InitParam param;
    param.owner = this;
    param.ownerModel = &model.Nodes();
    param.rootNode = set ? set->attachNode : nullptr;
    param.ownerController = &model.Controller();
    param.ownerBaseLayer = mainLayer;
    param.ownerWeaponLayer = set ? set->layer : -1;
    param.nameSuffix = set ? set->suffix : nullptr;
    param.slotIndex = index;

    WeaponBase* weapon = nullptr;
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system && file) {
        tpk::mt::Matrix world = GetWorld();
        weapon = dynamic_cast<WeaponBase*>(system->CreateSceneObjectFromParameters(&world, file, param));
    }
    // A file that makes no weapon keeps its place, so the sets' indices stay aligned.
    if (!weapon) tpk::DebugPrint(u"SoldierBase::AddWeapon( no weapon made : %ls )\n", file ? file : u"");
    if (weapon) weapon->bulletTeam = team;
    // Grows the list ahead of push_back, from an empty one to room for at least 2, then 6, then 14
    // entries.
    if (m_weapons.size() == m_weapons.capacity()) m_weapons.reserve(2 * m_weapons.size() + 2);
    m_weapons.push_back(weapon);
    return weapon;
}

// Puts each set on the first entry of its own list, at once and without the switching animations.
// Here and in the switching methods below only the first set decides the soldier's base animation.
void SoldierBase::SelectInitialWeapons() {
    for (size_t i = 0; i < m_sets.size(); ++i) {
        m_sets[i].Select(0, true);
        if (i == 0) ApplyWeaponBaseAnimation();
    }
}

void SoldierBase::ApplyWeaponBaseAnimation() {
    // If the first set has no weapon in hand, the soldier keeps the base animation it has.
    if (m_sets.empty() || !m_sets.front().current) return;
    SetBaseAnimation(m_sets.front().current->GetParams().baseAnimation);
}

void SoldierBase::NextWeapon() {
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer())
        player->PlaySurroundPresetSe(kSwitchSound, GetPosition());
    for (size_t i = 0; i < m_sets.size(); ++i) {
        WeaponSet& set = m_sets[i];
        const int32_t n = set.Count();
        // Wraps at the end: with three entries, index 2 goes to 0. A set with one entry gets its
        // own index back, and BeginSwitch then plays the change without changing the weapon.
        if (n > 0) set.BeginSwitch(set.currentIndex + 1 >= n ? 0 : set.currentIndex + 1);
        // BeginSwitch has already made the new weapon current, so the base animation changes now,
        // before the old weapon has been put away.
        if (i == 0) ApplyWeaponBaseAnimation();
    }
}

void SoldierBase::PrevWeapon() {
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer())
        player->PlaySurroundPresetSe(kSwitchSound, GetPosition());
    for (size_t i = 0; i < m_sets.size(); ++i) {
        WeaponSet& set = m_sets[i];
        const int32_t n = set.Count();
        // Wraps at the start: with three entries, index 0 goes to 2.
        if (n > 0) set.BeginSwitch(set.currentIndex == 0 ? n - 1 : set.currentIndex - 1);
        if (i == 0) ApplyWeaponBaseAnimation();
    }
}

// The slot is a position in each set's own list, not an index into the soldier's weapons. A set
// that is too short, or already at that position, keeps its weapon and plays nothing. No switch
// sound is played here.
void SoldierBase::SelectWeaponSlot(int32_t slot) {
    for (size_t i = 0; i < m_sets.size(); ++i) {
        WeaponSet& set = m_sets[i];
        if (slot < 0 || slot >= set.Count() || slot == set.currentIndex) continue;
        set.BeginSwitch(slot);
        if (i == 0) ApplyWeaponBaseAnimation();
    }
}

// ---------------------------------------------------------------------------
// One set

int32_t SoldierBase::WeaponSet::Count() const { return indices ? indices->GetArrayCount() : 0; }

// Gives -1 for a position outside the list and for an element that is no integer; WeaponOf turns
// that into a null weapon.
int32_t SoldierBase::WeaponSet::IndexAt(int32_t i) const {
    if (i < 0 || i >= Count()) return -1;
    const tpk::TpoValue* v = indices->GetElement(i);
    return v && v->Is(tpk::TpoValueType::Int) ? v->GetInt() : -1;
}

namespace {
// The weapon of a list index; null past the list (index lists are data) and
// for the null entries of files that made no weapon.
WeaponBase* WeaponOf(const std::vector<WeaponBase*>& weapons, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < weapons.size() ? weapons[static_cast<size_t>(index)] : nullptr;
}
}  // namespace

// The immediate change, with no states or animations involved. Selecting the index already held
// does nothing, so a weapon is not activated twice.
void SoldierBase::WeaponSet::Select(int32_t index, bool show) {
    if (index < 0 || index >= Count() || index == currentIndex) return;
    if (current) {
        if (show) current->SetVisible(false);
        current->Deactivate();
    }
    // The index moves even if its entry has no weapon. The set is then empty-handed but keeps its
    // position, so the next switch steps on from there.
    currentIndex = index;
    current = WeaponOf(owner->m_weapons, IndexAt(index));
    if (!current) return;
    current->Activate();
    if (show) current->SetVisible(true);
}

// Starts the change that PutAway and Draw then carry out. The weapon left over from the last
// switch is hidden and deactivated first: when switching from A to B and back to A, previous is
// still A, and cleaning it up later would turn off the weapon just activated.
void SoldierBase::WeaponSet::BeginSwitch(int32_t index) {
    if (previous) {
        previous->SetVisible(false);
        // A one-entry set puts away and draws the same weapon: it stays in hand.
        if (previous != current) previous->Deactivate();
    }
    // Must be saved before current changes, as PutAway plays this weapon's lowering animation and
    // Draw hides it.
    previous = current;
    if (index >= 0 && index < Count() && index != currentIndex) {
        if (current) current->Deactivate();
        currentIndex = index;
        current = WeaponOf(owner->m_weapons, IndexAt(index));
        if (current) current->Activate();
    }
    if (current) {
        current->fireBlock = kSwitchFireBlock;
        current->PlayModelAnimation(current->showAnimation, 1);
    }
    if (previous) {
        // The outgoing weapon is shown until Draw swaps the two. It may be hidden at this point if
        // a second switch starts before the first has reached Draw.
        previous->SetVisible(true);
        previous->PlayModelAnimation(previous->hideAnimation, 1);
    }
    agent.ChangeAction(&WeaponSet::PutAway);
}

bool SoldierBase::WeaponSet::IsLayerFinished() const {
    // A set without a layer plays nothing, so it is always finished.
    return layer < 0 || owner->model.Controller().IsFinished(layer);
}

void SoldierBase::WeaponSet::Ready(int32_t phase, void*, void*) {
    xgl::anm::CASController& controller = owner->model.Controller();
    if (phase == 0) {
        // Only the copy of a player run by another machine needs this reset. Action does not clear
        // the request at the end of an animation for such a copy, so a request left over here
        // would start Action again in phase 1.
        if (!(owner->IsRemoteCopy() && owner->IsPlayer())) return;
        const bool riding = owner->IsInState(&HumanBase::Ride);
        for (int32_t k = 0; k < Count(); ++k) {
            WeaponBase* weapon = WeaponOf(owner->m_weapons, IndexAt(k));
            if (weapon) weapon->SetVisible(!riding && weapon == current);
        }
        if (current) {
            current->ownerRequest.active = 0;
            current->ownerRequest.restart = 0;
        }
        return;
    }
    if (phase != 1 || !current) return;
    if (layer >= 0) {
        // Action may have left the layer at the speed of a request.
        if (auto* l = controller.GetLayer(layer)) l->speed = 1.0f;
        controller.PlayIndex(layer, current->GetAimAnimation(), 0);
    }
    if (current->ownerRequest.active) agent.ChangeAction(&WeaponSet::Action);
}

// Plays the animation the current weapon asks its owner for, on the set's own layer or on the
// owner's main layer. Phase 0 starts it, phase 1 waits for its end and phase 2 releases the owner.
void SoldierBase::WeaponSet::Action(int32_t phase, void*, void*) {
    xgl::anm::CASController& controller = owner->model.Controller();
    const bool remotePlayer = IsOnlineMode() && owner->IsRemoteCopy() && owner->IsPlayer();
    if (phase == 0) {
        // A remote player's copy may enter without an active request; for other soldiers there is
        // nothing to play and the set goes back to Ready.
        if (!current || !(remotePlayer || current->ownerRequest.active)) {
            agent.ChangeAction(&WeaponSet::Ready);
            return;
        }
        const WeaponBase::OwnerAnimationRequest& request = current->ownerRequest;
        // A request that is not for the weapon layer takes over the main layer, so the owner is
        // moved into its weapon action as well and told which set caused it.
        if (!request.weaponLayer && owner->m_weaponActionIndex >= 0)
            owner->agent.ChangeAction(static_cast<uint32_t>(owner->m_weaponActionIndex), this);
        const int32_t requestLayer = request.weaponLayer ? layer : owner->mainLayer;
        if (requestLayer >= 0) {
            controller.PlayIndex(requestLayer, request.animation, xgl::anm::CASController::kPlayRestart);
            if (auto* l = controller.GetLayer(requestLayer)) l->speed = request.speed;
        }
        return;
    }
    if (phase == 1) {
        if (!current) {
            agent.ChangeAction(&WeaponSet::Ready);
            return;
        }
        WeaponBase::OwnerAnimationRequest& request = current->ownerRequest;
        // Entering Action again plays the request from its beginning.
        if (request.restart) {
            agent.ChangeAction(&WeaponSet::Action);
            return;
        }
        // A remote player's copy does not end the action because its own animation has run out.
        if (remotePlayer) return;
        const int32_t requestLayer = request.weaponLayer ? layer : owner->mainLayer;
        const bool finished = requestLayer < 0 || controller.IsFinished(requestLayer);
        // An active request lasts until its animation finishes, and beyond that while hold is set.
        // Once the request is no longer active the set leaves at once, even in the middle of the
        // animation.
        if (request.active && (!finished || request.hold)) return;
        request.active = 0;
        agent.ChangeAction(&WeaponSet::Ready);
        return;
    }
    // Moves the owner on only if it is still in the weapon action and this set put it there; an
    // owner that has gone into another state, or that acts for another set, is left alone. The
    // state it goes to follows from captureState, and the test for a ragdoll or spent durability
    // applies only to 0.
    if (phase == 2 && owner->IsInWeaponAction() && owner->m_actionSet == this) {
        switch (owner->captureState) {
            case 0:
                if (owner->ragdollActive || owner->durability <= 0.0f)
                    owner->agent.ChangeAction(&HumanBase::Ragdoll);
                else
                    owner->agent.ChangeAction(&HumanBase::Stand);
                break;
            case 1: owner->agent.ChangeAction(&HumanBase::Eaten); break;
            case 2: owner->agent.ChangeAction(&HumanBase::Stand); break;
            case 3: owner->agent.ChangeAction(&HumanBase::Webbed); break;
            default: owner->agent.ChangeAction(&HumanBase::Ragdoll); break;
        }
    }
}

void SoldierBase::WeaponSet::PutAway(int32_t phase, void*, void*) {
    xgl::anm::CASController& controller = owner->model.Controller();
    if (phase == 0) {
        if (layer < 0) return;
        if (auto* l = controller.GetLayer(layer)) l->speed = 1.0f;
        if (previous) controller.PlayIndex(layer, previous->changeDownAnimation, xgl::anm::CASController::kPlayRestart);
    } else if (phase == 1 && IsLayerFinished()) {
        agent.ChangeAction(&WeaponSet::Draw);
    }
}

void SoldierBase::WeaponSet::Draw(int32_t phase, void*, void*) {
    xgl::anm::CASController& controller = owner->model.Controller();
    if (phase == 0) {
        if (layer >= 0) {
            if (auto* l = controller.GetLayer(layer)) l->speed = 1.0f;
            if (current) controller.PlayIndex(layer, current->changeUpAnimation, xgl::anm::CASController::kPlayRestart);
        }
        // Hiding comes before showing because both may be the same weapon in a one-entry set; the
        // other way round it would end up hidden.
        if (previous) previous->SetVisible(false);
        if (current) current->SetVisible(true);
    } else if (phase == 1 && IsLayerFinished()) {
        agent.ChangeAction(&WeaponSet::Ready);
    }
}
