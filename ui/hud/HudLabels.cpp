/*
 * Works out what a player's or a vehicle seat's label says and shifts label rectangles apart. The
 * lookups take weak handles, lock them for the length of the call and report a missing soldier as
 * -1, leaving the text argument as it was. The placement code reads only the rectangles its owner
 * has added, so a label must be added after it is placed for the next one to avoid it.
 */
#include "ui/hud/HudLabels.h"

#include <mutex>

#include "base/resource/ResourceManager.h"
#include "base/text/Format.h"
#include "flow/gamedata/GameDataMgr.h"
#include "game/objects/GameDataLink.h"
#include "game/soldiers/SoldierBase.h"
#include "game/vehicles/VehicleBase.h"

namespace {

// The returned pointer is good only while the caller's `keep` lives. Null also when the object is
// not a soldier.
SoldierBase* LockSoldier(const tpk::ut::WeakPtr<xgs::game::SceneObject>& handle, xgs::game::SceneObjectHandle& keep) {
    keep = handle.Lock();
    return dynamic_cast<SoldierBase*>(keep.Get());
}

// The nickname field holds 17 characters with its end; a full field has none.
std::u16string Nickname() {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data) return {};
    const char16_t* field = data->Options().nickname;
    constexpr size_t kField = sizeof(OptionsBlock::nickname) / sizeof(char16_t);
    size_t length = 0;
    while (length < kField && field[length] != 0) ++length;
    return std::u16string(field, length);
}

}  // namespace

void HudLabelRects::AvoidOverlap(Rect& rect, float windowHeight) const {
    // The direction is fixed from the starting y; choosing it again after each move could bounce
    // the label between two neighbours.
    const float step = windowHeight / 2.0f > rect.y ? 1.5f : -1.5f;
    float cx = rect.x + rect.width / 2.0f;
    float cy = rect.y + rect.height / 2.0f;
    for (size_t moves = 0; moves <= m_rects.size();) {
        bool moved = false;
        for (const Rect& other : m_rects) {
            // Strict comparisons: a centre exactly on an edge counts as outside. With a listed
            // rectangle at y 90, height 60, a label at y 100, height 40 has its centre at 120; it
            // moves down 90 to y 190, centre 210, past the edge at 150.
            if (!(other.x < cx && cx < other.x + other.width && other.y < cy && cy < other.y + other.height)) continue;
            rect.y += step * other.height;
            cx = rect.x + rect.width / 2.0f;
            cy = rect.y + rect.height / 2.0f;
            moved = true;
            break;
        }
        if (!moved) return;
        ++moves;
    }
}

void GetPlayerLabel(tpk::ut::WeakPtr<xgs::game::SceneObject> handle, int32_t& slot, int32_t& soldierClass,
                    std::u16string& name) {
    slot = -1;
    soldierClass = -1;
    xgs::game::SceneObjectHandle keep;
    const SoldierBase* soldier = LockSoldier(handle, keep);
    if (!soldier) return;
    const GameDataLink& data = GetGameData();
    if (data.IsOnlineMode()) {
        // The member's name as the online layer published it; how a room
        // shows names (its neutral names, the platform-name switch) is the
        // online layer's to add.
        if (const OnlinePlayerRecord* record = soldier->GetOnlinePlayer().Get()) {
            // Name and slot are copied under one lock so that they belong to the same state of the
            // record.
            std::lock_guard<std::recursive_mutex> guard(record->lock);
            name = record->name;
            slot = record->slot;
        }
        return;
    }
    slot = soldier->playerIndex >= 0 ? soldier->playerIndex : soldier->GetPlayerIndex();
    if (slot == 0) {
        name = Nickname();
    } else if (slot == 1) {
        tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
        name = resources ? resources->GetText(u"Online_PlayerTag_2P") : u"";
    }
    soldierClass = data.GetSoldierClass(slot);
}

int32_t GetVehicleSeatLabel(tpk::ut::WeakPtr<xgs::game::SceneObject> speakerHandle,
                            tpk::ut::WeakPtr<xgs::game::SceneObject> viewerHandle, std::u16string& seatName) {
    xgs::game::SceneObjectHandle keepSpeaker, keepViewer;
    SoldierBase* speaker = LockSoldier(speakerHandle, keepSpeaker);
    SoldierBase* viewer = LockSoldier(viewerHandle, keepViewer);
    if (!speaker || !viewer) return -1;
    const VehicleBase* vehicle = speaker->LiveVehicle();
    if (!vehicle) return -1;
    int32_t counter = 0;
    for (const VehicleSeat& seat : vehicle->seats) {
        // An empty seat with flag 0x08 still counts, since its null occupant differs from the
        // viewer. With the viewer in the first seat, another soldier in the second and the speaker
        // in the third, the result is 1.
        if (!seat.occupant && !(seat.parameterFlags & 0x08)) continue;
        if (seat.occupant == speaker) {
            seatName = seat.text;
            return counter;
        }
        if (seat.occupant != viewer) ++counter;
    }
    return -1;
}

std::u16string IntToWString(int32_t value) { return tpk::FormatWideString(u"%d", value); }
