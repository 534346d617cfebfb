// Builds a weapon from an arbitrary parameter document through the scene's
// factory, as an owner does, then pulls both triggers for a few steps: the
// weapon is either refused or built and fired, never a crash. Then a soldier
// (kit-made file, no model) loads the same document as its weapons through
// its sets, switches and fires with input bytes taken from the data; the
// shooting kinds are registered, so a document naming one goes through its
// "custom_parameter" check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/fs/FileBufferCache.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "framework/scene/System.h"
#include "fuzz/GameFolderScene.h"
#include "game/bullets/BulletBase.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/TeamManager.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/soldiers/SoldierBase.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/soldiers/weapons/Weapon_BasicShoot.h"
#include "tools/datakit/tpo/TpoWriter.h"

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
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scene scene;
    scene.PutFile(u"WEAPON.TPO", data, size);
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
    SoldierBase::InitParam soldierParam;
    auto* soldier = dynamic_cast<SoldierBase*>(
        scene.system->CreateSceneObjectFromParameters(nullptr, u"app:/soldier.tpo", soldierParam));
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
    scene.system->SetFileCache(nullptr);
    return 0;
}
