#pragma once
// The debug module "debug_3d_message_drawer": the switch and the filter of
// the messages that game objects may show in the world (which objects, by a
// number or a text under one of three selectors). The console's
// debug3dmessage rows set them; nothing draws the messages yet, so the
// module only keeps what was set. Made and added to the debug system with
// the developer console; the system holds it. Main thread.
#include <cstdint>
#include <string>

#include "framework/debug/DebugSystem.h"

namespace debug {

class Module_3dMessageDrawer : public xgs::debug::System::Module {
public:
    static constexpr const char16_t* kName = u"debug_3d_message_drawer";
    // Selectors 0 to 2 name what a filter compares with.
    static constexpr uint32_t kMaxSelector = 2;
    enum FilterKind : int32_t { kFilterNumber = 0, kFilterText = 1 };

    struct Filter {
        int32_t kind = kFilterNumber;
        int32_t value = 0;
        std::u16string text;
        uint32_t selector = 0;
    };

    Module_3dMessageDrawer() : Module(kName) {}

    // 0 off, 1 on.
    void SetMode(uint32_t mode) { m_mode = mode; }
    uint32_t GetMode() const { return m_mode; }
    void SetFilter(Filter filter) { m_filter = std::move(filter); }
    const Filter& GetFilter() const { return m_filter; }

private:
    uint32_t m_mode = 0;
    Filter m_filter;
};

// The registered module of that name as a drawer; null when there is none
// or the module of that name is of another kind.
Module_3dMessageDrawer* Find3dMessageDrawer();

}  // namespace debug
