/*
 * Writes the parameter files of two laser-marker weapons and a batch that gives both to one
 * player. Each marker starts from the rifle's gun keys with a laser beam, then adds its own name,
 * hum and custom values. LaserMarkerEntries gathers the results as file entries, and their file
 * names have to agree with the weapon names used in the batch.
 */
#include "tools/sampledata/LaserMarkerData.h"

#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/datakit/weapon/WeaponParamWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/SoldierData.h"
#include "tools/sampledata/WeaponNames.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

TpoNode MarkerFloats(std::initializer_list<float> values) {
    std::vector<TpoNode> out;
    for (float v : values) out.push_back(TpoNode::Float(v));
    return TpoNode::Array(out);
}

// A sound preset entry: [flag, cue, volume, pitch, inner distance, range].
TpoNode MarkerSound(int32_t flag, const char16_t* cue, float volume, float range) {
    // Pitch is fixed at 1.0 and the inner distance at 2.0; only flag, cue, volume and range vary.
    return TpoNode::Array({TpoNode::Int(flag), TpoNode::String(cue), TpoNode::Float(volume), TpoNode::Float(1.0f),
                           TpoNode::Float(2.0f), TpoNode::Float(range)});
}

// The keys both markers share on the rifle's body: a beam of 20 x 15 = 300
// units that hums while on; they fire nothing themselves.
void MarkerKeys(datakit::WeaponParamWriter& writer, float width, std::initializer_list<float> colour,
                const TpoNode& ammoCustom, const char16_t* name) {
    // The custom node goes in by address, so it has to outlive this call; both callers keep it in
    // a local declared before the writer.
    GunKeys(writer, {u"LaserBullet02", 20.0f, 15, 0.0f, width, colour, &ammoCustom, 6});
    writer.Set(u"name", TpoNode::Array({TpoNode::String(name), TpoNode::String(name), TpoNode::String(name)}));
    // A shorter form than MarkerSound's: a flag of 1 and the name of a preset, with no volume or
    // range beside it.
    writer.Set(u"FireSe", TpoNode::Array({TpoNode::Int(1), TpoNode::String(kLaserHumPreset)}));
    writer.Set(u"ShellCase", TpoNode::Array({}));
}

}  // namespace

std::vector<uint8_t> LaserMarkerParameters() {
    // The marked point: lock progress x1 a step, the lock range x1.
    const TpoNode custom = MarkerFloats({1.0f, 1.0f});
    datakit::WeaponParamWriter writer;
    MarkerKeys(writer, 0.3f, {1.0f, 0.15f, 0.1f, 1.0f}, custom, u"LaserMarker");
    // Left empty here, where the call-fire marker stores its lock steps.
    writer.Set(u"custom_parameter", TpoNode::Array({}));
    NameWeapon(writer, u"Weapon_LaserMarker01");
    return writer.Write(u"Weapon_LaserMarker");
}

std::vector<uint8_t> CallFireMarkerParameters() {
    // The sweep: plain lasers and blasting ones (LaserBullet02 mode 0), a
    // jet's roar from above as it starts, an explosion where a blasting one
    // strikes.
    const TpoNode strike = TpoNode::Array({TpoNode::Array({TpoNode::Int(0)}), TpoNode::Array({TpoNode::Int(0)}),
                                           MarkerSound(0, u"SE_Vernier", 0.8f, 600.0f),
                                           MarkerSound(0, u"SE_Explosion", 0.8f, 200.0f)});
    const TpoNode talk = TpoNode::Array({TpoNode::String(kCallFireTalk[0]), TpoNode::String(kCallFireTalk[1]),
                                         TpoNode::String(kCallFireTalk[2])});
    // Countdown, follow 0, {follow speed, smoothing}, mode 2 (sweep).
    const TpoNode custom = TpoNode::Array({TpoNode::Int(kCallFireCountdown), TpoNode::Int(0),
                                           MarkerFloats({1.0f, 0.1f}), TpoNode::Int(2), strike, talk});
    datakit::WeaponParamWriter writer;
    MarkerKeys(writer, 0.5f, {1.0f, 0.5f, 0.1f, 1.0f}, custom, u"LaserMarkerCallFire");
    writer.Set(u"AmmoCount", TpoNode::Int(2));
    writer.Set(u"AmmoDamage", TpoNode::Float(200.0f));
    writer.Set(u"AmmoExplosion", TpoNode::Float(8.0f));
    writer.Set(u"AmmoHitSe", MarkerSound(0, u"SE_Spot", 0.6f, 60.0f));
    // The lock's 30 steps are the half second, and the countdown's 180 the three seconds, that the
    // batch's text speaks of, at 60 steps a second; change the constants and that text together.
    writer.Set(u"custom_parameter", TpoNode::Array({TpoNode::Int(kCallFireLockSteps)}));
    NameWeapon(writer, u"Weapon_LaserMarkerCallFire01");
    return writer.Write(u"Weapon_LaserMarkerCallFire");
}

// The scene is built before the weapons are set, and the player line comes last. The weapon names
// are the entries' file names without ".tpo".
std::string LaserBatch() {
    return "REM The laser markers among the test blocks: a Vuduvi under pad 0\r\n"
           "REM with the laser marker (the call-fire marker in his next slot).\r\n"
           "REM Held on a block, the marker's red beam ends in a dot and two\r\n"
           "REM spreading rings; the call-fire marker's orange beam, rested half a\r\n"
           "REM second, calls a sweep of white lasers from the sky three seconds on.\r\n"
           "build_test_scene\r\n"
           "set_weapon 0 0 Weapon_LaserMarker01\r\n"
           "set_weapon 0 1 Weapon_LaserMarkerCallFire01\r\n"
           "player 0 0 0 0\r\n";
}

std::vector<datakit::CpkFileSpec> LaserMarkerEntries() {
    // Kept in a local because begin and end must come from the same string; two calls of
    // LaserBatch would give iterators into two different temporaries.
    const std::string batch = LaserBatch();
    return {
        ArchiveEntry("Weapon", "Weapon_LaserMarker01.tpo", LaserMarkerParameters()),
        ArchiveEntry("Weapon", "Weapon_LaserMarkerCallFire01.tpo", CallFireMarkerParameters()),
        ArchiveEntry("bat", "laser.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
    };
}

}  // namespace sampledata
