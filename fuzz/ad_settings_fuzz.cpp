// The ad settings and their creatives as the game reads them from the assets (or
// --ad-settings): the bytes up to the first zero are the settings file, the rest its
// creatives.json. Whatever they hold, ads come out on with checked values or off with a warning.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "fuzz_support.h"
#include "platform/ads/ad_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Game& game = fuzz::TheGame();
    const std::filesystem::path folder = fuzz::ScratchFolder("ads");
    const std::uint8_t* split = std::find(data, data + size, std::uint8_t{0});
    const auto write = [](const std::filesystem::path& file, const std::uint8_t* from, const std::uint8_t* to) {
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(from), to - from);
    };
    write(folder / "settings.json", data, split);
    write(folder / "creatives.json", split == data + size ? split : split + 1, data + size);
    (void)platform::ads::LoadAdSettings(folder / "settings.json", nullptr, game.log);
    game.quiet.str("");
    return 0;
}
