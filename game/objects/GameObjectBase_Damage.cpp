// GameObjectBase: the message handler and the damage rules.
#include <algorithm>

#include "animation_physics/physics/PhantomProbe.h"
#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectBase.h"

namespace {

// Keeps only the low 32 bits of the address, enough to match objects between trace lines but not a
// unique key on a 64-bit build.
uint32_t TraceId(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The strong handle keeps the healer alive while it handles the notice. A healer that is already
// gone gets none.
void SendHealNotice(const tpk::ut::WeakPtr<xgs::game::SceneObject>& healer, GameObjectBase* healed, float amount) {
    const xgs::game::SceneObjectHandle target = healer.Lock();
    if (!target) return;
    HealNoticeInfo notice;
    notice.healed = healed;
    notice.amount = amount;
    target->DeliverMessage(GameObjectMessage::HealNotice, &notice);
}

}  // namespace

bool GameObjectBase::OnMessage(uint32_t code, void* payload) {
    switch (code) {
        case GameObjectMessage::Damage: {
            if (!payload) return false;
            auto& damage = *static_cast<DamageInfo*>(payload);
            // Durability is taken before the hit so that only the hit that crosses zero counts as
            // the kill. Going from 30 to 0 posts the chat notice for a player and sets result bit
            // 0 for the sender; another hit at 0 does neither.
            const float before = durability;
            ApplyDamage(damage);
            if (before > 0.0f && durability <= 0.0f) {
                if (IsPlayer()) GetGameNetwork().PostChatNotice(u"OnlineSys_PlayerDown", this, nullptr);
                damage.Result() |= 1u;
            }
            return true;
        }
        case GameObjectMessage::EncountCheck: {
            if (!payload) return false;
            const auto& check = *static_cast<const EncountCheckInfo*>(payload);
            // The team's broadcast passes by the members this test would
            // refuse (TeamManager::BroadcastEncountCheck): keep the two alike.
            if (!encountered) {
                // Squared lengths avoid a root. The comparison is strict, so a check with radius 0
                // triggers nobody.
                const float distanceSq = tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(GetPosition(), check.position));
                if (distanceSq < check.radius * check.radius) Encount();
            }
            return true;
        }
        case GameObjectMessage::Capture: {
            if (!payload) return false;
            // The probes send the physics layer's request; the object's own
            // capture rules read it as a CaptureInfo.
            const auto& request = *static_cast<const PhantomProbe::CaptureRequest*>(payload);
            CaptureInfo capture;
            capture.state = request.mode;
            capture.capturer = request.captor;
            capture.body = request.body;
            capture.online = request.remote != 0 ? 1 : 0;
            const xgs::game::SceneObjectHandle capturer = capture.capturer.Lock();
            if (capture.online == 0) {
                // TryCapture stands last, so an object that is not capturable or is already held
                // refuses before its own rules run. The online branch skips both tests because the
                // controlling peer has already decided.
                if (!(flags & GameObjectFlags::Capturable) || captureState != 0 || !TryCapture(capture)) return false;
                tpk::DebugPrint("GameObjectBase::OnCapture(%X <= %X)\n", TraceId(capturer.Get()), TraceId(this));
            } else {
                if (!TryCapture(capture)) return false;
                tpk::DebugPrint("GameObjectBase::OnlineOnCapture(%X <= %X)\n", TraceId(capturer.Get()), TraceId(this));
            }
            // A nonzero state blocks further offline captures until CaptureRelease clears it.
            captureState = capture.state;
            return true;
        }
        case GameObjectMessage::CapturePull:
            OnCapturePull(payload);
            return true;
        case GameObjectMessage::CaptureRelease:
            OnCaptureRelease(payload);
            // Cleared after the hook, which can therefore still read the state being released.
            captureState = 0;
            return true;
        case GameObjectMessage::Remove:
            // Senders ignore the answer; the object is retired all the same.
            Remove();
            return false;
        default:
            return false;
    }
}

bool GameObjectBase::IsDamageSourceAccepted(const DamageInfo& damage) {
    if (!IsOnlineMode()) return true;
    const LockedGameObject attacker = LockGameObject(damage.attacker);
    if (!attacker.object) return true;
    // A nonzero header[1] means the record itself says in header[2] whether the damage is remote;
    // otherwise the attacker's own copy status decides.
    const bool remote = damage.header[1] != 0 ? damage.header[2] != 0 : attacker.object->IsRemoteCopy();
    return AcceptRemoteDamage(remote, (damage.flags & DamageFlags::Forced) != 0);
}

void GameObjectBase::ApplyDamage(DamageInfo& damage) {
    const bool forced = (damage.flags & DamageFlags::Forced) != 0;
    // Control blocks are compared, so no object has to be locked through the attacker handle. This
    // test comes before all others, so even forced damage to itself is dropped while the AI update
    // is requested.
    if (damage.attacker.Block() != nullptr && damage.attacker.Block() == LockSelf().Block() &&
        (GetRequestedFlags() & UpdateFlags::AiUpdate) != 0) {
        return;
    }

    bool friendly = false;
    float friendlyFactor = 1.0f;
    if (damage.attackerTeam != kNoTeam && team != kNoTeam) {
        const TeamManager* teams = TeamManager::GetInstance();
        if (teams && teams->GetRelation(damage.attackerTeam, team) == kTeamFriendly) {
            // Without this flag a friendly record ends here whole, healing included.
            if (!(damage.flags & DamageFlags::HurtsFriends)) return;
            friendly = true;
            // The clamp keeps the index inside the five-entry table.
            const int32_t difficulty = std::clamp(GetGameData().GetDifficulty(), 0, 4);
            friendlyFactor = kFriendlyFireFactors[difficulty];
        }
    }

    if (!IsDamageSourceAccepted(damage)) {
        // The heal is not applied here, but the healer still learns the expected gain: at 90 of
        // 100, an amount of -25 reports 10.
        if (damage.amount < 0.0f && durability > 0.0f && durability < maxDurability) {
            SendHealNotice(damage.attacker, this, std::min(maxDurability - durability, -damage.amount));
        }
        return;
    }

    const bool damageable = IsDamageable(damage);
    // Forced opens the gate past IsDamageable and IgnoresDamage, but NoEffect still closes it.
    if (!(((damageable && !(flags & GameObjectFlags::IgnoresDamage)) || forced) && !(damage.flags & DamageFlags::NoEffect)))
        return;

    if (!(flags & GameObjectFlags::Invulnerable) || forced) {
        if (damage.amount < 0.0f) {
            const float before = durability;
            AddDurability(-damage.amount);
            // Reports the measured change, not the amount asked for.
            SendHealNotice(damage.attacker, this, durability - before);
        } else {
            // Only harm is scaled, never healing: 40 with a taken multiplier of 0.5 and friendly
            // fire at difficulty 2 (0.5) removes 10.
            AddDurability(-(damage.amount * damageTakenMultiplier * friendlyFactor));
        }
    }

    // The dead flag lets Die run once per death. Invulnerable objects still get here, so a hit
    // that costs them nothing alerts their allies too; friendly fire alerts nobody but can kill.
    if (!(flags & GameObjectFlags::Dead)) {
        if (!friendly) {
            Encount();
            // A record without hit parts alerts from where the damage came.
            const tpk::mt::Vector& where = damage.parts.Empty() ? damage.position : damage.parts[0].position;
            AlertAllies(team, where, alertRadius);
        }
        if (durability <= 0.0f) Die(damage);
    }

    // Also runs for objects already dead and, after a killing hit, once Die has finished.
    OnDamageReaction(damage);
    if (forced) lastNotedDurability = durability;
}

void GameObjectBase::Die(DamageInfo& damage) {
    // Set before any message goes out, so damage that arrives in response cannot enter Die again.
    flags |= GameObjectFlags::Dead;
    // A remote copy leaves no drops, which would otherwise appear once per peer.
    if (!IsRemoteCopy() && (flags & GameObjectFlags::DropsItems)) {
        const tpk::TpoDocument document = GetParameterDocument();
        if (const tpk::TpoValue* drop = document.FindValue(kKeyDropItem)) {
            const tpk::TpoValue* radius = drop->GetElement(1);
            const tpk::TpoValue* credit = drop->GetElement(2);
            if (DropSink* sink = GetDropSink()) {
                sink->DropItems(GetReferencePoint(), ParameterFloat(radius, 0.0f, kKeyDropItem),
                                ParameterFloat(credit, 0.0f, kKeyDropItem));
            }
        }
    }
    if (const xgs::game::SceneObjectHandle attacker = damage.attacker.Lock()) {
        KillNoticeInfo notice;
        notice.damage = &damage;
        notice.killed = this;
        attacker->DeliverMessage(GameObjectMessage::KillNotice, &notice);
    }
    // Scored while the object still has its team, ahead of the removal below.
    if (team != kNoTeam) {
        if (TeamManager* teams = TeamManager::GetInstance()) teams->AddScoreToHostiles(team, baseDurability);
    }
    OnDead();
    if (IsPlayer()) {
        HudPingInfo ping;
        ping.active = 1;
        ping.position = GetPosition();
        ping.vector = {0.0f, 0.0f, 0.0f, 1.0f};
        ping.size = 50.0f;
        // 180 steps are 3 seconds.
        ping.duration = 180;
        ping.colour = {1.0f, 0.25f, 0.25f, 1.0f};
        if (xgs::game::System* scene = xgs::game::System::GetInstance())
            scene->SendMessageToCameras(GameObjectMessage::HudPing, &ping);
    } else if (flags & GameObjectFlags::LeavesTeamOnDeath) {
        // Players skip both removals here; other objects either leave their team fully or are only
        // taken out of the manager.
        LeaveTeam();
    } else if (TeamManager* teams = TeamManager::GetInstance()) {
        teams->Unregister(this);
    }
}
