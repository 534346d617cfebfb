/*
 * Draws a string by giving the font an identity matrix with x and y in row 3, the translation row.
 */
#include "ui/framework/HudDrawText.h"

#include "base/math/Matrix.h"
#include "graphics/font/Font.h"

void HudDrawText(xgl::Font& font, xgl::gs::Context& context, float x, float y, const float color[4],
                 const char16_t* text) {
    if (!text) return;
    tpk::mt::Matrix transform = tpk::mt::kIdentityMatrix;
    transform.m[3][0] = x;
    transform.m[3][1] = y;
    font.DrawText(context, &transform.m[0][0], color, text);
}
