/*
 * Keeps the state game objects share: durability, team, target, formation, steering by AI or
 * controller, and the notes that tell online peers of changes. The constructor seeds the object
 * and reads its parameters; Update then turns the gathered factors into multipliers, looks for a
 * target at intervals, starts the encounter when that target is near and sends durability notes.
 * Leader and follower hold plain pointers to each other, so removal and destruction must undo both
 * sides, while a target's pointer is used only after its weak handle locks. Online traffic leaves
 * through GetGameNetwork, and incoming notes land in ReceiveNoteEvent.
 */
#include "game/objects/GameObjectBase.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "animation_physics/physics/PhysicsCommon.h"
#include "audio_media/sound/SoundBank.h"
#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "framework/input/ControllerSystem.h"
#include "game/objects/AiRouteExplorer.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "platform/physics/Body.h"

namespace {

// Not owned, and null until SetDropSink is called, so users of GetDropSink have to check it.
DropSink* g_dropSink = nullptr;

float DistanceSquared(const tpk::mt::Vector& a, const tpk::mt::Vector& b) {
    return tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(a, b));
}

// Both seeds of an object that peers place alike: they draw alike.
uint64_t PlacementSeed(const tpk::mt::Vector& p, const tpk::mt::Vector& f, int32_t sessionSeed) {
    // For p (1, 2, 3) and f (0, 0, 1) this is 14 * 1234 + 3 * 33.4, about 17376.2. The fraction is
    // cut off, and with session seed 5 the result is 17381.
    const float s = ((p.x * p.x + p.y * p.y) + p.z * p.z) * 1234.0f + ((f.y * 5.0f + f.x * 10.0f) + f.z * 3.0f) * 33.4f;
    // A placement far outside the world (or not a number) has no integer
    // value; it counts as 0 rather than as whatever the conversion gives.
    const int64_t whole = std::isfinite(s) && std::fabs(s) < 9.2e18f ? static_cast<int64_t>(s) : 0;
    // The session seed is widened with its sign and added modulo 2^64, so a seed of -1 lowers the
    // sum by one.
    return static_cast<uint64_t>(whole) + static_cast<uint64_t>(static_cast<int64_t>(sessionSeed));
}

}  // namespace

void SetDropSink(DropSink* sink) { g_dropSink = sink; }
DropSink* GetDropSink() { return g_dropSink; }

// The result carries the lock along with the cast pointer, so the object stays alive while the
// caller keeps it. An expired handle, or a scene object that is no GameObjectBase, leaves both
// empty.
LockedGameObject LockGameObject(const tpk::ut::WeakPtr<xgs::game::SceneObject>& weak) {
    LockedGameObject locked;
    locked.handle = weak.Lock();
    locked.object = dynamic_cast<GameObjectBase*>(locked.handle.Get());
    if (!locked.object) locked.handle.Reset();
    return locked;
}

// A missing value takes the fallback silently. NaN or infinity is logged under the key and
// replaced too, so it cannot spread into later distance and durability sums.
float GameObjectBase::ParameterFloat(const tpk::TpoValue* value, float fallback, const char16_t* key) {
    if (!value) return fallback;
    const float read = value->GetFloat(fallback);
    if (std::isfinite(read)) return read;
    tpk::DebugPrint(u"GameObjectBase: %ls is not a finite number; %g taken\n", key, static_cast<double>(fallback));
    return fallback;
}

float GameObjectBase::ParameterFloat(const tpk::TpoDocument& document, const char16_t* key, float fallback) {
    return ParameterFloat(document.FindValue(key), fallback, key);
}

// ---- Construction and destruction ----

GameObjectBase::GameObjectBase(xgs::game::SceneObject::InitParamBase& param) : SceneObject(param) {
    ReadCameraSetting();
    uint64_t& global = xgs::GlobalRandomSeed();
    // Online both seeds come from the placement at once. Offline seed1 is drawn here and seed2
    // after ReadParameters, both from the global seed, so moving a draw changes what later users
    // of that seed get.
    if (IsOnlineMode()) {
        SeedFromPlacement(GetPosition(), GetForward());
    } else {
        seed1 = static_cast<uint64_t>(tpk::mt::RandomInt(global, 0, 65535));
    }
    ReadParameters();
    if (!IsOnlineMode()) seed2 = static_cast<uint64_t>(tpk::mt::RandomInt(global, 0, 65535));
    routeReach3D = true;
    moving = false;
    // A random start spreads the searches of many objects over different steps. It comes from
    // seed1 so that peers with the same placement start at the same phase.
    m_nearSearchCounter = tpk::mt::RandomInt(seed1, 0, kNearSearchPeriod);
    const tpk::TpoDocument document = GetParameterDocument();
    if (document.IsAttached()) {
        OpenSoundBanks(document);
        ReadTalkSetting(document);
    }
    // The first note check comes when the timer falls below 460: after 41 updates from 500, after
    // 341 from 800.
    noteTimer = 500 + tpk::mt::RandomInt(global, 0, 300);
    // The starting durability counts as already told, so only later changes cause a note.
    lastNotedDurability = durability;
}

void GameObjectBase::ReadParameters() {
    flags = GameObjectFlags::Default;
    captureState = 0;
    takenFactor = dealtFactor = supportTakenFactor = supportDealtFactor = 1.0f;
    largeMotor.decay = smallMotor.decay = 0.1f;
    wayPointWidth = wayPointValue2 = -1.0f;
    formationValue = 0.0f;
    float value = kDefaultDurability;
    const tpk::TpoDocument document = GetParameterDocument();
    if (document.IsAttached()) {
        // Element 0 is the encounter radius and element 1 the alert radius. Either may be missing,
        // which leaves that field as it was.
        if (const tpk::TpoValue* encount = document.FindValue(kKeyEncount)) {
            if (const tpk::TpoValue* radius = encount->GetElement(0))
                encounterRadius = ParameterFloat(radius, 0.0f, kKeyEncount);
            if (const tpk::TpoValue* alert = encount->GetElement(1))
                alertRadius = ParameterFloat(alert, 0.0f, kKeyEncount);
        }
        value = ParameterFloat(document, kKeyDurability, kDefaultDurability);
        routeUpdateDistance = ParameterFloat(document, kKeyRouteUpdateDistance, kDefaultRouteUpdateDistance);
        vehicleMask = static_cast<uint32_t>(document.GetInt(kKeyVehicleMask, 0));
        if (const tpk::TpoValue* formation = document.FindValue(kKeyFormation)) {
            if (const tpk::TpoValue* least = formation->GetElement(0))
                formationValue = ParameterFloat(least, 0.0f, kKeyFormation);
        }
    }
    // Current, maximum and base durability start equal, so an object begins at full durability.
    baseDurability = maxDurability = durability = value;
    minDurability = 0.0f;
    reserve = reserveMax = 100.0f;
    team = kNoTeam;
}

void GameObjectBase::OpenSoundBanks(const tpk::TpoDocument& document) {
    const tpk::TpoValue* names = document.FindValue(kKeySound);
    if (!names) return;
    for (int32_t i = 0; i < names->GetArrayCount(); ++i) {
        const char16_t* name = names->GetElement(i)->GetString();
        // Entries without a string are skipped, as are banks that fail to open, so an index into
        // m_soundBanks need not match the index in the parameter list.
        if (!name) continue;
        auto bank = std::make_unique<audio::SoundBank>();
        // A bank that cannot be opened is simply left out.
        if (bank->Initialize(name, 0, 1)) m_soundBanks.push_back(std::move(bank));
    }
}

// The setting is an array of talk file path, set id, category and voice count. The file is
// optional: the numbers are still read when it is missing or cannot be opened.
void GameObjectBase::ReadTalkSetting(const tpk::TpoDocument& document) {
    const tpk::TpoValue* setting = document.FindValue(kKeyTalkSetting);
    if (!setting) return;
    const tpk::TpoValue* path = setting->GetElement(0);
    if (path && path->GetString()) {
        if (m_talkFile.Open(tpk::fs::PathKey(path->GetString())) && m_talkFile.Data()) {
            // Attach checks the document and writes the "invalid TPO data" line.
            if (!m_talkDocument.Attach(m_talkFile.Data(), static_cast<size_t>(m_talkFile.Size()))) m_talkDocument.Detach();
        }
    }
    const tpk::TpoValue* setId = setting->GetElement(1);
    const tpk::TpoValue* category = setting->GetElement(2);
    const tpk::TpoValue* voices = setting->GetElement(3);
    talkCategory = category ? category->GetInt(0) : 0;
    int32_t voiceCount = voices ? voices->GetInt(0) : 0;
    // The count is bounded before it becomes the upper end of the draw below; -3, for example, is
    // logged and becomes 0.
    if (voiceCount < 0 || voiceCount > kMaxTalkVoices) {
        const int32_t bounded = std::clamp(voiceCount, 0, kMaxTalkVoices);
        tpk::DebugPrint(u"GameObjectBase: %ls voice count %d outside 0..%d; %d taken\n", kKeyTalkSetting, voiceCount,
                        kMaxTalkVoices, bounded);
        voiceCount = bounded;
    }
    // Drawn from seed1, so peers that seeded alike and made the same draws before it pick the same
    // voice.
    voiceIndex = tpk::mt::RandomInt(seed1, 0, voiceCount);
    talkSetId = setId ? setId->GetInt(0) : 0;
}

// Undoes the links other objects hold to this one: the team's registration, the leader's list
// entry and the followers' leader pointers. Each would otherwise keep pointing at freed memory.
GameObjectBase::~GameObjectBase() {
    m_soundBanks.clear();
    LeaveTeam();
    LeaveFormation();
    DisbandFollowers();
    m_followers.clear();
    m_targetHandle.Reset();
    m_target = nullptr;
    m_routeExplorer.Reset();
    // The document was attached to the file's data, so it is detached before the file is released.
    m_talkDocument.Detach();
    m_talkFile.Release();
    // Weapons may still hold an entry; it must no longer lead to this object.
    for (AttackTargetRef& entry : m_attackTargets) {
        if (!entry) continue;
        entry->object = nullptr;
        entry->active = false;
    }
    m_attackTargets.Free();
    // The listener is a member of this object, so the controller system must drop its pointer
    // before the memory goes.
    if (inputListener.registered) {
        if (xgs::controller::System* controllers = xgs::controller::System::GetInstance())
            controllers->Unregister(&inputListener);
    }
}

void GameObjectBase::ReadCameraSetting() {
    const tpk::TpoDocument document = GetParameterDocument();
    if (!document.IsAttached()) return;
    const tpk::TpoValue* setting = document.FindValue(kKeyCameraSetting);
    // The offsets' elements are taken as they are stored; one that is not a
    // finite number reads as the element's default (0, 0, 0, 1).
    auto offset = [&](int32_t element) {
        tpk::TpoVector4 v = tpk::ReadTpoVector4(setting ? setting->GetElement(element) : nullptr);
        for (int i = 0; i < 4; ++i) {
            if (std::isfinite(v.v[i])) continue;
            const float fallback = i == 3 ? 1.0f : 0.0f;
            tpk::DebugPrint(u"GameObjectBase: %ls is not a finite number; %g taken\n", kKeyCameraSetting,
                            static_cast<double>(fallback));
            v.v[i] = fallback;
        }
        return tpk::mt::Vector{v.v[0], v.v[1], v.v[2], v.v[3]};
    };
    cameraLookOffset = offset(0);
    cameraEyeOffset = offset(1);
    // The follow rate is element 3 and needs an array of at least four elements; otherwise it is
    // 1. Element 2 is not read here.
    cameraFollowRate =
        setting && setting->GetArrayCount() > 3 ? ParameterFloat(setting->GetElement(3), 1.0f, kKeyCameraSetting) : 1.0f;
    cameraAnchored = false;
    cameraAnglesSet = false;
    cameraZoom = 1.0f;
}

// ---- Per-step update ----

class GameObjectBase::EnumNearObjectCallback final : public TeamManager::EnumCallback {
public:
    EnumNearObjectCallback(const tpk::mt::Vector& position, bool encountered)
        : m_position(position), m_encountered(encountered) {}
    void Invoke(GameObjectBase* candidate) override {
        // Only candidates in capture state 0 or 2 can become the target.
        if (candidate->captureState != 0 && candidate->captureState != 2) return;
        float distance = std::sqrt(DistanceSquared(candidate->GetPosition(), m_position));
        // The factor scales the plain distance, hence the square root above. After the encounter,
        // a candidate 20 away with factor 0.5 counts as 10 and beats one 15 away with factor 1.
        if (m_encountered) distance *= candidate->searchFactor;
        if (distance < m_best) {
            m_best = distance;
            found = candidate;
        }
    }
    GameObjectBase* found = nullptr;

private:
    tpk::mt::Vector m_position;
    float m_best = FLT_MAX;
    bool m_encountered;
};

void GameObjectBase::Update(const xgs::game::UpdateContext& context) {
    elapsedTime += context.elapsed;
    // The flags mirror whether a support factor is at work. The small margin around 1 keeps
    // rounding from counting as support.
    if (supportDealtFactor > 1.00001f) flags |= GameObjectFlags::SupportDealt;
    else flags &= ~GameObjectFlags::SupportDealt;
    if (supportTakenFactor < 0.999999f) flags |= GameObjectFlags::SupportTaken;
    else flags &= ~GameObjectFlags::SupportTaken;
    // Factors set since the last update are combined here and then reset to 1, so a lasting effect
    // must set its factor again for each step. Taken 0.5 with support 0.8 gives a multiplier of
    // 0.4 until the next update.
    damageTakenMultiplier = takenFactor * supportTakenFactor;
    damageDealtMultiplier = supportDealtFactor * dealtFactor;
    takenFactor = dealtFactor = supportTakenFactor = supportDealtFactor = 1.0f;

    const int32_t old = m_nearSearchCounter++;
    // The counter runs from 0 up to kNearSearchPeriod and is then reset, so a search happens once
    // in kNearSearchPeriod + 1 updates.
    if (old > kNearSearchPeriod - 1) {
        m_nearSearchCounter = 0;
        SearchNearestHostile();
    }

    if (!encountered && encounterRadius > 0.01f) {
        // The handle is held through the block, so the target cannot be destroyed while its
        // position and divisor are read.
        const tpk::ut::SmartPtr<xgs::game::SceneObject> held = m_targetHandle.Lock();
        if (held && m_target) {
            // A larger divisor makes the target harder to notice: radius 30 with divisor 2 gives
            // 15, compared as squares, 225.
            const float r = encounterRadius / m_target->encounterDivisor;
            if (DistanceSquared(m_target->GetPosition(), GetPosition()) <= r * r) {
                Encount();
                AlertAllies(team, GetPosition(), alertRadius);
            }
        }
    }

    DecayVibration();
    UpdateDurabilityNoteTimer();
}

// Without a team no hostile is looked for, and the search then clears the old target, as it does
// when nothing is found.
void GameObjectBase::SearchNearestHostile() {
    EnumNearObjectCallback callback(GetPosition(), encountered);
    if (team != kNoTeam) {
        if (TeamManager* teams = TeamManager::GetInstance()) teams->EnumerateHostiles(team, callback);
    }
    SetTarget(callback.found);
    SendTargetEvent();
}

void GameObjectBase::DecayVibration() {
    // Vibration stands still, neither holding nor fading, while the listener is inactive or no
    // player input is bound.
    if (!inputListener.active || !playerInput) return;
    for (Motor* motor : {&largeMotor, &smallMotor}) {
        // The level stays for hold updates and then falls by decay. Level 0.25 with hold 2 and
        // decay 0.1 stays for two updates, then goes 0.15, 0.05, 0.
        if (motor->hold != 0) --motor->hold;
        else motor->level -= motor->decay;
        motor->level = std::max(motor->level, 0.0f);
    }
}

void GameObjectBase::UpdateDurabilityNoteTimer() {
    --noteTimer;
    if (noteTimer >= 460) return;
    // A change must exceed one hundredth of the maximum, so more than 10 of 1000, unless
    // durability has run out.
    if (std::fabs(lastNotedDurability - durability) > 0.01f * maxDurability || durability <= 0.0f) {
        // When sending fails, the timer and the noted value stay as they are, so the next update
        // tries again. After success the next check waits 41 updates, or 2041 once durability is 0
        // or less.
        if (SendDurabilityNote()) {
            lastNotedDurability = durability;
            noteTimer = durability <= 0.0f ? 2500 : 500;
        }
    }
}

void GameObjectBase::OnAiUpdate(const xgs::game::UpdateContext&) {
    moving = false;
    if (m_routeExplorer) {
        moving = m_routeExplorer->Step(moveTarget);
        wayPointWidth = m_routeExplorer->wayPointWidth;
        // The explorer is dropped only after its width was copied, so the last step still has its
        // value; the next update falls back to -1.
        if (m_routeExplorer->finished) m_routeExplorer.Reset();
    } else {
        wayPointWidth = -1.0f;
    }
    // A follower takes its leader's way point values, overriding those set above.
    if (m_leader) {
        wayPointWidth = m_leader->wayPointWidth;
        wayPointValue2 = m_leader->wayPointValue2;
    }
}

// The destructor repeats these calls, which find nothing left to do by then.
void GameObjectBase::OnRemove() {
    LeaveTeam();
    LeaveFormation();
    DisbandFollowers();
}

// ---- Reserve and durability ----

float GameObjectBase::TakeReserve(float amount) {
    // Gives at most what is left: asking 50 of a reserve of 30 returns 30 and empties it. A
    // negative amount refills up to reserveMax: -20 at 90 of 100 leaves 100 and returns -20.
    if (amount >= reserve) {
        const float taken = reserve;
        reserve = 0.0f;
        return taken;
    }
    reserve = std::min(reserve - amount, reserveMax);
    return amount;
}

void GameObjectBase::AddDurability(float amount) {
    if (flags & GameObjectFlags::Dead) return;
    // The upper bound is raised to minDurability when needed, because std::clamp is undefined if
    // its lower bound is above its upper one. A received note can set the minimum above the
    // maximum.
    durability = std::clamp(durability + amount, minDurability, std::max(minDurability, maxDurability));
}

// Unlike AddDurability this also works on a dead object and clears its Dead flag. Where the bounds
// cross, the minimum wins.
void GameObjectBase::SetDurability(float value) {
    flags &= ~GameObjectFlags::Dead;
    durability = std::max(std::min(value, maxDurability), minDurability);
}

void GameObjectBase::HealFollowers(float fraction) {
    for (GameObjectBase* follower : m_followers) {
        // A dead follower is not healed, but the call still goes on to its own followers. With
        // fraction 0.25 and a maximum of 200 each living one gains 50, within its bounds.
        if (!(follower->flags & GameObjectFlags::Dead)) {
            follower->durability =
                std::clamp(follower->durability + fraction * follower->maxDurability, follower->minDurability,
                           std::max(follower->minDurability, follower->maxDurability));
        }
        follower->HealFollowers(fraction);
    }
}

void GameObjectBase::Kill() {
    // A player keeps its team when killed; others leave theirs, so hostile searches through the
    // team manager no longer rely on them being registered.
    if (!IsPlayer()) LeaveTeam();
    // Sets durability directly, without regard to minDurability, which AddDurability and
    // SetDurability would respect.
    durability = std::min(maxDurability, 0.0f);
    flags |= GameObjectFlags::Dead;
}

// ---- Teams ----

bool GameObjectBase::SetTeam(TeamID newTeam, bool registerTeam) {
    if (newTeam == team && registerTeam == ((flags & GameObjectFlags::Registered) != 0)) return true;
    // Asked before anything changes, so a refusal leaves the old team and registration intact.
    if (!OnTeamChange(newTeam, registerTeam)) return false;
    // LeaveTeam resets team and clears Registered, so both are set after it. The team must also be
    // in place before Register, which is handed only the object.
    LeaveTeam();
    team = newTeam;
    if (registerTeam && newTeam != kNoTeam) {
        flags |= GameObjectFlags::Registered;
        if (TeamManager* teams = TeamManager::GetInstance()) teams->Register(this);
    }
    return true;
}

void GameObjectBase::LeaveTeam() {
    if (team == kNoTeam) return;
    // Unregistering comes first, while team still names the team being left.
    if (TeamManager* teams = TeamManager::GetInstance()) teams->Unregister(this);
    team = kNoTeam;
    flags &= ~GameObjectFlags::Registered;
}

// ---- Control ----

void GameObjectBase::BindController(int32_t index) {
    playerIndex = index;
    xgs::ControllerManager* controllers = xgs::ControllerManager::GetInstance();
    playerInput = controllers ? controllers->GetPlayerInput(index) : nullptr;
    xgs::controller::System* system = xgs::controller::System::GetInstance();
    // The listener is taken out of the system before its fields change and is then added again, so
    // binding twice does not leave two entries.
    if (system) system->Unregister(&inputListener);
    // A negative index listens to all controllers; otherwise one bit is set, so index 2 gives mask
    // 4.
    inputListener.mask = index < 0 ? 0xFFFFFFFFu : 1u << (index & 31);
    inputListener.priority = 0;
    inputListener.mode = xgs::controller::InputListener::kExclusive;
    inputListener.active = 0;
    inputListener.index = -1;
    if (system) {
        inputListener.registered = 1;
        system->AddListener(&inputListener);
    }
    // Controller and AI steering exclude each other: this turns AI updates off, and SetAiLevel
    // drops the input and turns them on.
    DisableUpdates(UpdateFlags::AiUpdate);
}

void GameObjectBase::SetAiLevel(float level) {
    const tpk::TpoDocument document = GetParameterDocument();
    const float adjust = ParameterFloat(document, kKeyLevelAdjust, 1.0f);
    playerIndex = -1;
    playerInput = nullptr;
    if (xgs::controller::System* system = xgs::controller::System::GetInstance()) system->Unregister(&inputListener);
    aiLevel = level * adjust;
    // aiLevel keeps the adjusted level, while aiStrength is the same product scaled by difficulty.
    // Level 10 with adjustment 1.5 gives an aiLevel of 15.
    aiStrength = GetGameData().ScaleByDifficulty(level * adjust);
    EnableUpdates(UpdateFlags::AiUpdate);
}

// ---- Encounter ----

void GameObjectBase::Encount() {
    if (encountered) return;
    // Set before the callback, so an Encount call from within OnEncount returns at once and the
    // note is not sent twice.
    encountered = true;
    OnEncount();
    SendEncountNote();
}

void GameObjectBase::AlertAllies(TeamID alertTeam, const tpk::mt::Vector& position, float radius) {
    // Takes the team as an argument rather than reading the member; objects without the
    // AlertsAllies flag stay silent.
    if (!(flags & GameObjectFlags::AlertsAllies) || alertTeam == kNoTeam) return;
    EncountCheckInfo payload;
    payload.sender = this;
    payload.position = position;
    payload.radius = radius;
    if (TeamManager* teams = TeamManager::GetInstance()) teams->BroadcastEncountCheck(alertTeam, payload);
}

// ---- Formations ----

void GameObjectBase::JoinFormation(GameObjectBase* leader, bool keepOffset) {
    // The old formation is left first, so an object is in one follower list at most. Passing null
    // or the object itself just leaves.
    LeaveFormation();
    if (leader && leader != this) {
        m_leader = leader;
        leader->m_followers.push_back(this);
        OnJoinFormation(leader, keepOffset);
    }
    // A follower steers by its leader.
    m_routeExplorer.Reset();
}

void GameObjectBase::LeaveFormation() {
    if (!m_leader) return;
    auto& list = m_leader->m_followers;
    const auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) list.erase(it);
    m_leader = nullptr;
}

void GameObjectBase::DisbandFollowers() {
    // LeaveFormation erases the follower from m_followers, so the loop runs over a copy; iterating
    // the member would use an erased node.
    const std::list<GameObjectBase*> followers = m_followers;
    for (GameObjectBase* follower : followers) follower->LeaveFormation();
}

// ---- Target and attack targets ----

void GameObjectBase::SetTarget(GameObjectBase* object) {
    // Pointer and weak handle are set together. The pointer alone does not tell whether the object
    // still exists.
    m_target = object;
    if (object) {
        m_targetHandle = tpk::ut::WeakPtr<xgs::game::SceneObject>(object->LockSelf());
    } else {
        m_targetHandle.Reset();
    }
}

GameObjectBase* GameObjectBase::GetLiveTarget() const {
    // The lock ends with this call, so the result does not keep the target alive.
    return m_targetHandle.Lock() ? m_target : nullptr;
}

void GameObjectBase::AttachBody(pal::physics::WorldObject& body, int32_t part) const {
    body.SetProperty(xgs::havok::kPropertyOwner, xgs::havok::PointerProperty(static_cast<const xgs::game::SceneObject*>(this)));
    // The property points at the member rather than holding its value, so a later team change
    // shows through it. The object must therefore outlive the body's use of it.
    body.SetProperty(xgs::havok::kPropertyTeam, xgs::havok::PointerProperty(&team));
    if (part >= 0) body.SetProperty(xgs::havok::kPropertyPartIndex, static_cast<uint64_t>(part));
}

AttackTarget* GameObjectBase::AddAttackTarget() {
    AttackTargetManager* manager = AttackTargetManager::GetInstance();
    if (!manager) return nullptr;
    AttackTargetRef entry = manager->AddTarget(this, 0);
    entry->identified = true;
    // The id is the count before appending, so entries are numbered 0, 1, 2 in the order they are
    // added.
    entry->id1 = static_cast<int32_t>(m_attackTargets.Count());
    AttackTarget* target = entry.Get();
    m_attackTargets.Append(entry);
    return target;
}

AttackTargetWeak GameObjectBase::GetAttackTargetWeak(int32_t index) const {
    if (index != 0 || m_attackTargets.Empty()) return AttackTargetWeak();
    return AttackTargetWeak(m_attackTargets[0]);
}

// Aims at the first attack target when there is one, else at the object's own position.
tpk::mt::Vector GameObjectBase::GetReferencePoint() const {
    if (!m_attackTargets.Empty() && m_attackTargets[0]) return m_attackTargets[0]->position;
    return GetPosition();
}

// ---- Network side (offline answers through the link) ----

int32_t GameObjectBase::Authority() const {
    // Players answer 0. Otherwise the target decides, 1 for a remote copy and 2 for a local one;
    // without a live target the host answers 2 and other peers 1.
    if (IsPlayer()) return 0;
    if (GameObjectBase* target = GetLiveTarget()) return target->IsRemoteCopy() ? 1 : 2;
    return GetGameNetwork().IsHost() ? 2 : 1;
}

bool GameObjectBase::IsControllable() { return GetInfo() != nullptr && !IsDead(); }

bool GameObjectBase::SendDurabilityNote() {
    // True also means that nothing had to go, so the note timer treats offline and dead objects as
    // told.
    if (!IsOnlineMode() || durability <= 0.0f) return true;
    return GetGameNetwork().SendDurabilityNote(*this);
}

bool GameObjectBase::SendEncountNote() {
    if (!IsOnlineMode()) return true;
    return GetGameNetwork().SendEncountNote(*this);
}

bool GameObjectBase::SendMinDurabilityNote() {
    if (!IsOnlineMode()) return true;
    return GetGameNetwork().SendMinDurabilityNote(*this);
}

void GameObjectBase::SendTargetEvent() {
    // Remote copies search for targets too, but only the original sends the event, and only while
    // it has durability.
    if (!IsOnlineMode() || IsRemoteCopy() || !sendsTargetEvents || durability <= 0.0f) return;
    GetGameNetwork().SendTargetEvent(*this);
}

void GameObjectBase::ReceiveEvent(tpk::SerialStream& stream) {
    // Knows no event codes itself: it reads the code for the log line and leaves the rest of the
    // stream unread.
    const int64_t code = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("GameObjectBase::ReceiveEvent( broken event )\n");
        return;
    }
    tpk::DebugPrint("GameObjectBase::ReceiveEvent( unknown event %lld )\n", static_cast<long long>(code));
}

void GameObjectBase::SendEvent(const tpk::SerialStream& stream, bool queued) {
    GetGameNetwork().SendObjectEvent(*this, stream, queued);
}

bool GameObjectBase::SendNoteEvent(const tpk::SerialStream& stream) {
    return GetGameNetwork().SendNoteEvent(*this, stream);
}

void GameObjectBase::ReceiveNoteEvent(tpk::SerialStream& stream) {
    const int64_t kind = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("GameObjectBase::ReceiveNoteEvent( broken note )\n");
        return;
    }
    switch (kind) {
        case 0: {
            const float value = stream.ReadFloat();
            const int64_t up = stream.ReadInt();
            if (stream.IsFailed() || !std::isfinite(value)) {
                tpk::DebugPrint("GameObjectBase::ReceiveNoteEvent( broken durability note )\n");
                return;
            }
            // The note says which way durability went, so a late one is dropped. At 80, a lowering
            // note of 60 applies, but one of 90 does not.
            const bool applies = (up == 0 && value < durability) || (up == 1 && value > durability);
            if (!applies) return;
            // From 0 or below, a positive value goes through OnNetworkRevive instead of
            // SetDurability. For an object with durability left, a negative value is ignored.
            if (durability <= 0.0f) {
                if (value > 0.0f) OnNetworkRevive();
            } else if (value >= 0.0f) {
                SetDurability(value);
                // The received value counts as told, so the note timer does not send it straight
                // back.
                lastNotedDurability = durability;
            }
            return;
        }
        case 1:
            if (encountered) return;
            encountered = true;
            OnEncount();
            SendEncountNote();
            return;
        case 2: {
            const float value = stream.ReadFloat();
            if (stream.IsFailed() || !std::isfinite(value)) {
                tpk::DebugPrint("GameObjectBase::ReceiveNoteEvent( broken minimum durability note )\n");
                return;
            }
            // Current durability is not raised here; the new minimum takes hold at the next
            // AddDurability or SetDurability.
            minDurability = value;
            return;
        }
        default:
            tpk::DebugPrint("GameObjectBase::ReceiveNoteEvent( unknown note %lld )\n", static_cast<long long>(kind));
    }
}

void GameObjectBase::SeedFromPlacement(const tpk::mt::Vector& point, const tpk::mt::Vector& direction) {
    const uint64_t s = PlacementSeed(point, direction, GetGameData().GetSessionSeed());
    // The two offsets keep the seeds apart although they share one placement sum.
    seed1 = s + 0xDEADBEEFull;
    seed2 = s + 0xBEEFDEADull;
}

// Draws the search phase again from the current seed1; offline the phase is left alone.
void GameObjectBase::RerollUpdatePhase() {
    if (!IsOnlineMode()) return;
    m_nearSearchCounter = tpk::mt::RandomInt(seed1, 0, kNearSearchPeriod);
}

void GameObjectBase::OnPreMessage(uint32_t& code, void*& payload) {
    // Holding a handle to itself keeps the object alive through the hook, even if the hook
    // releases the last other one.
    const xgs::game::SceneObjectHandle keep = LockSelf();
    GetGameNetwork().BeforeObjectMessage(*this, code, payload);
}

void GameObjectBase::OnPostMessage(uint32_t code, void* payload) { GetGameNetwork().AfterObjectMessage(*this, code, payload); }
