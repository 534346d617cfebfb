#pragma once
// The sample soldiers: the Vuduvi and Vuz Erarid parameter files, their
// shared soldier model (a jointed figure of boxes, each rigidly on its node:
// hips, torso, head, arms, thighs and shins, with the move, ragdoll, neck
// "kubi", grip and lamp nodes), its controller file (layer "main" with the
// "assault" clips and "dodge" moving the limbs, layer "weapon" with the
// rifle's clips, which the main layer adds to the upper body; the animation
// variables), its bundle with the "武器" events, its ragdoll file, the
// `Weapon_BasicShoot` rifle (parameter file and model with muzzle, grip and
// shell-ejection locators, its spike muzzle flash, and the shell case it
// ejects: a brass case model with its collision file and click), a Vuduvi
// that carries the rifle itself for the AI (friends), and a batch that shows the soldier alone. The soldiers
// talk from the talk document of TalkData.h. Single-threaded; used by the
// sample-data builder and by
// tests.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/cpk/CpkWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/datakit/weapon/WeaponParamWriter.h"

namespace datakit {
struct TpoNode;
class WeaponParamWriter;
}  // namespace datakit

namespace sampledata {

inline constexpr const char16_t* kVuduviFile = u"app:/Object/AssultSoldier01.tpo";
inline constexpr const char16_t* kVuzEraridFile = u"app:/Object/Engineer01.tpo";
inline constexpr const char16_t* kRifleFile = u"app:/Weapon/Weapon_BasicShoot01.tpo";
// The rifle's better versions: the Mk2 and the night rifle.
inline constexpr const char16_t* kRifleMk2File = u"app:/Weapon/Weapon_BasicShoot02.tpo";
inline constexpr const char16_t* kNightRifleFile = u"app:/Weapon/Weapon_BasicShoot03.tpo";
// The energy guns: Weapon_BasicShoot files on the rifle's model.
inline constexpr const char16_t* kLaserGunFile = u"app:/Weapon/Weapon_LaserShoot01.tpo";
inline constexpr const char16_t* kBeamGunFile = u"app:/Weapon/Weapon_BeamShoot01.tpo";
inline constexpr const char16_t* kNeedleGunFile = u"app:/Weapon/Weapon_NeedleShoot01.tpo";
// The laser variants and the plasma cannon, on the same body.
inline constexpr const char16_t* kChasingLaserFile = u"app:/Weapon/Weapon_LaserShoot02.tpo";
inline constexpr const char16_t* kBouncingLaserFile = u"app:/Weapon/Weapon_LaserShoot03.tpo";
inline constexpr const char16_t* kPlasmaGunFile = u"app:/Weapon/Weapon_PlasmaShoot01.tpo";
// The string gun: sticky threads that hang from where they were fired.
inline constexpr const char16_t* kStringGunFile = u"app:/Weapon/Weapon_StringShoot01.tpo";
// The lightning gun and the pile bunker, on the same body.
inline constexpr const char16_t* kLightningGunFile = u"app:/Weapon/Weapon_LightningShoot01.tpo";
inline constexpr const char16_t* kPileBunkerFile = u"app:/Weapon/Weapon_PileBunker01.tpo";
// The rocket launcher: the rifle's body firing rockets.
inline constexpr const char16_t* kRocketLauncherFile = u"app:/Weapon/Weapon_RocketLauncher01.tpo";
inline constexpr const char16_t* kMissileLauncherFile = u"app:/Weapon/Weapon_MissileLauncher01.tpo";
inline constexpr const char16_t* kGrenadeLauncherFile = u"app:/Weapon/Weapon_GrenadeLauncher01.tpo";
inline constexpr const char16_t* kGrenadeArchive = u"app:/Weapon/Grenade.rab";
// The support weapons: a cluster shell, napalm and a smoke candle calling
// a rain of shells.
inline constexpr const char16_t* kClusterLauncherFile = u"app:/Weapon/Weapon_ClusterLauncher01.tpo";
inline constexpr const char16_t* kNapalmLauncherFile = u"app:/Weapon/Weapon_NapalmLauncher01.tpo";
inline constexpr const char16_t* kSmokeCandleFile = u"app:/Weapon/Weapon_SmokeCandle01.tpo";
// The homing launchers (Weapon_HomingShoot on the rifle's body): guided
// lasers and guided missiles, one per lock.
inline constexpr const char16_t* kHomingLaserFile = u"app:/Weapon/Weapon_HomingShoot01.tpo";
inline constexpr const char16_t* kHomingMissileFile = u"app:/Weapon/Weapon_HomingMissile01.tpo";
inline constexpr const char16_t* kNapalmArchive = u"app:/Weapon/Napalm.rab";
inline constexpr const char16_t* kSmokeCandleArchive = u"app:/Weapon/SmokeCandle.rab";
// The rifle's magazine and its reload, in rounds and steps.
inline constexpr int32_t kRifleAmmoCount = 30;
inline constexpr int32_t kRifleReloadTime = 90;
inline constexpr int32_t kRifleFireInterval = 6;
// The rifle's shell case: its model archive (the model "Model") and the
// collision file beside it; its click is the effect cue kShellCaseCue.
inline constexpr const char16_t* kShellCaseArchive = u"app:/Weapon/ShellCase.rab";
inline constexpr const char16_t* kShellCaseCollision = u"app:/Weapon/ShellCase.shkt";

// The ammo of a launcher on the rifle's body.
struct GunAmmo {
    const char16_t* ammoClass;
    float speed;
    int32_t alive;
    float damage;
    float size;
    std::vector<float> color;
    const datakit::TpoNode* custom;
    int32_t fireInterval;
};

// The rifle's keys with that ammo; other launchers on the same body
// replace what differs.
void GunKeys(datakit::WeaponParamWriter& writer, const GunAmmo& ammo);

// The batch "soldier.bat": the open test grid and a Vuduvi under pad 0.
std::string SoldierBatch();
// The batch "beams.bat": a Vuduvi with the laser, beam and needle guns,
// giant ants ahead.
std::string BeamsBatch();
// The batch "lockon.bat": a Vuduvi with the homing launchers and two giant
// ants ahead.
std::string LockonBatch();
// The batch "rockets.bat": the rocket launcher under pad 0 and giant ants ahead.
std::string RocketsBatch();
// The batch "strings.bat": the string gun under pad 0 and giant ants ahead.
std::string StringsBatch();
// The batch "lightning.bat": the pile bunker and the lightning gun under pad
// 0, giant ants ahead, two of them in a row.
std::string LightningBatch();

std::vector<datakit::CpkFileSpec> SoldierEntries();

// A child-bullet emitter node: `count` children of `cls`, `interval` steps
// apart, coming in from `pitch` (yaw spread `yawSpread`) at `distance` (0:
// from the owner), at `speed` a step under `gravity`, of `size`, blast
// radius `blast`, living `alive` steps, in `colour`, with the children's
// own custom node.
datakit::TpoNode ChildEmitterNode(int32_t count, int32_t interval, const char16_t* cls, float pitch, float yawSpread,
                                  float distance, float speed, float gravity, float size, float blast, int32_t alive,
                                  std::initializer_list<float> colour, const datakit::TpoNode& custom);
// The smoke candle's weapon file of that weapon table key, calling support
// of that type (0 shells, 1 a transport ship, 2 bombing planes) with its
// support node, on the rifle's body, its smoke in that colour.
std::vector<uint8_t> SmokeCandleWeapon(const char16_t* weapon, int32_t supportType, const datakit::TpoNode& support,
                                       std::vector<float> smoke = {1.0f, 0.25f, 0.15f, 0.8f});
// The custom node of the dim rockets that missiles, cluster shells and
// smoke candles rain.
datakit::TpoNode DimRocketCustom();

// The keys every sample soldier file shares (class, the figure with this
// controller and bundle, durability, talk, camera, ragdoll, colours, the
// helmet lamp; the AI's weapon when loadWeapon is set); the caller adds its
// weapon sets and its own keys.
// A soldier on a model of its own names its archive and model (null: the
// figure "Soldier.mdb").
datakit::TpoWriter SoldierParameterWriter(const char16_t* className, const char16_t* controller,
                                          const std::vector<uint8_t>& bundle, const char16_t* loadWeapon = nullptr,
                                          const char16_t* archive = nullptr, const char16_t* modelName = nullptr);
// A heavy gun on the rifle's body for the heavy soldier (clips "base")
// whose secondary fire is of that type (4 high jump, 5 dash).
std::vector<uint8_t> HeavyCannonParameters(int32_t secondaryFireType);
// The heavy cannon's keys, for heavy weapons that change what differs.
datakit::WeaponParamWriter HeavyWeaponWriter();
// The pile bunker's keys (the rifle's body ramming invisible piles).
datakit::WeaponParamWriter PileBunkerWriter();

// The figure as a model description, for soldiers that add parts to it
// (new nodes go after the figure's, whose indices stay).
datakit::MdbSpec SoldierModelSpec();

// The soldier model's archive and the name of its model in it.
inline constexpr const char16_t* kFigureModelName = u"Soldier.mdb";
const char16_t* FigureArchive();
// The sample figure's controller: layer "main" with the figure clips under
// "<prefix>_<suffix>", the plain, dodge and hit clips; layer "weapon" with
// the rifle's clips; the animation variables. Callers add their own.
datakit::CasSpec FigureControllerSpec(const char16_t* prefix);
// A main-layer animation that plays the sequence (ending with it) under the
// weapon layer's turns.
datakit::CasAnimationSpec FigureAnimation(const std::u16string& name, uint32_t sequence);
// The same for a weapon layer's animation (it adds no other layer).
datakit::CasAnimationSpec FigureLayerAnimation(const std::u16string& name, uint32_t sequence);
// More clips of the figure, each added as a sequence of its own name (the
// return value is its sequence index): a run with the arms thrown up
// ("panic_run", 40 frames, a loop), ducking with the arms over the head
// ("cower", 60) and a startled jump back ("startle", 30).
// The booster clips of the heavy soldier: a dash leaning into it, the
// crouch before a high jump, rising on the jets (a loop) and rising from
// lying on the back.
// The hammer's charge (weapon layer, held) and strike, the shield's raising
// and lowering (weapon layer) and its bash.
enum class FigureClip : uint32_t {
    kPanicRun, kCower, kStartle, kBoostDash, kBoostCrouch, kBoostRise, kBoostDownRise,
    kHammerCharge, kHammerStrike, kGuard, kGuardEnd, kShieldBash, kFly,
    kPileSet, kPileRecoil, kSwingA, kSwingB, kSwingC, kThrowHold, kThrowThrow
};
uint32_t AddFigureClip(datakit::CasSpec& spec, FigureClip which);

// The batch "hits.bat": the open test grid, a Vuduvi under pad 0 and a giant
// ant ahead that seizes and throws it.
std::string HitsBatch();
// The appeal gesture's file and "hits.bat".
std::vector<datakit::CpkFileSpec> HitsEntries();

}  // namespace sampledata
