// How the giant monster takes damage: level scaling, blood, the damage
// cues, knock-back, the body's damage and down reactions by the damage
// accumulator and the damage's flags, the head and body flinches of the
// reaction layer, and death.
#include <algorithm>
#include <cmath>

#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/walkers/Monster501.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// v in the frame of the world matrix's rows.
Vector Local(const Matrix& m, const Vector& v) {
    // Each component is the vector's projection on one axis of the matrix. The translation row
    // plays no part, so this suits directions and not points.
    return {tpk::mt::Vec3Dot(v, m.GetRow(0)), tpk::mt::Vec3Dot(v, m.GetRow(1)), tpk::mt::Vec3Dot(v, m.GetRow(2)), 0.0f};
}

bool HeadOf(int32_t code) { return (code & 1) != 0; }
// Bits 1 and 2 hold a direction from 0 to 3, and bit 16 overrides them with 0. Code 6 gives 3,
// while code 22 gives 0.
int32_t DirectionOf(int32_t code) { return (code & 16) ? 0 : (code >> 1) & 3; }

}  // namespace

// Sets the durability back to its full value along with the factors, so a call in the middle of a
// fight also heals the monster.
void Monster501::ApplyLevel(float level) {
    float x = level;
    // Written as a negated comparison so that NaN is caught as well as zero and negative levels.
    // The value is a divisor below and has to be above zero.
    if (!(x > 0.0f)) {
        tpk::DebugPrint("Monster501::ApplyLevel( level %f at or below 0; %f taken )\n", static_cast<double>(level),
                        static_cast<double>(kLeastLevel));
        x = kLeastLevel;
    }
    const float a = x / kReferenceLevel;
    // Higher levels bleed less for the same damage. At twice the reference level the factor is
    // (0.5 - 1) * 0.8 + 1 = 0.6, at half of it 1.8.
    reactionFactor = (1.0f / a - 1.0f) * 0.8f + 1.0f;
    levelFactor = a;
    const GameDataLink& data = GetGameData();
    maxDurability = a * GetParameterDocument().GetFloat(kKeyDurability, kDefaultDurability) *
                    data.GetEnemyFactors().durability * data.GetPlayerCountFactor();
    durability = maxDurability;
    // The body reacts each time a sixteenth of the full durability has been lost: with 1600 that
    // is every 100 points of damage.
    reactionThreshold = reactionAccumulator = durability / 16.0f;
}

void Monster501::SprayBlood(const Vector& point, const Vector& normal, float amount) {
    const float size = amount * reactionFactor * bloodScale * 0.1f;
    // The negated comparison also stops a NaN size. lastBloodSize becomes 0 when no blood is
    // shown.
    if (!(size >= kBloodLeast)) {
        lastBloodSize = 0.0f;
        return;
    }
    lastBloodSize = std::min(size, kBloodMost);
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
        effects->SpawnBloodSplash(point, normal, {0.5f, 0.15f, 0.5f, 1.0f}, lastBloodSize, 1.0f);
}

void Monster501::Blood(const DamageInfo& damage, int32_t entry, float amount) {
    // An entry of -1 or one past the list falls back to the damage's own position, with the
    // reversed direction as the normal.
    const bool hasEntry = entry >= 0 && static_cast<uint64_t>(entry) < damage.parts.Count();
    const Vector point = hasEntry ? damage.parts[static_cast<uint64_t>(entry)].position : damage.position;
    const Vector normal = hasEntry ? damage.parts[static_cast<uint64_t>(entry)].normal
                                   : tpk::mt::Vec3Scale(damage.direction, -1.0f);
    SprayBlood(point, normal, amount);
    // The recorded hits are what SendHitEvent later sends. kFlagNoNetRecord keeps a damage out of
    // that list while its blood is still shown here.
    if (IsOnlineMode() && !(damage.flags & kFlagNoNetRecord)) {
        const int32_t direct = damage.kind == 0 && !(damage.radius > kBlastLeast) ? 1 : 0;
        online.hits.AddHit(damage, entry, GetWorld(), maxDurability, 2.0f, direct);
    }
}

// One struck head body among all the parts is enough. A body that the ragdoll does not know gives
// a negative index and is skipped.
bool Monster501::IsHeadHit(const DamageInfo& damage) const {
    for (uint64_t i = 0; i < damage.parts.Count(); ++i) {
        const int32_t body = ragdoll.FindBodyIndex(damage.parts[i].body.Get());
        if (body >= 0 && headBodies.count(body) != 0) return true;
    }
    return false;
}

void Monster501::AddPush(const Vector& push) {
    Vector v = tpk::mt::Vec3Add(externalVelocity, push);
    v.y = 0.0f;
    const float length = tpk::mt::Vec3Length(v);
    // The cap applies to the sum and not to the single push, so repeated hits cannot build up more
    // speed. A sum twice as long as kKnockBackMost is halved and keeps its direction.
    if (length > kKnockBackMost) v = tpk::mt::Vec3Scale(v, kKnockBackMost / length);
    externalVelocity = {v.x, 0.0f, v.z, 0.0f};
}

// Does not lower the durability itself; a value at or below zero on entry is taken as a killing
// hit. Order matters throughout: blood, accumulator, then the body, and the reaction layer last.
void Monster501::OnDamageReaction(DamageInfo& damage) {
    const uint64_t count = damage.parts.Count();
    int32_t entry = -1;
    if (count > 0) {
        // Picks a random hit entry by scaling a 32-bit number to the count, which gives 0 to count
        // - 1. With four entries, a draw three quarters up the range gives 3. Without entries the
        // index stays -1.
        const uint64_t t = tpk::mt::RandomStep(xgs::GlobalRandomSeed()) >> 32;
        entry = static_cast<int32_t>((t * count) >> 32);
    }
    damage.header[0] = kReacted;
    // A record without hit entries reacts at the damage's own position.
    const Vector first = count > 0 ? damage.parts[0].position : damage.position;

    if (durability <= 0.0f) {
        // Further damage to a dead monster ends here, so the death state is not started again.
        if (dead) return;
        Blood(damage, entry, damage.amount);
        if (damage.kind == 4) PlayCue(2, first);
        dead = 1;
        ChangeBody(&Monster501::State_Dead);
        return;
    }

    Blood(damage, entry, damage.amount);
    reactionAccumulator -= damage.amount;
    // Damage beyond the threshold is not carried over. With 30 left, a hit of 50 refills the
    // accumulator to its full threshold. kSyncRefill makes the other peers refill theirs.
    const bool passed = reactionAccumulator <= 0.0f;
    if (passed) {
        reactionAccumulator = reactionThreshold;
        online.pending |= kSyncRefill;
    }
    // Ranges from 0 to 2. A strong hit counts 1 even without passing the threshold and 2 with it.
    // A heavy hit adds its point only when the threshold is passed, so on its own it stays at 0.
    const int32_t level = (passed ? 1 : 0) +
                          (((damage.flags & kFlagStrong) || ((damage.flags & kFlagHeavy) && passed)) ? 1 : 0);
    const Matrix& world = GetWorld();

    if (damage.kind == 4) {
        const bool head = IsHeadHit(damage);
        const Vector local = Local(world, damage.direction);
        const int32_t bodyDirection = GetDirectionCode(local, 0.0f);
        const int32_t layerDirection = GetLayerDirectionCode(local);
        if (level == 1) {
            online.bodyCode = ReactionCode(head, bodyDirection, false);
            ChangeBody(&Monster501::State_DamageReaction, online.bodyCode);
            damage.header[0] |= kReactedDamage;
            online.pending |= kSyncBody;
        } else if (level == 2) {
            online.bodyCode = ReactionCode(head, bodyDirection, true);
            ChangeBody(&Monster501::State_DownReaction, online.bodyCode);
            damage.header[0] |= kReactedDown;
            online.pending |= kSyncBody;
        } else if (head) {
            damage.header[0] |= kReactedDamage;
        }
        // The flags can raise the cue above the reaction's level: a heavy hit of level 0 plays cue
        // 1 and a strong hit of level 1 plays cue 2.
        int32_t sound = level;
        if (damage.flags & kFlagStrong) sound = std::max(sound, 2);
        if (damage.flags & kFlagHeavy) sound = std::max(sound, 1);
        sound = std::min(sound, 2);
        PlayCue(sound, first);
        AddPush(damage.direction);
        online.pending |= kSyncPush;
        // Pushes add up until OnlineStep sends them, while the position, the sound and the codes
        // keep the latest hit's values.
        online.push = tpk::mt::Vec3Add(online.push, damage.direction);
        online.hitPosition = first;
        online.soundLevel = static_cast<uint8_t>(sound);
        online.layerCode = ReactionCode(head, layerDirection, true);
        // Must stay after the body change, since the start of a body reaction sets the reaction
        // machine to idle and would end this flinch.
        ChangeReaction(&Monster501::State_HitReaction, online.layerCode);
        online.pending |= kSyncLayer;
        return;
    }
    // Other kinds stop here, with their blood shown and their damage already taken from the
    // accumulator.
    if (damage.kind != 0) return;

    const Vector point = entry >= 0 ? damage.parts[static_cast<uint64_t>(entry)].position : damage.position;
    Vector push{0.0f, 0.0f, 0.0f, 0.0f};
    const bool blast = damage.radius > kBlastLeast;
    if (blast) {
        const Vector at = GetPosition();
        // The blast pushes horizontally from the hit point towards the monster, with the radius as
        // its length. An offset of (3, 0, 4) and a radius of 10 give (6, 0, 8). A hit point
        // straight above or below gives no push, which avoids a division by zero.
        push = {at.x - point.x, 0.0f, at.z - point.z, 0.0f};
        const float length = tpk::mt::Vec3Length(push);
        push = length > 0.0f ? tpk::mt::Vec3Scale(push, damage.radius / length) : Vector{0.0f, 0.0f, 0.0f, 0.0f};
    }
    // This sum only chooses the direction of the reaction. Damage of this kind does not go through
    // AddPush.
    const Vector v = tpk::mt::Vec3Add(damage.direction, push);
    const bool head = IsHeadHit(damage);
    const Vector local = Local(world, v);
    // Level 2 also gives the plain damage reaction here; the down reaction belongs to kind 4.
    if (level > 0) {
        online.bodyCode = ReactionCode(head, GetDirectionCode(local, 0.0f), false);
        ChangeBody(&Monster501::State_DamageReaction, online.bodyCode);
        online.pending |= kSyncBody;
    }
    if (blast) {
        online.layerCode = ReactionCode(head, GetLayerDirectionCode(local), false);
        ChangeReaction(&Monster501::State_SmallReaction, online.layerCode);
        online.pending |= kSyncLayer;
    } else {
        PlayCue(3, damage.position);
    }
}

// ---- Body states of the reactions ----

void Monster501::State_DamageReaction(int32_t phase, void* a, void*) {
    if (phase == 0) {
        // The code is optional, and without one the reaction uses direction 0. The head bit has no
        // effect on the body clip.
        const int32_t code = a ? *static_cast<const int32_t*>(a) : 0;
        capabilities = 0;
        reactionStarted = 1;
        ChangeReaction(&Monster501::State_ReactionIdle);
        PlayMain(clips[kDamageReaction + DirectionOf(code)], 1.0f, true);
        return;
    }
    if (phase == 1 && MainEnded()) ChangeBody(&Monster501::State_Stand);
}

void Monster501::State_DownReaction(int32_t phase, void* a, void*) {
    if (phase == 0) {
        const int32_t code = a ? *static_cast<const int32_t*>(a) : 0;
        capabilities = 0;
        reactionStarted = 1;
        ChangeReaction(&Monster501::State_ReactionIdle);
        PlayMain(clips[kDownReaction + DirectionOf(code)], 1.0f, true);
        return;
    }
    if (phase != 1) return;
    // Attack volumes still open from the interrupted action are closed at this one step of the
    // fall and not at its start.
    if (bodyRecord.steps == kDownVolumesOff) AttackVolumes().ResetAll();
    if (MainEnded()) ChangeBody(&Monster501::State_Stand);
}

void Monster501::State_Dead(int32_t phase, void*, void*) {
    if (phase == 0) {
        capabilities = 0;
        // Attack volumes and fire are stopped at once, so the dying body does not go on with an
        // attack that was under way.
        AttackVolumes().ResetAll();
        fireCounter = 0;
        ChangeReaction(&Monster501::State_ReactionIdle);
        PlayMain(clips[kDead], 1.0f, true);
        return;
    }
    // Counts the time in this state and not the end of the clip.
    if (phase == 1 && bodyRecord.time >= kRemoveAfter) Remove();
}

// ---- Reaction machine ----

void Monster501::State_ReactionIdle(int32_t phase, void*, void*) {
    // The state can be entered before the model's controller or the layer exists, in which case
    // there is nothing to stop.
    if (phase == 0 && model.Controller().IsInitialized() && reactionLayer >= 0)
        model.Controller().StopLayer(reactionLayer);
}

void Monster501::State_SmallReaction(int32_t phase, void* a, void*) {
    if (phase == 0) {
        const int32_t code = a ? *static_cast<const int32_t*>(a) : 0;
        // The small flinches take clips 8 to 11 for the head and 12 to 15 for the body. Code 5,
        // head with direction 2, gives 10, and code 4 gives 14.
        PlayReaction(reactionClips[8 + (HeadOf(code) ? 0 : 4) + DirectionOf(code)], 1.0f);
        return;
    }
    if (phase == 1 && model.Controller().IsFinished(reactionLayer)) ChangeReaction(&Monster501::State_ReactionIdle);
}

void Monster501::State_HitReaction(int32_t phase, void* a, void*) {
    if (phase == 0) {
        const int32_t code = a ? *static_cast<const int32_t*>(a) : 0;
        // The hit flinches use the first eight clips, head before body, so code 13 gives 2 and
        // code 12 gives 6.
        PlayReaction(reactionClips[(HeadOf(code) ? 0 : 4) + DirectionOf(code)], 1.0f);
        return;
    }
    if (phase == 1 && model.Controller().IsFinished(reactionLayer)) ChangeReaction(&Monster501::State_ReactionIdle);
}
