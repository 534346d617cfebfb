#pragma once
// The armour bars over the heads of the soldier's formation: every
// follower, and their followers in turn, gets a 60 x 4 pixel bar on a
// 62 x 6 half-black back 2.0 units above its position, coloured by the
// quarter its armour is in (red, yellow, light blue, light blue). The bars
// go level by level: a leader's followers, then the followers of each of
// them in the same order, and so on down. Nothing shows when the first
// value of the soldier's "soldier_config" is not above 0, nor for a
// follower behind the camera or outside its view.
//
// Threads as every HUD widget (HudBase.h): OnUpdate walks the formation on
// the main thread and keeps each member's point and armour; Draw projects
// them through the owning camera on the render thread. Draw mode 1 (pixels
// of the viewport). The walk is bounded (depth and count), so a formation
// that loops cannot hold it.
#include <algorithm>
#include <cstdint>
#include <list>
#include <vector>

#include "ui/hud/HudBase.h"

class GameObjectBase;

class HudPlayer_FollowerDurability : public HudBase {
public:
    static constexpr float kHeadLift = 2.0f;
    static constexpr float kBarWidth = 60.0f;
    static constexpr int32_t kMaxDepth = 8;     // levels below the soldier
    static constexpr size_t kMaxMembers = 64;  // bars at most
    static const float kBackColour[4];
    static const float kQuarterColours[4][4];

    struct InitParam : HudSoldierInitParam {};

    struct Member {
        tpk::mt::Vector head{0.0f, 0.0f, 0.0f, 1.0f};  // the position raised by kHeadLift
        float ratio = 0.0f;                              // durability / maximum, 0 when undefined
    };
    struct Reading {
        bool alive = false;
        bool shown = false;  // "soldier_config"[0] above 0
        std::vector<Member> members;
    };
    static Reading Read(const SoldierBase* soldier);

    // The formation below `leader` in drawing order: its followers, then
    // each one's own followers the same way; at most kMaxDepth levels and
    // kMaxMembers members; a member met twice (the leader too) is left out.
    template <class T, class FollowersOf>
    static void Order(T* leader, FollowersOf followersOf, std::vector<T*>& out) {
        std::vector<T*> seen{leader};
        OrderLevel(followersOf(leader), followersOf, out, seen, 0);
    }

    // The bar of an armour ratio: its length in pixels and quarter colour.
    static float BarLength(float ratio);
    static const float (&BarColour(float ratio))[4];

    // One drawn bar of the last frame (tests, the debug view): its centre in
    // viewport pixels, length and quarter.
    struct Drawn {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        float length = 0.0f;
        int32_t quarter = 0;
    };

    explicit HudPlayer_FollowerDurability(const InitParam& param);

    void OnUpdate(const xgs::game::UpdateContext& context) override;
    void Step(const Reading& reading) { m_reading = reading; }
    void Draw(xgs::game::OverlayContext& context, const HudViewport& viewport) override;
    // Draw's work with the camera's view and projection given.
    void DrawOn(xgl::gs::Context& context, const HudViewport& viewport, const tpk::mt::Matrix& view,
                const tpk::mt::Matrix& projection);

    const std::vector<Drawn>& GetDrawRecord() const { return m_record; }

private:
    template <class T, class FollowersOf>
    static void OrderLevel(const std::list<T*>& level, FollowersOf followersOf, std::vector<T*>& out,
                           std::vector<T*>& seen, int32_t depth) {
        if (depth >= kMaxDepth) return;
        const size_t first = out.size();
        for (T* member : level) {
            if (!member || out.size() >= kMaxMembers) continue;
            if (std::find(seen.begin(), seen.end(), member) != seen.end()) continue;
            seen.push_back(member);
            out.push_back(member);
        }
        const size_t last = out.size();
        for (size_t i = first; i < last; ++i) OrderLevel(followersOf(out[i]), followersOf, out, seen, depth + 1);
    }

    HudSoldierLink m_soldier;
    Reading m_reading;
    std::vector<Drawn> m_record;
};
