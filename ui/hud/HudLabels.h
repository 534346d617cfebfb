#pragma once
// The HUD's label helpers: the rectangles of the labels one widget has
// placed in a frame (so that the next keeps clear of them), the name a
// player's label shows, the seat label of a soldier in a vehicle, and
// integer text.
//
// Threads: HudLabelRects belongs to one widget and is used in its Draw
// (render thread); the label lookups read soldiers, the game data and the
// text tables, so they run on the main thread (a widget's OnUpdate).
// Rectangles in viewport pixels.
#include <cstdint>
#include <string>
#include <vector>

#include "base/handles/SmartPtr.h"

namespace xgs::game {
class SceneObject;
}

class HudLabelRects {
public:
    struct Rect {
        float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    };
    static constexpr size_t kReserved = 16;

    HudLabelRects() { m_rects.reserve(kReserved); }
    void Clear() { m_rects.clear(); }
    void Add(const Rect& rect) { m_rects.push_back(rect); }
    const std::vector<Rect>& Rects() const { return m_rects; }

    // Moves `rect` until its centre lies strictly inside none of the listed
    // rectangles: each time it does, by 1.5 times that rectangle's height,
    // down when the rectangle started above the middle of a window
    // `windowHeight` high, else up, and the scan starts again. The caller
    // appends the result. The moves go one way and are longer than the
    // rectangle that caused them, so each listed rectangle moves it at most
    // once; the walk stops after that many moves whatever the numbers.
    void AvoidOverlap(Rect& rect, float windowHeight) const;

private:
    std::vector<Rect> m_rects;
};

// The label of a player's soldier: slot and soldier class -1 and the name
// untouched when the soldier is gone. Offline: slot = the soldier's local
// player, name = the game data's nickname for player 0 and the text
// "Online_PlayerTag_2P" for player 1, class = the class that player chose.
// Online: slot and name of the soldier's room member as the online layer
// published them; the class is not known here (-1).
void GetPlayerLabel(tpk::ut::WeakPtr<xgs::game::SceneObject> soldier, int32_t& slot, int32_t& soldierClass,
                    std::u16string& name);

// The seat label of `speaker` as `viewer` sees it: walking the speaker's
// vehicle's seats, empty ones skipped unless their flags hold 0x08, the
// count of the seats before the speaker's that the viewer does not hold;
// the seat's text goes to seatName. -1 when either soldier is gone, the
// speaker rides nothing or holds no seat.
int32_t GetVehicleSeatLabel(tpk::ut::WeakPtr<xgs::game::SceneObject> speaker,
                            tpk::ut::WeakPtr<xgs::game::SceneObject> viewer, std::u16string& seatName);

// "%d" of the value.
std::u16string IntToWString(int32_t value);
