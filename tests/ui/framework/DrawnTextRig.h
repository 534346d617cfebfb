#pragma once
// The tests' eye on where text lands: every string a font draws, with its
// glyph quads in pixels of the render target, who drew it (the UI object
// whose queued Draw ran) and that object's frame rectangle on the target,
// and the picture the viewport covers. Overflows() lists every glyph that
// lies outside the frame of the object that drew it or outside the
// picture: text cut off by a clip, running off a box or off the screen.
// The tap is the process's one font tap: one rig at a time, made and
// dropped on the main thread while nothing draws; the records are taken
// after the frame's draws (the device idle).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/text/Utf.h"
#include "graphics/device/Device.h"
#include "graphics/font/Font.h"
#include "ui/framework/FrameBase.h"
#include "ui/framework/SystemCore.h"

namespace drawntext {

// left, top, right, bottom in target pixels (y down).
struct Box {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    bool Holds(const Box& inner, float slack) const {
        return inner.left >= left - slack && inner.top >= top - slack && inner.right <= right + slack &&
               inner.bottom <= bottom + slack;
    }
};

struct Drawn {
    std::u16string text;
    std::vector<Box> glyphs;
    const void* drawer = nullptr;  // identity only: the object may be gone
    std::string drawerType;        // its type's (mangled) name, empty without a drawer
    bool hasFrame = false;
    Box frame;   // the drawer's rectangle through its own camera
    Box screen;  // the picture: the target less its letterbox bars
    std::string Describe() const {
        return drawerType + " \"" + tpk::text::Utf16ToUtf8(text) + "\"";
    }
};

// The target pixel of a point of a space (row vectors through the three
// matrices, the divide and the viewport {x, y, width, height}); false
// behind the camera.
inline bool ToTarget(const float* const matrices[3], const float viewport[4], float x, float y, float z, float out[2]) {
    float v[4] = {x, y, z, 1.0f};
    for (int m = 0; m < 3; ++m) {
        float r[4];
        for (int c = 0; c < 4; ++c)
            r[c] = v[0] * matrices[m][c] + v[1] * matrices[m][4 + c] + v[2] * matrices[m][8 + c] + v[3] * matrices[m][12 + c];
        std::copy(r, r + 4, v);
    }
    if (!(v[3] > 1e-6f)) return false;
    out[0] = viewport[0] + (v[0] / v[3] + 1.0f) * 0.5f * viewport[2];
    out[1] = viewport[1] + (1.0f - v[1] / v[3]) * 0.5f * viewport[3];
    return true;
}

// A frame's rectangle, (0, 0) to (width, height) of its own space, through
// its own camera onto the viewport; false when a corner is behind it.
inline bool FrameBox(const ui::FrameBase& frame, const float viewport[4], Box& box) {
    const tpk::mt::Matrix view = frame.GetViewMatrix();
    const tpk::mt::Matrix projection = frame.GetProjection();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float* const matrices[3] = {identity, &view.m[0][0], &projection.m[0][0]};
    const auto w = static_cast<float>(frame.GetRect()->width);
    const auto h = static_cast<float>(frame.GetRect()->height);
    const float corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    box = {1e30f, 1e30f, -1e30f, -1e30f};
    for (const auto& corner : corners) {
        float at[2];
        if (!ToTarget(matrices, viewport, corner[0], corner[1], 0.0f, at)) return false;
        box = {std::min(box.left, at[0]), std::min(box.top, at[1]), std::max(box.right, at[0]),
               std::max(box.bottom, at[1])};
    }
    return true;
}

class Tap {
public:
    Tap() { xgl::Font::SetDrawTap(&OnDrawn, this); }
    ~Tap() { xgl::Font::SetDrawTap(nullptr, nullptr); }
    Tap(const Tap&) = delete;
    Tap& operator=(const Tap&) = delete;

    void Clear() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_drawn.clear();
    }
    std::vector<Drawn> Records() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_drawn;
    }
    // The records of strings that contain `part`.
    std::vector<Drawn> Containing(const std::u16string& part) {
        std::vector<Drawn> found;
        for (const Drawn& d : Records())
            if (d.text.find(part) != std::u16string::npos) found.push_back(d);
        return found;
    }

private:
    static void OnDrawn(void* user, const xgl::Font::DrawnText& drawn) {
        Drawn record;
        record.text = drawn.text ? drawn.text : u"";
        for (uint32_t i = 0; i < drawn.count; ++i)
            record.glyphs.push_back({drawn.quads[i][0], drawn.quads[i][1], drawn.quads[i][2], drawn.quads[i][3]});
        // The picture: the back buffer less its letterbox bars, whatever
        // viewport the drawer chose.
        const xgl::gs::Device& device = xgl::gs::Device::Get();
        if (device.IsCreated() && device.GetWidth() > 0) {
            const auto left = static_cast<float>(device.GetLetterboxLeft());
            const auto top = static_cast<float>(device.GetLetterboxTop());
            record.screen = {left, top, static_cast<float>(device.GetWidth()) - left,
                             static_cast<float>(device.GetHeight()) - top};
        } else {
            record.screen = {drawn.viewport[0], drawn.viewport[1], drawn.viewport[0] + drawn.viewport[2],
                             drawn.viewport[1] + drawn.viewport[3]};
        }
        const xgs::ui::Object* object = xgs::ui::SystemCore::DrawingObject();
        record.drawer = object;
        if (object) record.drawerType = typeid(*object).name();
        // The frame's own camera, as its Draw opens the font's bracket with
        // it.
        if (const auto* frame = dynamic_cast<const ui::FrameBase*>(object))
            record.hasFrame = FrameBox(*frame, drawn.viewport, record.frame);
        auto* self = static_cast<Tap*>(user);
        std::lock_guard<std::mutex> lock(self->m_lock);
        self->m_drawn.push_back(std::move(record));
    }

    std::mutex m_lock;
    std::vector<Drawn> m_drawn;
};

inline std::string Format(const Box& b) {
    char line[96];
    std::snprintf(line, sizeof line, "(%.0f, %.0f)-(%.0f, %.0f)", static_cast<double>(b.left),
                  static_cast<double>(b.top), static_cast<double>(b.right), static_cast<double>(b.bottom));
    return line;
}

// One line per string with a glyph outside its drawer's frame or outside
// the picture; `slack` pixels are forgiven (a glyph's cell reaches a little
// past its ink, an outline past the cell). Drawers whose type name contains
// one of `scrolled` are scrolled views, whose rows and columns pass under
// their frame's edges by design: only the picture holds them.
inline std::vector<std::string> Overflows(const std::vector<Drawn>& records,
                                          const std::vector<std::string>& scrolled = {}, float slack = 2.0f) {
    std::vector<std::string> out;
    for (const Drawn& d : records) {
        bool scrolls = false;
        for (const std::string& name : scrolled) scrolls = scrolls || d.drawerType.find(name) != std::string::npos;
        for (const Box& g : d.glyphs) {
            std::string where;
            if (!d.screen.Holds(g, slack)) where = "off the picture " + Format(d.screen);
            else if (d.hasFrame && !scrolls && !d.frame.Holds(g, slack)) where = "outside its frame " + Format(d.frame);
            if (where.empty()) continue;
            out.push_back(d.Describe() + ": a glyph at " + Format(g) + " " + where);
            break;
        }
    }
    return out;
}

// The lines of a text that a box drew (its drawer's strings with glyphs
// that are pieces of the text), top to bottom, checked as wrapped text
// reads: with more than one line the widest reaches past `fill` of the
// frame's width (a box that wraps at half its width fails), and the two
// closest lines start at most `pitch` line heights apart (doubled spacing
// fails). One message per broken rule.
inline std::vector<std::string> WrapFaults(const std::vector<Drawn>& records, const void* box,
                                           const std::u16string& text, float fill = 0.6f, float pitch = 1.6f) {
    std::vector<Box> lines;
    Box frame;
    for (const Drawn& d : records) {
        if (d.drawer != box || d.glyphs.empty() || text.find(d.text) == std::u16string::npos) continue;
        Box line = d.glyphs.front();
        for (const Box& g : d.glyphs)
            line = {std::min(line.left, g.left), std::min(line.top, g.top), std::max(line.right, g.right),
                    std::max(line.bottom, g.bottom)};
        lines.push_back(line);
        frame = d.frame;
    }
    std::vector<std::string> out;
    if (lines.size() < 2) return out;
    std::sort(lines.begin(), lines.end(), [](const Box& a, const Box& b) { return a.top < b.top; });
    // The strings of two drawn frames repeat: one line per top.
    lines.erase(std::unique(lines.begin(), lines.end(),
                            [](const Box& a, const Box& b) { return std::abs(a.top - b.top) < 0.5f; }),
                lines.end());
    if (lines.size() < 2) return out;
    float widest = 0.0f, height = 0.0f;
    for (const Box& l : lines) {
        widest = std::max(widest, l.right - frame.left);
        height = std::max(height, l.bottom - l.top);
    }
    const float width = frame.right - frame.left;
    if (widest < fill * width)
        out.push_back("the lines end by " + std::to_string(static_cast<int>(widest)) + " of the box's " +
                      std::to_string(static_cast<int>(width)));
    // The closest two lines: a blank line between paragraphs widens one
    // gap, doubled spacing every gap.
    float closest = 1e30f;
    for (size_t i = 1; i < lines.size(); ++i) closest = std::min(closest, lines[i].top - lines[i - 1].top);
    if (closest > pitch * height)
        out.push_back("the lines start " + std::to_string(static_cast<int>(closest)) + " apart, a line is " +
                      std::to_string(static_cast<int>(height)) + " high");
    return out;
}

}  // namespace drawntext
