// Texts of the text tables as the menus lay them out: the tag parser, the
// colour reader, the control-description line and the wrapped layout with
// the installed face, in a box whose width the input's first two bytes set
// (a tenth of a pixel each). The layout must end within its line bound and
// never report that it gave up; pieces must rebuild the text's start.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/text/DebugPrint.h"
#include "fuzz/SeedFiles.h"
#include "graphics/font/Font.h"
#include "ui/framework/ControlDescription.h"
#include "ui/framework/TaggedText.h"

namespace {

void AbortOnGivingUp(void*, const std::string& line) {
    if (line.find("layout stopped") != std::string::npos) std::abort();
}

std::vector<uint8_t> Seed(uint16_t width, const std::u16string& text) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(width & 0xFF), static_cast<uint8_t>(width >> 8)};
    for (char16_t c : text) bytes.insert(bytes.end(), {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)});
    return bytes;
}

xgl::Font* TheFont() {
    static xgl::Font* font = [] {
        auto* made = new xgl::Font;
        xgl::Font::InitParam param;
        param.size = 16;
        made->Create(param);
        return made;
    }();
    return font;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool seeded = [] {
        fuzzseeds::WriteSeed("colour_words", Seed(1200, u"<color=%dq%#00FF00%dq%>one two\nthree <color=>four"));
        fuzzseeds::WriteSeed("japanese", Seed(400, u"\u3042\u3044\u3002\u3046\u3063\u30FC<b x=1 y=="));
        fuzzseeds::WriteSeed("narrow_box", Seed(30, u"WWW <\u25CB>Select <\u00D7>Back<"));
        return true;
    }();
    (void)seeded;
    if (size < 2) return 0;
    const float width = static_cast<float>(data[0] | (data[1] << 8)) / 10.0f;
    std::u16string text((size - 2) / 2, u'\0');
    std::memcpy(text.data(), data + 2, text.size() * 2);
    // The layout reads the text up to its first zero unit.
    const std::u16string shown(text.c_str());

    std::vector<std::u16string> pieces;
    ui::SplitKeepDelimiters(shown, u"<> =", pieces);
    std::u16string joined;
    for (const std::u16string& piece : pieces) joined += piece;
    if (shown.compare(0, joined.size(), joined) != 0) std::abort();

    for (size_t i = shown.find(u'<'); i != std::u16string::npos; i = shown.find(u'<', i + 1)) {
        ui::TagAttributes attributes;
        const size_t length = ui::ParseTextTag(std::u16string_view(shown).substr(i), &attributes);
        if (length == 0 || i + length > shown.size()) std::abort();
        float colour[4] = {};
        ui::TagColor(attributes, colour);
    }
    std::vector<ui::ControlDescriptionItem> items;
    ui::ParseControlDescription(shown, items);
    if (items.size() > shown.size() + 1) std::abort();

    xgl::Font* font = TheFont();
    if (!font->IsCreated()) return 0;
    const tpk::TraceSinkEntry previous = tpk::SetTraceSink(&AbortOnGivingUp, nullptr);
    font->SetScale(1.0f, 1.0f);
    ui::TextDrawParam param;
    param.font = font;
    param.lineSpacing = 2.0f;
    size_t lines = 0;
    ui::LayoutTaggedText(
        param, {0.0f, 0.0f, width, 0.0f}, shown.c_str(), true,
        [](void* user, const ui::TextDrawParam&, const tpk::mt::Matrix&, const float*, const std::u16string&) {
            ++*static_cast<size_t*>(user);
        },
        &lines);
    const tpk::mt::Vector measured = ui::MeasureTaggedText(param, {0.0f, 0.0f, width, 0.0f}, shown.c_str(), true);
    tpk::SetTraceSink(previous.sink, previous.user);
    if (lines > 2 * shown.size() + 2 || !(measured.x >= 0.0f) || !(measured.y >= 0.0f)) std::abort();
    return 0;
}
