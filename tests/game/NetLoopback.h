#pragma once
// Two peers in one scene, until the online synchronisation layer exists: a
// network link under which each controlling object is paired with a remote
// copy (remote bit set) under one key. Events the objects send are kept as
// bytes (notes too); Deliver (DeliverNotes) hands them, in order, to the
// other object of the pair, and Sync carries one periodic state record
// from a human to its copy. A key
// names the controlling object to the sender's side and the copy to the
// receiving side, so keys inside events resolve on the peer that reads them.
// Host, session and the sender's host flag are settable. Main thread; test use.
// SyncAs carries one periodic state record of any kind with Serialize and
// Deserialize from an object to its copy.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "base/data/SerialStream.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectBase.h"
#include "game/soldiers/HumanBase.h"

namespace netloop {

class LoopbackLink : public GameNetworkLink {
public:
    struct Sent {
        GameObjectBase* object;
        std::vector<uint8_t> bytes;
        bool queued;
    };

    // The copy gets the remote bit; both answer to the key.
    void Pair(GameObjectBase* source, GameObjectBase* copy, int32_t key) {
        if (copy) copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
        m_pairs[key] = {source, copy};
    }
    void Unpair(int32_t key) { m_pairs.erase(key); }

    bool HasGameSession() const override { return session; }
    bool IsHost() const override { return host; }
    bool IsEventFromHost() const override { return fromHost; }
    void SendObjectEvent(GameObjectBase& object, const tpk::SerialStream& payload, bool queued) override {
        sent.push_back({&object, std::vector<uint8_t>(payload.Data(), payload.Data() + payload.Size()), queued});
    }
    // An event naming another object: which one is kept, then as the base
    // (written with the named object's key, sent as an object event). With
    // holdNamed it waits instead, as online before the key came, until
    // ReleaseNamed writes it with the key the object has by then.
    void SendObjectEventNaming(GameObjectBase& object, GameObjectBase& namedObject, const NamingWriter& write,
                               bool queued) override {
        named.push_back(&namedObject);
        if (holdNamed) {
            waiting.push_back({&object, &namedObject, write, queued});
            return;
        }
        GameNetworkLink::SendObjectEventNaming(object, namedObject, write, queued);
    }
    void ReleaseNamed() {
        std::vector<Waiting> batch;
        batch.swap(waiting);
        for (const Waiting& w : batch) GameNetworkLink::SendObjectEventNaming(*w.object, *w.named, w.write, w.queued);
    }
    bool SendNoteEvent(GameObjectBase& object, const tpk::SerialStream& note) override {
        notes.push_back({&object, std::vector<uint8_t>(note.Data(), note.Data() + note.Size()), false});
        return noteResult;
    }
    int32_t GetObjectKey(const GameObjectBase* object) const override {
        for (const auto& [key, pair] : m_pairs)
            if (object && (pair.source == object || pair.copy == object)) return key;
        return -1;
    }
    GameObjectBase* FindObjectByKey(int32_t key) const override {
        auto it = m_pairs.find(key);
        if (it == m_pairs.end()) return nullptr;
        return m_onCopySide ? it->second.copy : it->second.source;
    }

    // The other object of the pair that `object` belongs to; null when none.
    GameObjectBase* PeerOf(const GameObjectBase* object, bool* toCopy) const {
        for (const auto& [key, pair] : m_pairs) {
            if (pair.source == object) {
                *toCopy = true;
                return pair.copy;
            }
            if (pair.copy == object) {
                *toCopy = false;
                return pair.source;
            }
        }
        return nullptr;
    }

    // Every kept event to the other object of its pair; returns how many
    // were delivered (events of unpaired objects are dropped).
    size_t Deliver() {
        std::vector<Sent> batch;
        batch.swap(sent);
        size_t delivered = 0;
        for (const Sent& event : batch) {
            bool toCopy = true;
            GameObjectBase* target = PeerOf(event.object, &toCopy);
            if (!target) continue;
            m_onCopySide = toCopy;
            tpk::SerialStream stream(event.bytes.data(), event.bytes.size());
            target->ReceiveEvent(stream);
            m_onCopySide = false;
            ++delivered;
        }
        return delivered;
    }

    // Every kept note to the other object of its pair (its ReceiveNoteEvent);
    // returns how many were delivered.
    size_t DeliverNotes() {
        std::vector<Sent> batch;
        batch.swap(notes);
        size_t delivered = 0;
        for (const Sent& note : batch) {
            bool toCopy = true;
            GameObjectBase* target = PeerOf(note.object, &toCopy);
            if (!target) continue;
            m_onCopySide = toCopy;
            tpk::SerialStream stream(note.bytes.data(), note.bytes.size());
            target->ReceiveNoteEvent(stream);
            m_onCopySide = false;
            ++delivered;
        }
        return delivered;
    }

    // One periodic record of an object of kind T (a human, an insect) to
    // its copy; false when the source wrote nothing or has no copy.
    template <typename T>
    bool SyncAs(T& source) {
        bool toCopy = true;
        auto* copy = dynamic_cast<T*>(PeerOf(&source, &toCopy));
        tpk::SerialStream record;
        if (!source.Serialize(record) || !copy) return false;
        lastRecord.assign(record.Data(), record.Data() + record.Size());
        m_onCopySide = toCopy;
        tpk::SerialStream received(lastRecord.data(), lastRecord.size());
        const bool read = copy->Deserialize(received);
        m_onCopySide = false;
        return read;
    }
    bool Sync(HumanBase& source) { return SyncAs<HumanBase>(source); }

    void SetSyncPeriod(GameObjectBase& object, int32_t period) override { syncPeriods[&object] = period; }

    std::vector<Sent> sent;
    std::vector<Sent> notes;
    std::vector<GameObjectBase*> named;
    struct Waiting {
        GameObjectBase* object;
        GameObjectBase* named;
        NamingWriter write;
        bool queued;
    };
    bool holdNamed = false;
    std::vector<Waiting> waiting;
    bool noteResult = true;
    std::vector<uint8_t> lastRecord;
    std::map<const GameObjectBase*, int32_t> syncPeriods;  // the last period each object asked for
    bool host = true;
    bool session = true;
    bool fromHost = true;

private:
    struct PairEntry {
        GameObjectBase* source;
        GameObjectBase* copy;
    };
    std::map<int32_t, PairEntry> m_pairs;
    bool m_onCopySide = false;
};

// The game data of a running program in an online game mode: every answer
// but the mode's flag comes from the data it wraps (the program's game
// data). Restore the wrapped link before that data goes.
class OnlineDataLink : public GameDataLink {
public:
    explicit OnlineDataLink(GameDataLink& data) : m_data(data) {}
    bool IsOnlineMode() const override { return true; }
    int32_t GetDifficulty() const override { return m_data.GetDifficulty(); }
    float ScaleByDifficulty(float value) const override { return m_data.ScaleByDifficulty(value); }
    int32_t GetSessionSeed() const override { return m_data.GetSessionSeed(); }
    int32_t GetMissionIndex() const override { return m_data.GetMissionIndex(); }
    int32_t GetMissionCount() const override { return m_data.GetMissionCount(); }
    std::u16string GetMissionFolder() const override { return m_data.GetMissionFolder(); }
    DropLevels GetDropLevels() const override { return m_data.GetDropLevels(); }
    int32_t GetLocalPlayerCount() const override { return m_data.GetLocalPlayerCount(); }
    int32_t GetSoldierClass(int32_t player) const override { return m_data.GetSoldierClass(player); }
    std::vector<WeaponCandidate> GetWeaponCandidates(float lo, float hi, int32_t soldierClass) const override {
        return m_data.GetWeaponCandidates(lo, hi, soldierClass);
    }
    std::vector<RoomTotal> GetRoomTotals() const override { return m_data.GetRoomTotals(); }
    float GetViewRotationSpeed(int32_t player) const override { return m_data.GetViewRotationSpeed(player); }
    bool IsViewReversedX(int32_t player) const override { return m_data.IsViewReversedX(player); }
    bool IsViewReversedY(int32_t player) const override { return m_data.IsViewReversedY(player); }
    bool IsPauseAllowed() const override { return m_data.IsPauseAllowed(); }
    const Equipment* GetLocalEquipment(int32_t player) const override { return m_data.GetLocalEquipment(player); }
    const Equipment* GetOnlineEquipment(int32_t slot) const override { return m_data.GetOnlineEquipment(slot); }
    const SoldierRow* GetSoldierRow(int32_t soldierClass) const override { return m_data.GetSoldierRow(soldierClass); }
    int32_t GetWeaponTableSize() const override { return m_data.GetWeaponTableSize(); }
    const char16_t* GetWeaponFile(int32_t weaponId) const override { return m_data.GetWeaponFile(weaponId); }
    float GetPadAimAssist(int32_t player) const override { return m_data.GetPadAimAssist(player); }
    AchievementVariable* FindAchievementVariable(const char16_t* name) override {
        return m_data.FindAchievementVariable(name);
    }
    void CheckAchievementVariable(AchievementVariable* variable) override { m_data.CheckAchievementVariable(variable); }
    EnemyFactors GetEnemyFactors() const override { return m_data.GetEnemyFactors(); }
    float GetPlayerCountFactor() const override { return m_data.GetPlayerCountFactor(); }
    AiSoldierFactors GetAiSoldierFactors() const override { return m_data.GetAiSoldierFactors(); }
    VehicleFactors GetVehicleFactors() const override { return m_data.GetVehicleFactors(); }

    GameDataLink& Wrapped() const { return m_data; }

private:
    GameDataLink& m_data;
};

// A running program's switch into an online game mode: its game data
// wrapped so that it answers online, and a link registered as the online
// layer; Leave restores both (also when destroyed).
class OnlineScope {
public:
    ~OnlineScope() { Leave(); }
    void Enter(GameNetworkLink& link) {
        m_online.emplace(GetGameData());
        SetGameDataLink(&*m_online);
        SetGameNetworkLink(&link);
    }
    void Leave() {
        if (!m_online) return;
        SetGameNetworkLink(nullptr);
        SetGameDataLink(&m_online->Wrapped());
        m_online.reset();
    }

private:
    std::optional<OnlineDataLink> m_online;
};

}  // namespace netloop
