#pragma once
// The giant monster's sample data under "object/": its parameter file
// "Monster501.tpo" (class "Monster501" with every key the monster reads),
// a box-built model archive (hips on two thick legs, a chest with two short
// arms, a neck rising to a horned head with a snout, a row of back plates
// behind the neck and a two-piece tail, some 55 units tall), a controller
// whose layer "main" holds every body clip (walk clips carry root motion on
// "globalSRT") and whose layer "reaction" holds the sixteen flinches of the
// head or the chest, the bundle with the muzzle on the snout, the feet's
// step points, the aim points and the damage volumes of the bite and the
// tail (group 3), a capsule ragdoll, and the batch "bat/monster.bat" (the
// sample map, the Vuduvi, the monster 120 units ahead of him under its AI).
// Our own shapes; pure functions; any thread.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

constexpr float kMonsterDurability = 20000.0f;
// The attacks of "attack_setting": name (the clip's), playback speed,
// damage factor, volume value, flags.
struct MonsterAttackSpec {
    const char16_t* name;
    float speed, damage, volume;
    int32_t flags;
};
extern const MonsterAttackSpec kMonsterAttacks[4];
// The fire attack's stream: steps of its "fire" event's time.
constexpr int32_t kMonsterFireTime = 40;
// How far the walk clips move the monster (units per clip).
constexpr float kMonsterWalkStride = 24.0f;
// The node whose subtree (and later siblings) is the head.
constexpr const char16_t* kMonsterHeadRoot = u"kubi";

std::string MonsterBatch();
std::vector<uint8_t> MonsterParameters();
std::vector<datakit::CpkFileSpec> MonsterEntries();

}  // namespace sampledata
