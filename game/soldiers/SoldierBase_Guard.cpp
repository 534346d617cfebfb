// The soldier's guard (a held shield turns aside hits and neck captures from
// the front), its kill and heal counters and the messages only soldiers answer.
#include <cmath>

#include "animation_physics/physics/PhantomProbe.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectMessage.h"
#include "game/objects/TalkManager.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/SoldierBase.h"
#include "game/soldiers/weapons/WeaponBase.h"

namespace {

using tpk::mt::Vector;

// A hit with a radius above this counts as an area hit. IsDamageable and OnDamageReaction both use
// this limit, so a hit is judged and pushed as the same kind.
constexpr float kAreaThreshold = 0.000001f;

// Speaks a random line from the named table, but only for an AI-run soldier while a talk manager
// exists and is enabled.
void GuardTalk(SoldierBase& soldier, const char16_t* table) {
    TalkManager* talk = TalkManager::GetInstance();
    if (soldier.runsAi && talk && talk->enabled) talk->RandomTalk(&soldier, table);
}

}  // namespace

// Tells whether something travelling along direction comes from inside the guarded cone. Only the
// horizontal angle counts, and scale widens or narrows the half angle.
bool SoldierBase::GuardCone(const Vector& direction, float scale) const {
    // Written as a negated comparison so that a NaN angle also means no guard.
    if (!(guardHalfAngle > 0.0f)) return false;
    const float yaw = smoothedAim.y, c = std::cos(-yaw), s = std::sin(-yaw);
    // Reversed, the direction points back to where the hit came from. At aim yaw 0, a hit
    // travelling (0, 0, -1) becomes (0, 0, 1), which gives angle 0, dead ahead; one travelling (0,
    // 0, 1) gives pi, from behind.
    const float x = -direction.x, z = -direction.z;
    // Turned by minus the aim yaw about the vertical axis.
    const float tx = x * c + z * s, tz = -x * s + z * c;
    // A purely vertical direction has no horizontal angle and is taken as dead ahead, so it falls
    // inside any cone of positive width.
    const float angle = (tx == 0.0f && tz == 0.0f) ? 0.0f : tpk::mt::WrapAngle(std::atan2(tx, tz));
    return guardHalfAngle * scale > std::fabs(angle);
}

// Decides the guard before the base class judges the hit, so that the base already sees the
// reduced multiplier. OnDamageReaction later reads guarding and puts the saved multiplier back.
bool SoldierBase::IsDamageable(const DamageInfo& damage) {
    const bool forced = (damage.flags & DamageFlags::Forced) != 0;
    if (!forced) {
        // An area hit has no single direction to test, so a raised guard covers it from every
        // side. A direct hit must come from within the cone.
        guarding = damage.radius > kAreaThreshold ? guardHalfAngle > 0.0f : GuardCone(damage.direction, 1.0f);
        savedDamageMultiplier = damageTakenMultiplier;
    }
    guardedHit = guarding;
    // With a saved multiplier of 1 and a guard factor of 0.25, the hit is judged at 0.25. Forced
    // hits are not reduced here.
    if (guarding && !forced) damageTakenMultiplier = savedDamageMultiplier * guardDamageFactor;
    return HumanBase::IsDamageable(damage);
}

void SoldierBase::OnDamageReaction(DamageInfo& damage) {
    // The base reaction runs first, while the reduced multiplier still stands; it is restored
    // below.
    HumanBase::OnDamageReaction(damage);
    if (guarding) {
        guardedHit = false;
        damageTakenMultiplier = savedDamageMultiplier;
        // The push grows with the share of full durability the hit took. Without a positive
        // maximum the share is 0, which avoids the division and leaves the minimum push.
        float k = maxDurability > 0.0f ? damage.amount / maxDurability : 0.0f;
        Vector push{0.0f, 0.0f, 0.0f, 0.0f};
        if (damage.radius <= kAreaThreshold) {
            const Vector& d = damage.direction;
            const float full = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            const float flat = std::sqrt(d.x * d.x + d.z * d.z);
            // The push is flattened to the ground but keeps the full length of the direction:
            // (0.6, -0.8, 0) becomes (1, 0, 0). A vertical hit gives no push.
            if (flat > 0.0f) push = {d.x / flat * full, 0.0f, d.z / flat * full, 0.0f};
            // A direct hit that takes a tenth of full durability gives 0.1 * (29.5 * 0.03125 +
            // 0.5), about 0.142, or 8.5 units of speed for a direction of length 1.
            k = k * ((300.0f * k - 0.5f) * 0.03125f + 0.5f);
        } else {
            const Vector p = GetPosition();
            const float dx = p.x - damage.position.x, dz = p.z - damage.position.z;
            const float flat = std::sqrt(dx * dx + dz * dz);
            // An area hit pushes away from its centre. At the very centre there is no way out to
            // choose, so push stays zero.
            if (flat > 0.0f) push = {dx / flat, 0.0f, dz / flat, 0.0f};
            k = 300.0f * k;
        }
        // The limits give a unit push between 0.6 and 120 units of speed. An area hit reaches the
        // top at a share of only 1/150.
        k = std::fmin(std::fmax(k, 0.01f), 2.0f);
        knockBackVelocity.x += push.x * k * 60.0f;
        knockBackVelocity.y += push.y * k * 60.0f;
        knockBackVelocity.z += push.z * k * 60.0f;
        // Pushes add up over several hits, so the sum is limited too.
        tpk::mt::Vec3ClampLength(knockBackVelocity, 120.0f);
        // Hits in quick succession share one sound. ReadActionSync uses the same counter for guard
        // sounds reported by a peer.
        if (guardSoundCooldown < 1) {
            guardSoundCooldown = 8;
            xgl::anm::SoundPresetPlayer* sounds = xgl::anm::GetSoundPresetPlayer();
            if (sounds && guardSound.cueId != audio::kNoCue) guardSoundHandle = sounds->Play3D(guardSound, GetPosition());
        }
        // The peers see the push and hear the guard.
        MarkReaction(damage, 0x8, 0x8);
        for (const WeaponSet& set : GetWeaponSets())
            if (set.current) set.current->OnOwnerDamaged(damage.amount);
    }
    if (durability <= 0.0f) noteTimer = 1000;
}

bool SoldierBase::TryCapture(const CaptureInfo& capture) {
    if (capture.state == 1 && guardHalfAngle > 0.0f) {
        const xgs::game::SceneObjectHandle capturer = capture.capturer.Lock();
        // If the capturer is gone or is no game object, there is no direction to test and the base
        // class decides alone.
        if (const auto* captor = dynamic_cast<const GameObjectBase*>(capturer.Get())) {
            const Vector a = GetPosition(), b = captor->GetPosition();
            // The vector runs from captor to soldier, the way a hit would travel, as GuardCone
            // expects.
            if (GuardCone({a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}, 1.0f)) return false;
        }
    }
    return HumanBase::TryCapture(capture);
}

void SoldierBase::OnDead() { GuardTalk(*this, u"死亡"); }

void SoldierBase::OnCaptureRelease(void* payload) {
    // The release byte 0 means freed from a web or a captor by force.
    const uint8_t byte = payload ? *static_cast<const uint8_t*>(payload) : 0;
    if (byte == 0) GuardTalk(*this, u"巣から解放される");
    HumanBase::OnCaptureRelease(payload);
}

// Speaks of a hostile kill for an AI soldier and, separately, raises the player's counter that the
// victim's parameters name. The counter does not depend on the team relation.
void SoldierBase::CountKill(const KillNoticeInfo& notice) {
    if (!notice.damage || !notice.killed) return;
    const DamageInfo& d = *notice.damage;
    const TeamManager* teams = TeamManager::GetInstance();
    if (teams && d.attackerTeam != kNoTeam && notice.killed->team != kNoTeam &&
        teams->GetRelation(d.attackerTeam, notice.killed->team) == kTeamHostile)
        GuardTalk(*this, u"撃破");
    if (!IsPlayer()) return;
    const tpk::TpoDocument victim = notice.killed->GetParameterDocument();
    const char16_t* name = victim.GetString(kKeyKillCounter, nullptr);
    if (!name || !*name) return;
    GameDataLink& data = GetGameData();
    GameDataLink::AchievementVariable* counter = data.FindAchievementVariable(name);
    // Kind 0 variables are counted in intValue; CountHeal uses kind 1 with floatValue.
    if (!counter || counter->kind != 0) return;
    counter->intValue += 1;
    data.CheckAchievementVariable(counter);
}

// Counts healing only when a player heals another player, both have a team and the teams are not
// hostile.
void SoldierBase::CountHeal(const HealNoticeInfo& notice) {
    GameObjectBase* healed = notice.healed;
    if (!healed || healed == this || !IsPlayer() || !healed->IsPlayer()) return;
    const TeamManager* teams = TeamManager::GetInstance();
    if (!teams || team == kNoTeam || healed->team == kNoTeam ||
        teams->GetRelation(healed->team, team) == kTeamHostile)
        return;
    GameDataLink& data = GetGameData();
    GameDataLink::AchievementVariable* heal = data.FindAchievementVariable(u"HealDamage");
    if (!heal || heal->kind != 1) return;
    heal->floatValue += notice.amount;
    data.CheckAchievementVariable(heal);
}

bool SoldierBase::OnSoldierMessage(uint32_t code, void* payload, bool* handled) {
    *handled = true;
    switch (code) {
        case GameObjectMessage::KillNotice:
            if (payload) CountKill(*static_cast<const KillNoticeInfo*>(payload));
            return true;
        case GameObjectMessage::HealNotice:
            // The notice is counted but still reported as not handled.
            if (payload) CountHeal(*static_cast<const HealNoticeInfo*>(payload));
            *handled = false;
            return false;
        case GameObjectMessage::CaptureWeaponLock:
            if (payload && captureState != 0) weaponLock = *static_cast<const int32_t*>(payload);
            return true;
        case GameObjectMessage::Appeal: {
            const auto* appeal = static_cast<const AppealInfo*>(payload);
            if (!appeal) return true;
            StartAppeal(*appeal);
            if (appeal->kind == 0) {
                // Followers receive the same payload, kind 0 included, so a soldier among them
                // passes it on to its own followers.
                for (GameObjectBase* follower : GetFollowers())
                    if (follower) follower->OnMessage(GameObjectMessage::Appeal, payload);
            }
            return true;
        }
        case GameObjectMessage::AppealQuery: {
            const auto* appeal = static_cast<const AppealInfo*>(payload);
            // These are the conditions under which StartAppeal does not turn back at once.
            return appeal && appeal->name && !ragdollActive && !(poseFlags & HumanPose::NoVehicle);
        }
        case GameObjectMessage::ChatVoice:
            // The chat screens' voice lines are spoken by the chat work; the
            // answer stays false as the screens expect.
            return false;
        default:
            *handled = false;
            return false;
    }
}

// Splits an optional weapon flag off the name and builds the animation's path: "wave,0" hides the
// weapons, while "wave", "wave,1" and "wave,0,1" show them. An empty result means the name was
// refused.
std::u16string SoldierBase::AppealPath(const char16_t* name, bool* show) const {
    std::u16string text = name ? name : u"";
    std::u16string first = text;
    bool visible = true;
    const size_t comma = text.find(u',');
    if (comma != std::u16string::npos) {
        first = text.substr(0, comma);
        const std::u16string rest = text.substr(comma + 1);
        // Exactly two parts with a second of "0" hide the weapons.
        if (rest == u"0") visible = false;
    }
    if (show) *show = visible;
    // The name comes from chat messages: it must name a file inside the
    // appeal folder.
    if (first.empty() || first.find(u'/') != std::u16string::npos || first.find(u'\\') != std::u16string::npos ||
        first.find(u':') != std::u16string::npos || first.find(u"..") != std::u16string::npos) {
        tpk::DebugPrint(u"SoldierBase::StartAppeal( refused name : %ls )\n", text.c_str());
        return {};
    }
    const tpk::TpoDocument document = GetParameterDocument();
    std::u16string folder;
    // Without this parameter the folder stays empty and the path is the bare file name.
    if (const tpk::TpoValue* key = document.FindValue(kKeyAppealAnimation)) {
        const tpk::TpoValue* element = key->GetElement(1);
        if (const char16_t* text = element ? element->GetString(nullptr) : nullptr) folder = text;
    }
    return folder + first + u".canm";
}

void SoldierBase::StartAppeal(const AppealInfo& appeal) {
    if (!appeal.name || ragdollActive || (poseFlags & HumanPose::NoVehicle)) return;
    // Weapon switching stays blocked until OnAppealEnd clears the flag; ReadSyncState also
    // respects it on a remote copy.
    poseFlags |= HumanPose::NoWeaponSwitch;
    xgl::anm::CASController& controller = model.Controller();
    const int32_t layer = controller.FindLayer(u"appeal");
    // An animation already in the appeal layer is preferred. It is looked up by the whole name,
    // including any comma part.
    if (layer >= 0 && controller.GetAnimationIndex(layer, appeal.name, false) >= 0) {
        SetBaseAnimation(u"appeal");
        controller.Play(layer, appeal.name, xgl::anm::CASController::kPlayRestart);
        appealLayerActive = true;
        return;
    }
    bool show = true;
    std::u16string path = AppealPath(appeal.name, &show);
    if (path.empty()) {
        // No appeal starts, so OnAppealEnd cannot be relied on to lift the block.
        poseFlags &= ~HumanPose::NoWeaponSwitch;
        return;
    }
    for (const WeaponSet& set : GetWeaponSets())
        if (set.current) set.current->SetVisible(show);
    CancelWeaponActions();
    // The action receives a pointer, so the path is kept in a member that outlives this call.
    lastAppealPath = path;
    agent.ChangeAction(&HumanBase::AppealLoad, &lastAppealPath);
}

void SoldierBase::OnAppealEnd(int32_t kind, int32_t value) {
    (void)value;
    poseFlags &= ~HumanPose::NoWeaponSwitch;
    // Kind 0 undoes the layer appeal; other kinds undo the file appeal, which may have hidden the
    // weapons.
    if (kind == 0) {
        ApplyWeaponBaseAnimation();
        appealLayerActive = false;
    } else {
        for (const WeaponSet& set : GetWeaponSets())
            if (set.current) set.current->SetVisible(true);
    }
}
