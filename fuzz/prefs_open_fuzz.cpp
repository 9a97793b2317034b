// The preference store's open-and-read path: the bytes are the store file as found on the
// device. It is opened (and moved aside when broken), read in full, written once, reopened.
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Game& game = fuzz::TheGame();
    const std::filesystem::path folder = fuzz::ScratchFolder("store");
    const std::filesystem::path file = folder / "prefs.db";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    {
        platform::PreferenceStore store = platform::PreferenceStore::Open(file, game.log);
        for (const auto& entry : store.Entries()) {
            (void)store.GetInt(entry.key);
            (void)store.GetFloat(entry.key);
            (void)store.GetString(entry.key);
        }
        store.SetInt("CarIndex", 1);
    }
    (void)platform::PreferenceStore::Open(file, game.log).Entries();
    game.quiet.str("");
    return 0;
}
