/*
 * Turns a line of text into flat rectangles by looking up each character in a fixed bitmap table
 * and merging neighbouring lit cells of a row. BlockTextQuads takes the line's left edge from
 * BlockTextWidth, gets each character's rows from GlyphOf and passes every lit run to NodeRect,
 * which stamps the node number on all four corners. The tables are constant and nothing is kept
 * between calls.
 */
#include "tools/datakit/mdb/BlockText.h"

namespace datakit {

namespace {

constexpr int kRows = 7;
constexpr int kColumns = 5;
// Five columns plus one blank column; BlockTextWidth takes the blank after the last character off
// again.
constexpr int kAdvance = 6;

// Each row string must hold at least kColumns characters, because the scan in BlockTextQuads
// indexes by column and does not look for the terminator.
struct Glyph {
    char16_t c;
    const char* rows[kRows];
};

// Rows from the top; '#' lit.
constexpr Glyph kGlyphs[] = {
    {u'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {u'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {u'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {u'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {u'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {u'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {u'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {u'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {u'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {u'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {u'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {u'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {u'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {u'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {u'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {u'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {u'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {u'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {u'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {u'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {u'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {u'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {u'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"}},
    {u'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {u'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {u'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {u'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {u'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {u'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {u'3', {"#### ", "    #", "    #", " ### ", "    #", "    #", "#### "}},
    {u'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {u'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {u'6', {" ### ", "#    ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {u'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {u'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {u'9', {" ### ", "#   #", "#   #", " ####", "    #", "    #", " ### "}},
    {u' ', {"     ", "     ", "     ", "     ", "     ", "     ", "     "}},
    {u'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {u',', {"     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "}},
    {u'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
    {u'?', {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "}},
    {u'-', {"     ", "     ", "     ", " ### ", "     ", "     ", "     "}},
    {u':', {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "}},
    {u'\'', {"  #  ", "  #  ", " #   ", "     ", "     ", "     ", "     "}},
    {u'/', {"    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "}},
};

// Returned when no table entry matches. Its own character is not compared with anything.
constexpr Glyph kUnknown = {u'\0', {"#####", "#   #", "#   #", "#   #", "#   #", "#   #", "#####"}};

// Folds only a to z, so 'g' finds 'G' while an accented letter falls through to the box. The
// search is linear, and the reference returned points into constant tables, so it stays valid for
// the whole run.
const Glyph& GlyphOf(char16_t c) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return g;
    return kUnknown;
}

}  // namespace

float BlockTextWidth(const std::u16string& text, float cell) {
    if (text.empty()) return 0.0f;
    // Three characters at cell 2 give (3 * 6 - 1) * 2 = 34 units. The empty case returns earlier,
    // as this formula would give minus one cell.
    return (static_cast<float>(text.size()) * kAdvance - 1.0f) * cell;
}

// Corners go round the edge from the lower left, the order the sub-mesh's triangle indices expect.
// The node is stored as a float because it travels as one of the vertex's float words.
NodeQuad NodeRect(int32_t node, float left, float bottom, float right, float top, float z) {
    const auto bone = static_cast<float>(node);
    return {NodeQuadVertex{left, bottom, z, bone}, NodeQuadVertex{right, bottom, z, bone},
            NodeQuadVertex{right, top, z, bone}, NodeQuadVertex{left, top, z, bone}};
}

std::vector<NodeQuad> BlockTextQuads(const std::u16string& text, int32_t node, float centreX, float centreY,
                                     float cell, float z) {
    std::vector<NodeQuad> quads;
    const float left = centreX - BlockTextWidth(text, cell) / 2.0f;
    const float top = centreY + kRows * cell / 2.0f;
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph& glyph = GlyphOf(text[i]);
        // A space still moves the pen by a whole advance, though it yields no quads.
        const float x0 = left + static_cast<float>(i * kAdvance) * cell;
        for (int row = 0; row < kRows; ++row) {
            const float rowTop = top - static_cast<float>(row) * cell;
            int column = 0;
            while (column < kColumns) {
                if (glyph.rows[row][column] != '#') {
                    ++column;
                    continue;
                }
                const int start = column;
                while (column < kColumns && glyph.rows[row][column] == '#') ++column;
                // After the inner loop `column` is one past the run, so it gives the right edge
                // directly. The row "# ###" makes two quads, over columns 0 to 1 and 2 to 5.
                // Merging runs keeps the quad count below one per lit cell.
                quads.push_back(NodeRect(node, x0 + static_cast<float>(start) * cell, rowTop - cell,
                                         x0 + static_cast<float>(column) * cell, rowTop, z));
            }
        }
    }
    return quads;
}

}  // namespace datakit
