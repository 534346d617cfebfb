#pragma once
// The factory of one UI class under a screen-table name: it makes the class
// from the creation record it is handed (each class reads its own record or
// keeps its defaults), and ProvideUiObjectFactory hands it to the screen
// table (framework/ui/UiScreenFactories.h). Stateless; main thread.
#include <new>

#include "framework/ui/UiScreenFactories.h"
#include "ui/framework/Object.h"

namespace ui {

template <typename X>
class UiObjectFactory final : public xgs::ui::ObjectFactoryBase {
public:
    // The name is a constant string.
    explicit UiObjectFactory(const char16_t* name) : m_name(name) {}
    const char16_t* GetName() const override { return m_name; }
    xgs::ui::Object* Create(xgs::ui::ObjectInitParamBase& param) override { return new (std::nothrow) X(param); }

private:
    const char16_t* m_name;
};

// False (traced) for a name outside the screen table.
template <typename X>
bool ProvideUiObjectFactory(const char16_t* name) {
    return xgs::ui::ProvideUiScreenFactory(tpk::ut::MakeShared<UiObjectFactory<X>>(name));
}

}  // namespace ui
