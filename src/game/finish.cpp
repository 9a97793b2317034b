/*
 * Answers a car entering the trigger by opening the finish window and cutting the car's engine;
 * whatever has no vehicle controller is ignored.
 */
#include "game/finish.h"

#include "platform/base/log.h"
#include "platform/runtime/engine.h"
#include "platform/physics/components/collider.h"
#include "platform/physics/components/rigidbody.h"
#include "platform/vehicle/vehicle_controller.h"

namespace Kelvaro::Game {

void Finish::Reflect(platform::TypeBuilder<Finish>& type) { type.Field("_finishWindow", &Finish::_finishWindow); }

void Finish::OnTriggerEnter(platform::Collider& other) {
    // The car's colliders sit on its body and its children; the controller is on the body.
    const platform::Rigidbody* body = other.attachedRigidbody();
    platform::GameObject& entering = body ? body->gameObject() : other.gameObject();
    auto* car = entering.GetComponent<platform::vehicle::VehicleController>();
    if (!car) return;
    if (platform::GameObject* window = _finishWindow.get()) window->SetActive(true);
    else engine().log().Warning(gameObject().Path() + ": Finish has no finish window to open");
    // Runs with or without a window: a scene that leaves the reference empty gets a warning, and
    // the car still loses its power.
    car->enginePower = 0.0f;
}

}  // namespace Kelvaro::Game
