#pragma once
// The HUD's one-line text drawing that the UI's text layer shares: a string
// at (x, y, 0) in the font's current state with an otherwise identity
// transform. Render thread, inside the font's draw bracket.
namespace xgl {
class Font;
}
namespace xgl::gs {
class Context;
}

// color is RGBA 0..1; a null string draws nothing.
void HudDrawText(xgl::Font& font, xgl::gs::Context& context, float x, float y, const float color[4],
                 const char16_t* text);
