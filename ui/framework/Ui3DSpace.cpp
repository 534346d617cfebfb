/*
 * Computes the perspective from the live screen size; width and height become floats first,
 * because 1920 / 1080 in integers is 1.
 */
#include "ui/framework/Ui3DSpace.h"

tpk::mt::Matrix Ui3DSpace::GetProjection() const {
    const ui::ScreenSize size = ui::GetScreenSize();
    tpk::mt::Matrix projection;
    tpk::mt::Matrix::PerspectiveFov(projection, m_fieldOfView,
                                    static_cast<float>(size.width) / static_cast<float>(size.height), 0.01f, 4000.0f);
    return projection;
}
