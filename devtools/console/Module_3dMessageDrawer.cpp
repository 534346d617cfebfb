/*
 * Finds the drawer by its registered name on each call, so no pointer to it is cached here.
 */
#include "devtools/console/Module_3dMessageDrawer.h"

namespace debug {

Module_3dMessageDrawer* Find3dMessageDrawer() {
    xgs::debug::System* system = xgs::debug::System::GetInstance();
    if (!system) return nullptr;
    return dynamic_cast<Module_3dMessageDrawer*>(system->FindModule(Module_3dMessageDrawer::kName));
}

}  // namespace debug
