/*
 * Checks how a path is rewritten by rules that a converter stores in two lists, mounts that
 * replace a prefix and replacements that act anywhere in the path. Mounts run in the order they
 * were added, each on the result of the one before, so the tests pin both the final text and the
 * effect of that order. The references handed back when rules are added serve as the keys for
 * removing them.
 */
#include "base/fs/IoPathConverter.h"

#include <gtest/gtest.h>

#include "base/text/Utf.h"

namespace {

using tpk::fs::IoPathConverter;

TEST(IoPathConverterTest, StartupMappings) {
    IoPathConverter converter;
    converter.AddStartupMappings();
    struct Case {
        const char16_t* path;
        const char16_t* expected;
    };
    const Case kCases[] = {
        {u"app:/MainScript/MainScript.as", u"/cri_bind/MainScript/MainScript.as"},
        {u"app:\\MainScript\\MainScript.as", u"/cri_bind/MainScript/MainScript.as"},
        {u"APP:/PARAM/ENEMY.TPO", u"/cri_bind/PARAM/ENEMY.TPO"},
        {u"APP:\\SOUND\\ADX\\BGM.ACB", u"./SOUND/PC/BGM.ACB"},
        {u"app:/sound/adx/se.awb", u"./sound/pc/se.awb"},
        // Mixed case matches no mount.
        {u"App:/sound/adx/se.awb", u"App:/sound/adx/se.awb"},
        {u"./Root.cpk", u"./Root.cpk"},
        {u"ADDON:dlc/a.tpo", u"ADDON:dlc/a.tpo"},
        // Prefixes match at the start only.
        {u"data/app:/x", u"data/app:/x"},
        {u"app:", u"app:"},
        {u"", u""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(tpk::text::Utf16ToUtf8(c.path));
        EXPECT_EQ(converter.Convert(c.path), c.expected);
    }
}

TEST(IoPathConverterTest, LaterMountsSeeEarlierOutput) {
    IoPathConverter converter;
    converter.AddMount(u"ADDON:", u"dlc:/");
    // The path goes through both mounts in turn: "ADDON:a.tpo" becomes "dlc:/a.tpo", which this
    // second prefix then matches.
    converter.AddMount(u"dlc:/", u"/cri_bind/dlc/");
    EXPECT_EQ(converter.Convert(u"ADDON:a.tpo"), u"/cri_bind/dlc/a.tpo");
    // A mount added earlier does not see a later one's output.
    IoPathConverter reversed;
    reversed.AddMount(u"dlc:/", u"/cri_bind/dlc/");
    reversed.AddMount(u"ADDON:", u"dlc:/");
    EXPECT_EQ(reversed.Convert(u"ADDON:a.tpo"), u"dlc:/a.tpo");
}

TEST(IoPathConverterTest, RemoveUnlinksByIdentity) {
    IoPathConverter converter;
    const auto& slash = converter.AddReplacement(u"\\", u"/");
    const auto& addon = converter.AddMount(u"ADDON:", u"/home/dlc/");
    converter.AddMount(u"ADDON:", u"/other/");
    // Of two mounts with the same prefix the earlier takes effect: its output starts with
    // "/home/dlc/", so the second finds no "ADDON:" left to match.
    EXPECT_EQ(converter.Convert(u"ADDON:x\\y"), u"/home/dlc/x/y");

    converter.Remove(addon);
    EXPECT_EQ(converter.Convert(u"ADDON:x\\y"), u"/other/x/y");
    converter.Remove(slash);
    EXPECT_EQ(converter.Convert(u"ADDON:x\\y"), u"/other/x\\y");

    // An equal pair that was never stored is not in either list.
    IoPathConverter::Pair stranger{u"ADDON:", u"/other/"};
    // Removal goes by the address of the stored pair, not its text, so a look-alike on the stack
    // leaves the "/other/" mount working.
    converter.Remove(stranger);
    EXPECT_EQ(converter.Convert(u"ADDON:x"), u"/other/x");
}

}  // namespace
