/*
 * Turns the session's user list into what a mission needs: pads by member number, one soldier per
 * member, and entries that tie each soldier to its user. CreateMissionMember looks the member up,
 * fills a record, makes the soldier from it and stores all three in the shared
 * MissionMemberRecords. Update later compares those entries with the current players and hands
 * back the soldiers of members who left, whose bullets and seat RetireLeavingMember takes away.
 */
#include "net/sync/MissionMembers.h"

#include <algorithm>
#include <bit>
#include <mutex>

#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/soldiers/SoldierBase.h"
#include "game/vehicles/VehicleBase.h"
#include "net/sync/BulletManager.h"
#include "net/sync/ObjectRegistration.h"

namespace net {

namespace {

// Both the collection and the lookup use this test, so they skip the same members. A slot of 4 or
// more would index past the end of pads.
bool HasMissionNumber(const Users::UserPtr& member) {
    if (!member) return false;
    const int32_t number = member->GetGameSlot();
    return number >= 0 && number < kMaxMissionMembers;
}

}  // namespace

bool CollectMissionMembers(const Users::UserList& users, int32_t pads[kMaxMissionMembers], int32_t* localCount,
                           int32_t* count) {
    for (int32_t i = 0; i < kMaxMissionMembers; ++i) pads[i] = -1;
    *localCount = 0;
    *count = 0;
    for (const Users::UserPtr& member : users) {
        if (!HasMissionNumber(member)) continue;
        // Numbers may have gaps: members on slots 0 and 2 give a count of 3, with pads[1] left at
        // -1.
        const int32_t number = member->GetGameSlot();
        *count = std::max(*count, number + 1);
        if (member->IsRemote()) continue;
        // Any non-zero local index becomes pad 1, so pads holds only -1, 0 or 1.
        pads[number] = member->GetLocalIndex() != 0 ? 1 : 0;
        ++*localCount;
    }
    return *count > 0;
}

Users::UserPtr FindMissionMember(const Users::UserList& users, int32_t number) {
    for (const Users::UserPtr& member : users)
        if (HasMissionNumber(member) && member->GetGameSlot() == number) return member;
    return {};
}

OnlinePlayerHandle MakeMemberRecord(const Users::User& member) {
    auto record = tpk::ut::MakeShared<OnlinePlayerRecord>();
    std::lock_guard<std::recursive_mutex> guard(record->lock);
    record->slot = member.GetGameSlot();
    record->name = member.GetDisplayName();
    record->initialised = true;
    record->present = true;
    return record;
}

void MissionMemberRecords::Add(const Users::UserPtr& member, const OnlinePlayerHandle& record,
                               const SoldierHandle& soldier) {
    if (!member || !record) return;
    // The entry holds the member and the soldier weakly, so it keeps neither alive, but the record
    // strongly. That one reference is the 1 Update compares the strong count with.
    m_entries.push_back(Entry{tpk::ut::WeakPtr<Users::User>(member), record, soldier, false});
}

int32_t MissionMemberRecords::Update(const Users::UserList& players, std::vector<SoldierHandle>* leaving) {
    // A record no soldier holds any more (its mission is over) is done with.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const Entry& entry) { return entry.record.StrongCount() <= 1; }),
                    m_entries.end());
    int32_t marked = 0;
    for (Entry& entry : m_entries) {
        if (entry.absent) continue;
        const Users::UserPtr member = entry.member.Lock();
        // Users are compared by address. A member whose user object is gone counts as having left,
        // and so does one who comes back as a new object.
        const bool playing = member && std::any_of(players.begin(), players.end(), [&](const Users::UserPtr& p) {
            return p.Get() == member.Get();
        });
        if (playing) continue;
        // The mark is final: later calls skip this entry, so its soldier is reported once even if
        // the member returns.
        entry.absent = true;
        ++marked;
        if (leaving && entry.soldier.Lock()) leaving->push_back(entry.soldier);
        std::lock_guard<std::recursive_mutex> guard(entry.record->lock);
        entry.record->present = false;
        const xgs::game::System* scene = xgs::game::System::GetInstance();
        tpk::DebugPrint("MissionMembers : member %d has left the game at step %d; its soldier goes\n",
                        entry.record->slot, scene ? scene->GetStepCounter() : 0);
    }
    return marked;
}

MissionMemberRecords& GetMissionMemberRecords() {
    static MissionMemberRecords records;
    return records;
}

int32_t RetireLeavingMember(BulletManager* bullets, xgs::game::SceneObject& soldier) {
    int32_t removed = bullets ? bullets->RemoveCopiesOf(soldier) : 0;
    auto* human = dynamic_cast<HumanBase*>(&soldier);
    // Seat and vehicle are read before LeaveVehicle, while the soldier still holds them.
    VehicleSeat* seat = human ? human->LiveSeat() : nullptr;
    VehicleBase* vehicle = human ? human->LiveVehicle() : nullptr;
    if (!seat || !vehicle) return removed;
    // A seat's guns fire as the vehicle: their shots carry its key and the
    // gun's slot.
    const std::vector<VehicleWeaponSlot>& all = vehicle->WeaponSlots();
    // The seat points at elements of the vehicle's own vector, so a slot's number is found by
    // address: pointers to elements 1 and 3 give the list 1, 3.
    std::vector<int32_t> slots;
    for (const VehicleWeaponSlot* slot : seat->weaponSlots)
        for (size_t i = 0; i < all.size(); ++i)
            if (&all[i] == slot) slots.push_back(static_cast<int32_t>(i));
    if (bullets && !slots.empty()) removed += bullets->RemoveCopiesOf(*vehicle, &slots);
    // The vehicle would free the seat itself once the soldier is gone, a
    // step or two later; a last record of the member's held trigger read in
    // between fired the gun again.
    human->LeaveVehicle(-1);
    return removed;
}

xgs::game::SceneObject* CreateMissionMember(const Users::UserList& users, int32_t number, const tpk::mt::Matrix& world) {
    const Users::UserPtr member = FindMissionMember(users, number);
    if (!member) {
        tpk::DebugPrint("CreateMissionMember : no member %d\n", number);
        return nullptr;
    }
    const OnlinePlayerHandle record = MakeMemberRecord(*member);
    xgs::game::SceneObject* object = CreateOnlinePlayerObject(record, world);
    // The entry is added even when no object was made. Its soldier handle is then empty, and the
    // next Update drops it unless something else still holds the record.
    GetMissionMemberRecords().Add(member, record,
                                  object ? tpk::ut::WeakPtr<xgs::game::SceneObject>(object->LockSelf())
                                         : tpk::ut::WeakPtr<xgs::game::SceneObject>());
    tpk::DebugPrint("CreateMissionMember : %s member %d%s\n", member->IsRemote() ? "remote" : "local", number,
                    object ? "" : ", no soldier");
    return object;
}

UniqueKey MissionObjectKey(uint32_t offset, int32_t index, float value) {
    // The value goes in by its bits, not rounded: 1.0f becomes 0x3F800000, while 0.0f and -0.0f
    // give different keys although they compare equal. An index of -1 becomes 0xFFFFFFFF.
    return UniqueKey{kKeyScript, offset, static_cast<uint32_t>(index), std::bit_cast<uint32_t>(value), 0};
}

void RegisterMissionObject(GameSession* game, const tpk::ut::WeakPtr<xgs::game::SceneObject>& object, bool remote,
                           uint32_t offset, int32_t index, float value) {
    // The strong pointer keeps the object alive until the registration has returned.
    const tpk::ut::SmartPtr<xgs::game::SceneObject> live = object.Lock();
    if (!live) return;
    RegisterObject(game, *live, MissionObjectKey(offset, index, value), remote);
}

}  // namespace net
