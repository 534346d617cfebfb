#include "game/bullets/BulletStandIns.h"

#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"

namespace {

std::vector<RecordedBulletCreation>& StandInCalls() {
    static std::vector<RecordedBulletCreation> calls;
    return calls;
}
const void* g_standInImpact = nullptr;

}  // namespace

void BulletStandIns::SetImpactSound(const void* preset) { g_standInImpact = preset; }

void BulletStandIns::Record(const char16_t* className, const tpk::mt::Matrix* world,
                            xgs::game::SceneObject::InitParamBase& param) {
    RecordedBulletCreation call;
    call.className = className;
    if (world) call.world = *world;
    if (const auto* record = dynamic_cast<const BulletBase::InitParam*>(&param)) {
        call.param = *record;
    } else {
        tpk::DebugPrint(u"BulletStandIns::Record( %ls : not a bullet creation record )\n", className);
    }
    call.impactSound = g_standInImpact;
    g_standInImpact = nullptr;
    StandInCalls().push_back(call);
}

const std::vector<RecordedBulletCreation>& BulletStandIns::Calls() { return StandInCalls(); }

void BulletStandIns::Clear() {
    StandInCalls().clear();
    g_standInImpact = nullptr;
}

namespace xgs::game {

::BulletBase* System::CreateAcidBullet01(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param) {
    BulletStandIns::Record(u"AcidBullet01", world, param);
    return nullptr;
}

::BulletBase* System::CreateFlameBullet02(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param) {
    BulletStandIns::Record(u"FlameBullet02", world, param);
    return nullptr;
}

}  // namespace xgs::game
