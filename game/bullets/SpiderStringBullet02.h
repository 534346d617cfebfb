#pragma once
// The plain spider string: a SpiderStringBase that only sticks and damages,
// and removes itself once its controller's age reaches "AmmoAlive" (or once
// the shooter its origin hangs on is gone).
//
// Main thread, except Render (the base's). Owned by the scene's lists.
// Lives in steps.
#include "game/bullets/SpiderStringBase.h"

class SpiderStringBullet02 : public SpiderStringBase {
public:
    using InitParam = SpiderStringBase::InitParam;

    explicit SpiderStringBullet02(InitParam& param);

    void Update(const xgs::game::UpdateContext& context) override;
};
