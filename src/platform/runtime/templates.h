#pragma once
// Object templates: JSON files under assets/templates/, named by their path
// without extension ("Prefabs/Cars/Hatchback"). Each holds one object tree that
// the engine instantiates on request.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

class ComponentRegistry;
class Engine;

class ObjectTemplate {
public:
    ObjectTemplate(std::string name, std::filesystem::path file, nlohmann::json root)
        : _name(std::move(name)), _file(std::move(file)), _root(std::move(root)) {}
    const std::string& name() const { return _name; }
    const std::filesystem::path& file() const { return _file; }
    const nlohmann::json& root() const { return _root; }  // the object node

private:
    std::string _name;
    std::filesystem::path _file;
    nlohmann::json _root;
};

using TemplateRef = std::shared_ptr<const ObjectTemplate>;

// Loads each template once, checks it by building it once, and caches it.
// Thread-safe: background scene loads resolve templates too.
class TemplateLibrary {
public:
    TemplateLibrary(Engine& engine, std::filesystem::path folder) : _engine(&engine), _folder(std::move(folder)) {}

    // Null, with the problems appended to `errors`, when the file is missing or wrong.
    TemplateRef Get(const std::string& name, std::vector<std::string>& errors);
    // Every template under a folder ("Prefabs/Cars"), ordered by name; wrong files are skipped
    // with their problems appended to `errors`.
    std::vector<TemplateRef> LoadAll(const std::string& folder, std::vector<std::string>& errors);
    const std::filesystem::path& folder() const { return _folder; }
    // Whether `name` is a safe template name whose file exists.
    bool Exists(std::string_view name) const;
    // Letters, digits, '/', '_', '-' and spaces, not starting with '/', no "..".
    static bool ValidName(std::string_view name);

private:
    Engine* _engine;
    std::filesystem::path _folder;
    std::recursive_mutex _mutex;
    std::map<std::string, TemplateRef, std::less<>> _cache;
    std::set<std::string, std::less<>> _loading;  // to refuse templates that contain themselves
};

}  // namespace platform
