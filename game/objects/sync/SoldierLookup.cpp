/*
 * Finds a soldier by passing a visitor over the objects of the TeamManager. The searches by user
 * and by number share FirstSoldier and differ only in the match they hand it. Each search gives
 * null when there is no manager or no match.
 */
#include "game/objects/sync/SoldierLookup.h"

#include <functional>
#include <mutex>

#include "game/objects/TeamManager.h"
#include "game/soldiers/SoldierBase.h"

namespace net {

namespace {

class FirstSoldier : public TeamManager::EnumCallback {
public:
    explicit FirstSoldier(std::function<bool(const OnlinePlayerRecord&)> match) : m_match(std::move(match)) {}
    void Invoke(GameObjectBase* object) override {
        // Invoke returns nothing and so can't end the enumeration. Later objects are skipped here,
        // which makes the first match win.
        if (found) return;
        auto* soldier = dynamic_cast<SoldierBase*>(object);
        if (!soldier) return;
        const OnlinePlayerHandle& record = soldier->GetOnlinePlayer();
        // A soldier without a record is passed over before the match dereferences it.
        if (record && m_match(*record)) found = soldier;
    }
    SoldierBase* found = nullptr;

private:
    std::function<bool(const OnlinePlayerRecord&)> m_match;
};

SoldierBase* FirstListed(FirstSoldier& visitor) {
    TeamManager* teams = TeamManager::GetInstance();
    if (!teams) return nullptr;
    teams->EnumerateAll(visitor);
    return visitor.found;
}

}  // namespace

SoldierBase* FindSoldierOfUser(OnlinePlayerHandle user) {
    if (!user) return nullptr;
    const OnlinePlayerRecord* wanted = user.Get();
    // Compares addresses, so only the very same record matches, not another with equal contents.
    FirstSoldier visitor([wanted](const OnlinePlayerRecord& record) { return &record == wanted; });
    return FirstListed(visitor);
}

SoldierBase* FindLocalPlayerSoldier(int32_t player, int32_t memberNumber) {
    if (SoldierBase* soldier = FindSoldierByUserNumber(memberNumber)) return soldier;
    class MadeFor : public TeamManager::EnumCallback {
    public:
        explicit MadeFor(int32_t player) : m_player(player) {}
        void Invoke(GameObjectBase* object) override {
            auto* soldier = dynamic_cast<SoldierBase*>(object);
            // Reached when no soldier has the member number, which includes a negative number.
            // Soldiers with a record are left out, so one that belongs to another member isn't
            // taken just because its player index is equal.
            if (!found && soldier && !soldier->GetOnlinePlayer() && soldier->GetPlayerIndex() == m_player) found = soldier;
        }
        SoldierBase* found = nullptr;

    private:
        int32_t m_player;
    };
    TeamManager* teams = TeamManager::GetInstance();
    if (!teams) return nullptr;
    MadeFor visitor(player);
    teams->EnumerateAll(visitor);
    return visitor.found;
}

SoldierBase* FindSoldierByUserNumber(int32_t number) {
    // A record not yet given its number carries -1: that is nobody's number.
    if (number < 0) return nullptr;
    FirstSoldier visitor([number](const OnlinePlayerRecord& record) {
        // Guards the read of `slot` and is released after each comparison, so no two records are
        // locked at once by this search.
        std::lock_guard<std::recursive_mutex> guard(record.lock);
        return record.slot == number;
    });
    return FirstListed(visitor);
}

}  // namespace net
