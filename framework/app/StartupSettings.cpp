/*
 * Joins the program arguments into one UTF-16 line and searches it for display options, changing
 * only the settings that an option names. One mode table serves both the matching and the list of
 * names for messages.
 */
#include "framework/app/StartupSettings.h"

#include "base/text/Utf.h"

namespace xgs {

namespace {

struct ScreenMode {
    std::u16string_view name;
    uint32_t width;
    uint32_t height;
};

// Tried in this order; the first that starts at the value's place wins.
constexpr ScreenMode kScreenModes[] = {
    {u"4k", 3840, 2160},    {u"1800p", 3200, 1800}, {u"3k", 2880, 1620},
    {u"1080p", 1920, 1080}, {u"900p", 1600, 900},   {u"720p", 1280, 720},
};

constexpr std::u16string_view kScreenModeOption = u"-screen_mode";
// The option, one separator character, then the value.
constexpr size_t kScreenModeValueOffset = 13;

}  // namespace

std::u16string JoinCommandLine(int argc, const char* const* argv) {
    std::u16string line;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        if (!line.empty()) line += u' ';
        line += tpk::text::Utf8ToUtf16(argv[i]);
    }
    return line;
}

bool ApplyCommandLine(std::u16string_view line, StartupSettings& settings, std::u16string* refusedScreenMode) {
    bool accepted = true;
    const size_t option = line.find(kScreenModeOption);
    if (option != std::u16string_view::npos) {
        // In "-screen_mode 1080p" the option starts at 0 and the value at 13. A line that ends
        // right after the option has length 12, and substr(13) would throw, so the value is then
        // empty.
        const std::u16string_view value =
            option + kScreenModeValueOffset <= line.size() ? line.substr(option + kScreenModeValueOffset)
                                                           : std::u16string_view();
        accepted = false;
        for (const ScreenMode& mode : kScreenModes) {
            // The value runs to the end of the line, hence the prefix match: "720p -windowed"
            // still selects 1280 by 720.
            if (!value.empty() && value.starts_with(mode.name)) {
                settings.width = mode.width;
                settings.height = mode.height;
                accepted = true;
                break;
            }
        }
        if (!accepted && refusedScreenMode) *refusedScreenMode = value.substr(0, value.find(u' '));
    }
    if (line.find(u"-fullscreen") != std::u16string_view::npos) settings.fullscreen = 1;
    // Must stay after the -fullscreen test: with both options present, this later assignment
    // leaves 0 whatever their order on the line.
    if (line.find(u"-windowed") != std::u16string_view::npos) settings.fullscreen = 0;
    return accepted;
}

std::string ScreenModeNames() {
    std::string names;
    for (const ScreenMode& mode : kScreenModes) {
        if (!names.empty()) names += ", ";
        names += tpk::text::Utf16ToUtf8(mode.name);
    }
    return names;
}

}  // namespace xgs
