#pragma once
// Reading scene data files. The limits are checked before the work they guard, so a hostile
// file costs at most a bounded read and never overflows the stack of the recursive code that
// later walks the document (the builder, nlohmann's copies):
//   - a file of at most kMaxJsonFileBytes;
//   - arrays and objects nested at most kMaxJsonDepth deep.
// Problems go to `errors` as "FILE: /json/path: message", like every scene data problem.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

inline constexpr std::size_t kMaxJsonFileBytes = 16u << 20;
inline constexpr std::size_t kMaxJsonDepth = 200;

std::optional<nlohmann::json> ParseJsonText(std::string_view text, const std::string& file,
                                            std::vector<std::string>& errors);
std::optional<nlohmann::json> ReadJsonFile(const std::filesystem::path& file, std::vector<std::string>& errors);
// The same for a file shipped with the game (a scene, a template), read as an asset
// (sys::ReadAsset), so that it can live inside an app package.
std::optional<nlohmann::json> ReadJsonAsset(const std::filesystem::path& file, std::vector<std::string>& errors);

}  // namespace platform
