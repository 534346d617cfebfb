// The walker's AI (approach, stand close, back off, salvos) and its
// periodic online record, from which a copy redraws the sender's timers.
#include <algorithm>
#include <cmath>

#include "base/math/Random.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "game/enemies/walkers/rarari/Rarari.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/walkers/rarari/RarariWeapons.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Vector;

namespace rarari_ai {

// The top 32 bits of the step are scaled to a whole number from 0 to 9999, so the result is one of
// 10000 even steps from 0 to about 1, the upper end included.
float DrawFloat(uint64_t& state) {
    const uint64_t v = tpk::mt::RandomStep(state) >> 32;
    return static_cast<float>((v * 10000u) >> 32) * 1.0001e-4f;
}
// Yields 0 to n - 1 by multiplying instead of taking a remainder: with n = 600, a draw whose top
// 32 bits are 0x80000000 gives 300. For n of 0 or less the state does not advance, so a zero
// spread in the settings also changes how many steps a sequence of draws uses.
int32_t DrawInt(uint64_t& state, int32_t n) {
    if (n <= 0) return 0;
    return static_cast<int32_t>((static_cast<uint64_t>(n) * (tpk::mt::RandomStep(state) >> 32)) >> 32);
}

}  // namespace rarari_ai
using namespace rarari_ai;

// Durability grows linearly with the level, level 10 giving the base value before the two game
// factors. sparkScale falls as the level rises, which partly offsets the larger maxDurability it
// is multiplied by in ReceiveEvent: level 1 gives 4.55, level 10 gives 0.5, level 20 gives 0.275.
// A level of 0 or less takes 0.5 and so avoids the division.
void Rarari::ApplyStrength(float level) {
    const GameDataLink& data = GetGameData();
    maxDurability = durability = level / 10.0f * baseDurability * data.GetEnemyFactors().durability * data.GetPlayerCountFactor();
    sparkScale = level > 0.0f ? (1.0f / (level * 0.1f) - 1.0f) * 0.9f * 0.5f + 0.5f : 0.5f;
    for (const WeaponEntry& w : weapons)
        if (w.weapon) w.weapon->SetStrength(level);
}

// Absent settings only print a message; activation goes on with the fallbacks. Elements 0 and 1
// are the base and random spread of attackTimer, 2 and 3 those of waitTimer, 4 the range, and 5
// and 6 the bounds of nearDistance.
bool Rarari::OnAiActivate() {
    ApplyStrength(aiStrength);
    const tpk::TpoValue* setting = GetParameterDocument().FindValue(kKeyAiSetting);
    if (!setting || setting->GetArrayCount() < 7) tpk::DebugPrint("Rarari::OnAiActivate( no AI setting of seven values )\n");
    auto value = [&](int32_t i, float fallback) {
        const tpk::TpoValue* e = setting ? setting->GetElement(i) : nullptr;
        return e ? GameObjectBase::ParameterFloat(e, fallback, kKeyAiSetting) : fallback;
    };
    // Timer values are steps: clamped so a broken file cannot overflow a draw.
    for (int32_t i = 0; i < 4; ++i) aiSetting[i] = static_cast<int32_t>(std::clamp(value(i, i % 2 ? 60.0f : 300.0f), 0.0f, 100000.0f));
    aiRange = value(4, 400.0f);
    nearMin = value(5, 60.0f);
    nearMax = value(6, 120.0f);
    // Both timers start spent, so the first update with a live target draws them. The salvo timer
    // starts at a random 0 to 599, which keeps walkers with different seeds from firing together.
    waitTimer = attackTimer = 0;
    salvoTimer = DrawInt(seed2, 600);
    nearDistance = nearMin + (nearMax - nearMin) * DrawFloat(seed2);
    return true;
}

// The seed is noted before the first draw because Deserialize runs this same method from it to get
// the sender's values back. The number and order of the draws are therefore part of the online
// protocol, and both ends need the same aiSetting. With the fallback settings each timer comes out
// between 300 and 359 steps.
void Rarari::DrawAiTimers() {
    if (IsOnlineMode()) online.lastAiSeed = seed2;
    attackTimer = aiSetting[0] + DrawInt(seed2, aiSetting[1]);
    waitTimer = aiSetting[2] + DrawInt(seed2, aiSetting[3]);
    nearDistance = nearMin + (nearMax - nearMin) * DrawFloat(seed2);
}

void Rarari::OnAiUpdate(const xgs::game::UpdateContext& context) {
    GameObjectBase::OnAiUpdate(context);
    // Inputs and fire requests are cleared before the early return, so a walker that has not met
    // the enemy or is dead stands still and asks for no shot.
    moveInput = {0.0f, 0.0f, 0.0f, 1.0f};
    turnInput = {0.0f, 0.0f, 0.0f, 1.0f};
    fireLeft = fireRight = 0;
    if (!encountered || durability <= 0.0f) return;
    // The beep draws from seed1, so its timing never disturbs seed2, which goes into the online
    // record.
    if (beepTimer-- <= 0) {
        PlaySound(u"varu電子音", GetPosition());
        beepTimer = 120 + DrawInt(seed1, 120);
    }
    GameObjectBase* target = GetLiveTarget();
    bool hasGoal = target != nullptr;
    Vector own = GetPosition();
    // A copy measures from the position last received from the sender, not from its own body,
    // which may still be walking there; its timers then count under nearly the same conditions as
    // the sender's.
    if (IsRemoteCopy() && online.follow.enabled && !online.follow.snapPending) own = online.follow.target;
    Vector d = target ? tpk::mt::Vec3Sub(target->GetReferencePoint(), own) : Vector{0.0f, 0.0f, 0.0f, 0.0f};
    if (target) {
        // Approach phase: the timer runs only while the target is within aiRange horizontally, so
        // a distant target is followed for as long as it takes.
        if (attackTimer > 0) {
            const Vector t = target->GetPosition();
            const float dx = t.x - own.x, dz = t.z - own.z;
            if (aiRange * aiRange > dx * dx + dz * dz) --attackTimer;
            // Within nearDistance, measured in three dimensions, the walker stops. If it is also
            // within aiRange the timer loses 2 a step, so 300 steps are used up in 150.
            if (nearDistance * nearDistance > tpk::mt::Vec3LengthSq(d)) {
                --attackTimer;
                hasGoal = false;
            }
        } else if (waitTimer > 0) {
            --waitTimer;
        } else if (IsOnlineMode()) {
            // Online, the timers have a random stream of their own. The swap puts aiSeed into
            // seed2 for DrawAiTimers and parks the general seed in online.aiSeed; afterwards the
            // advanced stream is stored and the general seed put back. seed2 then moves by exactly
            // one step, however many draws the timers took.
            std::swap(seed2, online.aiSeed);
            DrawAiTimers();
            const uint64_t former = online.aiSeed;
            online.aiSeed = seed2;
            seed2 = former;
            tpk::mt::RandomStep(seed2);
        } else {
            DrawAiTimers();
        }
    }
    // The salvo timer stands still while either arm or any other listed weapon is busy, so the
    // pause between salvos is counted from the end of the last burst.
    bool busy = false;
    for (const WeaponEntry& w : weapons) busy = busy || (w.weapon && w.weapon->busy);
    if (!busy) {
        if (salvoTimer != 0) {
            --salvoTimer;
        } else if (IsOnlineMode()) {
            // The same exchange of seeds as for the AI timers, here with salvoSeed. The timer is
            // drawn before ChooseWeapons, which takes zero to two draws depending on range and
            // weapon classes; a different choice on a copy thus cannot alter the timer drawn from
            // the same seed. Offline the order does not matter to anyone else.
            std::swap(seed2, online.salvoSeed);
            ++online.salvoCount;
            salvoTimer = 300 + DrawInt(seed2, 300);
            ChooseWeapons();
            const uint64_t former = online.salvoSeed;
            online.salvoSeed = seed2;
            seed2 = former;
            tpk::mt::RandomStep(seed2);
        } else {
            ChooseWeapons();
            salvoTimer = 300 + DrawInt(seed2, 300);
        }
    }
    if (hasGoal) {
        // Once the approach timer is spent, the walker backs off until waitTimer reaches 0.
        const bool backwards = attackTimer <= 0 && waitTimer > 0;
        // Negating d and then adding pi to the angle gives back the direction to the target, so
        // the walker keeps facing it while moveInput.z drives it backwards. For a target along +x,
        // atan2 gives -pi/2, and adding pi makes pi/2, the same heading as for the approach.
        if (backwards) d = tpk::mt::Vec3Scale(d, -1.0f);
        float angle = (d.x == 0.0f && d.z == 0.0f) ? 0.0f : std::atan2(d.x, d.z);
        if (backwards) angle += 3.14159265f;
        // Turning is at full rate from 0.1 rad off the heading and eases out below that: 0.05 rad
        // gives 0.5. Wrapping the difference first makes it turn the short way round.
        turnInput.y = std::clamp(tpk::mt::WrapAngle(angle - angles.y) * 10.0f, -1.0f, 1.0f);
        moveInput.z = backwards ? -routeSpeed : routeSpeed;
    }
}

// Entry 0 of the weapons is the left arm and entry 1 the right; further entries are ignored. An
// arm counts only if its range is greater than the horizontal distance, and with none in range
// neither the sound nor the salvo count changes.
void Rarari::ChooseWeapons() {
    GameObjectBase* target = GetLiveTarget();
    if (!encountered || !target) return;
    const Vector t = target->GetReferencePoint(), own = GetPosition();
    const float distance = std::sqrt((t.x - own.x) * (t.x - own.x) + (t.z - own.z) * (t.z - own.z));
    bool inRange[2] = {false, false};
    int32_t count = 0;
    for (size_t i = 0; i < std::min<size_t>(weapons.size(), 2); ++i)
        if (weapons[i].weapon && weapons[i].weapon->range > distance) inRange[i] = true, ++count;
    if (count == 0) return;
    PlaySound(u"varu構え", own);
    ++salvos;
    // With a single arm in range there is nothing to choose, and no random step is used.
    if (count == 1) {
        (inRange[0] ? fireLeft : fireRight) = 1;
        return;
    }
    const bool same = weapons[0].className == weapons[1].className;
    // Two arms of the same class always fire together. Different ones fire together half the time
    // and otherwise singly, a quarter each. The draw stands before the class test, so one step is
    // used even when the classes match; swapping the operands would shift the random stream.
    if ((tpk::mt::RandomStep(seed2) >> 63) == 0 || same) {
        fireLeft = fireRight = 1;
        return;
    }
    ((tpk::mt::RandomStep(seed2) >> 63) == 0 ? fireLeft : fireRight) = 1;
}

// ---- Online ----

void Rarari::InitSyncState() {
    // Splits seed2 into separate streams, stepping it after each copy so that the AI timers, the
    // salvos and the general draws start from different states. lastAiSeed begins equal to aiSeed,
    // so a record sent before the first draw still carries a usable seed.
    online.lastAiSeed = online.aiSeed = seed2;
    tpk::mt::RandomStep(seed2);
    online.salvoSeed = seed2;
    tpk::mt::RandomStep(seed2);
    online.follow.Enable(GetPosition());
    online.follow.snapDistance = 10.0f;
    networkFlags |= kNetworkSender;
}

namespace rarari_ai {
// The seed is reinterpreted as signed and takes the short form when it fits: a seed with all bits
// set becomes -1. ReadSeed takes both forms through ReadInt and casts back, which restores the
// same 64 bits.
bool WriteSeedItem(tpk::SerialStream& stream, uint64_t seed) {
    const int64_t value = static_cast<int64_t>(seed);
    if (value >= INT32_MIN && value <= INT32_MAX) return stream.WriteInt(static_cast<int32_t>(value));
    return stream.WriteInt64(value);
}
}  // namespace rarari_ai
using namespace rarari_ai;

bool Rarari::ReadSeed(tpk::SerialStream& stream, uint64_t& seed) const {
    const int64_t value = stream.ReadInt();
    if (stream.IsFailed()) return false;
    seed = static_cast<uint64_t>(value);
    return true;
}

// The counter advances on every call, even when nothing is sent. Call 20 writes the position
// alone, call 40 the position and the timers. The field order has to match Deserialize exactly.
bool Rarari::Serialize(tpk::SerialStream& stream) {
    const int32_t n = ++online.serializeCounter;
    if (IsRemoteCopy() || dead) return false;
    int32_t bits = 0;
    if (n % 20 == 0) bits |= 1;
    if (n % 40 == 0) bits |= 2;
    if (bits == 0) return false;
    bool ok = stream.WriteInt(bits);
    // The write stands before "&& ok", so it runs even after an earlier one has failed; the result
    // is judged once at the end.
    if (bits & 1) ok = stream.WriteVector3Half(GetPosition()) && ok;
    if (bits & 2) {
        for (uint64_t s : {seed2, online.aiSeed, online.lastAiSeed}) ok = WriteSeedItem(stream, s) && ok;
        // One sum is enough for both timers, since the receiver can redraw the full waitTimer and
        // split it.
        ok = stream.WriteInt(attackTimer + waitTimer) && ok;
        ok = WriteSeedItem(stream, online.salvoSeed) && ok;
        ok = stream.WriteInt(online.salvoCount) && ok;
        ok = stream.WriteInt(salvoTimer) && ok;
    }
    return ok && !stream.IsFailed();
}

// Everything is read into locals and checked before any member changes, so a broken record leaves
// the copy as it was. Flag values up to 7 are accepted, but only bits 1 and 2 are acted on.
bool Rarari::Deserialize(tpk::SerialStream& stream) {
    if (!IsRemoteCopy() || durability <= 0.0f) return true;
    const int64_t bits = stream.ReadInt();
    if (stream.IsFailed() || bits < 0 || bits > 7) {
        tpk::DebugPrint("Rarari::Deserialize( broken flags )\n");
        return false;
    }
    Vector position;
    uint64_t s = 0, aiSeed = 0, last = 0, salvoSeed = 0;
    int64_t sum = 0, count = 0, salvo = 0;
    bool ok = true;
    if (bits & 1) {
        ok = stream.ReadVector3(position) && ok;
        ok = ok && std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z);
    }
    if (bits & 2) {
        ok = ReadSeed(stream, s) && ReadSeed(stream, aiSeed) && ReadSeed(stream, last) && ok;
        sum = stream.ReadInt();
        ok = ReadSeed(stream, salvoSeed) && ok;
        count = stream.ReadInt();
        salvo = stream.ReadInt();
        ok = ok && !stream.IsFailed() && sum >= 0 && sum <= INT32_MAX && count >= 0 && count <= 255 && salvo >= 0 &&
             salvo <= INT32_MAX;
    }
    if (!ok || stream.IsFailed()) {
        tpk::DebugPrint("Rarari::Deserialize( broken record )\n");
        return false;
    }
    if (bits & 1) {
        if (!online.follow.enabled) online.follow.Enable(GetPosition());
        online.follow.target = {position.x, position.y, position.z, 1.0f};
        online.follow.stopped = 0;
        online.follow.received = 1;
    }
    if (bits & 2) {
        online.aiSeed = aiSeed;
        online.salvoSeed = salvoSeed;
        // Replaying the sender's last draw restores nearDistance and the full length of both
        // timers; the general seed is set only afterwards, because the replay consumes seed2.
        seed2 = last;
        DrawAiTimers();
        seed2 = s;
        const int32_t total = static_cast<int32_t>(sum);
        // The sum still holds the whole wait while the approach lasts. With a redrawn wait of 310,
        // a sum of 500 means 190 steps of approach left and the full wait after it; a sum of 200
        // means the approach is over and 200 steps of backing off remain.
        if (total >= waitTimer) {
            attackTimer = total - waitTimer;
        } else {
            attackTimer = 0;
            waitTimer = total;
        }
        // The difference is taken modulo 256, so the count may wrap: 2 received against 254 here
        // is 4 ahead. From 1 to 127 the copy has missed salvos; it makes up only one, by setting
        // the count one short and letting the timer expire at once. From 128 the copy is itself
        // ahead and holds its fire for 600 steps, or until a later record corrects it. When equal,
        // it takes the sender's timer.
        const uint8_t ahead = static_cast<uint8_t>(static_cast<uint8_t>(count) - online.salvoCount);
        if (ahead >= 1 && ahead <= 127) {
            online.salvoCount = static_cast<uint8_t>(count - 1);
            salvoTimer = 0;
        } else if (ahead >= 128) {
            salvoTimer = 600;
        } else {
            salvoTimer = static_cast<int32_t>(salvo);
        }
    }
    return true;
}

// The event part runs on the sender and on copies alike; only the walking towards the received
// position below is for copies.
void Rarari::NetworkStep() {
    if (durability > 0.0f) {
        // Reactions go out at once if the cooldown is over, then at least kReactionCooldown + 1
        // steps apart. The kicks are zeroed after sending so that the next event holds only what
        // came later.
        if (online.reactionCooldown > 0) {
            --online.reactionCooldown;
        } else if (online.reactionChanged) {
            SendReactionEvent();
            online.reactionChanged = 0;
            online.reactionCooldown = kReactionCooldown;
            online.offsetKick = online.upKick = {0.0f, 0.0f, 0.0f, 1.0f};
            online.wobbleKick = 0.0f;
        }
        // The first hit starts the countdown, and those that follow within kHitBatch steps share
        // its event. The buffer is cleared only after SendHitEvent has read it.
        if (online.hitCountdown > 0) {
            if (--online.hitCountdown == 0) {
                SendHitEvent();
                online.hits.Clear();
            }
        } else if (online.hits.Count() > 0) {
            online.hitCountdown = kHitBatch;
        }
    }
    if (!IsRemoteCopy()) {
        online.follow.Disable();
        return;
    }
    if (durability <= 0.0f) {
        online.follow.Disable();
        return;
    }
    // A copy has arrived within 1 unit horizontally.
    net::HumanCharacterSyncControl::HorizontalReach check(1.0f);
    online.follow.StepWalkBody(*this, walk, check);
}

// ---- Events ----

namespace rarari_ai {
// Both ends use these steps, so changing one breaks the exchange with peers that have the old
// value.
constexpr float kOffsetScale = 20.0f / 255.0f, kUpScale = 5.0f / 255.0f, kWobbleScale = 5.0f / 255.0f;

bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Row vector times matrix: row 3 holds the translation, so w = 1 transforms a point and w = 0 a
// direction.
Vector ToWorld(const tpk::mt::Matrix& m, const Vector& v, float w) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + w * m.m[3][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + w * m.m[3][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + w * m.m[3][2], w};
}
}  // namespace rarari_ai

// Length of (half width, full height, half depth) of the first node, the unit in which hit points
// are sent: half extents 2, 3, 3 give sqrt(4 + 36 + 9) = 7. Sender and receiver each compute it
// from their own model, so the models must agree. An empty, tiny or non-finite box gives 1.
float Rarari::HitScale() const {
    const tpm::ModelGpuData& nodes = const_cast<AnimationModel&>(model).Nodes();
    if (nodes.nodes.empty()) return 1.0f;
    const float* h = nodes.nodes[0].halfExtents;
    const float length = std::sqrt(h[0] * h[0] + 4.0f * h[1] * h[1] + h[2] * h[2]);
    return std::isfinite(length) && length > 1e-3f ? length : 1.0f;
}

void Rarari::SendReactionEvent() {
    // A kick that is not a number stays home: the peers would only
    // receive a broken word for it.
    if (!Finite(online.offsetKick) || !Finite(online.upKick) || !std::isfinite(online.wobbleKick)) {
        tpk::DebugPrint("Rarari::SendReactionEvent( kick is not finite )\n");
        return;
    }
    tpk::SerialStream stream;
    stream.WriteInt(kEventReaction);
    stream.WriteDirection(online.offsetKick, kOffsetScale);
    stream.WriteDirection(online.upKick, kUpScale);
    // Sent in steps of 5/255 and cut towards zero: 0.5 becomes 25 and arrives as about 0.49. The
    // clamp limits a kick to about 2.49 either way.
    stream.WriteInt(static_cast<int32_t>(std::clamp(std::trunc(online.wobbleKick / kWobbleScale), -127.0f, 127.0f)));
    SendEvent(stream, false);
}

void Rarari::SendHitEvent() {
    const int32_t count = std::clamp(online.hits.Count(), 0, net::HitSyncBuffer::kCapacity);
    if (count == 0) return;
    tpk::SerialStream stream;
    stream.WriteInt(kEventHits);
    stream.WriteInt(count);
    // ReceiveEvent multiplies by the same scale; the per-hit order of point, normal, direction and
    // damage must match there too.
    const float scale = HitScale() / 255.0f;
    for (int32_t i = 0; i < count; ++i) {
        const net::HitSyncBuffer::Entry& entry = online.hits.FromOldest(i);
        stream.WriteDirection(entry.point, scale);
        stream.WriteDirection(entry.second, 1.0f / 255.0f);
        stream.WriteDirection(entry.direction, 1.0f);
        stream.WriteFloat(entry.damage);
    }
    SendEvent(stream, true);
}

void Rarari::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t kind = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("Rarari::ReceiveEvent( broken event )\n");
        return;
    }
    // The base class handles these two kinds and gets the event from its start, kind included,
    // hence the seek back.
    if (kind == 0 || kind == 1) {
        stream.Seek(start);
        GameObjectBase::ReceiveEvent(stream);
        return;
    }
    if (durability <= 0.0f) {
        stream.Seek(start);
        return;
    }
    if (kind == kEventReaction) {
        Vector offsetKick{0.0f, 0.0f, 0.0f, 0.0f}, upKick{0.0f, 0.0f, 0.0f, 0.0f};
        const bool read = stream.ReadDirection(offsetKick, kOffsetScale) && stream.ReadDirection(upKick, kUpScale);
        const int64_t wobble = stream.ReadInt();
        if (!read || stream.IsFailed() || wobble < -127 || wobble > 127 || !Finite(offsetKick) || !Finite(upKick)) {
            tpk::DebugPrint("Rarari::ReceiveEvent( broken reaction )\n");
            return;
        }
        // Kicks are added to the running rates, so several can overlap. They bypass the online
        // kick fields, so a received reaction is not sent on from here.
        reaction.offsetRate = tpk::mt::Vec3Add(reaction.offsetRate, offsetKick);
        reaction.upRate = tpk::mt::Vec3Add(reaction.upRate, upKick);
        reaction.offsetRate.w = reaction.upRate.w = 0.0f;
        reaction.wobbleRate += static_cast<float>(wobble) * kWobbleScale;
        tpk::DebugPrint("Rarari::ReceiveEvent( kick %.3f %.3f %.3f )\n", static_cast<double>(offsetKick.x),
                        static_cast<double>(offsetKick.y), static_cast<double>(offsetKick.z));
        return;
    }
    if (kind != kEventHits) return;
    // The count is checked before the loop because it indexes a fixed array. All hits are read
    // before the first is shown, so one broken entry drops the whole batch without a spark.
    const int64_t count = stream.ReadInt();
    if (stream.IsFailed() || count < 0 || count > net::HitSyncBuffer::kCapacity) {
        tpk::DebugPrint("Rarari::ReceiveEvent( broken hits )\n");
        return;
    }
    struct Hit {
        Vector point, normal, direction;
        float damage;
    } hits[net::HitSyncBuffer::kCapacity];
    const float scale = HitScale() / 255.0f;
    bool ok = true;
    for (int64_t i = 0; i < count && ok; ++i) {
        Hit& hit = hits[i];
        hit.point = hit.normal = hit.direction = {0.0f, 0.0f, 0.0f, 0.0f};
        ok = stream.ReadDirection(hit.point, scale) && stream.ReadDirection(hit.normal, 1.0f / 255.0f) &&
             stream.ReadDirection(hit.direction, 1.0f);
        hit.damage = stream.ReadFloat();
        ok = ok && !stream.IsFailed() && std::isfinite(hit.damage) && Finite(hit.point) && Finite(hit.normal) && Finite(hit.direction);
    }
    if (!ok) {
        tpk::DebugPrint("Rarari::ReceiveEvent( broken hits )\n");
        return;
    }
    tpk::DebugPrint("Rarari::ReceiveEvent( %d hits )\n", static_cast<int32_t>(count));
    const tpk::mt::Matrix& world = GetWorld();
    for (int64_t i = 0; i < count; ++i) {
        // Damage is scaled by the local maxDurability: 0.001 of 1000 at a sparkScale of 0.5 gives
        // 0.35 and is shown, while half that damage gives 0.175 and is skipped. The negated test
        // also skips a NaN. Durability is not touched here; the event brings only sparks and
        // sound.
        const float strength = hits[i].damage * maxDurability * sparkScale * 0.7f;
        if (!(strength >= 0.25f)) continue;
        const Vector point = ToWorld(world, hits[i].point, 1.0f);
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
            effects->SpawnMetalSparks(point, ToWorld(world, hits[i].normal, 0.0f), ToWorld(world, hits[i].direction, 0.0f), strength);
        ++sparksSpawned;
        PlaySound(u"varu被弾", point);
    }
}
