/*
 * Adds the template's component types to the given registry, including ParkingTouchSensor, which
 * ParkingLogic attaches from code.
 */
#include "platform/vehicle/vehicle.h"

namespace platform::vehicle {

void RegisterVehicleComponents(ComponentRegistry& registry) {
    registry.Add<VehicleController>();
    registry.Add<CameraManager>();
    registry.Add<EngineSound>();
    registry.Add<ColorLoader>();
    registry.Add<ParkingLogic>();
    registry.Add<ParkingTouchSensor>();
    registry.Add<SettingsMenu>();
    registry.Add<ControlSelection>();
}

}  // namespace platform::vehicle
