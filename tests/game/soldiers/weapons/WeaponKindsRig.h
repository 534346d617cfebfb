#pragma once
// The scene of the gatling, pile-banker, swing and throw tests: the soldier
// scene (online with the loopback link when a test asks) whose controller
// adds a 20-frame clip "mid" and the owner clips these weapons play: on the
// main layer "pile_set" (6 frames), "pile_recoil" and "swing_a" to
// "swing_c" (20 each); on the weapon layer "throw_hold", "throw_throw" (6)
// and "gatling_fire" (6). The four kinds are registered by name; owner
// animation events are handed to a weapon as the soldier forwards them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/soldiers/weapons/Weapon_Gatling.h"
#include "game/soldiers/weapons/Weapon_PileBanker.h"
#include "game/soldiers/weapons/Weapon_Swing.h"
#include "game/soldiers/weapons/Weapon_Throw.h"
#include "tests/game/soldiers/NetSoldierRig.h"
#include "tests/support/TestSupport.h"

namespace weaponkinds {

using datakit::TpoNode;
using soldierrig::TestSoldier;

inline constexpr float kMidLength = 20.0f;

inline datakit::CasSpec KindsController() {
    datakit::CasSpec spec = soldierrig::SoldierController();
    datakit::CanmClipSpec mid = spec.clips.clips[1];
    mid.name = u"mid";
    mid.length = kMidLength;
    mid.keyInterval = kMidLength;
    spec.clips.clips.push_back(mid);
    spec.sequences.push_back({u"mid", {2}});
    auto& main = spec.layers[0].animations;
    main.push_back(animtest::SequenceAnimation(u"pile_set", 1));
    for (const char16_t* name : {u"pile_recoil", u"swing_a", u"swing_b", u"swing_c"})
        main.push_back(animtest::SequenceAnimation(name, 2));
    auto& weapon = spec.layers[1].animations;
    weapon.push_back(animtest::SequenceAnimation(u"throw_hold", 0));
    weapon.push_back(animtest::SequenceAnimation(u"throw_throw", 1));
    weapon.push_back(animtest::SequenceAnimation(u"gatling_fire", 1));
    return spec;
}

inline TpoNode Floats(std::initializer_list<float> values) {
    std::vector<TpoNode> out;
    for (float v : values) out.push_back(TpoNode::Float(v));
    return TpoNode::Array(out);
}

// A weapon file with the shooting keys and this "custom_parameter".
inline weapontest::WeaponKeys KindKeys(std::vector<TpoNode> custom) {
    weapontest::WeaponKeys keys = soldierrig::ShootKeys();
    keys.Set(u"custom_parameter", TpoNode::Array(std::move(custom)));
    return keys;
}

class WeaponKindsScene : public netsoldierrig::NetSoldierScene {
protected:
    void SetUp() override {
        NetSoldierScene::SetUp();
        if (HasFatalFailure()) return;
        m_data.online = false;
        Write("SOLDIER.CAS", datakit::WriteCas(KindsController()));
        auto reg = [&](auto handle) { m_system->RegisterFactory(handle); };
        reg(tpk::ut::MakeShared<WeaponFactory<Weapon_Gatling>>(u"Weapon_Gatling"));
        reg(tpk::ut::MakeShared<WeaponFactory<Weapon_PileBanker>>(u"Weapon_PileBanker"));
        reg(tpk::ut::MakeShared<WeaponFactory<Weapon_Swing>>(u"Weapon_Swing"));
        reg(tpk::ut::MakeShared<WeaponFactory<Weapon_Throw>>(u"Weapon_Throw"));
    }
    // A pad-bound soldier whose first weapon is made from `keys` as `cls`,
    // past the switch block, ready to fire.
    // Each `tag` gives files of their own (the file cache keeps what it read).
    template <typename T>
    T* Armed(const weapontest::WeaponKeys& keys, const char16_t* cls, const std::string& tag = "") {
        const std::string file = "kind" + tag + ".tpo";
        WriteWeapon(file, keys, cls);
        WriteWeapon("second.tpo", soldierrig::ShootKeys());
        const std::u16string path = u"app:/" + std::u16string(file.begin(), file.end());
        m_soldier = MakeSoldier(SoldierParams({Set({0, 1})}, {path, u"app:/second.tpo"}), "soldier" + tag + ".tpo");
        if (!m_soldier) return nullptr;
        Bind(m_soldier);
        Steps(SoldierBase::kSwitchFireBlock + 1);
        return dynamic_cast<T*>(m_soldier->GetWeapons()[0]);
    }
    // The owner's animation event `name` as the soldier forwards it to the
    // weapon holding the request (animation `animation` on `layer`).
    void OwnerEvent(const char16_t* name, int32_t layer, int32_t animation) {
        datakit::TpoWriter blob;
        blob.Add(u"name", TpoNode::String(name));
        blob.Add(u"weapon_set", TpoNode::Int(0));
        std::vector<uint8_t> bytes = blob.Write(datakit::Endian::Little);
        tpk::TpoDocument document;
        ASSERT_TRUE(document.Attach(bytes.data(), bytes.size()));
        xgl::anm::EventInfo info{static_cast<uint32_t>(layer), animation, 0};
        m_soldier->OnWeaponAnimationEvent(&document, &info);
    }
    // Steps until `done`; false when it never held within `limit` steps.
    template <typename F>
    bool StepUntil(F done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Steps(1);
        }
        return done();
    }
    int32_t WeaponLayer() const { return m_soldier->GetWeaponSets()[0].layer; }

    TestSoldier* m_soldier = nullptr;
};

}  // namespace weaponkinds
