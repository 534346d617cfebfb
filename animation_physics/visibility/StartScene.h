#pragma once
// The program's first scene until the game flow that chooses scenes lands: a
// scene description names a camera, the sun and static models, and the
// scene system begins a scene with them, so that the program draws a world
// from its first frame. The description is a parameter file:
//   "camera"  floats {eye x, y, z, target x, y, z}
//   "sun"     floats {x, y, z}: the direction the sunlight travels (optional)
//   "models"  one entry per model: {archive path, model name, x, y, z}
// A missing file begins no scene (the program shows its clear colour); a
// malformed entry is traced and left out.
//
// Main thread, at the end of start-up, with the scene, occlusion and
// renderer systems made. The models are scene objects of the scene; they go
// when it ends.
#include <cstdint>

#include "animation_physics/visibility/StaticModelObject.h"
#include "framework/scene/SceneObject.h"

namespace xgs::umbra {

inline constexpr const char16_t* kStartScenePath = u"app:/Scene/StartScene.tpo";

// A static model as an object of the scene, so that the scene's lists own it
// and it goes, with its drawable, when the scene ends.
class ModelSceneObject final : public game::SceneObject {
public:
    struct InitParam : game::SceneObject::InitParamBase {
        const char16_t* archive = nullptr;
        const char16_t* model = nullptr;
    };
    explicit ModelSceneObject(InitParam& param);
    bool IsLoaded() const { return m_loaded; }
    const StaticModelObject& Drawable() const { return m_drawable; }

private:
    StaticModelObject m_drawable;
    bool m_loaded = false;
};

// Begins the scene of the description; false (traced) when there is none.
// First it binds player 0's input as the game flow's screens would: the pad
// scheme when a game pad is connected, else the keyboard and mouse.
bool BeginStartScene(const char16_t* path = kStartScenePath);

// Registers BeginStartScene as the application's game-flow start.
void InstallStartScene();

}  // namespace xgs::umbra
