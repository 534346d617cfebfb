// SpiderStringBullet02: the plain string's end and its typed creation.
#include "game/bullets/SpiderStringBullet02.h"

#include "framework/scene/System.h"

// Flight, sticking and damage are the base's work. This kind turns on its two update passes and
// decides when the string ends.
SpiderStringBullet02::SpiderStringBullet02(InitParam& param) : SpiderStringBase(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
}

void SpiderStringBullet02::Update(const xgs::game::UpdateContext& context) {
    SpiderStringBase::Update(context);
    // Tested after the base's step, so the string still works on its last step. An age equal to
    // the life already ends it.
    if (m_control.m_age >= m_control.m_param.m_alive_time || ShooterGone()) Remove();
}

// The cast is unchecked: param must really be this string's InitParam.
SpiderStringBullet02* xgs::game::System::CreateSpiderStringBullet02(const tpk::mt::Matrix* world,
                                                                    SceneObject::InitParamBase& param) {
    return CreateTyped<SpiderStringBullet02>(world, static_cast<SpiderStringBullet02::InitParam&>(param));
}
