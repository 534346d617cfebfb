// UfoRobo's weapon groups: each charges a glow at every muzzle, then fires
// volleys of its bullet class; and the level scaling of all of them.
#include <algorithm>
#include <cmath>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterParts.h"
#include "game/effects/ParticleObject.h"
#include "game/enemies/flyers/ufo_robo/UfoRobo.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;
using ufo_robo::ElementString;
using ufo_robo::kPi;

namespace {

// Setup reads at most this many entries of a muzzle list; longer lists are cut off there.
constexpr int32_t kMaxMuzzles = 16;
constexpr uint16_t kMeleeFlags = 0x17;
constexpr int32_t kFlashParticles = 32;
constexpr const char16_t* kFlashTexture = u"APP:\\EFFECT\\BASIC.RAB@ParticleAlpha_6.dds";

// The nine numbers have no names here: their order is the order in which FillCharge assigns them,
// so a row and that function must change together.
struct ChargeRow {
    float numbers[9];
    tpk::mt::Vector colour;
};
// Small, middle, large, genocide.
const ChargeRow kChargeRows[UfoRobo::kGroupCount] = {
    {{1.0f, 10.0f, kPi / 4.0f, 20.0f, 1.0f, 0.05f, 15.0f, 3.0f, 5.0f}, {1.8f, 0.8f, 1.2f, 1.0f}},
    {{1.5f, 30.0f, kPi / 4.0f, 60.0f, 1.0f, 0.075f, 15.0f, 4.0f, 6.0f}, {1.0f, 1.5f, 1.8f, 1.0f}},
    {{3.0f, 50.0f, kPi / 4.0f, 80.0f, 3.0f, 0.1f, 30.0f, 7.0f, 10.0f}, {1.0f, 1.0f, 1.8f, 1.0f}},
    {{8.0f, 80.0f, 0.9666439f, 100.0f, 3.5f, 0.2f, 50.0f, 10.0f, 13.0f}, {1.0f, 2.0f, 1.0f, 1.0f}},
};

void FillCharge(UfoRoboCanonChargeEffect::InitParam& c, const ChargeRow& row) {
    c.m_ring_radius = row.numbers[0];
    c.m_ring_length = row.numbers[1];
    c.m_ring_tilt = row.numbers[2];
    c.m_streak_distance = row.numbers[3];
    c.m_glow_offset = row.numbers[4];
    c.m_glow_growth = row.numbers[5];
    c.m_glow_max = row.numbers[6];
    c.m_ribbon_width_min = row.numbers[7];
    c.m_ribbon_width_max = row.numbers[8];
    c.m_ribbon_color[0] = row.colour.x, c.m_ribbon_color[1] = row.colour.y, c.m_ribbon_color[2] = row.colour.z;
    c.m_glow_color = c.m_streak_color = row.colour;
}

// A null name or an absent player leaves the preset as constructed. The start functions ask HasCue
// before playing, so a group may go without a charge or fire sound.
audio::SePreset PresetNamed(const char16_t* name) {
    audio::SePreset preset;
    xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
    if (name && player) player->GetSePreset(name, &preset);
    return preset;
}

}  // namespace

// ---- Level scaling ----

float UfoRobo::DivisionLevel(float level) {
    // The result is used as a divisor, so it must stay above zero. NaN fails this comparison too
    // and ends at 0.1.
    if (level > 0.0f) return level;
    tpk::DebugPrint("UfoRobo( level %f at or below 0 counts as 0.1 )\n", static_cast<double>(level));
    return 0.1f;
}

// Falls as the level rises: level 5 gives (2 - 1) * 0.45 + 0.5 = 0.95, level 10 gives 0.5, level
// 20 gives 0.275, and very high levels approach 0.05.
float UfoRobo::HitEffectFactor(float level) { return (1.0f / (DivisionLevel(level) * 0.1f) - 1.0f) * 0.9f * 0.5f + 0.5f; }

// In steps, growing slowly with the level: level 10 has b = 1 and gives 180, level 20 has b = 2
// and gives 180 * 1.1 = 198.
uint32_t UfoRobo::MiddleChargeTime(float level) {
    const float b = DivisionLevel(level) / 10.0f;
    return static_cast<uint32_t>(std::max(20, static_cast<int32_t>(180.0f * (1.0f + 0.1f * (b - 1.0f)))));
}

void UfoRobo::SetupSounds(const tpk::TpoDocument& document) {
    sePresets.presets.clear();
    audio::SePresetList::LoadFromParameter(&sePresets, document.FindValue(kKeySeTable));
    struct Row {
        const char16_t* charge;
        const char16_t* fire;
        const char16_t* impact;
        bool fireNoRestart;
    };
    // Indexed by Group, so the rows must keep the order of that enum. A null name means the group
    // has no such sound.
    static const Row kRows[kGroupCount] = {
        {u"ロボ小ビームチャージ", u"ロボ小ビーム発射", u"ロボビーム着弾小", true},
        {u"ロボ飛行形態中型キャノンチャージ", u"ロボ肩ビーム発射", u"ロボビーム着弾中", false},
        {nullptr, u"ロボバスター砲発射", u"ロボビーム着弾大", false},
        {nullptr, nullptr, u"ロボビーム着弾大", false},
    };
    for (int32_t g = 0; g < kGroupCount; ++g) {
        groups[g].chargeSound = PresetNamed(kRows[g].charge);
        groups[g].fireSound = PresetNamed(kRows[g].fire);
        groups[g].bullet.m_hit_se = PresetNamed(kRows[g].impact);
        groups[g].chargeNoRestart = false;
        // Set for the small group alone. Its volleys follow each other so quickly that a restart
        // per volley would cut the sound up; the flag also makes StopFireSound end it when the
        // firing ends.
        groups[g].fireNoRestart = kRows[g].fireNoRestart;
    }
}

// Level 10 is the reference: b is 1 there and the base numbers apply unscaled. Durability and
// damage multiply by the raw b, while formulas that divide use bd, which cannot be zero. Calling
// this again also refills the durability.
void UfoRobo::SetupWeapons(float level) {
    const float b = level / 10.0f;
    const float bd = DivisionLevel(level) / 10.0f;
    const GameDataLink& data = GetGameData();
    const GameDataLink::EnemyFactors factors = data.GetEnemyFactors();
    const float fd = factors.durability, fm = factors.attack, fp = data.GetPlayerCountFactor();
    maxDurability = durability = b * baseDurability * fd * fp;
    hitEffectFactor = HitEffectFactor(level);

    struct BulletRow {
        const char16_t* classKey;
        const char16_t* customKey;
        float speed, size, damageBase, blast;
        int32_t life;
        Vector colour;
    };
    // Indexed by Group. The level also moves some blasts: the middle one is 10 at level 10 and 11
    // at level 20, while the large one is 38 at level 5 and stays at 40 from level 10 up.
    const BulletRow rows[kGroupCount] = {
        {u"small_bullet_class", u"small_bullet_custom_param", 2.0f, 3.2f, 0.5f, 0.0f, 180,
         {0.015f * level, 0.015f * level * 0.25f, 0.015f * level * 0.5f, 0.015f * level}},
        {u"cannon_bullet_class", u"cannon_bullet_custom_param", 2.0f, 40.0f, 30.0f, 10.0f + (b - 1.0f), 600, {0.25f, 0.5f, 1.5f, 1.0f}},
        {u"cannon_bullet_class", u"cannon_bullet_custom_param", 10.0f, 40.0f, 40.0f, std::min(40.0f, 40.0f + 4.0f * (b - 1.0f)), 600,
         {0.5f, 0.5f, 2.0f, 1.0f}},
        {u"genocide_bullet_class", u"genocide_bullet_custom_param", 0.1f, 120.0f, 80.0f, 100.0f, 6000, {5.0f, 50.0f, 20.0f, 1.0f}},
    };
    const tpk::TpoDocument document = GetParameterDocument();
    xgs::game::System* system = xgs::game::System::GetInstance();
    for (int32_t g = 0; g < kGroupCount; ++g) {
        FireControl& group = groups[g];
        const BulletRow& row = rows[g];
        const char16_t* name = document.GetString(row.classKey, nullptr);
        // Without a system, a class name or a registered class the factory is null. The group then
        // still charges, flashes and sounds, but SpawnBullet creates no bullet.
        group.bulletFactory = system && name ? system->GetSceneObjectFactory(name) : nullptr;
        if (!group.bulletFactory) tpk::DebugPrint(u"UfoRobo::SetupWeapons( no bullet class : %ls)\n", name ? name : row.classKey);
        group.bullet.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
        group.bullet.m_speed = row.speed;
        group.bullet.m_size = row.size;
        // The floor of 1 matters for weak bullets: the small one at level 1 comes to 0.5 * 0.1 =
        // 0.05 with all other factors at 1, and is raised to 1.
        group.bullet.m_damage = std::max(1.0f, row.damageBase * b * fm * fp);
        group.bullet.m_explosion = row.blast;
        group.bullet.m_alive_time = row.life;
        group.bullet.m_color = row.colour;
        group.bullet.m_gravity_factor = 0.0f;
        group.bullet.m_custom_parameter = document.FindValue(row.customKey);
        FillCharge(group.charge, kChargeRows[g]);
        // The second copy is the one ActionCharge restores from when a charge ends, so both must
        // be filled alike.
        FillCharge(group.chargeTemplate, kChargeRows[g]);
    }
    FireControl& small = groups[kSmall];
    small.aimCorrectionLimit = 0.5f;
    // Times are in steps of 1/60 s: 3 s of charge, then 5 s of fire.
    small.chargeTime = 180;
    small.shotInterval = 4;
    small.fireDuration = 300;
    // Higher levels shoot straighter: 0.25 at level 10, 0.125 at level 20, and no tighter than
    // 0.05 from level 50 on. The default is stored apart so that a changed spread can be put back.
    small.spread = defaultSpread[kSmall] = std::max(0.05f, 0.25f / bd);
    small.flashSteps = 10;
    small.flashOffset = 0.0f;
    FireControl& middle = groups[kMiddle];
    middle.aimCorrectionLimit = 0.2f;
    middle.chargeTime = MiddleChargeTime(level);
    middle.shotInterval = 1;
    middle.fireDuration = 1;
    middle.spread = defaultSpread[kMiddle] = 0.1f;
    middle.flashSteps = 35;
    middle.flashOffset = 0.0f;
    // For the large and genocide groups only these values are set here; charge time, shot
    // interval, fire duration, aim limit and the spread in use keep what the groups already hold.
    defaultSpread[kLarge] = 0.1f;
    groups[kLarge].flashSteps = 60;
    groups[kLarge].flashOffset = 5.0f;
    groups[kGenocide].flashSteps = 0;
    groups[kGenocide].flashOffset = 0.0f;

    meleeDamage.Reset();
    meleeDamage.attacker = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
    meleeDamage.flags = kMeleeFlags;
    // Scaled like the bullet damage, but without the floor of 1.
    meleeDamageFactor = b * fm * fp;
}

// ---- FireControl ----

UfoRobo::FireControl::FireControl() {
    uint64_t global = effects::NextGlobalSeed();
    // Keeps the top 16 bits only, so the generator starts between 0 and 65535.
    generator = tpk::mt::RandomStep(global) >> 48;
    record.table.AddMethods<FireControl>(this, {&FireControl::ActionIdle, &FireControl::ActionCharge, &FireControl::ActionFire});
    // Table and agent both hold this object's address, so a group must not move or be copied while
    // it lives.
    agent.Bind(&record, this);
    // Idle touches neither sounds nor an owner that do not exist yet, so it can be selected before
    // Setup has run.
    agent.ChangeAction(&FireControl::ActionIdle);
}

// The glows ride on the robot and are held weakly here, so they have to be removed explicitly;
// those already gone are skipped.
UfoRobo::FireControl::~FireControl() {
    for (auto& weak : chargeEffects)
        if (auto effect = weak.Lock()) effect->Remove();
    chargeEffects.clear();
    if (chargeHandle) chargeHandle->Stop();
    DestroyBulletInitParam(bullet);
}

// Each list element holds a model entry name, then a node name. A muzzle is kept even if one of
// them is not found: without an entry it shoots from the robot's own matrix, without a node it is
// never turned towards the target. A null list gives a group without muzzles.
void UfoRobo::FireControl::Setup(UfoRobo* robot, AnimationModel& animated, const tpk::TpoValue* list, int32_t groupIndex) {
    owner = robot;
    model = &animated;
    index = groupIndex;
    muzzles.clear();
    const int32_t count = list ? std::min(list->GetArrayCount(), kMaxMuzzles) : 0;
    for (int32_t i = 0; i < count; ++i) {
        const tpk::TpoValue* element = list->GetElement(i);
        const char16_t* entry = ElementString(element, 0);
        const char16_t* node = ElementString(element, 1);
        Muzzle m;
        m.hasEntry = entry && animated.GetMabEntry(&m.entry, entry) && m.entry.IsValid();
        if (!m.hasEntry) tpk::DebugPrint(u"UfoRobo::FireControl::Setup( no muzzle entry : %ls)\n", entry ? entry : u"");
        m.node = node ? animated.Nodes().FindNodeIndex(node) : -1;
        muzzles.push_back(m);
    }
    chargeEffects.reserve(muzzles.size());
    // The shared seed starts as the own generator's state, which then moves on so that the two do
    // not yield the same numbers.
    if (owner && IsOnlineMode()) {
        syncSeed = static_cast<int64_t>(generator);
        tpk::mt::RandomStep(generator);
    }
}

// A request during a charge or a fire is dropped, not queued.
void UfoRobo::FireControl::RequestFire() {
    if (IsIdle()) agent.ChangeAction(&FireControl::ActionCharge);
}

void UfoRobo::FireControl::ForceIdle() { agent.ChangeAction(&FireControl::ActionIdle); }

void UfoRobo::FireControl::Step(const xgs::game::UpdateContext& context) { StateMachine::Step(record, context); }

// Without a model entry this is the owner's matrix, and without an owner the identity. Row 3 is
// the position and row 2 the direction of fire.
Matrix UfoRobo::FireControl::MuzzleWorld(Muzzle& muzzle) {
    Matrix m = owner ? owner->GetWorld() : tpk::mt::kIdentityMatrix;
    if (muzzle.hasEntry) muzzle.entry.GetWorldMatrix(m);
    return m;
}

Vector UfoRobo::FireControl::GetMuzzleCentre() {
    // A group without muzzles sounds where the robot is, never at a mean of no points.
    if (muzzles.empty()) return owner ? owner->GetPosition() : Vector{0.0f, 0.0f, 0.0f, 1.0f};
    Vector sum{0.0f, 0.0f, 0.0f, 1.0f};
    for (Muzzle& m : muzzles) sum = tpk::mt::Vec3Add(sum, MuzzleWorld(m).GetRow(3));
    const float n = static_cast<float>(muzzles.size());
    // Built anew with w = 1, so the result is a point whatever the additions left in w.
    return {sum.x / n, sum.y / n, sum.z / n, 1.0f};
}

void UfoRobo::FireControl::StartChargeSound() {
    if (chargeNoRestart && chargeHandle && chargeHandle->IsPlaying()) return;
    // Counts starts that passed the restart test, even when there is no player or no cue to play.
    ++soundsStarted;
    xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
    if (player && chargeSound.HasCue()) chargeHandle = player->Play3D(chargeSound, GetMuzzleCentre());
}

void UfoRobo::FireControl::StartFireSound() {
    if (fireNoRestart && fireHandle && fireHandle->IsPlaying()) return;
    ++soundsStarted;
    xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
    if (player && fireSound.HasCue()) fireHandle = player->Play3D(fireSound, GetMuzzleCentre());
}

void UfoRobo::FireControl::StopChargeSound() {
    if (chargeHandle) chargeHandle->Stop();
    // An empty handle also keeps Update from moving a stopped sound.
    chargeHandle = xgl::anm::SoundPlaybackHandle();
}

void UfoRobo::FireControl::StopFireSound() {
    // Other fire sounds play out.
    if (!fireNoRestart) return;
    if (fireHandle) fireHandle->Stop();
    fireHandle = xgl::anm::SoundPlaybackHandle();
}

void UfoRobo::FireControl::ActionIdle(int32_t phase, void*, void*) {
    if (phase == 0) {
        StopChargeSound();
        StopFireSound();
        return;
    }
    // Automatic fire counts down only while idle, so the interval runs from the end of one fire to
    // the next charge. Held commands freeze the countdown without resetting it.
    if (phase != 1 || !automaticFire || !owner || (owner->actionFlags & kHoldCommands)) return;
    // Tests before it decrements: a countdown of 3 lets three steps pass and fires on the fourth,
    // and 0 fires at once.
    if (automaticCountdown-- > 0) return;
    const int32_t range = std::max(0, automaticMax - automaticMin);
    if (IsOnlineMode()) {
        // Online the draw comes from the seed both peers hold: the sequence
        // moves on, the seed is drawn from and kept, the own generator moves
        // on from it.
        ++syncSequence;
        // With own state G and shared seed S, the countdown is drawn from S, the shared seed
        // becomes G, and the own generator becomes G moved on by one. The state S reached by the
        // draw is not kept, so a peer needs the new seed from WriteSync to follow the next draw.
        const uint64_t parked = generator;
        generator = static_cast<uint64_t>(syncSeed);
        syncSeed = static_cast<int64_t>(parked);
        automaticCountdown = automaticMin + tpk::mt::RandomInt(generator, 0, range);
        generator = parked;
        tpk::mt::RandomStep(generator);
    } else {
        automaticCountdown = automaticMin + tpk::mt::RandomInt(generator, 0, range);
    }
    RequestFire();
}

// With equal signs or a zero, plain comparison decides. With opposite signs a distance above 127
// means the counter has wrapped: received -128 against local 127 is 255 apart and counts as newer,
// while 5 against -3 is 8 apart and is newer without a wrap.
int32_t UfoRobo::FireControl::CompareSequence(int8_t s, int8_t l) {
    const int32_t a = s, b = l;
    if ((a >= 0) == (b >= 0) || a == 0 || b == 0) return a > b ? 1 : a == b ? 0 : -1;
    if (a > 0) return a - b <= 127 ? 1 : -1;  // a > 0 > b
    return b - a <= 127 ? -1 : 1;             // a < 0 < b
}

// Later fields are still written after a failed write, and the result is true only if every write
// succeeded. Without automatic fire the flag is the whole record.
bool UfoRobo::FireControl::WriteSync(tpk::SerialStream& stream) const {
    bool ok = stream.WriteInt8(automaticFire ? 1 : 0);
    if (!automaticFire) return ok;
    ok = stream.WriteInt(automaticCountdown) && ok;
    // Small seeds travel as 32 bits, others as 64. ReadSync uses the same ReadInt for either width
    // and needs no case of its own.
    if (syncSeed >= -0x7FFFFFFFLL && syncSeed <= 0x7FFFFFFELL)
        ok = stream.WriteInt(static_cast<int32_t>(syncSeed)) && ok;
    else
        ok = stream.WriteInt64(syncSeed) && ok;
    return stream.WriteInt8(syncSequence) && ok;
}

// All fields are read before the first member changes, which is what lets a cut-short record leave
// the group as it was. The flag is not stored: zero ends the read and automaticFire keeps its
// value.
bool UfoRobo::FireControl::ReadSync(tpk::SerialStream& stream) {
    const int64_t flag = stream.ReadInt();
    if (stream.IsFailed()) return false;
    if (flag == 0) return true;
    const int64_t countdown = stream.ReadInt();
    const int64_t seed = stream.ReadInt();
    const int64_t sequence = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("UfoRobo::FireControl::ReadSync( cut short )\n");
        return false;
    }
    // Taken in all three cases below, an older sequence included.
    syncSeed = seed;
    const int8_t s = static_cast<int8_t>(static_cast<uint8_t>(sequence & 0xFF));
    switch (CompareSequence(s, syncSequence)) {
    case 1:
        // The next idle step draws at once from the received seed and comes to s.
        automaticCountdown = 0;
        // One less because ActionIdle increments before it draws: received 7 is stored as 6 and
        // becomes 7 again. The cast handles the wrap, where -128 is stored as 127.
        syncSequence = static_cast<int8_t>(s - 1);
        break;
    // Both sides made the same draw, so only the remaining time is adopted, limited to what 32
    // bits hold.
    case 0:
        automaticCountdown = static_cast<int32_t>(std::clamp<int64_t>(countdown, -0x7FFFFFFFLL, 0x7FFFFFFFLL));
        break;
    // The received record is behind ours: keep our sequence and wait the longest interval.
    default:
        automaticCountdown = automaticMax;
        break;
    }
    return true;
}

// Phase 0 enters, phase 1 runs each step and phase 2 leaves, as in the other actions. The glows
// live exactly as long as this action, whether it goes on to fire or is broken off by ForceIdle.
void UfoRobo::FireControl::ActionCharge(int32_t phase, void*, void*) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (phase == 0) {
        ++chargesMade;
        for (size_t i = 0; i < muzzles.size() && system; ++i) {
            UfoRoboCanonChargeEffect* effect = system->CreateUfoRoboCanonChargeEffect(&tpk::mt::kIdentityMatrix, charge);
            if (!effect) continue;
            // An effect may come with a carrier already; it is taken off that one before it rides
            // on the robot.
            if (xgs::game::SceneObject* carrier = effect->GetCarrier()) carrier->RemoveRider(effect);
            if (owner) owner->AddRider(effect);
            chargeEffects.push_back(effect->LockSelf());
        }
        StartChargeSound();
    } else if (phase == 1) {
        // Glows are created at the identity matrix and get their place here, following the moving
        // muzzles by index.
        for (size_t i = 0; i < chargeEffects.size() && i < muzzles.size(); ++i)
            if (auto effect = chargeEffects[i].Lock())
                static_cast<UfoRoboCanonChargeEffect*>(effect.Get())->Update(MuzzleWorld(muzzles[i]));
        // The record's time is in seconds and chargeTime in steps, so 180 is reached at 3 s. A
        // charge time of 0 fires on the first running step.
        if (record.time >= static_cast<float>(chargeTime) / 60.0f) {
            auto first = chargeEffects.empty() ? tpk::ut::SmartPtr<xgs::game::SceneObject>() : chargeEffects[0].Lock();
            // Must be read before the change of action, because leaving the charge removes the
            // glows. Shoot uses it as the starting size of the flash; without a glow it is 0.
            chargeSize = first ? static_cast<UfoRoboCanonChargeEffect*>(first.Get())->GlowSize() : 0.0f;
            agent.ChangeAction(&FireControl::ActionFire);
        }
    } else if (phase == 2) {
        for (auto& weak : chargeEffects)
            if (auto effect = weak.Lock()) effect->Remove();
        chargeEffects.clear();
        // Changes made to the charge parameters last for one charge only. The flashes in Shoot
        // therefore already see the template's colour and offset.
        charge = chargeTemplate;
        StopChargeSound();
    }
}

void UfoRobo::FireControl::ActionFire(int32_t phase, void*, void*) {
    if (phase == 0) {
        shotCountdown = 0;
    } else if (phase == 1) {
        // The first running step shoots at once. The interval counts the steps between volleys, so
        // 4 gives volleys on steps 1, 6 and 11, one in every five.
        if (shotCountdown-- <= 0) {
            shotCountdown = shotInterval;
            Shoot();
        }
        // Unsigned: a duration of 0xFFFFFFFF fires until the owner stops it.
        if (fireDuration != 0xFFFFFFFFu && record.time > static_cast<float>(fireDuration) / 60.0f)
            agent.ChangeAction(&FireControl::ActionIdle);
    } else if (phase == 2) {
        StopFireSound();
    }
}

void UfoRobo::FireControl::Shoot() {
    ++volleys;
    GameObjectBase* target = owner ? owner->GetLiveTarget() : nullptr;
    xgs::game::System* system = xgs::game::System::GetInstance();
    for (Muzzle& muzzle : muzzles) {
        const Matrix m = MuzzleWorld(muzzle);
        const Vector at = m.GetRow(3), forward = m.GetRow(2);
        // Without a living target the aim lies straight ahead of the muzzle, so SpawnBullet has
        // nothing to correct and only the spread remains.
        const Vector aim = target ? target->GetReferencePoint() : tpk::mt::Vec3Add(at, tpk::mt::Vec3Scale(forward, 1000.0f));
        SpawnBullet(aim, muzzle, aimCorrectionLimit);
        // A group with no flash life (the genocide cannon) shows none.
        if (flashSteps <= 0 || !system) continue;
        ParticleObject::InitParam flash;
        flash.m_initial_count = kFlashParticles;
        flash.m_position = tpk::mt::Vec3Add(at, tpk::mt::Vec3Scale(forward, flashOffset + charge.m_glow_offset));
        flash.m_position.w = 1.0f;
        // An entry of the effect archive (a bare file name is no path).
        flash.m_texture_name = kFlashTexture;
        if (const EffectGenUtil* effects = EffectGenUtil::GetInstance()) flash.m_texture = effects->GetTexture(kFlashTexture);
        flash.m_life_min = flash.m_life_max = static_cast<uint32_t>(flashSteps);
        flash.m_size_min = flash.m_size_max = chargeSize;
        // Shrinks the flash to nothing over its life: a size of 12 with 10 steps loses 1.2 per
        // step. The test of flashSteps above also keeps this division from zero.
        flash.m_size_growth = -(chargeSize / static_cast<float>(flashSteps));
        flash.m_color_start_a = flash.m_color_start_b = charge.m_glow_color;
        flash.m_color_end = {charge.m_glow_color.x, charge.m_glow_color.y, charge.m_glow_color.z, 0.0f};
        flash.m_speed_min = flash.m_speed_max = 0.0f;
        flash.m_cone_angle_min = 0.0f;
        flash.m_cone_angle_max = 0.1f;
        flash.m_velocity_damping = 0.98f;
        if (CreateParticleObject(*system, nullptr, flash)) ++flashesMade;
    }
    // Once per volley rather than per muzzle, played at the mean of the muzzles.
    StartFireSound();
}

void UfoRobo::FireControl::SpawnBullet(const Vector& aim, const Muzzle& muzzle, float limit) {
    // MuzzleWorld takes a muzzle it may change, and this one is const.
    Muzzle copy = muzzle;
    const Matrix m = MuzzleWorld(copy);
    const Vector at = m.GetRow(3);
    Vector forward = m.GetRow(2);
    Vector axis;
    float angle = 0.0f;
    tpk::mt::AxisAngleBetween(axis, angle, forward, tpk::mt::Vec3Sub(aim, at));
    Matrix turn = tpk::mt::kIdentityMatrix;
    // Turns the shot towards the aim, but by no more than the limit: with 0.5, a target 0.8
    // radians off is approached by 0.5, and one 0.2 off is met exactly. The minus sign belongs to
    // the rotation convention of the helpers used here.
    tpk::mt::Mat44FromAxisAngle(turn, axis, -std::min(limit, angle));
    Vector direction = Vector::Transform({forward.x, forward.y, forward.z, 0.0f}, turn);
    direction.w = 0.0f;
    // The spread comes after the limited correction, so a bullet can leave the muzzle axis by more
    // than the limit. Each bullet moves the generator on, and with it the seed that the next
    // online draw hands out.
    direction = tpk::mt::RandomDirectionInCone(direction, 0.0f, spread, generator);
    lastDirection = direction;
    Matrix world;
    Matrix::FromDirection(world, direction);
    world.SetRow(3, at);
    bullet.m_team = owner ? owner->GetTeam() : -1;
    // Counted before the system and factory are tested, so it can exceed the number of bullets
    // that really exist.
    ++bulletsMade;
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system && bulletFactory) system->CreateSceneObject(&world, bulletFactory, bullet);
}

void UfoRobo::FireControl::Update() {
    GameObjectBase* target = owner ? owner->GetLiveTarget() : nullptr;
    const bool track = target && owner->encountered && trackingAllowed;
    tpm::ModelGpuData* nodes = model ? &model->Nodes() : nullptr;
    for (Muzzle& m : muzzles) {
        m.tracking = track;
        if (track) m.aimTarget = target->GetReferencePoint();
        if (!nodes || m.node < 0 || static_cast<size_t>(m.node) >= nodes->nodes.size()) continue;
        // Without tracking the wanted angles are zero, so the muzzle eases back to its animated
        // pose instead of snapping.
        Vector wanted{0.0f, 0.0f, 0.0f, 0.0f};
        if (m.tracking) {
            const Matrix frame = MuzzleWorld(m);
            const Vector d = tpk::mt::Vec3Sub(m.aimTarget, nodes->nodes[static_cast<size_t>(m.node)].world.GetRow(3));
            // The aim seen in the muzzle's frame.
            const Vector local{tpk::mt::Vec3Dot(d, frame.GetRow(0)), tpk::mt::Vec3Dot(d, frame.GetRow(1)),
                               tpk::mt::Vec3Dot(d, frame.GetRow(2)), 0.0f};
            const Vector py = tpk::mt::DirectionToPitchYaw(local);
            wanted = {py.x, py.y, 0.0f, 0.0f};
        }
        // Covers 5% of the remaining angle per step, at most 0.01 radians: an error of 1 would
        // give 0.05 and is cut to 0.01, while an error of 0.1 gives 0.005. Both angles are scaled
        // together, which keeps the direction of the turn.
        Vector step{(wanted.x - m.aimAngles.x) * 0.05f, (wanted.y - m.aimAngles.y) * 0.05f, 0.0f, 0.0f};
        const float length = tpk::mt::Vec3Length(step);
        if (length > 0.01f) step = tpk::mt::Vec3Scale(step, 0.01f / length);
        m.aimAngles = {m.aimAngles.x + step.x, m.aimAngles.y + step.y, 0.0f, 0.0f};
        // The node turns by its yaw and pitch.
        Matrix& local = nodes->nodes[static_cast<size_t>(m.node)].local;
        Matrix turn = tpk::mt::kIdentityMatrix;
        const float cy = std::cos(m.aimAngles.y), sy = std::sin(m.aimAngles.y);
        const float cp = std::cos(m.aimAngles.x), sp = std::sin(m.aimAngles.x);
        // Rows of pitch followed by yaw. Row 2, the forward axis, becomes +x at a yaw of 90
        // degrees, and a positive pitch tips it down.
        turn.SetRow(0, {cy, 0.0f, -sy, 0.0f});
        turn.SetRow(1, {sy * sp, cp, cy * sp, 0.0f});
        turn.SetRow(2, {sy * cp, -sp, cy * cp, 0.0f});
        Matrix turned;
        // The angles are absolute, not increments, yet they are multiplied into the node's local
        // matrix. That matrix must hold a fresh pose at each call, or the turns would add up. Only
        // the 3x3 part is written back, so the node keeps its position.
        tpk::mt::Mat33Multiply(turned, turn, local);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) local.m[r][k] = turned.m[r][k];
    }
    // The start functions place a sound once; this keeps it at the muzzles while the robot moves.
    if (chargeHandle) chargeHandle->SetPosition(GetMuzzleCentre());
    if (fireHandle) fireHandle->SetPosition(GetMuzzleCentre());
}
