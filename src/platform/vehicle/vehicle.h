#pragma once
// The car-game template, in namespace platform::vehicle, registered under plain names:
//   - VehicleController: the raycast car, its Move, engine power and speed (vehicle_controller.h);
//   - CameraManager: the car's cameras and NextCamera (camera_manager.h);
//   - EngineSound: the engine's hum (engine_sound.h);
//   - ColorLoader: the car's stored paint (color_loader.h);
//   - ParkingLogic and its ParkingTouchSensor: a career level's rules and results (parking_logic.h);
//   - SettingsMenu and ControlSelection: the stored switches (settings.h);
//   - the preference keys it shares with the game (template_keys.h).
// It runs on the physics components (platform/physics/components/components.h).
#include "platform/vehicle/camera_manager.h"
#include "platform/vehicle/color_loader.h"
#include "platform/vehicle/engine_sound.h"
#include "platform/vehicle/parking_logic.h"
#include "platform/vehicle/settings.h"
#include "platform/vehicle/template_keys.h"
#include "platform/vehicle/vehicle_controller.h"

namespace platform::vehicle {

void RegisterVehicleComponents(ComponentRegistry& registry);

}  // namespace platform::vehicle
