#pragma once
// Shared pieces of the weapon tests: a weapon class that fires on the trigger
// as the weapon classes do, recording bullet, muzzle-flash and shell-case
// classes, a sound player that keeps what it started, a talk link that keeps
// the lines asked for, and weapon parameter files written with the data kit.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "audio_media/sound/SePreset.h"
#include "game/bullets/BulletBase.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/soldiers/weapons/WeaponLinks.h"
#include "tests/game/objects/GameObjectRig.h"
#include "tools/datakit/weapon/WeaponParamWriter.h"

namespace weapontest {

using datakit::TpoNode;
using xgs::game::SceneObject;
using xgs::game::UpdateContext;

// A weapon class: starts a burst on the trigger press (or while held when
// `automatic`), fires each shot with FireShot.
class TestWeapon : public WeaponBase {
public:
    struct InitParam : WeaponBase::InitParam {};
    explicit TestWeapon(InitParam& param) : WeaponBase(param) {}
    void SafeUpdate() override {}
    void Update(const UpdateContext&) override {
        OnUpdate();
        if (automatic ? triggerHeld : triggerPressed) StartBurst();
    }
    void OnShoot(int32_t shot) override {
        shots.push_back(shot);
        FireShot(shot, shotParameter);
    }
    void OnSecondaryAction() override { ++secondaryActions; }
    bool automatic = false;
    const ShotParameter* shotParameter = nullptr;
    std::vector<int32_t> shots;
    int secondaryActions = 0;
};

struct BulletLog;
BulletLog*& CurrentLog();

// Every bullet made, with its matrix and the record it was made from.
class RecordingBullet : public BulletBase {
public:
    explicit RecordingBullet(InitParam& param);
    bool OnMessage(uint32_t code, void* data) override {
        if (code != WeaponBase::kMessageSpawnedNotify) return false;
        notices.push_back(static_cast<WeaponBase::SpawnedNotifyMessage*>(data)->index);
        return answer;
    }
    tpk::mt::Matrix made;
    InitParam record;
    std::vector<int32_t> notices;
    bool answer = false;
};

class RecordingFlash : public SceneObject {
public:
    using InitParam = MuzzleFlashBase::InitParam;
    explicit RecordingFlash(InitParam& param);
};

class RecordingShell : public SceneObject {
public:
    using InitParam = ShellCaseBase::InitParam;
    explicit RecordingShell(InitParam& param);
};

struct BulletLog {
    std::vector<RecordingBullet*> bullets;
    int flashes = 0;
    std::vector<ShellCaseBase::InitParam> shells;
    bool persistent = false;  // new bullets mark themselves persistent
};

inline BulletLog*& CurrentLog() {
    static BulletLog* log = nullptr;
    return log;
}

inline RecordingBullet::RecordingBullet(InitParam& param) : BulletBase(param, false), made(GetWorld()), record(param) {
    if (BulletLog* log = CurrentLog()) {
        log->bullets.push_back(this);
        persistent = log->persistent ? 1 : 0;
    }
}

inline RecordingFlash::RecordingFlash(InitParam& param) : SceneObject(param) {
    if (BulletLog* log = CurrentLog()) ++log->flashes;
}

inline RecordingShell::RecordingShell(InitParam& param) : SceneObject(param) {
    if (BulletLog* log = CurrentLog()) log->shells.push_back(param);
}

// A started sound: playing until faded or stopped.
struct FakePlayback : xgl::anm::SoundPlayback {
    bool IsPlaying() const override { return playing; }
    void FadeOut(float seconds) override {
        fade = seconds;
        playing = false;
    }
    void Stop() override { playing = false; }
    void SetPosition(const tpk::mt::Vector&) override {}
    void SetControl(float value) override { control = value; }
    bool playing = true;
    float fade = -1.0f;
    float control = -1.0f;
};

// Finds every preset but "none"; keeps the named presets played and the
// cues started.
class FakeSound : public xgl::anm::SoundPresetPlayer {
public:
    void PlayPresetSe(const char16_t* name, const tpk::mt::Vector&) override { named.push_back(name); }
    bool GetSePreset(const char16_t* name, audio::SePreset* out) override {
        if (std::u16string(name) == u"none") return false;
        out->bank = &bank;
        out->cueId = static_cast<int32_t>(cues.size());
        cues.push_back(name);
        return true;
    }
    xgl::anm::SoundPlaybackHandle Play3D(const audio::SePreset& preset, const tpk::mt::Vector&) override {
        auto playback = tpk::ut::MakeShared<FakePlayback>();
        started.push_back({cues[static_cast<size_t>(preset.cueId)], playback});
        return playback;
    }
    size_t Count(const std::u16string& cue) const {
        size_t n = 0;
        for (const auto& s : started) n += s.first == cue ? 1 : 0;
        return n;
    }
    std::vector<std::u16string> cues;
    std::vector<std::u16string> named;
    std::vector<std::pair<std::u16string, tpk::ut::SmartPtr<FakePlayback>>> started;
    audio::SoundBankData bank;  // the bank every found preset names; nothing is loaded into it
};

class RecordingTalk : public WeaponLink {
public:
    bool IsTalkEnabled() const override { return true; }
    bool RandomTalk(GameObjectBase*, const char16_t* name) override {
        lines.push_back(name);
        return true;
    }
    int32_t GetLanguageIndex() const override { return language; }
    bool IsUndergroundMap() const override { return underground; }
    std::vector<std::u16string> lines;
    int32_t language = 0;
    bool underground = false;
};

// A weapon file with every key at the data kit's defaults, for the class
// "TestWeapon" unless a test names another.
class WeaponKeys : public datakit::WeaponParamWriter {
public:
    WeaponKeys& Set(const std::u16string& key, TpoNode value) {
        WeaponParamWriter::Set(key, std::move(value));
        return *this;
    }
    WeaponKeys& Remove(const std::u16string& key) {
        WeaponParamWriter::Remove(key);
        return *this;
    }
    std::vector<uint8_t> Write(const std::u16string& className = u"TestWeapon") const {
        return WeaponParamWriter::Write(className);
    }
};

// A scene with an owner (team 0) and the recording classes registered.
class WeaponTest : public gameobjtest::GameObjectTest {
protected:
    void SetUp() override {
        GameObjectTest::SetUp();
        CurrentLog() = &m_log;
        xgl::anm::SetSoundPresetPlayer(&m_sound);
        SetWeaponLink(&m_talk);
        SetWeaponCondition(0);
        Register<TestWeapon>(u"TestWeapon", true);
        Register<RecordingBullet>(u"RecordingBullet");
        Register<RecordingFlash>(u"RecordingFlash");
        Register<RecordingShell>(u"RecordingShell");
        m_owner = Make();
        m_owner->SetTeam(0, true);
        // Riders are stepped through their carrier's passes.
        m_owner->EnableUpdates(SceneObject::UpdateFlags::SafeUpdate | SceneObject::UpdateFlags::PreUpdate |
                               SceneObject::UpdateFlags::Update);
    }
    void TearDown() override {
        SetWeaponLink(nullptr);
        xgl::anm::SetSoundPresetPlayer(nullptr);
        GameObjectTest::TearDown();
        CurrentLog() = nullptr;
    }
    template <typename T>
    void Register(const char16_t* name, bool weapon = false) {
        if (m_system->GetSceneObjectFactory(name)) return;
        if (weapon)
            m_system->RegisterFactory(tpk::ut::MakeShared<WeaponFactory<T>>(name));
        else
            m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<T>>(name));
    }
    // A weapon of the owner from "app:/<file>" written from keys.
    TestWeapon* MakeWeapon(const WeaponKeys& keys, const std::string& file = "weapon.tpo") {
        EXPECT_TRUE(WriteFile(file, keys.Write()));
        TestWeapon::InitParam param;
        param.owner = m_owner;
        param.slotIndex = 1;
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        const std::u16string path = u"app:/" + tpk::text::Utf8ToUtf16(file);
        auto* weapon = static_cast<TestWeapon*>(m_system->CreateSceneObjectFromParameters(&world, path.c_str(), param));
        if (weapon) weapon->Activate();
        return weapon;
    }
    // One scene step with the trigger latch set before it (as the owner does).
    void Step(TestWeapon* weapon, bool trigger = false) {
        if (trigger) weapon->triggerLatch = 1;
        m_system->Step(1);
    }
    void Press(TestWeapon* weapon) {
        Step(weapon, true);
    }
    static float YawOf(const tpk::mt::Matrix& m) { return std::atan2(m.m[2][0], m.m[2][2]); }

    BulletLog m_log;
    FakeSound m_sound;
    RecordingTalk m_talk;
    gameobjtest::TestGameObject* m_owner = nullptr;
};

}  // namespace weapontest
