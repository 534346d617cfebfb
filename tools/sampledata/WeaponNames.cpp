/*
 * Turns a weapon table key into the name and panel icon the sample shows, all from one constant
 * table. The lookup matches exact keys; the display name adds a fallback for keys without an
 * entry, and the parameter writer builds on both, so a weapon missing from the table still gets a
 * name and an icon. No call changes any state here, so the order of calls does not matter.
 */
#include "tools/sampledata/WeaponNames.h"

#include <cstdint>

#include "tools/datakit/weapon/WeaponParamWriter.h"
#include "tools/sampledata/HudData.h"

namespace sampledata {

namespace {

// A row is key, English, Japanese, icon: English stands first although language 0 is Japanese.
// Keep the keys unique, since the search stops at the first match and a second row with the same
// key would never be found.
constexpr SampleWeaponName kNames[] = {
    {u"Weapon_BasicShoot01", u"Rifle", u"ライフル", kRifleIcon},
    {u"Weapon_BasicShoot02", u"Rifle Mk2", u"ライフルMk2", kRifleIcon},
    {u"Weapon_BasicShoot03", u"Night rifle", u"ナイトライフル", kRifleIcon},
    {u"Weapon_NeedleShoot01", u"Needle gun", u"ニードルガン", kRifleIcon},
    {u"Weapon_Gatling01", u"Gatling gun", u"ガトリングガン", kRifleIcon},
    {u"Weapon_LaserShoot01", u"Laser gun", u"レーザーガン", kLaserIcon},
    {u"Weapon_BeamShoot01", u"Beam gun", u"ビームガン", kLaserIcon},
    {u"Weapon_LaserShoot02", u"Chasing laser", u"追尾レーザー", kLaserIcon},
    {u"Weapon_LaserShoot03", u"Bouncing laser", u"反射レーザー", kLaserIcon},
    {u"Weapon_PlasmaShoot01", u"Plasma gun", u"プラズマガン", kLaserIcon},
    {u"Weapon_HomingShoot01", u"Homing laser", u"誘導レーザー", kLaserIcon},
    {u"Weapon_LightningShoot01", u"Lightning gun", u"ライトニングガン", kLaserIcon},
    {u"Weapon_VaverLaser01", u"Wing laser", u"ウィングレーザー", kLaserIcon},
    {u"Weapon_RocketLauncher01", u"Rocket launcher", u"ロケットランチャー", kLauncherIcon},
    {u"Weapon_MissileLauncher01", u"Missile launcher", u"ミサイルランチャー", kLauncherIcon},
    {u"Weapon_GrenadeLauncher01", u"Grenade launcher", u"グレネードランチャー", kLauncherIcon},
    {u"Weapon_ClusterLauncher01", u"Cluster launcher", u"クラスターランチャー", kLauncherIcon},
    {u"Weapon_NapalmLauncher01", u"Napalm launcher", u"ナパームランチャー", kLauncherIcon},
    {u"Weapon_HomingMissile01", u"Homing missiles", u"誘導ミサイル", kLauncherIcon},
    {u"Weapon_BombLauncher01", u"Bomb launcher", u"爆弾ランチャー", kLauncherIcon},
    {u"Weapon_MineLauncher01", u"Mine launcher", u"地雷ランチャー", kLauncherIcon},
    {u"Weapon_DecoyLauncher01", u"Decoy launcher", u"デコイランチャー", kLauncherIcon},
    {u"Weapon_MarkerLauncher01", u"Marker launcher", u"マーカーランチャー", kLauncherIcon},
    {u"Weapon_SmokeCandle01", u"Artillery smoke", u"砲撃スモーク", kSpecialIcon},
    {u"Weapon_SmokeCandle02", u"Transport smoke", u"輸送スモーク", kSpecialIcon},
    {u"Weapon_SmokeCandle03", u"Bomber smoke", u"爆撃スモーク", kSpecialIcon},
    {u"Weapon_SentryLauncher01", u"Sentry gun", u"セントリーガン", kSpecialIcon},
    {u"Weapon_BarrierLauncher01", u"Barrier emitter", u"バリア発生器", kSpecialIcon},
    {u"Weapon_SupportLauncher01", u"Support unit", u"支援ユニット", kSpecialIcon},
    {u"Weapon_StringShoot01", u"String gun", u"ストリングガン", kSpecialIcon},
    {u"Weapon_PileBunker01", u"Pile bunker", u"パイルバンカー", kSpecialIcon},
    {u"Weapon_ShockWave01", u"Shock wave gun", u"衝撃波ガン", kSpecialIcon},
    {u"Weapon_SlashWave01", u"Slash gun", u"スラッシュガン", kSpecialIcon},
    {u"Weapon_Swing01", u"Blade", u"ブレード", kSpecialIcon},
    {u"Weapon_Throw01", u"Hand grenade", u"手榴弾", kSpecialIcon},
    {u"Weapon_LaserMarker01", u"Laser marker", u"レーザーマーカー", kSpecialIcon},
    {u"Weapon_LaserMarkerCallFire01", u"Call-fire marker", u"砲撃要請マーカー", kSpecialIcon},
    {u"Weapon_ImpactHammer01", u"Impact hammer", u"インパクトハンマー", kHammerIcon},
    {u"Weapon_PileBanker01", u"Pile driver", u"パイルドライバー", kHammerIcon},
    {u"Weapon_Shield01", u"Shield", u"シールド", kShieldIcon},
    {u"Weapon_HeavyCannon01", u"Heavy cannon", u"ヘビーキャノン", kCannonIcon},
    // The vehicles' own weapons, named on the riding HUD.
    {u"SampleCannon", u"Cannon", u"キャノン砲", kCannonIcon},
    {u"TankMachineGun", u"Machine gun", u"機関銃", kRifleIcon},
    {u"TankRocketLauncher", u"Rocket pods", u"ロケットポッド", kCannonIcon},
};

}  // namespace

// Compares the whole key, case included. The result points into the static table, so it stays
// valid for the whole run and must not be freed.
const SampleWeaponName* FindSampleWeaponName(std::u16string_view key) {
    for (const SampleWeaponName& name : kNames)
        if (key == name.key) return &name;
    return nullptr;
}

std::u16string SampleWeaponDisplayName(std::u16string_view key, int32_t language) {
    // Language 0 takes the Japanese name and any other number the English one, so 2 and numbers
    // out of range give English and never fail.
    if (const SampleWeaponName* name = FindSampleWeaponName(key)) return language == 0 ? name->japanese : name->english;
    std::u16string bare(key);
    // rfind from position 0 matches at the front only, and 7 is the length of the prefix:
    // "Weapon_Foo01" becomes "Foo01", while "TankFoo" stays as it is. The fallback is the same in
    // all languages.
    if (bare.rfind(u"Weapon_", 0) == 0) bare.erase(0, 7);
    return bare;
}

void NameWeapon(datakit::WeaponParamWriter& writer, std::u16string_view key) {
    using datakit::TpoNode;
    // The position in the array is the language number, so the three entries must stay in the
    // order 0, 1, 2.
    writer.Set(u"name", TpoNode::Array({TpoNode::String(SampleWeaponDisplayName(key, 0)),
                                        TpoNode::String(SampleWeaponDisplayName(key, 1)),
                                        TpoNode::String(SampleWeaponDisplayName(key, 2))}));
    const SampleWeaponName* name = FindSampleWeaponName(key);
    // A key without an entry gets the rifle icon, so "WeaponIcon" is written in either case.
    writer.Set(u"WeaponIcon", TpoNode::String(name ? name->icon : kRifleIcon));
}

}  // namespace sampledata
