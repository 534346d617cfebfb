#pragma once
// Screens of the user interface are created by name ("ui_title", "ui_hq",
// ...). This holds the factory interface, the name-to-factory map the UI
// system keeps, and the fixed table of screen names that the Application
// registers at start-up (32, then the screens other screens open by name). The screen classes live in higher layers: each one
// hands its factory in with ProvideUiScreenFactory before the Application
// calls RegisterUiScreenFactories. Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "base/handles/SmartPtr.h"

namespace xgs::ui {

class Object;
// The creation record the UI system fills with the owner and the holder of
// the new object's own handle; defined by the UI layer.
struct ObjectInitParamBase;

// Creates one screen class; holds no state. The UI layer names it
// Object::FactoryBase.
class ObjectFactoryBase {
public:
    virtual ~ObjectFactoryBase() = default;
    // The screen's name, a constant string.
    virtual const char16_t* GetName() const = 0;
    // The new screen, or null when it could not be allocated.
    virtual Object* Create(ObjectInitParamBase& param) = 0;
};

// Factories by name, compared by UTF-16 code units. A later registration
// under a name replaces the earlier one.
class ObjectFactoryMap {
public:
    // False (with a trace) for an empty handle or a factory without a name.
    bool Register(const tpk::ut::SmartPtr<ObjectFactoryBase>& factory);
    ObjectFactoryBase* Find(std::u16string_view name) const;
    size_t Count() const { return m_factories.size(); }

private:
    std::map<std::u16string, tpk::ut::SmartPtr<ObjectFactoryBase>, std::less<>> m_factories;
};

// One row of the screen table: the name, the class that answers to it and,
// for the screens built on a parameter file, that file.
struct UiScreenEntry {
    const char16_t* name;
    const char* className;
    const char16_t* parameterFile;
};

constexpr int32_t kUiScreenCount = 32;
// After those, the screens other screens open by name: the player options
// panels and the key-configuration screens they lead to.
constexpr int32_t kUiOptionScreenCount = 13;
constexpr int32_t kUiScreenRows = kUiScreenCount + kUiOptionScreenCount;
// The kUiScreenRows rows in registration order.
const UiScreenEntry* UiScreenTable();

// Hands in the factory of one table row, found by the factory's name;
// replaces an earlier one. A name outside the table is refused with a trace.
bool ProvideUiScreenFactory(const tpk::ut::SmartPtr<ObjectFactoryBase>& factory);
// Forgets every provided factory (shutdown and tests).
void ClearUiScreenFactories();

// Registers the provided factories in table order; a row whose screen has no
// factory yet is traced and skipped. Returns the number registered.
int32_t RegisterUiScreenFactories(ObjectFactoryMap& map);

}  // namespace xgs::ui
