#pragma once
// The classes of the game world that are created by name: by mission code, by
// weapons and enemies naming their bullet, flash and part classes, by
// parameter files naming a class under "xgs_scene_object_class", by the
// online layer making the other peers' players. The 135 names live in one
// table, in registration order; each row binds the factory of its class once
// that class is in the build, and a row without one keeps its place (its name
// is then not found). RegisterSceneObjectFactories hands the bound rows to the
// scene system's registry once, at the start-up step "scene-object factories,
// then UI-screen factories", and the plain vehicle base beside them. Main
// thread; the factories hold no state.
#include <cstddef>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "framework/scene/SceneObject.h"

namespace xgs::game {
class System;
}

struct SceneObjectFactoryRow {
    // The registered name: the class's own name, except "DecoyBulletHit01"
    // (a DecoyBody01) and "Ufo10" (a UfoSmall401).
    const char16_t* name;
    // Makes the class's one factory under the row's name; null while the
    // class is not in the build.
    tpk::ut::SmartPtr<xgs::game::SceneObject::FactoryBase> (*make)(const char16_t* name);
};

// The factory a row binds with Bind<T>: T made from the caller's record when
// it is T's own, else from a fresh T::InitParam that carries the caller's
// base fields. Spawners, parameter files and the console hand the plain
// scene-object record, and the classes of the table take that (their own
// records add only fields with defaults). A record without a self holder is
// refused with a trace line.
template <typename T>
class SceneObjectTableFactory final : public xgs::game::SceneObject::FactoryBase {
public:
    explicit SceneObjectTableFactory(const char16_t* name) : m_name(name) {}
    const char16_t* GetName() const override { return m_name; }
    void Create(xgs::game::SceneObject::InitParamBase& param) override {
        if (param.selfHolder == nullptr) {
            xgs::game::ReportWrongRecord(m_name);
            return;
        }
        if (auto* own = dynamic_cast<typename T::InitParam*>(&param)) {
            new T(*own);
            return;
        }
        typename T::InitParam record;
        record.world = param.world;
        record.source = param.source;
        record.params = param.params;
        record.selfHolder = param.selfHolder;
        new T(record);
    }

private:
    const char16_t* m_name;
};

constexpr size_t kSceneObjectFactoryCount = 135;
// The classes registered beside the table (its rows' count and trace leave
// them out): the plain vehicle base, with seats, weapon slots, team and
// destruction but no motion of its own, and the plain drivable car on the
// car base.
inline constexpr const char16_t* kVehicleBaseClass = u"VehicleBase";
inline constexpr const char16_t* kVehicleCarBasicClass = u"VehicleCarBasic";

// The rows in registration order (kSceneObjectFactoryCount of them).
const SceneObjectFactoryRow* SceneObjectFactoryTable();

// Registers the bound rows, in table order, with the scene system's instance
// (or the one given). The registry keeps the first factory under a name, so a
// second run leaves it as it was and the new factories are destroyed. One
// trace line counts the rows still unbound. Returns the number of factories
// offered to the registry.
size_t RegisterSceneObjectFactories();
size_t RegisterSceneObjectFactories(xgs::game::System& system);
// The same for any table of rows (tests).
size_t RegisterSceneObjectFactoryRows(xgs::game::System& system, const SceneObjectFactoryRow* rows, size_t count);

// The names of the rows whose class is not bound yet, in table order.
std::vector<const char16_t*> UnboundSceneObjectFactoryNames();

// Hooks RegisterSceneObjectFactories into the Application's start-up row
// (InstallGameObjects does this for the program).
void InstallSceneObjectFactories();
void UninstallSceneObjectFactories();
