// UfoMother301_Panel: the level table, the slide and spin, the five
// actions, the shot and the action events.
#include "game/enemies/motherships/UfoMother301_Panel.h"

#include <algorithm>
#include <cmath>

#include "base/data/SerialStream.h"
#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/motherships/UfoMother301.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

// Drives a hull panel from stowed through deployed and firing to destroyed, with a state machine
// whose actions get phase 0 on entry and phase 1 while they run. Update turns and slides the panel
// through spinMatrix and localMatrix, which the base class combines into the world placement, and
// then steps the machine. ApplyLevel prepares one bullet record that FireShot reuses for each
// shot. The driving peer sends its action index, and the other peers switch to the same table
// entry, so the table order is part of the protocol.
UfoMother301_Panel::UfoMother301_Panel(InitParam& param) : UfoMother301_PartsBase(param, true) {
    m_document = GetParameterDocument();
    if (!m_document.FindValue(kKeyType) || !m_document.FindValue(kKeyBulletFactory))
        tpk::DebugPrint(u"UfoMother301_Panel::UfoMother301_Panel( mp_type or mp_BulletFactory missing )\n");
    // Read before ApplyLevel, which picks the bullet by type. A missing key gives -1, a panel that
    // deploys but has no bullet.
    panelType = m_document.GetInt(kKeyType, -1);
    removalDelay = 3.0f + 4.0f * tpk::mt::RandomFloat(seed1);
    m_agent.Bind(&m_record, this);
    // The table must be filled before the first ChangeAction, and its length must agree with
    // kActionCount, which bounds received indices.
    m_record.table.AddMethods(this, {&UfoMother301_Panel::ActionStowed, &UfoMother301_Panel::ActionDeploy,
                                     &UfoMother301_Panel::ActionLaser, &UfoMother301_Panel::ActionCannon,
                                     &UfoMother301_Panel::ActionDestroyed});
    m_agent.ChangeAction(&UfoMother301_Panel::ActionStowed);
    // A strength of 10 is the unit level (x = 1); OnAiActivate later replaces it with the real
    // strength.
    ApplyLevel(10.0f);
    remoteSpinAngle = spinAngle;
}

// Also refills durability to the new maximum, so calling it on a damaged panel restores it.
void UfoMother301_Panel::ApplyLevel(float strength) {
    const float x = strength / 10.0f;
    maxDurability = durability = LevelDurability(strength);
    // Other types keep a fireInterval of 0 and a null factory, which FiringStep and FireShot both
    // allow for.
    if (panelType != kTypeLaser && panelType != kTypeCannon) return;
    const GameDataLink& data = GetGameData();
    const float attack = data.GetEnemyFactors().attack * data.GetPlayerCountFactor();
    const bool laser = panelType == kTypeLaser;
    // Starts from a fresh record so that no field of an earlier level or type remains.
    bulletRecord = BulletBase::InitParam();
    bulletRecord.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
    if (laser) {
        // At x = 1 a laser fires every 115 steps with spread 0.092 and size 1.875. The floors keep
        // high levels usable: the interval stops at 30 from x = 18, and without a limit it would
        // reach zero at x = 24.
        fireInterval = std::max(static_cast<int32_t>(120.0f - 5.0f * x), 30);
        spread = std::max(0.1f - 0.008f * x, 0.005f);
        bulletRecord.m_speed = 20.0f;
        bulletRecord.m_size = std::max(2.0f - 0.125f * x, 0.5f);
        bulletRecord.m_damage = 2.0f * x * attack;
        bulletRecord.m_explosion = 0.0f;
        bulletRecord.m_color = {2.0f, 0.1f, 0.2f, 1.0f};
        bulletRecord.m_alive_time = 60;
    } else {
        spread = 0.01f;
        // At x = 1 the speed is 0.5675 and the blast 9.55. The speed reaches its cap of 2 at about
        // x = 20.
        bulletRecord.m_speed = std::min(0.075f * (x - 0.1f) + 0.5f, 2.0f);
        bulletRecord.m_size = 5.0f;
        bulletRecord.m_damage = 25.0f * x * attack;
        bulletRecord.m_explosion = std::min(10.0f + 0.05f * (x - 10.0f), 15.0f);
        bulletRecord.m_color = {3.0f, 1.0f, 20.0f, 1.0f};
        bulletRecord.m_alive_time = 1200;
        bulletRecord.m_hit_se = HitSound(kCannonHitSound);
    }
    bulletRecord.m_custom_parameter = m_document.FindValue(kKeyBulletCustom);
    xgs::game::System* system = xgs::game::System::GetInstance();
    const char16_t* name = m_document.GetString(kKeyBulletFactory, nullptr);
    bulletFactory = system && name ? system->GetSceneObjectFactory(name) : nullptr;
}

bool UfoMother301_Panel::OnAiActivate() {
    ApplyLevel(aiStrength);
    return true;
}

void UfoMother301_Panel::Update(const xgs::game::UpdateContext& context) {
    // spinFactor ramps from 0 to 1, so the panel gathers speed gradually to 0.001 radians a step.
    const float d = -(spinSpeed * spinFactor);
    spinAngle += d;
    if (IsOnlineMode()) {
        // Both angles advance by the same amount before the pull, so only the real difference is
        // corrected, 5 percent a step. On the driving peer the two stay equal and the pull does
        // nothing.
        remoteSpinAngle += d;
        spinAngle += (remoteSpinAngle - spinAngle) * kRemotePull;
    }
    const float c = std::cos(spinAngle), s = std::sin(spinAngle);
    spinMatrix.SetRow(0, {c, 0.0f, -s, 0.0f});
    spinMatrix.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
    spinMatrix.SetRow(2, {s, 0.0f, c, 0.0f});
    localMatrix.SetRow(3, {0.0f, 0.0f, slide, 1.0f});
    UfoMother301_PartsBase::Update(context);
    // Once the mother is dead the slide and the actions stop, while the spin above and the base
    // update go on.
    if (mother && mother->durability <= 0.0f) return;
    if (deployed) {
        // Closes 2 percent of the remaining distance each step: 2.0 after the first, 3.96 after
        // the second.
        slide += (kSlideOut - slide) * kSlideRate;
        spinFactor += (1.0f - spinFactor) * kSpinRate;
    }
    StateMachine::Step(m_record, context);
}

// TakeDamage returns true once only, so later hits cannot restart the destroyed action.
void UfoMother301_Panel::OnDamageReaction(DamageInfo& damage) {
    // A panel has no hit sound.
    if (TakeDamage(damage, nullptr)) m_agent.ChangeAction(&UfoMother301_Panel::ActionDestroyed);
}

// ---- Actions ----

void UfoMother301_Panel::ActionStowed(int32_t phase, void*, void*) {
    if (phase == 0) SendActionEvent(true);
    if (phase == 1 && PartActiveFlag) {
        m_agent.ChangeAction(&UfoMother301_Panel::ActionDeploy);
        SendActionEvent(false);
    }
}

// Sends no event on entry, unlike the firing actions; the two places that switch to it send the
// event themselves.
void UfoMother301_Panel::ActionDeploy(int32_t phase, void*, void*) {
    if (phase == 0) lightColour = {10.0f, 10.0f, 10.0f, 10.0f};
    if (phase != 1) return;
    const float t = m_record.time;
    if (t > kSpinSeconds) {
        if (!startSoundPlayed) {
            // Set before playing, so the panel asks for the sound once, even if the mother's
            // throttle refuses it or the action is entered again after firing.
            startSoundPlayed = 1;
            PlayThrottled(kThrottleStart, kStartSound, mother ? mother->GetPosition() : GetPosition());
        }
        deployed = 1;
    }
    if (t > kFireSeconds && MayFire()) {
        if (panelType == kTypeLaser) {
            m_agent.ChangeAction(&UfoMother301_Panel::ActionLaser);
        } else if (panelType == kTypeCannon) {
            m_agent.ChangeAction(&UfoMother301_Panel::ActionCannon);
        } else if (!m_typeTraced) {
            // A panel of an unknown type has no bullet: it stays out, spinning.
            m_typeTraced = 1;
            tpk::DebugPrint(u"UfoMother301_Panel::ActionDeploy( unknown mp_type %d : stays deployed )\n", panelType);
        }
    }
}

void UfoMother301_Panel::FiringStep(int32_t interval, int32_t throttle, const char16_t* sound) {
    if (!MayFire()) {
        m_agent.ChangeAction(&UfoMother301_Panel::ActionDeploy);
        SendActionEvent(true);
        return;
    }
    // The interval test prevents a remainder by zero: a received index can put a panel of any type
    // into the laser action, and its fireInterval may be 0.
    if (interval > 0 && m_record.steps % interval == 0) {
        PlayThrottled(throttle, sound, GetPosition());
        FireShot();
    }
}

void UfoMother301_Panel::ActionLaser(int32_t phase, void*, void*) {
    if (phase == 0) SendActionEvent(true);
    if (phase == 1) FiringStep(fireInterval, kThrottleLaser, kLaserSound);
}

void UfoMother301_Panel::ActionCannon(int32_t phase, void*, void*) {
    if (phase == 0) SendActionEvent(true);
    if (phase == 1) FiringStep(kCannonInterval, kThrottleCannon, kCannonSound);
}

void UfoMother301_Panel::ActionDestroyed(int32_t phase, void*, void*) {
    EffectGenUtil* effects = EffectGenUtil::GetInstance();
    if (phase == 0) {
        EnterDestroyed(kDestroyedSound);
        const Vector d = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, tpk::mt::kPi, seed1);
        if (effects) effects->SpawnExplosion(GetPosition(), d, 5.0f, 1.0f);
        // From here PreUpdate stops following the mother and lets the panel fall with the velocity
        // of its last attached step.
        falling = 1;
        return;
    }
    if (phase != 1) return;
    const float t = m_record.time;
    if (t < kBurnSeconds) {
        // The division into every eighth step is done here, so the base gets step 0, which passes
        // its own step tests.
        if (destroyedSteps % 8 == 0) DestroyedSmoke(0, 5.0f);
        ++destroyedSteps;
    }
    // removalDelay is at least 3 seconds, so the two seconds of smoke are over before the panel
    // goes.
    if (t > removalDelay) {
        const Vector d = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, tpk::mt::kPi, xgs::GlobalRandomSeed());
        if (effects) effects->SpawnExplosion(GetPosition(), d, 10.0f, 1.0f);
        PlaySelf(kExplosionSound);
        Remove();
    }
}

void UfoMother301_Panel::FireShot() {
    ++shotsTried;
    Vector aim;
    if (!AimPoint(&aim)) return;
    const Vector at = GetPosition();
    Vector d = tpk::mt::Vec3Sub(aim, at);
    d.w = 0.0f;
    // With the target exactly at the panel there is no direction to normalise, so no shot is made.
    if (tpk::mt::Vec3LengthSq(d) <= 0.0f) return;
    tpk::mt::Vec3Normalize(d);
    d = tpk::mt::RandomDirectionInCone(d, 0.0f, spread, seed1);
    Matrix shot;
    Matrix::FromDirection(shot, d);
    shot.SetRow(3, at);
    // The team is copied for each shot, because it may have changed since ApplyLevel built the
    // record.
    bulletRecord.m_team = team;
    ++shotsFired;
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system && bulletFactory) system->CreateSceneObject(&shot, bulletFactory, bulletRecord);
}

// ---- Online ----

void UfoMother301_Panel::SendActionEvent(bool reliable) {
    // Repeats the test of SendActionIndex so that eventsSent does not count calls on peers that
    // send nothing.
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    SendActionIndex(m_agent.GetCurrentActionIndex(), reliable);
    ++eventsSent;
}

void UfoMother301_Panel::ReceiveEvent(tpk::SerialStream& stream) {
    uint32_t index = 0;
    // The index is checked against the table size before use, and a panel with no durability left
    // ignores events.
    if (!ReadActionIndex(stream, kActionCount, u"UfoMother301_Panel", &index) || durability <= 0.0f) return;
    m_agent.ChangeAction(index);
}
