/*
 * Ties the class names used by parameter files to the factories that build those classes, and
 * hands the factories to the scene system in table order. Each row holds a name and a maker
 * function; RegisterSceneObjectFactoryRows calls the makers of whatever table it is given, and
 * RegisterSceneObjectFactories runs it over kRows and then adds three vehicle classes from outside
 * the table. InstallSceneObjectFactories only stores a hook, so registration happens when the
 * application runs that hook, and it needs the scene system to exist by then. The rows hold
 * function pointers, so they make no factory before registration.
 */
#include "game/objects/SceneObjectFactories.h"

#include "base/text/DebugPrint.h"
#include "framework/app/Application.h"
#include "framework/scene/System.h"
#include "game/bullets/BeamBullet01.h"
#include "game/bullets/LaserBullet01.h"
#include "game/bullets/LaserBullet02.h"
#include "game/bullets/HomingLaserBullet01.h"
#include "game/bullets/LightningBullet01.h"
#include "game/bullets/PileBunkerBullet01.h"
#include "game/bullets/ShieldBashBullet01.h"
#include "game/bullets/ShockWaveBullet01.h"
#include "game/bullets/SlashWaveBullet01.h"
#include "game/bullets/PlasmaBullet01.h"
#include "game/bullets/AcidBullet01.h"
#include "game/bullets/FlameBullet01.h"
#include "game/bullets/FlameBullet02.h"
#include "game/bullets/ClusterBullet01.h"
#include "game/bullets/GrenadeBullet01.h"
#include "game/bullets/BarrierBullet01.h"
#include "game/bullets/BombBullet01.h"
#include "game/bullets/DecoyBody01.h"
#include "game/bullets/DecoyBullet01.h"
#include "game/bullets/MuzzleFlash01.h"
#include "game/bullets/MuzzleFlashParticles.h"
#include "game/bullets/NeedleBullet01.h"
#include "game/bullets/SpiderStringBullet01.h"
#include "game/bullets/SpiderStringBullet02.h"
#include "game/bullets/ShellCase_RB.h"
#include "game/bullets/MissileBullet01.h"
#include "game/bullets/NapalmBullet01.h"
#include "game/bullets/SmokeCandleBullet01.h"
#include "game/bullets/RocketBullet01.h"
#include "game/bullets/SentryGunBullet01.h"
#include "game/bullets/SentryGunBullet_Open01.h"
#include "game/bullets/SolidBullet01.h"
#include "game/enemies/insects/DragonBig.h"
#include "game/bullets/SupportUnitBullet01.h"
#include "game/bullets/TargetMarkerBullet01.h"
#include "game/enemies/insects/DragonSmall.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/enemies/insects/GiantBee.h"
#include "game/enemies/insects/GiantSpider.h"
#include "game/enemies/insects/Nephila.h"
#include "game/enemies/walkers/Monster501.h"
#include "game/enemies/insects/SpiderNet.h"
#include "game/enemies/nests/AntHill.h"
#include "game/enemies/nests/BigNest.h"
#include "game/enemies/motherships/UfoMother301.h"
#include "game/enemies/motherships/UfoMother401.h"
#include "game/enemies/motherships/UfoMother401_Generator.h"
#include "game/enemies/motherships/UfoMother401_Panel01.h"
#include "game/enemies/motherships/UfoMother401_BigCannon01.h"
#include "game/enemies/motherships/UfoMother401_FinalCannon01.h"
#include "game/enemies/motherships/UfoMother401_WeakPanel.h"
#include "game/enemies/motherships/UfoMother401_GunBattery.h"
#include "game/enemies/motherships/UfoMother301_BigCannon.h"
#include "game/enemies/motherships/UfoMother301_Cannon.h"
#include "game/enemies/motherships/UfoMother301_Hatch.h"
#include "game/enemies/motherships/UfoMother301_Panel.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank_Bit.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank_Cannon.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank_Gatling.h"
#include "game/enemies/flyers/saucer/UfoSmall301.h"
#include "game/enemies/flyers/saucer401/UfoSmall401.h"
#include "game/enemies/flyers/carrier/UfoCarrier301.h"
#include "game/enemies/flyers/carrier/UfoCarrier401.h"
#include "game/enemies/walkers/rarari/Rarari.h"
#include "game/enemies/flyers/ufo_robo/UfoRobo.h"
#include "game/enemies/walkers/trailer/AlienTrailer.h"
#include "game/enemies/walkers/rarari/RarariWeapons.h"
#include "game/enemies/walkers/vuvedo/Vuvedo.h"
#include "game/enemies/walkers/vuvedo/VuvedoFootParts.h"
#include "game/people/People.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/Engineer.h"
#include "game/soldiers/HeavyArmor.h"
#include "game/soldiers/PaleWing.h"
#include "game/soldiers/weapons/Weapon_BasicShoot.h"
#include "game/soldiers/weapons/Weapon_ImpactHammer.h"
#include "game/soldiers/weapons/Weapon_Shield.h"
#include "game/soldiers/weapons/Weapon_HomingShoot.h"
#include "game/soldiers/weapons/Weapon_VehicleShoot.h"
#include "game/soldiers/weapons/Weapon_Gatling.h"
#include "game/soldiers/weapons/Weapon_PileBanker.h"
#include "game/soldiers/weapons/Weapon_Swing.h"
#include "game/soldiers/weapons/Weapon_Throw.h"
#include "game/soldiers/weapons/Weapon_LaserMarker.h"
#include "game/soldiers/weapons/Weapon_LaserMarkerCallFire.h"
#include "game/vehicles/VehicleBase.h"
#include "game/vehicles/VehicleCarBasic.h"
#include "game/vehicles/VehicleHelicopterVariants.h"
#include "game/vehicles/VehicleBike.h"
#include "game/vehicles/VehicleWalkRobo.h"
#include "game/vehicles/Vehicle501_FortressRobo.h"
#include "game/vehicles/Vehicle502_GroundRobo.h"
#include "game/vehicles/VehicleSampleCar.h"
#include "game/vehicles/VehicleStriker.h"
#include "game/vehicles/VehicleTank.h"
#include "game/vehicles/VehicleTankVariants.h"
#include "game/airsupport/BombingPlane.h"
#include "game/airsupport/CaveWall.h"
#include "game/airsupport/DemoAirStrike.h"
#include "game/airsupport/Transporter.h"
#include "game/airsupport/Transporter_Container.h"
#include "game/airsupport/Transporter_Formation.h"

namespace {

using FactoryHandle = tpk::ut::SmartPtr<xgs::game::SceneObject::FactoryBase>;

// A row's binding: the class's factory under the row's name. Bind<T> suits a
// class whose constructor takes T::InitParam (SceneObjectTableFactory);
// BindWith<F> any factory class constructed from the name (a weapon's own
// factory, or a class with a set-up of its own after construction).
template <typename T>
FactoryHandle Bind(const char16_t* name) {
    // All instantiations share one signature, so rows for unrelated classes fit the same pointer
    // type. The name comes from the row and not from T, and the two may differ: "Ufo10" makes
    // UfoSmall401 and "DecoyBulletHit01" makes DecoyBody01. Renaming a class therefore need not
    // change the name that parameter files use.
    return tpk::ut::MakeShared<SceneObjectTableFactory<T>>(name);
}
// Here the row names the whole factory type, such as WeaponFactory<Weapon_Gatling>, where Bind
// takes the object class and wraps it itself. A weapon put under Bind would get the table factory
// in place of its own.
template <typename F>
FactoryHandle BindWith(const char16_t* name) {
    return tpk::ut::MakeShared<F>(name);
}

// Bind a row by replacing its null with &Bind<Class> (or &BindWith<Factory>)
// and including the class's header above. The order is the registration order.
const SceneObjectFactoryRow kRows[] = {
    // Soldiers and civilians.
    {u"AssultSoldier", &Bind<AssultSoldier>},  // 1
    {u"Engineer", &Bind<Engineer>},  // 2
    {u"PaleWing", &Bind<PaleWing>},  // 3
    {u"HeavyArmor", &Bind<HeavyArmor>},  // 4
    {u"People", &Bind<People>},  // 5
    // Weapons.
    {u"Weapon_BasicShoot", &BindWith<WeaponFactory<Weapon_BasicShoot>>},  // 6
    {u"Weapon_HomingShoot", &BindWith<WeaponFactory<Weapon_HomingShoot>>},  // 7
    {u"Weapon_Throw", &BindWith<WeaponFactory<Weapon_Throw>>},  // 8
    {u"Weapon_Swing", &BindWith<WeaponFactory<Weapon_Swing>>},  // 9
    {u"Weapon_PileBanker", &BindWith<WeaponFactory<Weapon_PileBanker>>},  // 10
    {u"Weapon_ImpactHammer", &BindWith<WeaponFactory<Weapon_ImpactHammer>>},  // 11
    {u"Weapon_Shield", &BindWith<WeaponFactory<Weapon_Shield>>},  // 12
    {u"Weapon_HeavyShoot", &BindWith<WeaponFactory<Weapon_HeavyShoot>>},  // 13
    {u"Weapon_Gatling", &BindWith<WeaponFactory<Weapon_Gatling>>},  // 14
    {u"Weapon_LaserMarker", &BindWith<WeaponFactory<Weapon_LaserMarker>>},  // 15
    {u"Weapon_LaserMarkerCallFire", &BindWith<WeaponFactory<Weapon_LaserMarkerCallFire>>},  // 16
    {u"Weapon_MarkerShooter", &BindWith<WeaponFactory<Weapon_MarkerShooter>>},  // 17
    {u"Weapon_VehicleShoot", &BindWith<WeaponFactory<Weapon_VehicleShoot>>},  // 18
    {u"Weapon_VehicleRailGun", &BindWith<WeaponFactory<Weapon_VehicleRailGun>>},  // 19
    // Bullets; 52 is the decoy's body, 54 the opened sentry gun.
    {u"SolidBullet01", &Bind<SolidBullet01>},  // 20
    {u"SolidBullet01Rail", &Bind<SolidBullet01Rail>},  // 21
    {u"SolidBullet02", &Bind<SolidBullet02>},  // 22
    {u"RocketBullet01", &Bind<RocketBullet01>},  // 23
    {u"RocketBullet01_LowLight", &Bind<RocketBullet01_LowLight>},  // 24
    {u"MissileBullet01", &Bind<MissileBullet01>},  // 25
    {u"MissileBullet02", &Bind<MissileBullet02>},  // 26
    {u"GrenadeBullet01", &Bind<GrenadeBullet01>},  // 27
    {u"NapalmBullet01", &Bind<NapalmBullet01>},  // 28
    {u"AcidBullet01", &Bind<AcidBullet01>},  // 29
    {u"LaserBullet01", &Bind<LaserBullet01>},  // 30
    {u"LaserBullet02", &Bind<LaserBullet02>},  // 31
    {u"LaserBullet03", &Bind<LaserBullet03>},  // 32
    {u"BeamBullet01", &Bind<BeamBullet01>},  // 33
    {u"ShockWaveBullet01", &Bind<ShockWaveBullet01>},  // 34
    {u"ShockWaveBullet01Exp", &Bind<ShockWaveBullet01Exp>},  // 35
    {u"ShockWaveBullet02Exp", &Bind<ShockWaveBullet02Exp>},  // 36
    {u"SlashWaveBullet01", &Bind<SlashWaveBullet01>},  // 37
    {u"SlashWaveBullet01Exp", &Bind<SlashWaveBullet01Exp>},  // 38
    {u"ShieldBashBullet01", &Bind<ShieldBashBullet01>},  // 39
    {u"TargetMarkerBullet01", &Bind<TargetMarkerBullet01>},  // 40
    {u"SupportUnitBullet01", &Bind<SupportUnitBullet01>},  // 41
    {u"SmokeCandleBullet01", &Bind<SmokeCandleBullet01>},  // 42
    {u"BombBullet01", &Bind<BombBullet01>},  // 43
    {u"PlasmaBullet01", &Bind<PlasmaBullet01>},  // 44
    {u"NeedleBullet01", &Bind<NeedleBullet01>},  // 45
    {u"SpiderStringBullet01", &Bind<SpiderStringBullet01>},  // 46
    {u"SpiderStringBullet02", &Bind<SpiderStringBullet02>},  // 47
    {u"LightningBullet01", &Bind<LightningBullet01>},  // 48
    {u"HomingLaserBullet01", &Bind<HomingLaserBullet01>},  // 49
    {u"BarrierBullet01", &Bind<BarrierBullet01>},  // 50
    {u"DecoyBullet01", &Bind<DecoyBullet01>},  // 51
    {u"DecoyBulletHit01", &Bind<DecoyBody01>},  // 52
    {u"SentryGunBullet01", &Bind<SentryGunBullet01>},  // 53
    {u"SentryGunBullet_Open01", &Bind<SentryGunBullet_Open01>},  // 54
    {u"FlameBullet01", &Bind<FlameBullet01>},  // 55
    {u"FlameBullet02", &Bind<FlameBullet02>},  // 56
    {u"PileBunkerBullet01", &Bind<PileBunkerBullet01>},  // 57
    {u"ClusterBullet01", &Bind<ClusterBullet01>},  // 58
    // Shell case, muzzle flashes and muzzle smoke.
    {u"ShellCase_RB", &Bind<ShellCase_RB>},  // 59
    {u"MuzzleFlash01", &Bind<MuzzleFlash01>},  // 60
    {u"MuzzleFlash02", &Bind<MuzzleFlash02>},  // 61
    {u"MuzzleFlashRailGun", &Bind<MuzzleFlashRailGun>},  // 62
    {u"MuzzleSmoke01", &Bind<MuzzleSmoke01>},  // 63
    {u"LaserMuzzleFlash01", &Bind<LaserMuzzleFlash01>},  // 64
    {u"PileBunkerMuzzleFlash01", &Bind<PileBunkerMuzzleFlash01>},  // 65
    {u"TestMuzzleFlash", &Bind<TestMuzzleFlash>},  // 66
    // Giant insects and the spider's web.
    {u"GiantBee", &Bind<GiantBee>},  // 67
    {u"GiantSpider", &Bind<GiantSpider>},  // 68
    {u"GiantAnt", &Bind<GiantAnt>},  // 69
    {u"Nephila", &Bind<Nephila>},  // 70
    {u"SpiderNet", &Bind<SpiderNet>},  // 71
    // Small saucers and the transforming robot.
    {u"Ufo10", &Bind<UfoSmall401>},  // 72
    {u"UfoSmall301", &Bind<UfoSmall301>},  // 73
    {u"UfoRobo", &Bind<UfoRobo>},  // 74
    // Alien walkers and their parts.
    {u"AlienTrailer", &Bind<AlienTrailer>},  // 75
    {u"Alien4LegTank", &Bind<Alien4LegTank>},  // 76
    {u"Alien4LegTank_Cannon", &Bind<Alien4LegTank_Cannon>},  // 77
    {u"Alien4LegTank_Gatling", &Bind<Alien4LegTank_Gatling>},  // 78
    {u"Alien4LegTank_Bit", &Bind<Alien4LegTank_Bit>},  // 79
    {u"Rarari", &Bind<Rarari>},  // 80
    {u"Rarari301_Cannon", &Bind<Rarari301_Cannon>},  // 81
    {u"Rarari301_Gatling", &Bind<Rarari301_Gatling>},  // 82
    {u"Rarari301_Launcher", &Bind<Rarari301_Launcher>},  // 83
    {u"Rarari401_Cannon", &Bind<Rarari401_Cannon>},  // 84
    {u"Rarari401_Gatling", &Bind<Rarari401_Gatling>},  // 85
    {u"Rarari401_Launcher", &Bind<Rarari401_Launcher>},  // 86
    {u"Rarari401_Shield", &Bind<Rarari401_Shield>},  // 87
    {u"Vuvedo", &Bind<Vuvedo>},  // 88
    {u"VuvedoFootParts_Joint", &Bind<VuvedoFootParts_Joint>},  // 89
    {u"VuvedoFootParts_Beam", &Bind<VuvedoFootParts_Beam>},  // 90
    {u"VuvedoFootParts_Toe", &Bind<VuvedoFootParts_Toe>},  // 91
    // Carrier saucers and the motherships with their parts.
    {u"UfoCarrier301", &Bind<UfoCarrier301>},  // 92
    {u"UfoCarrier401", &Bind<UfoCarrier401>},  // 93
    {u"UfoMother301", &Bind<UfoMother301>},  // 94
    {u"UfoMother301_Hatch", &Bind<UfoMother301_Hatch>},  // 95
    {u"UfoMother301_Cannon", &Bind<UfoMother301_Cannon>},  // 96
    {u"UfoMother301_BigCannon", &Bind<UfoMother301_BigCannon>},  // 97
    {u"UfoMother301_Panel", &Bind<UfoMother301_Panel>},  // 98
    {u"UfoMother401", &Bind<UfoMother401>},  // 99
    {u"UfoMother401_Core", &Bind<UfoMother401_Core>},  // 100
    {u"UfoMother401_Panel01", &Bind<UfoMother401_Panel01>},  // 101
    {u"UfoMother401_Generator", &Bind<UfoMother401_Generator>},  // 102
    {u"UfoMother401_BigCannon01", &Bind<UfoMother401_BigCannon01>},  // 103
    {u"UfoMother401_WeakPanel", &Bind<UfoMother401_WeakPanel>},  // 104
    {u"UfoMother401_FinalCannon01", &Bind<UfoMother401_FinalCannon01>},  // 105
    {u"UfoMother401_FinalGenerator", &Bind<UfoMother401_FinalGenerator>},  // 106
    {u"UfoMother401_GunBattery_SmallLaser", &Bind<UfoMother401_GunBattery_SmallLaser>},  // 107
    {u"UfoMother401_GunBattery_Sniper", &Bind<UfoMother401_GunBattery_Sniper>},  // 108
    {u"UfoMother401_GunBattery_RapidCannon", &Bind<UfoMother401_GunBattery_RapidCannon>},  // 109
    {u"UfoMother401_GunBattery_PlasmaCannon", &Bind<UfoMother401_GunBattery_PlasmaCannon>},  // 110
    // Nests, dragons and the giant monster.
    {u"AntHill", &Bind<AntHill>},  // 111
    {u"BigNest", &Bind<BigNest>},  // 112
    {u"DragonSmall", &Bind<DragonSmall>},  // 113
    {u"DragonBig", &Bind<DragonBig>},  // 114
    {u"Monster501", &Bind<Monster501>},  // 115
    // Vehicles.
    {u"VehicleHelicopter302", &Bind<VehicleHelicopter302>},  // 116
    {u"VehicleHelicopter409", &Bind<VehicleHelicopter409>},  // 117
    {u"VehicleHelicopter410", &Bind<VehicleHelicopter410>},  // 118
    {u"VehicleWalkRobo", &Bind<VehicleWalkRobo>},  // 119
    {u"Vehicle501_FortressRobo", &Bind<Vehicle501_FortressRobo>},  // 120
    {u"Vehicle502_GroundRobo", &Bind<Vehicle502_GroundRobo>},  // 121
    {u"VehicleBike", &Bind<VehicleBike>},  // 122
    {u"VehicleStriker", &Bind<VehicleStriker>},  // 123
    {u"VehicleRocket", &Bind<VehicleRocket>},  // 124
    {u"VehicleTank301", &Bind<VehicleTank301>},  // 125
    {u"VehicleTank403", &Bind<VehicleTank403>},  // 126
    {u"VehicleTank404", &Bind<VehicleTank404>},  // 127
    {u"VehicleRescueTank", &Bind<VehicleRescueTank>},  // 128
    // Transports, air support and the cave wall.
    {u"Transporter", &Bind<Transporter>},  // 129
    {u"Transporter_Formation", &Bind<Transporter_Formation>},  // 130
    {u"Transporter_Container", &Bind<Transporter_Container>},  // 131
    {u"BombingPlane", &Bind<BombingPlane>},  // 132
    {u"CaveWall", &Bind<CaveWall>},  // 133
    {u"DemoIndirectFire", &Bind<DemoIndirectFire>},  // 134
    {u"DemoAirStrike", &Bind<DemoAirStrike>},  // 135
};
// Holds the table and the constant together, because the registration below uses
// kSceneObjectFactoryCount as the length of kRows. A new row fails the build until the constant is
// raised with it, and a row with a null maker still counts. The numbers at the row ends are plain
// comments that the compiler does not check.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == kSceneObjectFactoryCount);

// Names the application's start-up entry that the hooks belong to. Install and Uninstall share
// this constant, since the second has to name the same entry as the first. The text speaks of
// UI-screen factories as well, but the hook set here registers scene-object factories only.
constexpr const char* kStartupRow = "scene-object factories, then UI-screen factories";

}  // namespace

// Gives the first row without a length; a caller pairs it with kSceneObjectFactoryCount. The table
// has static storage, so the pointer stays good for the life of the program and there is nothing
// to free.
const SceneObjectFactoryRow* SceneObjectFactoryTable() { return kRows; }

// Works on any table, not just kRows. Returns how many factories were offered, which can be more
// than the registry kept. Of 5 rows with one null maker and one maker that returns an empty
// handle, 3 are offered.
size_t RegisterSceneObjectFactoryRows(xgs::game::System& system, const SceneObjectFactoryRow* rows, size_t count) {
    size_t offered = 0;
    for (size_t i = 0; i < count; ++i) {
        // An unbound row is an expected state, so it is passed over without a trace; the caller
        // sees it as a shortfall in the returned count, and UnboundSceneObjectFactoryNames lists
        // those of kRows by name.
        if (rows[i].make == nullptr) continue;
        // The local handle goes at the end of the step: a factory the registry
        // did not keep (its name was taken) is destroyed with it.
        FactoryHandle factory = rows[i].make(rows[i].name);
        // Unlike a null maker, a maker that gives no factory is traced with its name. The loop
        // goes on, so one failing class does not keep the later rows from being registered.
        if (!factory) {
            tpk::DebugPrint(u"RegisterSceneObjectFactories( no factory : %ls)\n", rows[i].name);
            continue;
        }
        system.RegisterFactory(factory);
        // Counted whether or not the registry kept the factory, so registering the same table
        // twice gives the same number both times.
        ++offered;
    }
    return offered;
}

// Registers the whole table and then the extra classes with the given system. The result covers
// the table only, so a complete table gives exactly kSceneObjectFactoryCount and the three extras
// do not raise it.
size_t RegisterSceneObjectFactories(xgs::game::System& system) {
    const size_t offered = RegisterSceneObjectFactoryRows(system, kRows, kSceneObjectFactoryCount);
    // Beside the table: the plain vehicle base, the plain drivable car and
    // the sample armoured car on it, which a parameter file may name until
    // the vehicle classes of the table are built.
    system.RegisterFactory(Bind<VehicleBase>(kVehicleBaseClass));
    system.RegisterFactory(Bind<VehicleCarBasic>(kVehicleCarBasicClass));
    system.RegisterFactory(Bind<VehicleSampleCar>(VehicleSampleCar::kClassName));
    // offered cannot exceed the constant, because the loop walks exactly that many rows, so the
    // subtraction of the two size_t values does not wrap. With 133 of 135 rows offered the trace
    // reads 2 of 135. Rows whose maker gave no factory are in this number too, beside the unbound
    // ones.
    if (offered < kSceneObjectFactoryCount) {
        // The casts are needed: %u reads an unsigned int, and size_t is wider on a 64-bit build.
        tpk::DebugPrint("RegisterSceneObjectFactories : %u of %u classes not built yet\n",
                        static_cast<unsigned>(kSceneObjectFactoryCount - offered), static_cast<unsigned>(kSceneObjectFactoryCount));
    }
    return offered;
}

// For callers without a system at hand, such as the start-up hook. It takes the current scene
// system, so it has to run after that system is made.
size_t RegisterSceneObjectFactories() {
    xgs::game::System* system = xgs::game::System::GetInstance();
    // A 0 from here means that no class was registered, the extras included. The trace tells this
    // case from a table in which no row gave a factory, which also returns 0.
    if (system == nullptr) {
        tpk::DebugPrint("RegisterSceneObjectFactories : no scene system\n");
        return 0;
    }
    return RegisterSceneObjectFactories(*system);
}

// Lists the rows that still have a null maker, in table order. It reads the table alone and needs
// no scene system, so it can be called before registration. A maker that is set but returns an
// empty handle does not show up here; the trace of the registration tells of it.
std::vector<const char16_t*> UnboundSceneObjectFactoryNames() {
    std::vector<const char16_t*> names;
    for (const SceneObjectFactoryRow& row : kRows) {
        // The pointers are the row's own and not copies of the text, so they stay valid after the
        // vector is gone and must not be freed.
        if (row.make == nullptr) names.push_back(row.name);
    }
    // Empty when each row is bound, as is the case with the rows above.
    return names;
}

// Stores the registration for later and registers nothing itself. It has to be called before the
// application comes to this start-up entry, or the hook is not there to be run.
void InstallSceneObjectFactories() {
    xgs::Application::ManagerHooks hooks;
    hooks.create = [] {
        RegisterSceneObjectFactories();
        // The number of offered classes is dropped and the answer is true in each case, so a
        // missing scene system or an unbound row shows in the trace only and is not reported to
        // the application as a failure.
        return true;
    };
    xgs::Application::SetManagerHooks(kStartupRow, hooks);
}

// Puts empty hooks in place of the stored ones, so a later start-up registers nothing from here.
// Factories already given to a scene system are not taken out by this call.
void UninstallSceneObjectFactories() { xgs::Application::SetManagerHooks(kStartupRow, {}); }
