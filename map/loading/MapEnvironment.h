#pragma once
// The map's lighting and atmosphere record. Made with its defaults when no
// map is loaded; the synchronous load phase builds a loaded one. Read by the
// renderer and the map manager's per-frame hand-off through a strong handle
// (MapMgr::GetEnvironment); main thread.
namespace map {

class MapEnvironment {
public:
    MapEnvironment() = default;

    // Strength that the wind oscillator's sine is multiplied by.
    float wind = 0.3f;
};

}  // namespace map
