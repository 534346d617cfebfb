// Builds a weapon from an arbitrary parameter document through the scene's
// factory, as an owner does, then pulls both triggers for a few steps: the
// weapon is either refused or built and fired, never a crash. Then a soldier
// (kit-made file, no model) loads the same document as its weapons through
// its sets, switches and fires with input bytes taken from the data; the
// shooting kinds are registered, so a document naming one goes through its
// "custom_parameter" check.
//
// Then the weapon events: in an online game mode a soldier armed from the
// document fires and its events, followed by the input's own, go to a
// remote copy armed alike, whose weapons read them (shots, secondary fire,
// lock candidates, locks, cancels) or refuse them. The input's events
// follow the marker "WEVT" (the document is what comes before it); an input
// without the marker is read as both document and events.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/data/SerialStream.h"
#include "base/fs/FileBufferCache.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "framework/scene/System.h"
#include "fuzz/GameFolderScene.h"
#include "game/bullets/BulletBase.h"
#include "fuzz/SeedFiles.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/TeamManager.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/soldiers/SoldierBase.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/soldiers/weapons/Weapon_BasicShoot.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/datakit/weapon/WeaponParamWriter.h"

namespace {

class FuzzWeapon : public WeaponBase {
public:
    struct InitParam : WeaponBase::InitParam {};
    explicit FuzzWeapon(InitParam& param) : WeaponBase(param) {}
    void SafeUpdate() override {}
    void Update(const xgs::game::UpdateContext&) override {
        OnUpdate();
        if (triggerHeld) StartBurst();
    }
    void OnShoot(int32_t shot) override { FireShot(shot, nullptr); }
};

class FuzzBullet : public BulletBase {
public:
    explicit FuzzBullet(InitParam& param) : BulletBase(param, false) { persistent = 1; }
};

class FuzzOwner : public GameObjectBase {
public:
    struct InitParam : GameObjectBase::InitParam {};
    explicit FuzzOwner(InitParam& param) : GameObjectBase(param) {
        EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::PreUpdate | UpdateFlags::Update);
    }
};

class FuzzSoldier : public SoldierBase {
public:
    explicit FuzzSoldier(xgs::game::SceneObject::InitParamBase& param) : SoldierBase(param) {}
    SoldierClassId GetSoldierClass() const override { return kSoldierAssult; }
};

// Two sets (the second on a layer that does not exist) over three copies of
// the fuzzed weapon and an index past the list.
std::vector<uint8_t> FuzzSoldierFile() {
    using datakit::TpoNode;
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"FuzzSoldier"));
    writer.Add(u"human_se_table", TpoNode::Array({}));
    writer.Add(SoldierBase::kKeyWeaponSlot,
               TpoNode::Array({TpoNode::Array({TpoNode::Array({TpoNode::Int(0), TpoNode::Int(1), TpoNode::Int(9)}),
                                               TpoNode::String(u"weapon")}),
                               TpoNode::Array({TpoNode::Array({TpoNode::Int(2)}), TpoNode::String(u"arm")})}));
    const TpoNode file = TpoNode::String(u"app:/weapon.tpo");
    writer.Add(SoldierBase::kKeyLoadWeapon, TpoNode::Array({file, file, file}));
    return writer.Write(datakit::Endian::Little);
}

class OnlineData : public GameDataLink {
public:
    bool IsOnlineMode() const override { return true; }
};

// Keeps the events the sender's objects send; key 1 names the sender (the
// target references inside events), key 2 the copy.
class EventLink : public GameNetworkLink {
public:
    void SendObjectEvent(GameObjectBase&, const tpk::SerialStream& payload, bool) override {
        if (events.size() < 64) events.emplace_back(payload.Data(), payload.Data() + payload.Size());
    }
    int32_t GetObjectKey(const GameObjectBase* object) const override {
        return object && object == sender ? 1 : object && object == copy ? 2 : -1;
    }
    GameObjectBase* FindObjectByKey(int32_t key) const override {
        return key == 1 ? sender : key == 2 ? copy : nullptr;
    }
    std::vector<std::vector<uint8_t>> events;
    GameObjectBase* sender = nullptr;
    GameObjectBase* copy = nullptr;
};

constexpr uint8_t kEventMarker[4] = {'W', 'E', 'V', 'T'};

struct Scene : gamefuzz::FolderScene {
    Scene() : FolderScene("fuzz_weapon") {
        system->RegisterFactory(tpk::ut::MakeShared<WeaponFactory<FuzzWeapon>>(u"FuzzWeapon"));
        system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<FuzzBullet>>(u"RecordingBullet"));
        system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<FuzzOwner>>(u"FuzzOwner"));
        system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<FuzzSoldier>>(u"FuzzSoldier"));
        system->RegisterFactory(tpk::ut::MakeShared<WeaponFactory<Weapon_BasicShoot>>(u"Weapon_BasicShoot"));
        system->RegisterFactory(tpk::ut::MakeShared<WeaponFactory<Weapon_HeavyShoot>>(u"Weapon_HeavyShoot"));
        system->RegisterFactory(tpk::ut::MakeShared<WeaponFactory<Weapon_MarkerShooter>>(u"Weapon_MarkerShooter"));
        const std::vector<uint8_t> soldier = FuzzSoldierFile();
        PutFile(u"SOLDIER.TPO", soldier.data(), soldier.size());
        system->BeginScene();
        FuzzOwner::InitParam param;
        owner = static_cast<FuzzOwner*>(
            system->CreateSceneObject(nullptr, system->GetSceneObjectFactory(u"FuzzOwner"), param));
        owner->SetTeam(0, true);
    }
    FuzzOwner* owner = nullptr;
    OnlineData online;
    EventLink link;
};

SoldierBase* MakeSoldier(Scene& scene) {
    SoldierBase::InitParam param;
    return dynamic_cast<SoldierBase*>(
        scene.system->CreateSceneObjectFromParameters(nullptr, u"app:/soldier.tpo", param));
}

// The sender fires its first weapon for a few steps; its events and then
// the input's go to the copy, a stream holding one event after another.
void RunWeaponEvents(Scene& scene, const uint8_t* events, size_t size) {
    SetGameDataLink(&scene.online);
    SetGameNetworkLink(&scene.link);
    SoldierBase* sender = MakeSoldier(scene);
    SoldierBase* copy = MakeSoldier(scene);
    if (sender && copy) {
        sender->AddAttackTarget();
        copy->AddAttackTarget();
        copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
        scene.link.sender = sender;
        scene.link.copy = copy;
        for (int step = 0; step < 4; ++step) {
            for (WeaponBase* weapon : sender->GetWeapons()) {
                if (!weapon) continue;
                weapon->lockedTargets.assign(1, sender->GetAttackTargetWeak(0));
                weapon->SendLockonCandidateEvent(copy->GetAttackTargetWeak(0));
                weapon->triggerLatch = 1;
                weapon->secondaryLatch = step % 2 == 0 ? 1 : 0;
            }
            scene.system->Step(1);
        }
        std::vector<std::vector<uint8_t>> streams;
        streams.swap(scene.link.events);
        streams.emplace_back(events, events + size);
        for (const std::vector<uint8_t>& bytes : streams) {
            tpk::SerialStream stream(bytes.data(), bytes.size());
            for (int event = 0; event < 16 && !stream.IsFailed() && stream.Cursor() < stream.Size(); ++event) {
                copy->ReceiveEvent(stream);
                if (stream.Cursor() > stream.Size()) abort();
            }
        }
        scene.system->Step(1);
    }
    scene.link.events.clear();
    scene.link.sender = scene.link.copy = nullptr;
    if (sender) sender->Remove();
    if (copy) copy->Remove();
    scene.system->Step(1);
    SetGameNetworkLink(nullptr);
    SetGameDataLink(nullptr);
}

}  // namespace

// Seeds of the marked form: a lock-on weapon that places its bullets and
// sounds on the secondary trigger, then a shot with a lock, a lock
// candidate, a completed lock, a cancel and secondary fire.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using datakit::TpoNode;
    datakit::WeaponParamWriter writer;
    writer.Set(u"LockonType", TpoNode::Int(1))
        .Set(u"FireBurstCount", TpoNode::Int(2))
        .Set(u"SecondaryFire_Type", TpoNode::Int(2))
        .Set(u"AmmoExplosion", TpoNode::Float(2.0f));
    std::vector<uint8_t> bytes = writer.Write(u"FuzzWeapon");
    bytes.insert(bytes.end(), kEventMarker, kEventMarker + 4);
    tpk::SerialStream s;
    auto head = [&](int32_t kind) {
        s.WriteInt8(0);
        s.WriteInt8(0);
        s.WriteInt8(static_cast<int8_t>(kind));
    };
    head(WeaponBase::kShotEvent);
    s.WriteInt8(0);
    s.WriteInt8(-1);
    s.WriteInt(5);
    tpk::mt::Matrix identity = tpk::mt::kIdentityMatrix;
    s.WriteTransform(0, identity);
    s.WriteInt(1);
    s.WriteInt(1);
    s.WriteInt(0);
    head(WeaponBase::kLockCandidateEvent);
    s.WriteInt(2);
    s.WriteInt(0);
    head(WeaponBase::kLockCompleteEvent);
    s.WriteInt(1);
    s.WriteInt(0);
    head(WeaponBase::kLockCancelEvent);
    head(WeaponBase::kSecondaryEvent);
    bytes.insert(bytes.end(), s.Data(), s.Data() + s.Size());
    fuzzseeds::WriteSeed("lock_events.bin", bytes);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scene scene;
    const uint8_t* marker = std::search(data, data + size, kEventMarker, kEventMarker + 4);
    const size_t documentSize = static_cast<size_t>(marker - data);
    const uint8_t* events = marker == data + size ? data : marker + 4;
    const size_t eventSize = static_cast<size_t>(data + size - events);
    scene.PutFile(u"WEAPON.TPO", data, documentSize);
    // A fresh cache: the file changes with every input.
    tpk::fs::FileBufferCacheBase cache;
    scene.system->SetFileCache(&cache);
    FuzzWeapon::InitParam param;
    param.owner = scene.owner;
    auto* weapon = static_cast<FuzzWeapon*>(
        scene.system->CreateSceneObjectFromParameters(nullptr, u"app:/weapon.tpo", param));
    if (weapon) {
        weapon->Activate();
        for (int step = 0; step < 6; ++step) {
            weapon->triggerLatch = 1;
            weapon->secondaryLatch = step % 2 == 0 ? 1 : 0;
            scene.system->Step(1);
        }
        weapon->Reload(true);
        (void)weapon->GetReloadProgress();
        weapon->Remove();
    }
    scene.system->Step(1);
    SoldierBase* soldier = MakeSoldier(scene);
    if (soldier) {
        // Bytes 1 to 15 of the input record from the data, a step each.
        for (size_t step = 0; step < 8; ++step) {
            for (int32_t b = 1; b < HumanInput::kButtonCount; ++b)
                soldier->input.buttons[b] = size > 0 ? (data[(step * 15 + static_cast<size_t>(b)) % size] >> (b % 8)) & 1 : 0;
            // The scene's PreUpdate clears the record of a soldier nobody
            // drives, so the soldier's own step reads it first.
            soldier->Update(xgs::game::UpdateContext{});
            soldier->SelectWeaponSlot(static_cast<int32_t>(step % 4));
            scene.system->Step(1);
        }
        soldier->CancelWeaponActions();
        soldier->Remove();
    }
    scene.system->Step(1);
    RunWeaponEvents(scene, events, eventSize);
    scene.system->SetFileCache(nullptr);
    return 0;
}
