#pragma once
// The base of UI objects that show models through a camera of their own
// (menu background scenes, model views, loading models, the title screen):
// a view matrix and a vertical field of view that the subclass writes before
// drawing, and a perspective projection at the display's aspect taken at
// every draw (also in space mode 1). SetupDrawState hands both to the
// renderer. Made with kind 0 and space mode 0; subclasses set their own
// (menu backgrounds: kind 4, space mode 2).
// Threads: the subclass writes the camera on the main thread (Update); Draw
// reads it on the render thread. Units: view rows are axes and translation
// in world units; the field of view in radians.
#include "ui/framework/Base.h"

class Ui3DSpace : public ui::Base {
public:
    explicit Ui3DSpace(InitParamBase& param) : Base(param) {}

    tpk::mt::Matrix GetViewMatrix() const override { return m_view; }
    // Near 0.01, far 4000.
    tpk::mt::Matrix GetProjection() const override;

    void SetViewMatrix(const tpk::mt::Matrix& view) { m_view = view; }
    float GetFieldOfView() const { return m_fieldOfView; }
    void SetFieldOfView(float radians) { m_fieldOfView = radians; }

private:
    tpk::mt::Matrix m_view = tpk::mt::kIdentityMatrix;
    float m_fieldOfView = 1.0f;
};
