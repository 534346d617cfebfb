/*
 * Checks how command-line text changes stored screen settings, and how program arguments are
 * joined into that text. Every table row starts from the same values, so a field the line leaves
 * alone must still show 1024, 768 or 1.
 */
#include "framework/app/StartupSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLineTest, ScreenModeAndFullscreenOptions) {
    struct Case {
        const char* name;
        std::u16string line;
        uint32_t width, height;
        uint8_t fullscreen;
        // Null means the line is accepted. An empty string still means a refusal, as when no value
        // follows the option.
        const char16_t* refused = nullptr;  // the value named as refused
    };
    // Starting point: a stored 1024x768 fullscreen.
    const Case kCases[] = {
        {"nothing", u"", 1024, 768, 1},
        {"1080p after one blank", u"-screen_mode 1080p", 1920, 1080, 1},
        {"4k, not clamped", u"-screen_mode 4k", 3840, 2160, 1},
        {"1800p", u"-screen_mode 1800p", 3200, 1800, 1},
        {"3k", u"-screen_mode 3k", 2880, 1620, 1},
        {"900p", u"-screen_mode 900p", 1600, 900, 1},
        {"720p among other options", u"-foo -screen_mode 720p -bar", 1280, 720, 1},
        {"any one separator", u"-screen_mode=900p", 1600, 900, 1},
        {"unknown mode refused", u"-screen_mode 1440p -windowed", 1024, 768, 0, u"1440p"},
        {"two blanks refused", u"-screen_mode  1080p", 1024, 768, 1, u""},
        {"option at the end of the line", u"-screen_mode", 1024, 768, 1, u""},
        {"option with its separator only", u"-screen_mode ", 1024, 768, 1, u""},
        {"case-sensitive", u"-SCREEN_MODE 1080p -Windowed", 1024, 768, 1},
        {"windowed", u"-windowed", 1024, 768, 0},
        {"fullscreen then windowed", u"-fullscreen -windowed", 1024, 768, 0},
        {"windowed then fullscreen", u"-windowed -fullscreen", 1024, 768, 0},
        {"mode and windowed", u"-windowed -screen_mode 720p", 1280, 720, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        xgs::StartupSettings s;
        s.width = 1024;
        s.height = 768;
        s.fullscreen = 1;
        // This marker must survive an accepted line, which tells "not written" from a refused
        // empty value.
        std::u16string refused = u"(none)";
        // A refusal does not stop the other options: "-screen_mode 1440p -windowed" returns false
        // and keeps 1024x768, yet the flag becomes 0.
        EXPECT_EQ(xgs::ApplyCommandLine(c.line, s, &refused), c.refused == nullptr);
        EXPECT_EQ(refused, c.refused ? c.refused : u"(none)");
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        EXPECT_EQ(s.fullscreen, c.fullscreen);
    }
}

TEST(CommandLineTest, FullscreenSetsTheFlag) {
    xgs::StartupSettings s;
    // The table starts from 1, so only a start from 0 shows that the option sets the flag.
    s.fullscreen = 0;
    xgs::ApplyCommandLine(u"-fullscreen", s);
    EXPECT_EQ(s.fullscreen, 1);
}

TEST(CommandLineTest, JoinsArgumentsAfterTheProgramName) {
    const char* argv[] = {"/opt/x-windowed/vexara", "-screen_mode", "1080p", "-windowed"};
    EXPECT_EQ(xgs::JoinCommandLine(4, argv), u"-screen_mode 1080p -windowed");
    xgs::StartupSettings s;
    // A count of 2 joins just "-screen_mode", so only the "-windowed" inside argv[0] could clear
    // the flag.
    xgs::ApplyCommandLine(xgs::JoinCommandLine(2, argv), s);
    EXPECT_EQ(s.fullscreen, 1);  // the program's own path is no option
}

}  // namespace
