/*
 * Translates between a settings row's level number and the volume stored under its key, in both
 * directions.
 */
#include "menu/volume_setting.h"

#include <algorithm>
#include <iterator>

#include "platform/audio/audio_device.h"
#include "platform/prefs/preference_store.h"

namespace Kelvaro::Menu {

void VolumeSetting::Reflect(platform::TypeBuilder<VolumeSetting>& type) {
    type.Field("_key", &VolumeSetting::_key).Operation("SetLevel", &VolumeSetting::SetLevel);
}

void VolumeSetting::SetLevel(int level) {
    const int last = static_cast<int>(std::size(kLevels)) - 1;
    // Levels out of range are clamped: 7 stores 1.0 and -1 stores 0.0.
    engine().prefs().SetFloat(_key, kLevels[std::clamp(level, 0, last)]);
}

int VolumeSetting::StoredValue() {
    const float volume = platform::audio::StoredVolume(engine().prefs(), _key);
    int nearest = 0;
    // A stored 0.6 lies 0.25 from level 1 and 0.05 from level 2, so it reads as 2.
    for (int i = 1; i < static_cast<int>(std::size(kLevels)); ++i)
        if (std::abs(kLevels[i] - volume) < std::abs(kLevels[nearest] - volume)) nearest = i;
    return nearest;
}

}  // namespace Kelvaro::Menu
