/*
 * Turns template files into checked object trees and fills parameter values into them. Get reads a
 * file, Read splits it into defaults and the object node, and a Binder walks that node, copying it
 * and replacing each parameter use. The tree made with the defaults is then built once in a
 * scratch scene, and only a template that adds no error enters the cache. For an instance with its
 * own values, Bind checks them against the defaults and runs a new Binder over the unbound source.
 */
#include "platform/runtime/templates.h"

#include <algorithm>
#include <array>

#include "platform/runtime/engine.h"
#include "platform/runtime/json_file.h"
#include "platform/runtime/scene_builder.h"
#include "platform/system/system.h"

namespace platform {
namespace {
using Json = nlohmann::json;

// Same kind as the default: a number for a number, a list of as many entries of the same kinds.
bool SameKind(const Json& value, const Json& model) {
    // Integer and fractional numbers are interchangeable here, although the JSON library gives
    // them different types.
    if (model.is_number()) return value.is_number();
    if (model.is_array()) {
        // The length is part of the kind: a default of [1, 1, 1] accepts [4, 3, 6] but refuses [4,
        // 3].
        if (!value.is_array() || value.size() != model.size()) return false;
        for (std::size_t i = 0; i < value.size(); ++i)
            if (!SameKind(value[i], model[i])) return false;
        return true;
    }
    // Objects match on type alone; their keys and contents are not compared.
    return value.type() == model.type();
}

bool Numbers(const Json& value) {
    return value.is_number() ||
           (value.is_array() && std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_number(); }));
}

// Values in a bound tree at most: a large value used many times must not fill the memory.
constexpr std::size_t kMaxBoundValues = std::size_t{1} << 20;

// Counts the node itself and everything nested in it, so [1, 1, 1] counts as 4.
std::size_t CountValues(const Json& node) {
    std::size_t n = 1;
    if (node.is_structured())
        for (const Json& child : node) n += CountValues(child);
    return n;
}

// Serves one walk over one tree. It keeps references to the values and the report function, so
// both must outlive it. After a failure the results are only placeholders, and the caller must
// test `ok` before using them.
class Binder {
public:
    Binder(const Json& values, const ObjectTemplate::Report& report) : _values(values), _report(report) {}
    bool ok = true;

    Json Bind(const Json& node, const std::string& path) {
        // After the first failure the rest of the walk yields null, so one walk reports at most
        // one problem.
        if (!ok) return nullptr;
        if (++_made > kMaxBoundValues) return Fail(path, "the parameters make the template too large");
        // Must come before the plain object case, since a use is itself an object. The value put
        // in is not walked again, so a "parameter" key inside a value stays as it is.
        if (node.is_object() && node.contains("parameter")) return Use(node, path);
        if (node.is_object()) {
            Json out = Json::object();
            for (const auto& [key, value] : node.items()) out[key] = Bind(value, path + "/" + key);
            return out;
        }
        if (node.is_array()) {
            Json out = Json::array();
            for (std::size_t i = 0; i < node.size(); ++i) out.push_back(Bind(node[i], path + "/" + std::to_string(i)));
            return out;
        }
        return node;
    }

private:
    Json Fail(const std::string& path, const std::string& message) {
        ok = false;
        _report(path, message);
        return nullptr;
    }

    Json Use(const Json& use, const std::string& path) {
        for (const auto& [key, value] : use.items())
            if (key != "parameter" && key != "of" && key != "scale" && key != "offset")
                return Fail(path + "/" + key, "unknown key of a parameter use");
        const Json& name = use["parameter"];
        if (!name.is_string() || !_values.contains(name.get<std::string>()))
            return Fail(path + "/parameter", "names no parameter of this template");
        Json value = _values[name.get<std::string>()];
        // The whole value is counted, even if "of" then picks a few entries. A list of 1000
        // numbers costs 1001 here plus 1 for the use node, so 1046 uses fit under the limit and
        // the next one fails.
        _made += CountValues(value);
        if (_made > kMaxBoundValues) return Fail(path, "the parameters make the template too large");
        if (use.contains("of")) {
            const Json& of = use["of"];
            if (!value.is_array() || !Numbers(value) || !of.is_array())
                return Fail(path + "/of", "picks entries of a list of numbers by their indices");
            Json picked = Json::array();
            for (const Json& index : of) {
                // The parser stores non-negative integers as unsigned, so -1 and 1.0 are both
                // refused. Indices may repeat or change order: [2, 0, 0] on [4, 3, 6] picks [6, 4,
                // 4].
                if (!index.is_number_unsigned() || index.get<std::size_t>() >= value.size())
                    return Fail(path + "/of", "not an index of the parameter's list");
                picked.push_back(value[index.get<std::size_t>()]);
            }
            value = std::move(picked);
        }
        // Without arithmetic the value keeps its JSON type; past this point every number becomes a
        // double.
        if (!use.contains("scale") && !use.contains("offset")) return value;
        const Json scale = use.value("scale", Json(1.0));
        const Json offset = use.value("offset", Json(0.0));
        if (!Numbers(value) || !Numbers(scale) || !Numbers(offset))
            return Fail(path, "scale and offset work on numbers");
        std::size_t size = 0;
        // Lists must agree in length, while a plain number applies to every entry. Value 2 with
        // scale [1, 3] gives [2, 6].
        for (const Json* list : std::array<const Json*, 3>{&value, &scale, &offset})
            if (list->is_array()) {
                if (size != 0 && list->size() != size) return Fail(path, "the lists differ in length");
                size = list->size();
            }
        const auto at = [](const Json& v, std::size_t i) { return v.is_array() ? v[i].get<double>() : v.get<double>(); };
        if (size == 0) return at(value, 0) * at(scale, 0) + at(offset, 0);
        Json out = Json::array();
        // With size [4, 3, 6], "of" [0, 2], scale [0.5, 0.5] and offset [0, 0.4], the picked [4,
        // 6] becomes [2, 3.4].
        for (std::size_t i = 0; i < size; ++i) out.push_back(at(value, i) * at(scale, i) + at(offset, i));
        return out;
    }

    const Json& _values;
    const ObjectTemplate::Report& _report;
    std::size_t _made = 0;
};
}  // namespace

std::shared_ptr<const ObjectTemplate> ObjectTemplate::Read(std::string name, std::filesystem::path file, Json document,
                                                           const Report& report) {
    Json parameters = Json::object();
    if (document.contains("parameters")) {
        parameters = std::move(document["parameters"]);
        if (!parameters.is_object()) {
            report("/parameters", "expected an object of parameters and their defaults");
            return nullptr;
        }
    }
    // The caller must have checked that "object" exists. The constructor's root is provisional and
    // is replaced below by the bound tree.
    auto result = std::make_shared<ObjectTemplate>(std::move(name), std::move(file), std::move(document["object"]));
    result->_parameters = std::move(parameters);
    Binder binder(result->_parameters, report);
    result->_root = binder.Bind(result->_source, "/object");
    if (!binder.ok) return nullptr;
    return result;
}

std::optional<Json> ObjectTemplate::Bind(const Json& values, const Report& report) const {
    if (!values.is_object()) {
        report("", "expected an object of parameter values");
        return std::nullopt;
    }
    // Starting from the defaults lets an instance give only the values that differ.
    Json bound = _parameters;
    bool ok = true;
    for (const auto& [key, value] : values.items()) {
        if (!_parameters.contains(key)) {
            report("/" + key, "no parameter " + key + " in template " + _name);
            ok = false;
        } else if (!SameKind(value, _parameters[key])) {
            report("/" + key, "expected a value of the kind of its default, " + _parameters[key].dump());
            ok = false;
        } else
            bound[key] = value;
    }
    // Waits until all values are checked, so several wrong ones are reported together.
    if (!ok) return std::nullopt;
    Binder binder(bound, report);
    // Binds the source, because the uses in the default tree have already been replaced.
    Json root = binder.Bind(_source, "/object");
    if (!binder.ok) return std::nullopt;
    return root;
}

// Template names come from scene data; keep them inside the templates folder.
bool TemplateLibrary::ValidName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' || c == ' ';
    });
}

bool TemplateLibrary::Exists(std::string_view name) const {
    // With an error code, a failing file system query gives false instead of throwing.
    std::error_code error;
    return ValidName(name) && std::filesystem::is_regular_file(_folder / (std::string(name) + ".json"), error);
}

TemplateRef TemplateLibrary::Get(const std::string& name, std::vector<std::string>& errors) {
    // Held through the whole load, so a name in `_loading` always belongs to this thread and means
    // a real cycle. The mutex is recursive because building a template that places another comes
    // back here.
    std::lock_guard lock(_mutex);
    // Failures are not cached: asking again reads the file again and repeats its problems.
    if (auto it = _cache.find(name); it != _cache.end()) return it->second;
    const std::filesystem::path file = _folder / (name + ".json");
    if (!ValidName(name)) {
        errors.push_back(file.string() + ": /: not a template name: " + name);
        return nullptr;
    }
    if (_loading.contains(name)) {
        errors.push_back(file.string() + ": /object: the template contains itself");
        return nullptr;
    }
    std::optional<nlohmann::json> doc = ReadJsonAsset(file, errors);
    if (!doc) return nullptr;
    if (!doc->is_object() || !doc->contains("object") || !(*doc)["object"].is_object()) {
        errors.push_back(file.string() + ": /: a template file holds {\"object\": {...}}");
        return nullptr;
    }
    for (const auto& [key, value] : doc->items())
        if (key != "object" && key != "parameters") {
            errors.push_back(file.string() + ": /" + key + ": unknown key");
            return nullptr;
        }
    const TemplateRef result = ObjectTemplate::Read(
        name, file, std::move(*doc),
        [&](const std::string& path, const std::string& message) { errors.push_back(file.string() + ": " + path + ": " + message); });
    if (!result) return nullptr;

    // Build it once, with no lifecycle, to find every problem before it is used.
    _loading.insert(name);
    // The list may already hold the caller's earlier problems, so only growth counts as failure.
    const std::size_t before = errors.size();
    {
        Scene scratch(*_engine, "template check", -1);
        BuildObjects({result->root(), file.string(), "/object", scratch, nullptr}, _engine->registry(), *this, errors);
    }
    // Erased before the result is judged, so a failed template can be tried again without looking
    // like a cycle.
    _loading.erase(name);
    if (errors.size() != before) return nullptr;
    _cache.emplace(name, result);
    return result;
}

std::vector<TemplateRef> TemplateLibrary::LoadAll(const std::string& folder, std::vector<std::string>& errors) {
    std::vector<std::string> names;
    for (const std::filesystem::path file : sys::ListAssets(_folder / folder))
        if (file.extension() == ".json") names.push_back(folder + "/" + file.stem().string());
    // Makes the order independent of how the folder is listed.
    std::sort(names.begin(), names.end());
    std::vector<TemplateRef> found;
    for (const std::string& name : names)
        if (TemplateRef t = Get(name, errors)) found.push_back(std::move(t));
    return found;
}

}  // namespace platform
