#pragma once
// The giant ant's headless scene: the insect tests' kit doll and floor, a
// kit controller whose layer "main" holds the locomotion clips and the
// ant's animations (the acid, capture, bite and throw clips carry their
// events at fixed frames), a bundle with the three locators, an ant
// parameter file per variant, a recording sound player, the game's physics
// link (so the capture holder sees game objects), and a dummy that can be
// a target and can be seized.
#include <cmath>
#include <string>
#include <vector>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "audio_media/sound/SePreset.h"
#include "game/bullets/AcidBullet01.h"
#include "game/bullets/FlameBullet02.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/objects/GameObjectMessage.h"
#include "game/objects/GamePhysicsLink.h"
#include "tests/game/bullets/RifleRound.h"
#include "tests/game/enemies/insects/InsectFixture.h"

namespace anttest {

using datakit::TpoNode;
using tpk::mt::Vector;

// Plays nothing; every preset name is found and every 3D play and preset
// play recorded.
class AntSounds : public xgl::anm::SoundPresetPlayer {
public:
    void PlayPresetSe(const char16_t* name, const Vector&) override { presets.emplace_back(name ? name : u""); }
    bool GetSePreset(const char16_t* name, audio::SePreset* out) override {
        names.emplace_back(name);
        out->bank = &bank;
        out->cueId = static_cast<int32_t>(names.size() - 1);
        return true;
    }
    xgl::anm::SoundPlaybackHandle Play3D(const audio::SePreset& preset, const Vector&) override {
        if (preset.cueId >= 0 && static_cast<size_t>(preset.cueId) < names.size()) played.push_back(names[preset.cueId]);
        return {};
    }
    int Count(const std::u16string& name) const {
        int n = 0;
        for (const auto& p : played) n += p == name ? 1 : 0;
        return n;
    }
    std::vector<std::u16string> names, played;
    std::vector<std::u16string> presets;  // what PlayPresetSe was asked for, in order
    audio::SoundBankData bank;  // the bank every found preset names; nothing is loaded into it
};

// A target and capture dummy: seizable when `capturable`, counting pulls,
// releases and the kinds of damage it takes. Its body, when it has one,
// leaves the world with it, as a real object's does: a body left behind
// would name a freed owner and team to every later query.
class AntDummy : public GameObjectBase {
public:
    struct InitParam : GameObjectBase::InitParam {};
    explicit AntDummy(InitParam& param) : GameObjectBase(param) { flags |= GameObjectFlags::Capturable; }
    ~AntDummy() override {
        if (body && body->GetWorld()) body->GetWorld()->RemoveEntity(body.Get());
    }
    bool TryCapture(const CaptureInfo&) override { return capturable; }
    void OnCapturePull(void*) override { ++pulls; }
    void OnCaptureRelease(void* payload) override {
        ++releases;
        lastReleaseReason = payload ? *static_cast<int32_t*>(payload) : -1;
    }
    bool OnMessage(uint32_t code, void* payload) override {
        if (code == DamageInfo::kMessage && payload) {
            const int32_t kind = static_cast<DamageInfo*>(payload)->kind;
            if (kind >= 0 && kind < 4) ++damageKinds[kind];
            return true;
        }
        if (code == PhantomProbe::kMessageEvent) ++restraints;
        return GameObjectBase::OnMessage(code, payload);
    }
    bool capturable = true;
    int pulls = 0, releases = 0, restraints = 0, lastReleaseReason = -1;
    int damageKinds[4] = {0, 0, 0, 0};
    pal::physics::Ref<pal::physics::RigidBody> body;
};

inline datakit::CanmClipSpec AntClip(const std::u16string& name, float length) {
    datakit::CanmClipSpec clip;
    clip.name = name;
    clip.length = length;
    clip.keyInterval = length;
    clip.keyCount = 2;
    clip.nodes = {animtest::Moves(u"Pelvis", 1)};
    return clip;
}

// Sequences: 0 "idle" (the locomotion and plain clips, 20 frames), 1
// "attack" (20, fires at 10), 2 "capture" (40, check open 5 to 30), 3
// "bite" (20, capture damage at 10), 4 "throw" (20, release at 15).
inline datakit::CasSpec AntController() {
    datakit::CasSpec spec = ragdolltest::IdleController();
    spec.clips.tracks.push_back(datakit::ConstantTrack(0.0f, 1.0f, 0.0f));
    // The ant holds still in every clip, so its locators stay where they are.
    spec.clips.clips[0].nodes = {animtest::Moves(u"Pelvis", 1)};
    spec.clips.clips.push_back(AntClip(u"attack", 20));
    spec.clips.clips.push_back(AntClip(u"capture", 40));
    spec.clips.clips.push_back(AntClip(u"bite", 20));
    spec.clips.clips.push_back(AntClip(u"throw", 20));
    spec.sequences = {{u"idle", {0}}, {u"attack", {1}}, {u"capture", {2}}, {u"bite", {3}}, {u"throw", {4}}};
    spec.layers.clear();
    datakit::CasLayerSpec main;
    main.name = u"main";
    for (const char16_t* name : InsectBase::kClipNames) main.animations.push_back(animtest::SequenceAnimation(name, 0));
    for (const char16_t* name : GiantAnt::kAntClipNames) {
        const std::u16string n(name);
        main.animations.push_back(animtest::SequenceAnimation(n, n == u"attack" ? 1 : n == u"capture" ? 2 : 0));
    }
    for (const char16_t* name : {u"capture_bite", u"capture_impact", u"capture_swing"})
        main.animations.push_back(animtest::SequenceAnimation(name, 3));
    for (const char16_t* name : {u"capture_throw", u"capture_throw_over"})
        main.animations.push_back(animtest::SequenceAnimation(name, 4));
    spec.layers.push_back(main);
    spec.layers.push_back({u"random_reaction", {animtest::SequenceAnimation(u"twitch", 0)}});
    for (const char16_t* name : InsectBase::kVariableNames) spec.variables.push_back({name, 0, 0.0f, 0});
    spec.variables.push_back({u"v_walk_animation_speed", 0, 30.0f, 0});
    spec.variables.push_back({u"v_turn_animation_speed", 0, 2.0f, 0});
    return spec;
}

inline datakit::AnimationEventSpec AntEvent(const std::u16string& name, float frame,
                                            std::vector<uint8_t> parameters = {}) {
    return {name, frame, std::move(parameters)};
}

constexpr float kCaptureRadius = 1.0f;

inline std::vector<uint8_t> AntBundle() {
    datakit::TpoWriter scale;
    scale.Add(u"damage_scale", TpoNode::Float(0.5f));
    datakit::TpoWriter time;
    time.Add(u"time", TpoNode::Int(30));
    const std::vector<datakit::AnimationEventListSpec> lists = {
        {u"attack", {AntEvent(u"発射", 10)}},
        {u"capture", {AntEvent(u"捕食判定開始", 5), AntEvent(u"捕食判定終了", 30)}},
        {u"bite", {AntEvent(u"捕食拘束", 2, time.Write(datakit::Endian::Little)),
                   AntEvent(u"捕食ダメージ", 10, scale.Write(datakit::Endian::Little))}},
        {u"throw", {AntEvent(u"捕食開放", 15)}}};
    datakit::MabLocatorSpec muzzle{u"蟻酸", u"Chest", 0, {0.0f, 0.2f, 1.0f, 1.0f}, {}};
    datakit::MabLocatorSpec check{u"捕食判定", u"Chest", 0, {0.0f, 0.0f, 1.5f, 1.0f}, {}};
    datakit::MabLocatorSpec hold{u"捕食固定位置", u"Chest", 0, {0.0f, 0.0f, 1.2f, 1.0f}, {}};
    datakit::MabLocatorExtraSpec none, radius;
    radius.radius = kCaptureRadius;
    return datakit::WriteAnimationEventBundle(lists, datakit::Endian::Little, {muzzle, check, hold},
                                              {none, radius, none});
}

class GiantAntTest : public insecttest::InsectTest {
protected:
    // A rifle round of `team` (a soldier's by default): SolidBullet01 at the
    // sample rifle's speed; the scene needs the game's factories.
    BulletBase* Fire(const Vector& from, const Vector& at, int32_t team = 0, float damage = 25.0f) {
        return bullettest::FireRifleRound(*m_system, from, at, team, damage);
    }
    void SetUp() override {
        InsectTest::SetUp();
        if (HasFatalFailure()) return;
        Write("ANT.CAS", datakit::WriteCas(AntController()));
        m_bundle = AntBundle();
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<GiantAnt>>(u"GiantAnt"));
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<AntDummy>>(u"AntDummy"));
        xgl::anm::SetSoundPresetPlayer(&m_sounds);
        xgs::havok::SetGameObjectLink(&m_link);
        WriteAnt("ANT.TPO", {});
    }
    void TearDown() override {
        xgs::havok::SetGameObjectLink(nullptr);
        xgl::anm::SetSoundPresetPlayer(nullptr);
        InsectTest::TearDown();
    }

    // The acid gobs made since the last call, in creation order; they are
    // removed from the scene at once (they fly nowhere here), so the
    // pointers hold until the next step.
    template <typename T = AcidBullet01>
    std::vector<T*> TakeAcids() {
        m_system->ActivatePending();
        std::vector<T*> acids;
        for (xgs::game::SceneObject* object : m_system->LiveObjects())
            if (auto* acid = dynamic_cast<T*>(object); acid && !acid->IsRemoving()) acids.push_back(acid);
        for (T* acid : acids) acid->Remove();
        return acids;
    }

    // Every key of the ant; `extra` replaces or adds keys.
    std::vector<Key> AntKeys(int32_t type = 0, int32_t aiType = 0, int32_t bulletType = 0) {
        std::vector<Key> keys = Keys(type);
        for (Key& key : keys)
            if (std::u16string(key.name) == InsectBase::kKeyAnimationModel)
                key.value = TpoNode::Array(
                    {TpoNode::Array({TpoNode::String(u"app:/doll.rab"), TpoNode::String(u"Doll.mdb")}),
                     TpoNode::String(u"app:/ant.cas"), TpoNode::Data(m_bundle)});
        auto strings = [](std::vector<float> v) {
            std::vector<TpoNode> out;
            for (float f : v) out.push_back(TpoNode::Float(f));
            return TpoNode::Array(out);
        };
        const TpoNode group = TpoNode::Array(
            {strings({60.0f, 120.0f}), TpoNode::Int(0),
             TpoNode::Array({TpoNode::Array({TpoNode::String(u"twitch"), TpoNode::Float(1.0f)})})});
        const std::vector<Key> ant = {
            {u"game_object_durability", TpoNode::Float(200.0f)},
            {GiantAnt::kKeyDamageEffectSe, TpoNode::String(u"ant_hit")},
            {GiantAnt::kKeyDamageSe, TpoNode::String(u"ant_damage")},
            {GiantAnt::kKeyDeadSe, TpoNode::String(u"ant_dead")},
            {GiantAnt::kKeyWalkVoice, TpoNode::String(u"ant_walk")},
            {GiantAnt::kKeyBloodSe, TpoNode::String(u"ant_blood")},
            {GiantAnt::kKeyCaptureSe, TpoNode::String(u"ant_capture")},
            {GiantAnt::kKeyBloodScale, TpoNode::Float(1.0f)},
            {GiantAnt::kKeyDeathBloodScale, TpoNode::Float(1.0f)},
            {GiantAnt::kKeyRandomReactionTable, TpoNode::Array({TpoNode::Array({group, group})})},
            {GiantAnt::kKeyBulletType, TpoNode::Int(bulletType)},
            {GiantAnt::kKeyAiSetting, TpoNode::Array({TpoNode::Int(aiType), TpoNode::Int(20), TpoNode::Int(0)})},
            {GiantAnt::kKeyMoveSpeedUp, TpoNode::Float(1.0f)},
            {GiantAnt::kKeyDeathReaction, strings({0.3f, 0.2f, 0.1f})}};
        keys.insert(keys.end(), ant.begin(), ant.end());
        return keys;
    }
    void WriteAnt(const std::string& file, const std::vector<Key>& keys) {
        datakit::TpoWriter writer;
        writer.Add(u"xgs_scene_object_class", TpoNode::String(u"GiantAnt"));
        for (const Key& key : keys.empty() ? AntKeys() : keys) writer.Add(key.name, key.value);
        Write(file, writer.Write(datakit::Endian::Little));
    }
    GiantAnt* MakeAnt(const std::string& file = "ANT.TPO", float x = 0.0f, float y = 0.0f, float z = 0.0f) {
        tpk::mt::Matrix world = animtest::Translation(x, y, z);
        GiantAnt::InitParam param;
        const std::u16string path = AppPath(file);
        return dynamic_cast<GiantAnt*>(m_system->CreateSceneObjectFromParameters(&world, path.c_str(), param));
    }
    AntDummy* MakeDummy(float x, float y, float z, float bodyRadius = 0.0f) {
        tpk::mt::Matrix world = animtest::Translation(x, y, z);
        AntDummy::InitParam param;
        auto* dummy = static_cast<AntDummy*>(
            m_system->CreateSceneObject(&world, m_system->GetSceneObjectFactory(u"AntDummy"), param));
        if (dummy && bodyRadius > 0.0f) {
            pal::physics::Ref<pal::physics::Shape> sphere = pal::physics::CreateSphereShape(bodyRadius);
            pal::physics::RigidBodyInfo info;
            info.m_shape = sphere.Get();
            info.m_motionType = pal::physics::MotionType::Fixed;
            info.m_position[0] = x;
            info.m_position[1] = y;
            info.m_position[2] = z;
            pal::physics::Ref<pal::physics::RigidBody> body = pal::physics::RigidBody::Create(info);
            dummy->AttachBody(*body);
            World().AddEntity(body.Get());
            dummy->body = body;
            m_kept.push_back(body);
        }
        return dummy;
    }
    // A point `distance` from the ant at heading `angle` (positive to its left).
    static Vector AtHeading(GiantAnt* ant, float angle, float distance) {
        const tpk::mt::Matrix& w = ant->GetWorld();
        const Vector p = ant->GetPosition();
        const Vector x = w.GetRow(0), z = w.GetRow(2);
        const float s = std::sin(angle) * distance, c = std::cos(angle) * distance;
        return {p.x + x.x * s + z.x * c, p.y + x.y * s + z.y * c, p.z + x.z * s + z.z * c, 1.0f};
    }
    void SettleAnt(GiantAnt* ant) {
        for (int i = 0; i < 80 && !(ant->IsOnGround() && ant->IsRunning(&InsectBase::ActionStand)); ++i) Frames(1);
        ASSERT_TRUE(ant->IsOnGround());
        ASSERT_TRUE(ant->IsRunning(&InsectBase::ActionStand));
    }
    static DamageInfo Hit(float amount, float radius = 0.0f) {
        DamageInfo hit;
        hit.amount = amount;
        hit.radius = radius;
        return hit;
    }

    AntSounds m_sounds;
    GamePhysicsLink m_link;
    std::vector<uint8_t> m_bundle;
};

}  // namespace anttest
