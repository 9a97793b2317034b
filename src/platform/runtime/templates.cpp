/*
 * Loads object templates from JSON files, checks each by a trial build and caches those that pass.
 * The trial build may call Get again for templates placed inside, on the same thread and under the
 * same lock, which is why the mutex is recursive. Failures are not cached, so a later request
 * reads the file again.
 */
#include "platform/runtime/templates.h"

#include <algorithm>

#include "platform/runtime/engine.h"
#include "platform/runtime/json_file.h"
#include "platform/runtime/scene_builder.h"

namespace platform {
// Template names come from scene data; keep them inside the templates folder.
bool TemplateLibrary::ValidName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' || c == ' ';
    });
}

bool TemplateLibrary::Exists(std::string_view name) const {
    // With an error code the query does not throw on a file system error; the file then counts as
    // absent.
    std::error_code error;
    return ValidName(name) && std::filesystem::is_regular_file(_folder / (std::string(name) + ".json"), error);
}

TemplateRef TemplateLibrary::Get(const std::string& name, std::vector<std::string>& errors) {
    std::lock_guard lock(_mutex);
    if (auto it = _cache.find(name); it != _cache.end()) return it->second;
    const std::filesystem::path file = _folder / (name + ".json");
    if (!ValidName(name)) {
        errors.push_back(file.string() + ": /: not a template name: " + name);
        return nullptr;
    }
    // If A places B and B places A, loading A builds A, which loads B, which asks for A again and
    // stops here. The new message makes B fail, and then A.
    if (_loading.contains(name)) {
        errors.push_back(file.string() + ": /object: the template contains itself");
        return nullptr;
    }
    if (!std::filesystem::exists(file)) {
        errors.push_back(file.string() + ": /: no such template file");
        return nullptr;
    }
    std::optional<nlohmann::json> doc = ReadJsonFile(file, errors);
    if (!doc) return nullptr;
    if (!doc->is_object() || !doc->contains("object") || !(*doc)["object"].is_object()) {
        errors.push_back(file.string() + ": /: a template file holds {\"object\": {...}}");
        return nullptr;
    }
    auto result = std::make_shared<const ObjectTemplate>(name, file, std::move((*doc)["object"]));

    // Build it once, with no lifecycle, to find every problem before it is used.
    _loading.insert(name);
    // The list may already hold messages from earlier work, so only growth during this build
    // counts as failure.
    const std::size_t before = errors.size();
    {
        Scene scratch(*_engine, "template check", -1);
        BuildObjects({result->root(), file.string(), "/object", scratch, nullptr}, _engine->registry(), *this, errors);
    }
    _loading.erase(name);
    if (errors.size() != before) return nullptr;
    _cache.emplace(name, result);
    return result;
}

std::vector<TemplateRef> TemplateLibrary::LoadAll(const std::string& folder, std::vector<std::string>& errors) {
    std::vector<std::string> names;
    std::error_code ec;
    const std::filesystem::path root = _folder / folder;
    // Subfolders are not entered, and a folder that cannot be opened gives an empty result without
    // a message. Directory order is unspecified, hence the sort.
    for (const auto& entry : std::filesystem::directory_iterator(root, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            names.push_back(folder + "/" + entry.path().stem().string());
    std::sort(names.begin(), names.end());
    std::vector<TemplateRef> found;
    for (const std::string& name : names)
        if (TemplateRef t = Get(name, errors)) found.push_back(std::move(t));
    return found;
}

}  // namespace platform
