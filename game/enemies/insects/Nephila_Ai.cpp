// Nephila: strength by level, the behaviour and the string volleys.
#include <algorithm>
#include <cmath>

#include "base/math/Random.h"
#include "base/math/Rotation.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletNetLink.h"
#include "game/bullets/SpiderStringBullet01.h"
#include "game/enemies/insects/InsectBase.h"
#include "game/enemies/insects/Nephila.h"
#include "game/enemies/insects/SpiderNet.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// A missing array or element gives the fallback, so a caller can pass the present setting and keep
// it when the document says nothing.
float NephilaElement(const tpk::TpoValue* array, int32_t index, float fallback) {
    const tpk::TpoValue* e = array ? array->GetElement(index) : nullptr;
    return e ? GameObjectBase::ParameterFloat(e, fallback, Nephila::kKeyAttackParam) : fallback;
}

}  // namespace

// ---- Strength ----

void Nephila::SetLevel(float level) {
    const float safe = InsectBase::SafeLevel(level, "Nephila::SetLevel");
    const float d = level / 10.0f;
    const GameDataLink& data = GetGameData();
    const GameDataLink::EnemyFactors factors = data.GetEnemyFactors();
    const float p = data.GetPlayerCountFactor();
    const float base = ParameterFloat(m_document, kKeyDurability, kDefaultDurability);
    maxDurability = d * base * factors.durability * p;
    durability = maxDurability;

    fire.cone = kDefaultCone;
    // A level far below 0 would leave no string at all; far above, too many.
    fire.count = static_cast<int32_t>(std::clamp(std::trunc(2.0f * d + 1.0f), 1.0f, static_cast<float>(kMostStrings)));
    // Level 10 makes d 1, hence 3 strings at speed 0.9; level 25 makes it 2.5, hence 6 strings at
    // 1.05, both subject to the caps.
    fire.speed = std::min(0.1f * d + 0.8f, kMostStringSpeed);
    xgs::game::System* system = xgs::game::System::GetInstance();
    fire.factory = system ? system->GetSceneObjectFactory(kStringClass) : nullptr;
    BulletBase::InitParam& record = fire.record;
    // The record holds the address of this spider's own muzzle matrix, and each string in a volley
    // is made from a copy of the record. The matrix therefore has to be updated in place.
    record.m_follow_matrix = &fire.muzzleMatrix;
    record.m_link = reinterpret_cast<uintptr_t>(&fire.muzzleMatrix);
    record.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
    record.m_speed = fire.speed;
    record.m_alive_time = kStringLife;
    record.m_damage = d * factors.attack * p;
    record.m_size = kStringHitRadius;
    record.m_color = {1.0f, 0.8f, 1.0f, 1.0f};
    record.m_gravity_factor = kStringGravity;
    record.m_custom_parameter = m_document.FindValue(kKeyBulletCustom);

    // The strings of a volley share this one pool, which LaunchStrings refills. It doubles online,
    // but the player count does not enter it.
    fire.durabilityMax = d * base * kStringDurabilityShare * (IsOnlineMode() ? 2.0f : 1.0f);
    fire.durability = fire.durabilityMax;
    // The factor falls as the level rises: level 10 gives 0.0125 / 1, level 30 gives 0.0125 / 2.9,
    // about 0.0043.
    hitEffectFactor = 0.0125f / ((0.1f * safe - 1.0f) * 0.95f + 1.0f);
    RefreshMuzzle();
}

// ---- Behaviour ----

bool Nephila::OnAiActivate() {
    // SetLevel writes string speed, cone, gravity and durability afresh, so it has to run before
    // the document's factors are applied below. Called again later, it would wipe them out.
    SetLevel(aiStrength);
    aiAgent.Bind(this, &aiRecord);
    aiAgent.ChangeState(&Nephila::AiWander);
    home = GetPosition();
    attackRange = kDefaultAttackRange;
    attackCountdown = tpk::mt::RandomInt(seed2, 0, kAttackIntervalHigh);
    RerollWander();
    if (const tpk::TpoValue* attack = m_document.FindValue(kKeyAttackParam)) {
        const float speedFactor = NephilaElement(attack, 0, 1.0f);
        // Both copies of the speed take the factor: LaunchStrings aims with fire.speed, while the
        // strings are created with the record's.
        fire.speed *= speedFactor;
        fire.record.m_speed *= speedFactor;
        attackRange = NephilaElement(attack, 1, attackRange);
        if (attack->GetArrayCount() > 2) {
            fire.record.m_gravity_factor = NephilaElement(attack, 2, fire.record.m_gravity_factor);
            fire.cone = NephilaElement(attack, 3, fire.cone);
        }
    }
    if (m_document.FindValue(kKeyStringRelease)) {
        const float release = ParameterFloat(m_document, kKeyStringRelease, 1.0f);
        fire.durabilityMax *= release;
        fire.durability *= release;
    }
    return true;
}

void Nephila::OnAiUpdate(const xgs::game::UpdateContext& context) {
    GameObjectBase::OnAiUpdate(context);
    // The states fill in just what they want for this step, so without the clearing an old turn or
    // attack command would linger.
    input.Clear();
    // With a web, home moves along with the spider, so the distance in SteerAi is zero and homing
    // stays idle.
    if (GetWeb()) home = GetPosition();
    StateMachine::Step(aiRecord, context);
}

// Wanders until the spider is encountered, then hands over to AiCombat; neither state leads back.
void Nephila::AiWander(int32_t phase, void*, void*) {
    if (phase != 1) return;
    SteerAi(false);
    if (encountered) aiAgent.ChangeState(&Nephila::AiCombat);
}

void Nephila::AiCombat(int32_t phase, void*, void*) {
    if (phase != 1) return;
    DecideAttack();
    SteerAi(true);
}

// The number and order of the draws are part of the network protocol: a copy repeats them from
// rerollSeed to regain the turn rate, home radius and speed, which the record does not carry.
void Nephila::RerollWander() {
    // Online the draws come from the seed the peers share, noted for the
    // record; the spider's own generator still moves on once.
    const bool online = IsOnlineMode();
    uint64_t& state = online ? sync.aiSeed : seed2;
    if (online) {
        sync.rerollSeed = sync.aiSeed;
        tpk::mt::RandomStep(seed2);
    }
    walkCountdown = 300 + tpk::mt::RandomInt(state, 0, 300);
    turnCountdown = tpk::mt::RandomInt(state, 0, 180);
    // A draw of 0.5 means straight ahead and 0.75 a turn of 0.025; the sign picks the side.
    turnRate = tpk::mt::RandomFloat(state) * 0.1f - 0.05f;
    rerollCountdown = 300 + tpk::mt::RandomInt(state, 0, 600);
    homeRadius = kHomeRadiusLow + tpk::mt::RandomFloat(state) * (kHomeRadiusHigh - kHomeRadiusLow);
    // Dividing by 1/60 turns a speed per step into one per second: a draw of 0.5 gives 60 times
    // kBaseSpeed.
    speed = (0.8f * kBaseSpeed + tpk::mt::RandomFloat(state) * (1.2f * kBaseSpeed - 0.8f * kBaseSpeed)) / (1.0f / 60.0f);
}

// Depth is measured along the spider's own up axis, so for a tilted spider it differs from the
// world's down.
bool Nephila::TargetBelow(const GameObjectBase* target) const {
    if (!target) return false;
    const Vector d = tpk::mt::Vec3Sub(target->GetReferencePoint(), GetPosition());
    return tpk::mt::Vec3Dot(d, GetWorld().GetRow(1)) < -kBelowDepth;
}

// In combat the spider walks and turns at once; while wandering it first turns, then walks. When
// those timers have run out it heads home if it is too far away, and only then does the re-roll
// countdown move.
void Nephila::SteerAi(bool withTarget) {
    bool below = false;
    if (withTarget) {
        below = TargetBelow(GetLiveTarget());
        if (walkCountdown-- > 0) {
            input.move.z = below ? speed * kBelowSpeedFactor : speed;
            if (turnCountdown-- > 0) input.turn = turnRate;
            return;
        }
    } else {
        if (turnCountdown-- > 0) {
            input.turn = turnRate;
            return;
        }
        if (walkCountdown-- > 0) {
            input.move.z = speed;
            return;
        }
    }
    const Vector d = tpk::mt::Vec3Sub(home, GetPosition());
    if (tpk::mt::Vec3LengthSq(d) > homeRadius * homeRadius) {
        const Matrix& world = GetWorld();
        const float z = tpk::mt::Vec3Dot(d, world.GetRow(2));
        const float x = tpk::mt::Vec3Dot(d, world.GetRow(0));
        // The angle of home from the forward axis, positive to the spider's
        // left (+x), where a positive turn goes. Measured from the side axis
        // instead, the spider would circle its home for ever.
        const float a = z == 0.0f && x == 0.0f ? 0.0f : std::atan2(x, z);
        input.turn = std::clamp(kHomingTurnScale * a, -kMostHomingTurn, kMostHomingTurn);
        input.move.z = speed;
    }
    // A target underneath cuts the pause short: the re-roll follows in this same step and the
    // spider sets off again.
    if (below) rerollCountdown = 0;
    if (rerollCountdown-- <= 0) RerollWander();
}

void Nephila::DecideAttack() {
    GameObjectBase* target = GetLiveTarget();
    if (!(actionFlags & kAttackAllowed) || !target) return;
    const Vector d = tpk::mt::Vec3Sub(target->GetReferencePoint(), GetPosition());
    if (tpk::mt::Vec3LengthSq(d) > attackRange * attackRange) return;
    // With the target below, the countdown stops once it is under kBelowPatience and resumes when
    // the target is no longer below.
    if (TargetBelow(target) && attackCountdown < kBelowPatience) return;
    if (attackCountdown-- > 0) return;
    if (IsRemoteCopy()) return;
    // The event carries seed2 as it stands before the draw below. Sent after the draw, it would
    // give the copies a different next interval.
    if (IsOnlineMode()) SendAttackEvent();
    input.commands[0] = 1;
    attackCountdown = kAttackIntervalLow + tpk::mt::RandomInt(seed2, 0, kAttackIntervalHigh - kAttackIntervalLow);
}

// ---- Volleys ----

void Nephila::OnFireEvent(const tpk::TpoDocument*, const xgl::anm::EventInfo*) {
    if (IsRemoteCopy()) return;
    FireVolley();
}

void Nephila::FireVolley() {
    const auto volleySeed = static_cast<uint32_t>(tpk::mt::RandomIntOf(NextObjectRandom(), 0, 0x7FFFFFFF));
    // LaunchStrings advances stringSerial online, so the first string's number is taken
    // beforehand, for the event and for matching damage notes.
    const int32_t serial = sync.stringSerial;
    sync.volleySerial = serial;
    LaunchStrings(volleySeed);
    if (IsOnlineMode()) SendVolleyEvent(volleySeed, serial);
}

void Nephila::LaunchStrings(uint32_t volleySeed) {
    fire.durability = fire.durabilityMax;
    BulletBase::InitParam& record = fire.record;
    record.m_team = team;
    RefreshMuzzle();
    const Vector from = fire.muzzleMatrix.GetRow(3);
    Vector aim = fire.muzzleMatrix.GetRow(2);
    PlayAt(launchSe, from);
    if (GameObjectBase* target = GetLiveTarget()) record.AimAt(&aim, target->GetReferencePoint(), from, fire.speed);
    aim.w = 0.0f;
    // A zero aim has no direction to normalize and is left as it is.
    if (tpk::mt::Vec3LengthSq(aim) > 0.0f) tpk::mt::Vec3Normalize(aim);
    xgs::game::System* system = xgs::game::System::GetInstance();
    const float shade = system && system->frameLightSceneType != 0 ? 0.5f : 1.0f;
    record.m_color = {shade, 0.8f * shade, shade, 1.0f};
    lastStringColour = record.m_color;
    ++volleys;
    if (!system || !fire.factory) return;
    // The volley draws from a local generator, so its strings follow from the seed alone and leave
    // the spider's own generators untouched.
    uint64_t state = volleySeed;
    const int32_t n = std::clamp(fire.count, 0, kMostStrings);
    for (int32_t i = 0; i < n; ++i) {
        const Vector d = tpk::mt::RandomDirectionInCone(aim, 0.0f, fire.cone, state);
        Matrix world;
        Matrix::FromDirection(world, d);
        world.SetRow(3, {from.x, from.y, from.z, 1.0f});
        // Drawn before the string is created, so a failed creation does not shift the directions
        // of the strings after it. The shift keeps the top 16 bits, 0 to 65535.
        record.m_random_seed = static_cast<uint32_t>(tpk::mt::RandomStep(state) >> 48);
        BulletBase::InitParam made = record;
        xgs::game::SceneObject* string = system->CreateSceneObject(&world, fire.factory, made);
        if (!string) continue;
        AddRider(string);
        ++stringsMade;
        if (IsOnlineMode())
            if (auto* bullet = dynamic_cast<BulletBase*>(string))
                GetBulletNet().RegisterBullet(*bullet, kStringSlot, sync.stringSerial++);
        // Only capturing strings enter the list, which is what HasCaughtString and ReleaseStrings
        // work on.
        if (auto* capturing = dynamic_cast<SpiderStringBullet01*>(string))
            fire.strings.push_back({string->LockSelf(), capturing});
    }
}

bool Nephila::HasCaughtString() const {
    for (const LiveString& entry : fire.strings)
        if (entry.string && !entry.string->IsRemoving() && !entry.string->Captures().empty()) return true;
    return false;
}

// Marks the live strings as ending and forgets them all, so HasCaughtString answers false until
// another volley is launched.
void Nephila::ReleaseStrings() {
    for (const LiveString& entry : fire.strings)
        if (entry.string && !entry.string->IsRemoving()) entry.string->m_ending = true;
    fire.strings.clear();
}
