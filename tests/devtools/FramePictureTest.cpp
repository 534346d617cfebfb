// The names `frame_picture` takes for its file: a console line names a file
// in the working folder, never a folder or a file outside it.
#include <gtest/gtest.h>

#include <string>

#include "devtools/console/FramePicture.h"

namespace frame_picture_test {
namespace {

TEST(FramePictureTest, TakesPlainPpmNamesOnly) {
    struct Case {
        const char16_t* name;
        bool taken;
    };
    const std::u16string longest = std::u16string(db::kMaxPictureName - 4, u'a') + u".ppm";
    const Case kCases[] = {
        {u"host.ppm", true},
        {u"guest_2-b.ppm", true},
        {longest.c_str(), true},
        {u"../host.ppm", false},
        {u"pictures/host.ppm", false},
        {u"C:\\host.ppm", false},
        {u"/tmp/host.ppm", false},
        {u".ppm", false},
        {u".host.ppm", false},
        {u"host.png", false},
        {u"host ppm.ppm", false},
        {u"", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        EXPECT_EQ(db::IsPictureName(c.name), c.taken);
    }
    EXPECT_FALSE(db::IsPictureName(u"a" + longest)) << "one character over the bound";
}

}  // namespace
}  // namespace frame_picture_test
