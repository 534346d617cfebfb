#pragma once
// The two effects text is drawn with, built into the program: plain text
// (glyph coverage times the text colour) and text with a coloured border
// (coverage of eight neighbours around each texel). Each has the techniques
// "Deferred", "Forward" and "ZPass"; the font draws with "Forward" only.
// Their shaders are our own GLSL, packed at first use into shader blobs
// with the reflection the material programs read.
//
// The descriptions are made once per process and never change; any thread
// may read them. Names of blocks, variables and resources are the ones the
// font and its material share look up.
#include <cstdint>

#include "graphics/render/EffectDescription.h"

namespace xgl {

constexpr uint32_t kFontEffectPlain = 0;
constexpr uint32_t kFontEffectBordered = 1;
constexpr uint32_t kFontEffectCount = 2;

// Byte sizes of the font's own constant blocks.
constexpr uint32_t kFontTransformBytes = 64;
constexpr uint32_t kFontParamBytes = 48;

constexpr const char* kFontParamBlock = "xgl_user_param";
constexpr const char* kFontTexture = "g_xgl_font_textrure";
constexpr const char* kFontSampler = "g_xgl_font_textrure_sampler";

// The description of effect 0 (plain) or 1 (bordered); an index out of
// range gives the plain one.
const ren::EffectDescription& FontEffectDescription(uint32_t index);

}  // namespace xgl
