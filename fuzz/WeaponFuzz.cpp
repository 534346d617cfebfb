// Builds a weapon from an arbitrary parameter document through the scene's
// factory, as an owner does, then pulls both triggers for a few steps: the
// weapon is either refused or built and fired, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/fs/FileBufferCache.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletBase.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/weapons/WeaponBase.h"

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

struct Scene {
    Scene() {
        char pattern[] = "/tmp/fuzz_weapon_XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "/tmp";
        system = xgs::game::System::CreateInstance();
        TeamManager::CreateInstance();
        AttackTargetManager::CreateInstance();
        auto* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(folder + "/"));
        system->RegisterFactory(tpk::ut::MakeShared<WeaponFactory<FuzzWeapon>>(u"FuzzWeapon"));
        system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<FuzzBullet>>(u"RecordingBullet"));
        system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<FuzzOwner>>(u"FuzzOwner"));
        system->BeginScene();
        FuzzOwner::InitParam param;
        owner = static_cast<FuzzOwner*>(
            system->CreateSceneObject(nullptr, system->GetSceneObjectFactory(u"FuzzOwner"), param));
        owner->SetTeam(0, true);
    }
    std::string folder;
    xgs::game::System* system = nullptr;
    FuzzOwner* owner = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scene scene;
    {
        std::ofstream out(scene.folder + "/WEAPON.TPO", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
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
    scene.system->SetFileCache(nullptr);
    return 0;
}
