// kelvaro-bake-glyphs OUT_DIR FONT...: bakes each font's glyph atlas into OUT_DIR as the game
// reads it back, so that the build ships the bake and no first launch pays for it. Bakes
// already in OUT_DIR are replaced, so a changed font or bake leaves no stale file behind.
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/render/font.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc < 3) {
        std::cerr << "usage: kelvaro-bake-glyphs OUT_DIR FONT...\n";
        return 2;
    }
    const fs::path out = argv[1];
    std::error_code ec;
    fs::create_directories(out, ec);
    for (const auto& entry : fs::directory_iterator(out, ec))
        if (entry.path().extension() == ".bin" && entry.path().filename().string().starts_with("font-"))
            fs::remove(entry.path(), ec);
    for (int i = 2; i < argc; ++i) {
        std::string error;
        if (!platform::render::Font::Load(argv[i], error, {.cache = out})) {
            std::cerr << "kelvaro-bake-glyphs: " << error << "\n";
            return 1;
        }
    }
    int written = 0;
    for (const auto& entry : fs::directory_iterator(out, ec))
        written += entry.path().extension() == ".bin" && entry.path().filename().string().starts_with("font-");
    if (written != argc - 2) {
        std::cerr << "kelvaro-bake-glyphs: could not write the baked glyphs into " << out << "\n";
        return 1;
    }
    return 0;
}
