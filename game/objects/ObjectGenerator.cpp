/*
 * Turns spawn settings into timed spawns, in two stages. ObjectGenerator counts a wave down in
 * Update and makes SpawnerObjects; a spawner waits out its delay, creates the object from its
 * parameter file, passes on team, level and origin, reports back through SetSpawned and removes
 * itself. The slots tie the stages together: a slot is free only when both its spawner and its
 * spawned object are gone. On a remote copy of the owner Update makes nothing, and spawns arrive
 * through SpawnFromEvent or SpawnWithoutOwner. SetSetting has to come first, as it gives the wave
 * and sizes the slots.
 */
#include "game/objects/ObjectGenerator.h"

#include <algorithm>
#include <cmath>

#include "base/data/Tpo.h"
#include "base/fs/FileBufferCache.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/objects/GameNetworkLink.h"

namespace {

constexpr float kTwoPi = 6.28318530717959f;

uint32_t GeneratorTraceId(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The summon scales of an object file's "SummonEffect" (1.0 each without
// it); false when the file is missing.
bool ReadSummonScales(const std::u16string& objectFile, float& horizontal, float& vertical) {
    horizontal = vertical = 1.0f;
    tpk::fs::FileBufferHandle file;
    if (!file.Open(tpk::fs::PathKey(objectFile.c_str())) || !file.Data()) return false;
    tpk::TpoDocument document;
    if (document.Attach(file.Data(), static_cast<size_t>(file.Size()))) {
        if (const tpk::TpoValue* summon = document.FindValue(ObjectGenerator::kSummonKey)) {
            // Element 0 scales the width and depth, element 1 the height; a list with one element
            // leaves the height at 1.0.
            if (const tpk::TpoValue* h = summon->GetElement(0)) horizontal = h->GetFloat(1.0f);
            if (const tpk::TpoValue* v = summon->GetElement(1)) vertical = v->GetFloat(1.0f);
        }
    }
    // True also for a file that does not parse or has no such entry: the result tells only whether
    // there was data to read.
    return true;
}

// A spawner's placement: turned by the yaw, scaled by the summon scales.
tpk::mt::Matrix SpawnWorld(float yaw, const tpk::mt::Vector& position, float horizontal, float vertical) {
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    tpk::mt::Matrix::RotateY(world, yaw);
    // The axis rows are scaled first and the position goes in afterwards, so the scales change the
    // size and not the place. With yaw 0, horizontal 2 and vertical 3 the diagonal becomes 2, 3,
    // 2.
    for (int axis : {0, 2}) {
        tpk::mt::Vector row = world.GetRow(axis);
        row.x *= horizontal;
        row.y *= horizontal;
        row.z *= horizontal;
        world.SetRow(axis, row);
    }
    tpk::mt::Vector up = world.GetRow(1);
    up.x *= vertical;
    up.y *= vertical;
    up.z *= vertical;
    world.SetRow(1, up);
    world.SetRow(3, position);
    return world;
}

// Makes the spawner in the scene (it rides the owner when there is one);
// the holder keeps it. False without a scene.
bool MakeSpawner(SpawnerObject::InitParam& param, const tpk::mt::Matrix& world, GameObjectBase* owner,
                 xgs::game::SceneObjectHandle& holder) {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene) return false;
    // param.world and param.selfHolder point at this local and at the caller's holder, so they
    // serve the constructor only; SpawnerObject clears them in its own copy.
    tpk::mt::Matrix placement = world;
    param.world = &placement;
    param.selfHolder = &holder;
    auto* spawner = new SpawnerObject(param);
    scene->AddPending(holder);
    if (owner) owner->AddRider(spawner);
    return true;
}

// The spawner of a peer's spawn, riding the generator's owner when there
// is a generator; false without a scene.
bool MakeEventSpawner(const GeneratorEventSpawn& spawn, ObjectGenerator* generator) {
    float horizontal = 1.0f;
    float vertical = 1.0f;
    ReadSummonScales(spawn.objectFile, horizontal, vertical);
    SpawnerObject::InitParam param;
    param.objectFile = spawn.objectFile;
    param.team = static_cast<TeamID>(spawn.team);
    param.level = spawn.level;
    param.encounter = spawn.encounter;
    param.ownerSpawnCount = spawn.spawnCount;
    param.ownerKey = spawn.ownerKey;
    // The spawned object is the copy of the peer's: it follows that peer.
    param.ownerRemote = true;
    // slot keeps its default of -1, so a peer's spawn does not occupy one of the local slots.
    param.generatorIndex = spawn.childIndex;
    param.position = {spawn.position.x, spawn.position.y, spawn.position.z, 1.0f};
    param.yaw = spawn.yaw;
    GameObjectBase* owner = generator ? generator->owner : nullptr;
    // Without a generator the defaults stay: no effect name, a delay of 1 step and a spawn
    // direction along +y.
    if (generator) {
        param.generator = generator;
        param.effectName = generator->effectName;
        param.delay = std::max(1, generator->spawnerDelay);
        param.spawnDirection = generator->spawnTransform.GetRow(1);
    }
    if (owner) param.owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(owner->LockSelf());
    xgs::game::SceneObjectHandle holder;
    return MakeSpawner(param, SpawnWorld(spawn.yaw, param.position, horizontal, vertical), owner, holder);
}

}  // namespace

ObjectGenerator::ObjectGenerator() {
    spawnSound.cueId = audio::kNoCue;
    spawnSound.pitch = 1.0f;
    spawnSound.volume = 1.0f;
}

ObjectGenerator::~ObjectGenerator() {
    if (m_spawnSoundHandle) {
        m_spawnSoundHandle->Stop(0);
        audio::ReleaseSoundPlaybackHandle(m_spawnSoundHandle);
    }
}

void ObjectGenerator::SetSetting(const SpawnSetting& given) {
    SpawnSetting setting = given;
    if (setting.count > kMaxSpawnCount) {
        tpk::DebugPrint(u"ObjectGenerator::SetSetting( count %d over %d : %ls)\n", setting.count, kMaxSpawnCount,
                        setting.objectFile.c_str());
        setting.count = kMaxSpawnCount;
    }
    // A countdown started below zero would never come back to zero and the
    // generator would stall for good.
    if (setting.interval < 0) {
        tpk::DebugPrint(u"ObjectGenerator::SetSetting( interval %d below 0 : %ls)\n", setting.interval,
                        setting.objectFile.c_str());
        setting.interval = 0;
    }
    // The scales are read once here and kept in the setting, so the spawns of a wave do not read
    // them again. A missing file is traced, but the setting still goes ahead.
    if (!ReadSummonScales(setting.objectFile, setting.summonScaleHorizontal, setting.summonScaleVertical))
        tpk::DebugPrint(u"ObjectGenerator::SetSetting( not found : %ls)\n", setting.objectFile.c_str());
    if (setting.kind == 0) {
        m_respawn = setting;
        m_respawn.kind = 0;
        // Resizing keeps the handles of the slots that remain, so objects still alive there go on
        // blocking a new spawn. The max is needed because a negative count would turn into a huge
        // size_t.
        m_slots.resize(static_cast<size_t>(std::max(setting.count, 0)));
    }
    // A batch takes over at once, even from another batch, whose remaining count is dropped. A
    // respawn setting replaces only another respawn setting; during a batch it waits in m_respawn
    // until Update copies it at the end of the wave.
    if (setting.kind != 0 || m_current.kind == 0) {
        m_current = setting;
        m_startDelay = 0;
        m_countdown = 0;
    }
}

void ObjectGenerator::Update(const tpk::mt::Matrix& transform) {
    // Stored before the early returns, because SpawnFromEvent takes the spawn direction from it on
    // a remote copy too.
    spawnTransform = transform;
    waveFinished = false;
    if (owner && owner->IsRemoteCopy()) return;
    if (m_current.kind == 0 && m_respawn.count == 0) return;
    if (m_startDelay != 0) {
        --m_startDelay;
        return;
    }
    // An interval of 30 skips 30 steps, so spawns are 31 steps apart; an interval of 0 gives a
    // turn on each step.
    if (m_countdown != 0) {
        --m_countdown;
        return;
    }
    // Tested after both countdowns, so they run out while held. release stays set through the
    // whole wave and is cleared at its end, so one release lets one wave through.
    if (hold && !release) return;
    // A wave that has nothing left (a batch given a count of 0 or less)
    // ends here instead of spawning on below zero for ever.
    if (m_current.count > 0) {
        --m_current.count;
        if (m_current.kind == 0) {
            // The count just lowered is the slot number: a wave of 3 tries slots 2, 1 and 0. An
            // occupied slot uses up its turn and its interval without a spawn, and is tried again
            // in the next wave.
            const int32_t slot = m_current.count;
            const bool inRange = slot >= 0 && slot < static_cast<int32_t>(m_slots.size());
            if (inRange && m_slots[static_cast<size_t>(slot)].spawned.Expired() &&
                m_slots[static_cast<size_t>(slot)].spawner.Expired())
                Spawn(slot);
        } else {
            // A batch object has no slot, so it is not tracked and EncountAll does not reach it.
            Spawn(-1);
        }
        m_countdown = m_current.interval;
    }
    // Reached in the same step as the last turn, so the wave ends without waiting for a last
    // interval; the next one starts after the respawn setting's waveDelay.
    if (m_current.count <= 0) {
        waveFinished = true;
        m_current = m_respawn;
        m_startDelay = std::max(m_respawn.waveDelay, 0);
        m_countdown = 0;
        release = false;
    }
}

void ObjectGenerator::Spawn(int32_t slot) {
    uint64_t& global = xgs::GlobalRandomSeed();
    const float angle = tpk::mt::RandomFloat(global) * kTwoPi;
    // With radii 10 and 30, draws of 0.25 and 0.5 give a quarter turn and a distance of 20, which
    // puts the spawn 20 units along +x from the origin, at the origin's height.
    const float distance = radiusMin + (radiusMax - radiusMin) * tpk::mt::RandomFloat(global);
    const tpk::mt::Vector origin = spawnTransform.GetRow(3);
    const tpk::mt::Vector position{origin.x + distance * std::sin(angle), origin.y, origin.z + distance * std::cos(angle),
                                   1.0f};
    const float yaw = tpk::mt::RandomFloat(global) * kTwoPi;

    const tpk::mt::Matrix world =
        SpawnWorld(yaw, position, m_current.summonScaleHorizontal, m_current.summonScaleVertical);
    // Without a scene nothing is recorded, neither slot nor total nor sound, though Update has
    // already used up the turn.
    if (!xgs::game::System::GetInstance()) return;
    SpawnerObject::InitParam param;
    param.objectFile = m_current.objectFile;
    param.team = m_current.team;
    param.level = m_current.level;
    param.encounter = m_current.encounter;
    param.generator = this;
    param.slot = slot;
    param.effectName = effectName;
    param.delay = std::max(1, spawnerDelay);
    param.spawnDirection = spawnTransform.GetRow(1);
    param.ownerSpawnCount = spawnTotal;
    if (owner) {
        param.owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(owner->LockSelf());
        param.ownerKey = GetGameNetwork().GetObjectKey(owner);
        param.ownerRemote = owner->IsRemoteCopy();
    }
    param.generatorIndex = generatorIndex;
    param.position = position;
    param.yaw = yaw;
    xgs::game::SceneObjectHandle holder;
    MakeSpawner(param, world, owner, holder);
    // Marks the slot as taken during the summon delay, when there is no spawned object yet;
    // otherwise a short wave could fill it twice.
    if (slot >= 0) m_slots[static_cast<size_t>(slot)].spawner = tpk::ut::WeakPtr<xgs::game::SceneObject>(holder);
    ++spawnTotal;
    if (spawnSound.cueId != audio::kNoCue) {
        const float at[4] = {origin.x, origin.y, origin.z, origin.w};
        audio::SePreset::PlayAt(&spawnSound, at, &m_spawnSoundHandle);
    }
}

void ObjectGenerator::SpawnFromEvent(const GeneratorEventSpawn& spawn) {
    if (MakeEventSpawner(spawn, this)) ++spawnTotal;
}

void ObjectGenerator::SpawnWithoutOwner(const GeneratorEventSpawn& spawn) { MakeEventSpawner(spawn, nullptr); }

void ObjectGenerator::SetSpawned(int32_t slot, const tpk::ut::WeakPtr<xgs::game::SceneObject>& object) {
    // Out of range covers the -1 of a batch, and a slot lost when a new respawn setting shrank the
    // list during the delay.
    if (slot >= 0 && slot < static_cast<int32_t>(m_slots.size())) m_slots[static_cast<size_t>(slot)].spawned = object;
}

void ObjectGenerator::EncountAll() {
    for (const Slot& slot : m_slots) {
        const LockedGameObject spawned = LockGameObject(slot.spawned);
        if (!spawned.object || spawned.object->encountered) continue;
        spawned.object->encountered = true;
        spawned.object->OnEncount();
        spawned.object->SendEncountNote();
        tpk::DebugPrint("Encount : %X\n", GeneratorTraceId(spawned.object));
    }
}

// ---- SpawnerObject ----

SpawnerObject::SpawnerObject(InitParam& param) : GameObjectBase(param), m_record(param), m_delay(param.delay) {
    // The copy must not point at the creator's stack.
    m_record.world = nullptr;
    m_record.selfHolder = nullptr;
    m_record.source = nullptr;
    m_record.params = nullptr;
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    Announcement announcement;
    announcement.record = &m_record;
    announcement.slot = m_record.slot;
    announcement.generatorIndex = m_record.generatorIndex;
    DeliverMessage(GameObjectMessage::SpawnAnnounce, &announcement);
}

void SpawnerObject::Update(const xgs::game::UpdateContext&) {
    // A delay of 1 skips one update and creates on the second; a delay of n skips n.
    if (m_delay-- >= 1) return;
    xgs::game::System* scene = xgs::game::System::GetInstance();
    xgs::game::SceneObject* created = nullptr;
    if (scene) {
        const tpk::mt::Matrix world = GetWorld();
        GameObjectBase::InitParam param;
        created = scene->CreateSceneObjectFromParameters(&world, m_record.objectFile.c_str(), param);
    }
    if (created) {
        m_created = tpk::ut::WeakPtr<xgs::game::SceneObject>(created->LockSelf());
        if (auto* object = dynamic_cast<GameObjectBase*>(created)) {
            object->SetAiLevel(m_record.level);
            object->SetTeam(m_record.team, true);
            if (m_record.encounter) object->Encount();
            tpk::mt::Vector direction = m_record.spawnDirection;
            object->DeliverMessage(GameObjectMessage::SpawnDirection, &direction);
            SpawnRegistrationInfo registration;
            registration.ownerKey = m_record.ownerKey;
            registration.ownerSpawnCount = m_record.ownerSpawnCount;
            registration.ownerRemote = m_record.ownerRemote ? 1 : 0;
            registration.slot = m_record.slot;
            registration.generatorIndex = m_record.generatorIndex;
            object->DeliverMessage(GameObjectMessage::SpawnRegistration, &registration);
        }
        // The generator lives inside its owner: it is reached only while the
        // owner does (or when it has none).
        const bool generatorAlive = m_record.owner.IsEmpty() || !m_record.owner.Expired();
        if (m_record.generator && generatorAlive) m_record.generator->SetSpawned(m_record.slot, m_created);
    }
    // Runs even when nothing was created; the slot then loses its spawner and a later wave can try
    // it again.
    Remove();
}
