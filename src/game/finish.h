#pragma once
// The finish of a career level: a trigger volume over the bay that opens the finish window and
// cuts the engine of the car that drives into it.
//
//   {"name": "Finish", "active": false, "position": [0, 0, 12], "components": [
//      {"type": "BoxCollider", "isTrigger": true, "size": [3, 2, 6], "center": [0, 1, 0]},
//      {"type": "Kelvaro::Game::Finish", "_finishWindow": "/Canvas/LevelFinished"}]}
//
// The volume stays inactive while the level is played: the level's parking logic activates it
// (its `finishTrigger`) once the car has stood in the bay and the win, stars and time are stored.
// The car is inside it then, so the window opens on the next physics step. Were the volume live
// from the start, merely rolling into the bay would show the window and kill the engine before
// the car had stopped, and a car that then came to rest across a line could never win.
#include <string_view>

#include "platform/runtime/registry.h"

namespace Kelvaro::Game {

class Finish : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::Finish";
    static void Reflect(platform::TypeBuilder<Finish>& type);

    void OnTriggerEnter(platform::Collider& other) override;

private:
    platform::Ref<platform::GameObject> _finishWindow;
};

}  // namespace Kelvaro::Game
