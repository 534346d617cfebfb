#pragma once
// The sample placed devices: the bomb launcher (charges that stick where
// they land and go off in order on the second button), the mine launcher
// (mines that watch a sector ahead of them and fire a fan of pellets at
// what enters it) and the decoy launcher (a case that sticks, unfolds a
// standing dummy soldier the enemies go for, and folds it away at the end
// of its life), with their models, the dummy's clips ("show" rising out of
// the case, "hide" sinking back into it), its hit body and aim points, and
// the batch "devices.bat"; the sentry launcher (a case that sticks and, on
// the second button, unfolds a turret on a tripod that shoots the nearest
// enemy: "wakeup" raises its mast, "attack" kicks its gun back, its node
// "Barrel" is aimed) and the barrier launcher (an emitter dome that raises
// a curved wall: "wakeup" raises its antenna), with their models and the
// batch "sentry.bat"; the support-unit launcher (a white case that heals
// the soldiers around it) and the marker launcher (markers that stand as
// their side's lock-on targets and burst on the second button) with the
// batch "support.bat". Single-threaded; used by the sample-data builder
// and by tests.
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

inline constexpr const char16_t* kBombLauncherFile = u"app:/Weapon/Weapon_BombLauncher01.tpo";
inline constexpr const char16_t* kMineLauncherFile = u"app:/Weapon/Weapon_MineLauncher01.tpo";
inline constexpr const char16_t* kDecoyLauncherFile = u"app:/Weapon/Weapon_DecoyLauncher01.tpo";
inline constexpr const char16_t* kSentryLauncherFile = u"app:/Weapon/Weapon_SentryLauncher01.tpo";
inline constexpr const char16_t* kBarrierLauncherFile = u"app:/Weapon/Weapon_BarrierLauncher01.tpo";
inline constexpr const char16_t* kSupportLauncherFile = u"app:/Weapon/Weapon_SupportLauncher01.tpo";
inline constexpr const char16_t* kMarkerLauncherFile = u"app:/Weapon/Weapon_MarkerLauncher01.tpo";

// The batch "devices.bat": a Vuduvi with the three launchers and giant
// ants coming at him.
std::string DevicesBatch();

// The batch "sentry.bat": a Vuduvi with the sentry and barrier launchers
// and giant ants coming from an ant hill.
std::string SentryBatch();

// The batch "support.bat": two soldiers, the first with the support-unit
// and marker launchers, and giant ants ahead.
std::string SupportBatch();

std::vector<datakit::CpkFileSpec> DeviceEntries();

}  // namespace sampledata
