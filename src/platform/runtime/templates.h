#pragma once
// Object templates: JSON files under assets/templates/, named by their path
// without extension ("Prefabs/Cars/Hatchback"). Each holds one object tree that
// the engine instantiates on request.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

class ComponentRegistry;
class Engine;

// A template may declare parameters with their defaults, {"parameters": {"size": [1, 1, 1]},
// "object": {...}}, so that what differs between its instances is said once where each is
// placed ({"template": ..., "parameters": {"size": [4, 3, 6]}}). Inside the object,
// {"parameter": "size"} stands for the value, and a number or a list of numbers may be
// derived from it, entry by entry: {"parameter": "size", "of": [0, 2], "scale": [0.5, 0.5],
// "offset": [0, 0.4]} picks entries 0 and 2, multiplies them by the scale and adds the offset.
class ObjectTemplate {
public:
    // A template without parameters.
    ObjectTemplate(std::string name, std::filesystem::path file, nlohmann::json root)
        : _name(std::move(name)), _file(std::move(file)), _source(root), _root(std::move(root)) {}

    // Reports each problem as (JSON path in the file, message).
    using Report = std::function<void(const std::string& path, const std::string& message)>;

    // Null when the file's parameters or their uses are wrong.
    static std::shared_ptr<const ObjectTemplate> Read(std::string name, std::filesystem::path file,
                                                      nlohmann::json document, const Report& report);

    const std::string& name() const { return _name; }
    const std::filesystem::path& file() const { return _file; }
    const nlohmann::json& root() const { return _root; }  // the object node, with the defaults
    // The object node with `values` (an object of parameter values) in place of the defaults;
    // null when a value names no parameter or is not of its default's kind (paths under
    // "/parameters").
    std::optional<nlohmann::json> Bind(const nlohmann::json& values, const Report& report) const;

private:
    std::string _name;
    std::filesystem::path _file;
    nlohmann::json _source;      // the object node as written, with its parameter uses
    nlohmann::json _parameters = nlohmann::json::object();  // name -> default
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
