/*
 * Holds one borrowed pointer: a later registration replaces the earlier, and nothing here deletes
 * either.
 */
#include "framework/app/PhysicsServices.h"

namespace xgs {

namespace {

PhysicsServices* g_services = nullptr;

}  // namespace

void SetPhysicsServices(PhysicsServices* services) { g_services = services; }
PhysicsServices* GetPhysicsServices() { return g_services; }

}  // namespace xgs
