#pragma once
// The scene of the soldier tests: the human tests' doll, floor and scene
// with a controller file that adds a "weapon" layer (aim, put-away, draw and
// fire clips of the prefix "rifle") and a body fire clip "human_fire" on the
// main layer; a test soldier class, the three shooting weapon classes and
// the weapon tests' recording bullet registered by name; a game-data link
// whose equipment, tables and achievements the tests fill. Soldiers are made
// from kit-written parameter files; the scripted pad drives their buttons.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/objects/SceneObjectFactories.h"
#include "game/soldiers/SoldierBase.h"
#include "game/soldiers/weapons/Weapon_BasicShoot.h"
#include "tests/game/soldiers/HumanRig.h"
#include "tests/game/soldiers/weapons/WeaponRig.h"

namespace soldierrig {

using datakit::TpoNode;
using tpk::mt::Vector;

class TestSoldier : public SoldierBase {
public:
    explicit TestSoldier(xgs::game::SceneObject::InitParamBase& param) : SoldierBase(param) {}
    SoldierClassId GetSoldierClass() const override { return kSoldierAssult; }
    // The kinds of every appeal end, in order.
    void OnAppealEnd(int32_t kind, int32_t value) override {
        appealEnds.push_back(kind);
        SoldierBase::OnAppealEnd(kind, value);
    }
    std::vector<int32_t> appealEnds;
};

// Not a soldier: for the creation path that returns other objects as made.
class PlainHuman : public HumanBase {
public:
    using InitParam = SoldierBase::InitParam;
    explicit PlainHuman(xgs::game::SceneObject::InitParamBase& param) : HumanBase(param) {}
};

class SoldierData : public GameDataLink {
public:
    bool IsOnlineMode() const override { return online; }
    const Equipment* GetLocalEquipment(int32_t p) const override { return p >= 0 && p < 4 ? &local[p] : nullptr; }
    const Equipment* GetOnlineEquipment(int32_t s) const override { return s >= 0 && s < 4 ? &remote[s] : nullptr; }
    const SoldierRow* GetSoldierRow(int32_t c) const override {
        auto it = rows.find(c);
        return it == rows.end() ? nullptr : &it->second;
    }
    int32_t GetWeaponTableSize() const override { return static_cast<int32_t>(weapons.size()); }
    const char16_t* GetWeaponFile(int32_t id) const override {
        return id >= 0 && id < static_cast<int32_t>(weapons.size()) ? weapons[static_cast<size_t>(id)].c_str() : nullptr;
    }
    AchievementVariable* FindAchievementVariable(const char16_t* name) override {
        auto it = achievements.find(name);
        return it == achievements.end() ? nullptr : &it->second;
    }
    void CheckAchievementVariable(AchievementVariable*) override { ++checks; }

    bool online = false;
    Equipment local[4];
    Equipment remote[4];
    std::map<int32_t, SoldierRow> rows;
    std::vector<std::u16string> weapons;
    std::map<std::u16string, AchievementVariable> achievements;
    int checks = 0;
};

inline constexpr float kClipShort = humanrig::kShortLength;

// The human controller with the weapon layer and the body fire clip.
inline datakit::CasSpec SoldierController() {
    datakit::CasSpec spec = humanrig::HumanController();
    spec.layers[0].animations.push_back(animtest::SequenceAnimation(u"human_fire", 1));
    datakit::CasLayerSpec weapon;
    weapon.name = u"weapon";
    weapon.animations = {animtest::SequenceAnimation(u"rifle_aim", 0), animtest::SequenceAnimation(u"rifle_down", 1),
                         animtest::SequenceAnimation(u"rifle_up", 1), animtest::SequenceAnimation(u"rifle_fire", 1)};
    spec.layers.push_back(weapon);
    spec.variables.push_back({u"v_weapon_grip_ik_target", 2, 0.0f, 0});
    return spec;
}

// A shooting weapon's file: the kit's defaults with the rifle animations
// and the four entries of Weapon_BasicShoot.
inline weapontest::WeaponKeys ShootKeys(const char16_t* fireAnimation = u"rifle_fire", int32_t hold = 0,
                                        int32_t mode = 0, float speed = 1.0f) {
    weapontest::WeaponKeys keys;
    keys.Set(u"ChangeAnimation", TpoNode::String(u"rifle"))
        .Set(u"AimAnimation", TpoNode::String(u"rifle_aim"))
        .Set(u"BaseAnimation", TpoNode::String(u"human"))
        .Set(u"custom_parameter", TpoNode::Array({TpoNode::String(fireAnimation), TpoNode::Int(hold),
                                                  TpoNode::Int(mode), TpoNode::Float(speed)}));
    return keys;
}

class SoldierScene : public humanrig::HumanScene {
protected:
    void SetUp() override {
        HumanScene::SetUp();
        if (HasFatalFailure()) return;
        Write("SOLDIER.CAS", datakit::WriteCas(SoldierController()));
        weapontest::CurrentLog() = &m_log;
        xgl::anm::SetSoundPresetPlayer(&m_sound);
        SetGameDataLink(&m_data);
        auto reg = [&](auto handle) { m_system->RegisterFactory(handle); };
        reg(tpk::ut::MakeShared<SceneObjectTableFactory<TestSoldier>>(u"TestSoldier"));
        reg(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<PlainHuman>>(u"PlainHuman"));
        reg(tpk::ut::MakeShared<WeaponFactory<Weapon_BasicShoot>>(u"Weapon_BasicShoot"));
        reg(tpk::ut::MakeShared<WeaponFactory<Weapon_HeavyShoot>>(u"Weapon_HeavyShoot"));
        reg(tpk::ut::MakeShared<WeaponFactory<Weapon_MarkerShooter>>(u"Weapon_MarkerShooter"));
        reg(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<weapontest::RecordingBullet>>(u"RecordingBullet"));
    }
    void TearDown() override {
        HumanScene::TearDown();
        SetGameDataLink(nullptr);
        xgl::anm::SetSoundPresetPlayer(nullptr);
        weapontest::CurrentLog() = nullptr;
    }
    // Writes "app:/<name>" (the file system is case-blind upward).
    void WriteWeapon(const std::string& name, const weapontest::WeaponKeys& keys,
                     const std::u16string& className = u"Weapon_BasicShoot") {
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        Write(upper, keys.Write(className));
    }
    // A soldier's parameters: sets as {indices, layer} and weapon files.
    static datakit::TpoWriter SoldierParams(std::vector<TpoNode> sets, std::vector<std::u16string> files,
                                            bool withSets = true, bool withFiles = true) {
        datakit::TpoWriter writer = HumanParams(u"app:/soldier.cas", {}, u"TestSoldier");
        if (withSets) writer.Add(SoldierBase::kKeyWeaponSlot, TpoNode::Array(std::move(sets)));
        if (withFiles) {
            std::vector<TpoNode> names;
            for (const auto& f : files) names.push_back(TpoNode::String(f));
            writer.Add(SoldierBase::kKeyLoadWeapon, TpoNode::Array(std::move(names)));
        }
        return writer;
    }
    static TpoNode Set(std::vector<int32_t> indices, const char16_t* layer = u"weapon") {
        std::vector<TpoNode> list;
        for (int32_t i : indices) list.push_back(TpoNode::Int(i));
        return TpoNode::Array({TpoNode::Array(std::move(list)), TpoNode::String(layer)});
    }
    TestSoldier* MakeSoldier(const datakit::TpoWriter& writer, const std::string& name = "soldier.tpo") {
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        Write(upper, writer.Write(datakit::Endian::Little));
        SoldierBase::InitParam param;
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        const std::u16string path = u"app:/" + std::u16string(name.begin(), name.end());
        return dynamic_cast<TestSoldier*>(m_system->CreateSceneObjectFromParameters(&world, path.c_str(), param));
    }
    // The standard soldier: one set on "weapon" listing 0 and 1, two rifles.
    TestSoldier* MakeArmed(const weapontest::WeaponKeys& first = ShootKeys(),
                           const weapontest::WeaponKeys& second = ShootKeys(),
                           const std::u16string& firstClass = u"Weapon_BasicShoot") {
        WriteWeapon("rifle.tpo", first, firstClass);
        WriteWeapon("second.tpo", second);
        return MakeSoldier(SoldierParams({Set({0, 1})}, {u"app:/rifle.tpo", u"app:/second.tpo"}));
    }
    void Bind(SoldierBase* soldier) {
        soldier->playerInput = &m_pad;
        soldier->inputListener.active = 1;
    }
    // Pad actions of human type 0.
    static constexpr int32_t kTriggerAction = 18;
    static constexpr int32_t kNextAction = 20;
    static constexpr int32_t kPrevAction = 21;
    static constexpr int32_t kReloadAction = 22;
    void Hold(int32_t action, bool on) { m_pad.buttons[action].held = on ? 1 : 0; }
    // One step with the action pressed in it.
    void PressStep(int32_t action) {
        m_pad.buttons[action].pressed = 1;
        Steps(1);
        m_pad.buttons[action].pressed = 0;
    }
    size_t Bullets() const { return m_log.bullets.size(); }
    size_t NamedSounds(const std::u16string& name) const {
        size_t n = 0;
        for (const auto& s : m_surround) n += s == name ? 1 : 0;
        return n;
    }

    class SurroundSound : public weapontest::FakeSound {
    public:
        explicit SurroundSound(std::vector<std::u16string>* out) : m_out(out) {}
        xgl::anm::SoundPlaybackHandle PlaySurroundPresetSe(const char16_t* name, const Vector&) override {
            m_out->push_back(name);
            return {};
        }

    private:
        std::vector<std::u16string>* m_out;
    };

    weapontest::BulletLog m_log;
    std::vector<std::u16string> m_surround;
    SurroundSound m_sound{&m_surround};
    SoldierData m_data;
};

}  // namespace soldierrig
