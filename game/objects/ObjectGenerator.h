#pragma once
// Spawning of enemies by the objects that embed an ObjectGenerator (ant
// hills, nests, carrier saucers, walker hatches, mothership parts). The
// mission configures it with a spawn setting (message 0x20100); the owner
// steps it every step with the current spawn point. A respawn setting
// (kind 0) keeps a fixed number of slots filled wave after wave; any other
// kind spawns a counted batch and then returns to the respawn setting. A
// spawn makes a SpawnerObject, which waits its delay, creates the real
// object from its parameter file, hands it to the AI, puts it in its team
// and tells it where it came from.
//
// Main thread only. The generator belongs to its owner and keeps weak
// handles of what it spawned; spawners ride the owner (they go when it
// goes) and reach the generator only while the owner lives. Times in steps
// of 1/60 s, distances in world units, angles in radians.
#include <cstdint>
#include <string>
#include <vector>

#include "audio_media/sound/SePreset.h"
#include "audio_media/sound/SoundBank.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "game/objects/GameObjectBase.h"
#include "script/mission/SpawnSetting.h"

// The payload of message 0x20103, to the object a spawner made.
struct SpawnRegistrationInfo {
    int32_t ownerKey = -1;
    int32_t ownerSpawnCount = 0;
    uint8_t ownerRemote = 0;
    int32_t slot = -1;
    int32_t generatorIndex = 0;
};

// A spawn another peer's generator made, as its generator event tells it:
// this peer makes the same spawner, as a copy that follows that peer.
struct GeneratorEventSpawn {
    float level = 1.0f;
    bool encounter = false;
    std::u16string objectFile;
    int32_t team = -1;
    int32_t childIndex = 0;
    int32_t ownerKey = -1;     // the generator's object key in the game session
    int32_t spawnCount = 0;    // the generator's spawn total at the spawn
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    float yaw = 0.0f;
};

class ObjectGenerator {
public:
    static constexpr const char16_t* kSummonKey = u"SummonEffect";
    // Settings come from mission scripts and console lines: a wave (and a
    // respawn setting's slot list) holds at most this many objects; a larger
    // count is traced and cut to it.
    static constexpr int32_t kMaxSpawnCount = 1000;

    struct Slot {
        tpk::ut::WeakPtr<xgs::game::SceneObject> spawned;
        tpk::ut::WeakPtr<xgs::game::SceneObject> spawner;
    };

    ObjectGenerator();
    ~ObjectGenerator();
    ObjectGenerator(const ObjectGenerator&) = delete;
    ObjectGenerator& operator=(const ObjectGenerator&) = delete;

    // Applies a setting: reads the summon scales from its object file
    // ("ObjectGenerator::SetSetting( not found : ...)" when it is missing),
    // keeps a respawn setting and sizes the slots to it, and starts the
    // setting at once unless a batch is under way. A count above
    // kMaxSpawnCount is cut to it and a negative interval read as 0, each
    // with a trace.
    void SetSetting(const SpawnSetting& setting);
    // One step with the spawn point's transform.
    void Update(const tpk::mt::Matrix& spawnTransform);
    // The spawner of a peer's spawn (its generator event) at the event's
    // place, riding this generator's owner; the spawned object takes the
    // peer's key and follows it.
    void SpawnFromEvent(const GeneratorEventSpawn& spawn);
    // The same when the generator's owner is not here (removed, or not made
    // yet): a spawner of no generator and no owner.
    static void SpawnWithoutOwner(const GeneratorEventSpawn& spawn);
    // Makes every living spawned object encountered.
    void EncountAll();
    // A spawner's object takes its slot (nothing for a slot out of range).
    void SetSpawned(int32_t slot, const tpk::ut::WeakPtr<xgs::game::SceneObject>& object);

    const std::vector<Slot>& GetSlots() const { return m_slots; }
    const SpawnSetting& GetRespawnSetting() const { return m_respawn; }
    const SpawnSetting& GetCurrentSetting() const { return m_current; }
    int32_t GetStartDelay() const { return m_startDelay; }
    int32_t GetCountdown() const { return m_countdown; }

    // Set by the owner.
    GameObjectBase* owner = nullptr;
    bool hold = false;
    bool release = false;
    std::u16string effectName;
    int32_t spawnerDelay = 0;
    float radiusMin = 0.0f;
    float radiusMax = 0.0f;
    int32_t generatorIndex = 0;
    audio::SePreset spawnSound;

    bool waveFinished = false;  // true in the step in which a wave ended
    int32_t spawnTotal = 0;     // spawners made
    tpk::mt::Matrix spawnTransform = tpk::mt::kIdentityMatrix;

private:
    void Spawn(int32_t slot);

    std::vector<Slot> m_slots;
    SpawnSetting m_respawn;
    SpawnSetting m_current;
    int32_t m_startDelay = 0;
    int32_t m_countdown = 0;
    audio::SoundPlaybackRef m_spawnSoundHandle;
};

// A short-lived game object that plays the summon delay of one spawn and
// then creates the real object. The spawned class's factory is handed a
// GameObjectBase::InitParam.
class SpawnerObject : public GameObjectBase {
public:
    struct InitParam : GameObjectBase::InitParam {
        ObjectGenerator* generator = nullptr;
        int32_t slot = -1;
        std::u16string effectName;
        int32_t delay = 1;
        std::u16string objectFile;
        TeamID team = kNoTeam;
        float level = 1.0f;
        bool encounter = false;
        tpk::mt::Vector spawnDirection{0.0f, 1.0f, 0.0f, 0.0f};
        int32_t ownerSpawnCount = 0;
        tpk::ut::WeakPtr<xgs::game::SceneObject> owner;
        int32_t ownerKey = -1;
        bool ownerRemote = false;
        int32_t generatorIndex = 0;
        tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
        float yaw = 0.0f;
    };
    // The payload of the message 0 a spawner sends itself when it is made.
    struct Announcement {
        const InitParam* record = nullptr;
        int32_t slot = -1;
        int32_t generatorIndex = 0;
    };

    explicit SpawnerObject(InitParam& param);
    void Update(const xgs::game::UpdateContext& context) override;

    const InitParam& GetRecord() const { return m_record; }
    const tpk::ut::WeakPtr<xgs::game::SceneObject>& GetCreated() const { return m_created; }

private:
    InitParam m_record;
    int32_t m_delay;
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_created;
};
