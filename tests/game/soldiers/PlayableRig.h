#pragma once
// The scene of the playable-soldier tests: the human tests' scene with the
// sample soldiers' files (model, controller, ragdoll, rifle) mounted and
// their archives loaded; the soldier classes' names make test humans and
// "Weapon_BasicShoot" makes test weapons until the classes land.
#include <cctype>
#include <string>

#include "game/objects/SceneObjectFactories.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/Engineer.h"
#include "game/soldiers/weapons/Weapon_BasicShoot.h"
#include "tests/game/soldiers/HumanRig.h"
#include "tests/game/soldiers/weapons/WeaponRig.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/SoldierData.h"

namespace playablerig {

using humanrig::TestHuman;
using weapontest::TestWeapon;

class PlayableScene : public humanrig::HumanScene {
protected:
    void SetUp() override {
        HumanScene::SetUp();
        if (HasFatalFailure()) return;
        WriteSoldierFiles();
        if (m_testHumans) {
            for (const char16_t* name : {u"AssultSoldier", u"Engineer"})
                m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<TestHuman>>(name));
            m_system->RegisterFactory(tpk::ut::MakeShared<WeaponFactory<TestWeapon>>(u"Weapon_BasicShoot"));
        } else {
            m_system->RegisterFactory(tpk::ut::MakeShared<WeaponFactory<Weapon_BasicShoot>>(u"Weapon_BasicShoot"));
        }
    }
    // The sample soldiers' files in the mounted folder, their archives loaded.
    void WriteSoldierFiles() {
        for (const datakit::CpkFileSpec& file : testsupport::EntriesOnce<sampledata::SoldierEntries>()) {
            std::string path = file.directory + "/" + file.name;
            for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            Write(path, file.data);
        }
        m_manager->RequestLoad(u"app:/Object/Soldier.rab", 4, 0);
        m_manager->RequestLoad(u"app:/Weapon/Rifle.rab", 4, 0);
        m_manager->Flush();
    }
    TestHuman* MakeSoldier(const char16_t* file, const tpk::mt::Vector& at = {0, 0, 0, 1}) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, at);
        TestHuman::InitParam param;
        return static_cast<TestHuman*>(m_system->CreateSceneObjectFromParameters(&world, file, param));
    }
    // False: the soldier files make no object until the test registers
    // the classes' own factories, and the rifle is the real class.
    bool m_testHumans = true;
};

// The playable scene in which the sample soldier files make the soldier
// classes themselves (the Vuduvi and the Vuz Erarid).
class SoldierClassScene : public PlayableScene {
protected:
    void SetUp() override {
        m_testHumans = false;
        PlayableScene::SetUp();
        if (HasFatalFailure()) return;
        m_system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<AssultSoldier>>(u"AssultSoldier"));
        m_system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<Engineer>>(u"Engineer"));
    }
};

inline std::string Joined(const testsupport::TraceCapture& trace) {
    std::string text;
    for (const std::string& line : trace.Lines()) text += line;
    return text;
}

}  // namespace playablerig
