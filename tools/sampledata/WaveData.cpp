/*
 * Builds two wave guns and the batch that shows them off, all in memory. Each gun starts from the
 * shared GunKeys, adds its own values, takes its name and is written as a Weapon_BasicShoot. The
 * batch and the archive entries use the same names that NameWeapon is given, so a rename has to
 * reach all of them.
 */
#include "tools/sampledata/WaveData.h"

#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/datakit/weapon/WeaponParamWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/SoldierData.h"
#include "tools/sampledata/WeaponNames.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

// Entries have no keys, so their order tells them apart. The guns differ here in cue and volume:
// 0.8 for the shock wave, 0.6 for the slash.
TpoNode WaveHitSe(const char16_t* cue, float volume) {
    return TpoNode::Array({TpoNode::Int(1), TpoNode::String(cue), TpoNode::Float(volume), TpoNode::Float(1.0f),
                           TpoNode::Float(2.0f), TpoNode::Float(80.0f)});
}

}  // namespace

std::vector<uint8_t> ShockWaveGunParameters() {
    // Type 1: the wide wave that leaves rubble, each slab fading over a
    // second and a half.
    const TpoNode custom = TpoNode::Array({TpoNode::Int(1), TpoNode::Int(kShockWaveRubbleLife)});
    datakit::WeaponParamWriter writer;
    // custom goes in by address and so must live through this call. Its 90 steps last a second and
    // a half, which makes 60 steps a second.
    GunKeys(writer, {u"ShockWaveBullet01", 0.6f, 80, 40.0f, 0.8f, {0.9f, 0.8f, 0.6f, 0.8f}, &custom, 60});
    writer.Set(u"AmmoCount", TpoNode::Int(8));
    // The wave runs on through every creature it meets.
    writer.Set(u"AmmoIsPenetration", TpoNode::Int(1));
    writer.Set(u"AmmoHitSizeAdjust", TpoNode::Float(1.5f));
    writer.Set(u"AmmoHitSe", WaveHitSe(u"SE_PileStrike", 0.8f));
    writer.Set(u"ShellCase", TpoNode::Array({}));
    NameWeapon(writer, u"Weapon_ShockWave01");
    return writer.Write(u"Weapon_BasicShoot");
}

std::vector<uint8_t> SlashGunParameters() {
    datakit::WeaponParamWriter writer;
    GunKeys(writer, {u"SlashWaveBullet01", 1.2f, 90, 60.0f, 0.6f, {0.5f, 0.8f, 1.0f, 1.0f}, nullptr, 30});
    writer.Set(u"AmmoCount", TpoNode::Int(12));
    writer.Set(u"AmmoIsPenetration", TpoNode::Int(1));
    writer.Set(u"AmmoHitSizeAdjust", TpoNode::Float(1.5f));
    writer.Set(u"AmmoHitSe", WaveHitSe(u"SE_Zap", 0.6f));
    writer.Set(u"ShellCase", TpoNode::Array({}));
    NameWeapon(writer, u"Weapon_SlashWave01");
    return writer.Write(u"Weapon_BasicShoot");
}

std::string WavesBatch() {
    // Both ants stand at x = 0, at 14 and 18 ahead, so a wave that passes through the first runs
    // on towards the second.
    return "REM The wave guns among the test blocks: a Vuduvi under pad 0 with the\r\n"
           "REM shock-wave gun (the slash gun in his next slot) and giant ants\r\n"
           "REM ahead. The shock wave runs along the ground, sparks once on each ant\r\n"
           "REM it passes and leaves fading dust crowns and rubble; the slash\r\n"
           "REM slides along a block it strikes and stops there.\r\n"
           "build_test_scene\r\n"
           "set_weapon 0 0 Weapon_ShockWave01\r\n"
           "set_weapon 0 1 Weapon_SlashWave01\r\n"
           "player 0 0 0 0\r\n"
           "enemy GiantAnt.tpo 0 0 14 3.1415927\r\n"
           "enemy GiantAnt.tpo 0 0 18 3.1415927\r\n";
}

std::vector<datakit::CpkFileSpec> WaveEntries() {
    // Kept in a local because begin and end must come from one and the same string; two calls
    // would give iterators into two temporaries.
    const std::string batch = WavesBatch();
    return {
        ArchiveEntry("Weapon", "Weapon_ShockWave01.tpo", ShockWaveGunParameters()),
        ArchiveEntry("Weapon", "Weapon_SlashWave01.tpo", SlashGunParameters()),
        ArchiveEntry("bat", "waves.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
    };
}

}  // namespace sampledata
