#pragma once
// The picture a player sees, kept as a file (console row `frame_picture
// NAME [FRAMES]`): the frame drawn FRAMES frames from now (default 1) is
// read back from the back buffer before it is presented and written as a
// binary PPM (RGB, rows top down) named NAME in the program's working
// folder. With it, each networked game object's box in that picture is
// traced, as the view-0 camera that drew the frame projects it, so a test
// of two programs can look for the other player's soldier where it stands:
//   "frame_picture : KEY KIND own|copy box LEFT TOP RIGHT BOTTOM at X Y"
//   "frame_picture : KEY KIND own|copy off screen"
//   "frame_picture : NAME WIDTHxHEIGHT step STEP written"
// KIND is soldier, insect, vehicle or object; the box is the rectangle of
// the object's model nodes (its joints: inside its figure), or of a 2-unit
// cube round its place for an object without a model, in picture pixels,
// cut to the picture; X Y is where the object's place (its origin, which a
// copy takes from its owner's records) projects, in the same pixels, also
// beyond the picture's border ("behind" instead of "at X Y" when it lies
// behind the camera).
//
// NAME is a plain file name (letters, digits, '_', '-', '.', not starting
// with '.', at most kMaxPictureName characters, ending ".ppm"): a console
// line never names a folder. One picture is pending at a time; a later
// line replaces it. Main thread; the read runs on the render thread while
// the main thread waits.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/handles/SmartPtr.h"
#include "framework/debug/DebugSystem.h"

namespace db {

inline constexpr size_t kMaxPictureName = 64;
inline constexpr int32_t kMaxPictureFrames = 36000;

// Whether the console's name is one the picture may take.
bool IsPictureName(std::u16string_view name);
bool FramePictureCommand(const xgs::debug::CommandArgs& args);
// The module that counts the frames down and writes the picture.
tpk::ut::SmartPtr<xgs::debug::System::Module> MakeFramePictureModule();

}  // namespace db
