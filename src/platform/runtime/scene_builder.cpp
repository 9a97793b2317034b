/*
 * Turns the JSON of a scene or template file into objects and components of a Scene, in two
 * passes. CreateNode and CreateNodes first build the whole hierarchy and queue the component
 * fields; ApplyFields then reads the queue, so a field can name an object further down the file. A
 * placed template goes back through BuildObjects with a context of its own, and its fields are
 * read before those of the file that places it. Mistakes are added to a shared error list and
 * building goes on where it can, so one run can report several.
 */
#include "platform/runtime/scene_builder.h"

#include <algorithm>
#include <array>
#include <deque>

#include "platform/runtime/codec.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/scene.h"
#include "platform/runtime/templates.h"
#include "platform/runtime/wired_event.h"

namespace platform {
namespace {

// Stands in for an absent key in Repeat, where its null value fails the array checks. It lives at
// namespace scope because Repeat binds references to it, and a key has to be tested with
// contains() first, since operator[] on a const Json must not be given a missing key.
const Json kNone;

// CreateNode reports a key outside this list but still builds the object. "repeat" is not here
// because CreateNodes handles it: a repeat works as an entry of a list, not as a single node.
constexpr std::array kNodeKeys{"name",     "tag",        "active",     "position", "rotation", "scale",
                               "template", "parameters", "overrides", "components", "children"};

// Resolves the names used in one file. Object paths start from `roots`, the objects of this one
// build, so a path in a template finds the template's own objects and not those of the scene
// around it. BuildObjects fills `roots` after the first pass, so object paths can be resolved only
// in the second.
class FileContext final : public ReadContext {
public:
    FileContext(std::string file, std::vector<std::string>& errors, const ComponentRegistry& registry,
                TemplateLibrary& templates)
        : ReadContext(std::move(file), errors, registry), _templates(&templates), _errors(&errors) {}

    std::vector<GameObject*> roots;

    GameObject* ResolveObject(std::string_view path) override {
        if (path.empty() || path.front() != '/') {
            Error("an object path starts with '/'");
            return nullptr;
        }
        // "/A/" or "/A//B" would otherwise find A itself: every name must be there.
        if (path.back() == '/' || path.find("//") != std::string_view::npos) {
            Error("an object path names every object: " + std::string(path));
            return nullptr;
        }
        // For "/A/B/C" the rest is "A/B/C": the root must be called "A", and its transform is
        // asked for "B/C". If that root has no such child, later roots of the same name are tried.
        // A well-formed path that leads nowhere gives null with no error from here.
        const std::string_view rest = path.substr(1);
        const std::size_t slash = rest.find('/');
        for (GameObject* root : roots) {
            if (root->name() != rest.substr(0, slash)) continue;
            if (slash == std::string_view::npos) return root;
            if (Transform* t = root->transform().Find(rest.substr(slash + 1))) return &t->gameObject();
        }
        return nullptr;
    }

    TemplateRef ResolveTemplate(std::string_view name) override {
        // A name that leads nowhere is this file's mistake, said here; a template that is
        // there but wrong reports its own problems at its own paths.
        if (!TemplateLibrary::ValidName(name)) {
            Error("not a template name: \"" + std::string(name) + "\"");
            return nullptr;
        }
        if (!_templates->Exists(name)) {
            Error("no template " + std::string(name) + " (no file " +
                  (_templates->folder() / (std::string(name) + ".json")).string() + ")");
            return nullptr;
        }
        // The library writes into the same error list as this context, so a grown list means the
        // cause is already told. The general message is added only when the load failed without
        // one.
        const std::size_t before = _errors->size();
        TemplateRef found = _templates->Get(std::string(name), *_errors);
        if (!found && _errors->size() == before) Error("no template " + std::string(name));
        return found;
    }

    TemplateLibrary& templates() { return *_templates; }

private:
    TemplateLibrary* _templates;
    std::vector<std::string>* _errors;
};

// Counts `parent` and everything above it: 0 for no parent, 1 when the parent is a root.
// BuildObjects starts from this number, so the depth limit holds across template borders and does
// not start again at 0 inside each template.
std::size_t DepthOf(const Transform* parent) {
    std::size_t depth = 0;
    for (const Transform* t = parent; t; t = t->parent()) ++depth;
    return depth;
}

class Builder {
public:
    Builder(FileContext& ctx, Scene& scene, const ComponentRegistry& registry)
        : _ctx(ctx), _scene(scene), _registry(registry) {}

    // Pass one: objects and components; pass two (after all exist): fields, so
    // references may point forward. `depth` counts the objects above, templates' included.
    GameObject* CreateNode(const Json& node, Transform* parent, std::vector<std::string>& errors, std::size_t depth) {
        if (!node.is_object()) {
            _ctx.Error("expected an object node");
            return nullptr;
        }
        if (depth >= kMaxObjectDepth) {
            _ctx.Error("objects nested deeper than " + std::to_string(kMaxObjectDepth));
            return nullptr;
        }
        for (const auto& [key, value] : node.items())
            if (std::find(kNodeKeys.begin(), kNodeKeys.end(), key) == kNodeKeys.end()) {
                auto scope = _ctx.At(key);
                _ctx.Error("unknown key");
            }

        GameObject* object = nullptr;
        if (node.contains("template")) {
            // Taken before the "template" scope opens, since Instantiate appends "/parameters" to
            // the path of the node itself.
            const std::string nodePath = _ctx.jsonPath();
            auto scope = _ctx.At("template");
            std::string name;
            Codec<std::string>::Read(node["template"], name, _ctx);
            if (node["template"].is_string() && name.empty()) _ctx.Error("expected a template name");
            if (TemplateRef source = name.empty() ? nullptr : _ctx.ResolveTemplate(name))
                object = Instantiate(*source, node, nodePath, parent, errors);
            if (!object) return nullptr;
        } else {
            std::string name;
            // A missing name is reported but the object is still created, with an empty name, so
            // the rest of the node and its children are checked in the same run.
            if (!node.contains("name")) _ctx.Error("an object needs a \"name\"");
            else {
                auto scope = _ctx.At("name");
                Codec<std::string>::Read(node["name"], name, _ctx);
            }
            object = &_scene.CreateObject(name, parent);
            if (node.contains("parameters")) {
                auto scope = _ctx.At("parameters");
                _ctx.Error("parameters are given to a placed template");
            }
        }
        // Runs after a template has been built completely, so what the placing node says wins over
        // the template. The template's own object paths were resolved by then, so a new name for
        // its root does not break them.
        ReadObjectSettings(node, *object);

        // A placed template's own components take new field values; the template stays as it is.
        if (node.contains("overrides")) {
            auto scope = _ctx.At("overrides");
            const Json& list = node["overrides"];
            if (!list.is_array() || !node.contains("template")) _ctx.Error("expected an array, on a placed template");
            else
                for (std::size_t i = 0; i < list.size(); ++i) {
                    auto item = _ctx.At(i);
                    // Overrides come before "components", so the search for a component sees what
                    // the template brought and not what this node adds.
                    OverrideComponent(list[i], *object);
                }
        }
        if (node.contains("components")) {
            auto scope = _ctx.At("components");
            const Json& list = node["components"];
            // The limit counts the components a template already brought: 3 from the template and
            // 4 listed here make 7. A list that would pass the limit is refused whole, with none
            // of its components created.
            if (!list.is_array()) _ctx.Error("expected an array");
            else if (object->components().size() + list.size() > kMaxComponentsPerObject)
                _ctx.Error("more than " + std::to_string(kMaxComponentsPerObject) + " components on one object");
            else
                for (std::size_t i = 0; i < list.size(); ++i) {
                    auto item = _ctx.At(i);
                    CreateComponent(list[i], *object);
                }
        }
        if (node.contains("children")) {
            auto scope = _ctx.At("children");
            const Json& list = node["children"];
            if (!list.is_array()) _ctx.Error("expected an array");
            else CreateNodes(list, &object->transform(), errors, depth + 1);
        }
        return object;
    }

    // The nodes of a list, each repeat entry's objects as many times as it says.
    std::vector<GameObject*> CreateNodes(const Json& list, Transform* parent, std::vector<std::string>& errors,
                                         std::size_t depth) {
        // Holds only the nodes that could be built, so it may be shorter than the list and its
        // indices need not match those of the file.
        std::vector<GameObject*> made;
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto item = _ctx.At(i);
            if (!list[i].is_object() || !list[i].contains("repeat")) {
                if (GameObject* object = CreateNode(list[i], parent, errors, depth)) made.push_back(object);
                continue;
            }
            // A repeat that is refused yields no copies, so nothing is built for it. The scopes
            // below point at the entry of "objects" that was copied, because a copy has no place
            // of its own in the file.
            for (const auto& [at, copy] : Repeat(list[i])) {
                auto scope = _ctx.At("objects");
                auto inner = _ctx.At(at);
                if (GameObject* object = CreateNode(*copy, parent, errors, depth)) made.push_back(object);
            }
        }
        return made;
    }

    // The second pass, in the order the components were queued: when two overrides set the same
    // field of one component, the later one stays. "type" and "enabled" were used up in the first
    // pass. "object" is skipped for an override only; on an ordinary component it is looked up
    // like any other field.
    void ApplyFields() {
        for (const Pending& p : _pending) {
            for (const auto& [key, value] : p.node->items()) {
                if (key == "type" || key == "enabled" || (p.isOverride && key == "object")) continue;
                // The scopes of the first pass are closed by now, so the full path is put back
                // from the queued one, for example "/object/components/0" and "/speed".
                auto scope = _ctx.AtPath(p.jsonPath + "/" + key);
                if (const FieldInfo* field = p.type->FindField(key)) field->read(*p.component, value, _ctx);
                else _ctx.Error("unknown field of " + p.type->name);
            }
        }
    }

private:
    // A component whose fields still have to be read. `node` is not owned: it points into the
    // request's JSON or into a copy in `_repeated`, and both must stay in place until ApplyFields
    // is done.
    struct Pending {
        Component* component;
        const TypeInfo* type;
        const Json* node;
        std::string jsonPath;
        bool isOverride = false;
    };

    GameObject* Instantiate(const ObjectTemplate& source, const Json& node, const std::string& nodePath,
                            Transform* parent, std::vector<std::string>& errors);

    // {"repeat": N, "step": [[dx, dy, dz], ...], "objects": [OBJECT, ...]}: a row of N of the
    // objects (a step each), copy k of each moved k of its steps and numbered k places on
    // ("Dash3", "Dash4", ...; with two objects "A0", "B1", then "A2", "B3"). Each copy is
    // kept with the index of the object it copies, for messages.
    std::vector<std::pair<std::size_t, const Json*>> Repeat(const Json& node) {
        std::vector<std::pair<std::size_t, const Json*>> copies;
        for (const auto& [key, value] : node.items())
            if (key != "repeat" && key != "step" && key != "objects") {
                auto scope = _ctx.At(key);
                _ctx.Error("unknown key of a repeat");
                return copies;
            }
        const Json& count = node["repeat"];
        const Json& objects = node.contains("objects") ? node["objects"] : kNone;
        const Json& steps = node.contains("step") ? node["step"] : kNone;
        // The type is tested first, so a negative number, a fraction or a text is refused before
        // get() converts it.
        if (!count.is_number_unsigned() || count.get<std::uint64_t>() < 1 || count.get<std::uint64_t>() > kMaxRepeat) {
            auto scope = _ctx.At("repeat");
            _ctx.Error("expected a count from 1 to " + std::to_string(kMaxRepeat));
            return copies;
        }
        if (!objects.is_array() || objects.empty() || !steps.is_array() || steps.size() != objects.size()) {
            _ctx.Error("a repeat needs \"objects\" and a \"step\" for each");
            return copies;
        }
        const std::size_t n = count.get<std::size_t>();
        if (n * objects.size() > kMaxRepeat) {
            _ctx.Error("a repeat makes at most " + std::to_string(kMaxRepeat) + " objects");
            return copies;
        }
        // Rows inside repeated objects multiply: the file's repeats together stay within the limit.
        _repeatMade += n * objects.size();
        if (_repeatMade > kMaxRepeat) {
            _ctx.Error("the repeats of one file make at most " + std::to_string(kMaxRepeat) + " objects");
            return copies;
        }
        const std::string nodePath = _ctx.jsonPath();
        for (std::size_t j = 0; j < objects.size(); ++j) {
            const Json& object = objects[j];
            Vec3 step{0.0f}, start{0.0f};
            {
                auto at = _ctx.AtPath(nodePath + "/step/" + std::to_string(j));
                Codec<Vec3>::Read(steps[j], step, _ctx);
            }
            auto scope = _ctx.AtPath(nodePath + "/objects/" + std::to_string(j));
            const std::string name = object.is_object() && object.contains("name") && object["name"].is_string()
                                         ? object["name"].get<std::string>()
                                         : "";
            // For "Dash12" the last character that is no digit is at 3, so digits = 6 - 4 = 2. For
            // "12" the search gives npos, and npos + 1 wraps to 0, so the whole name is the
            // number. At most nine digits are taken, which std::stoul can hold on every platform.
            const std::size_t digits = name.size() - (name.find_last_not_of("0123456789") + 1);
            if (digits == 0 || digits > 9) {
                _ctx.Error("a repeated object's name ends in its number");
                return {};
            }
            if (object.contains("position")) {
                auto at = _ctx.At("position");
                Codec<Vec3>::Read(object["position"], start, _ctx);
            }
            const std::string stem = name.substr(0, name.size() - digits);
            const std::size_t first = std::stoul(name.substr(name.size() - digits));
            for (std::size_t k = 0; k < n; ++k) {
                // The whole node is copied, children and nested repeats included, but only its own
                // name and position change. With two objects and n = 2, "A0" gives "A0" and "A2",
                // and "B1" gives "B1" and "B3".
                Json copy = object;
                copy["name"] = stem + std::to_string(first + k * objects.size());
                // A start of x = 2 and a step of x = 3 give 2, 5 and 8. An object without a
                // position starts from zero.
                const Vec3 p = start + step * static_cast<float>(k);
                copy["position"] = {p.x, p.y, p.z};
                _repeated.push_back(std::move(copy));
            }
        }
        // Interleave: copy k of every object before copy k + 1 of any.
        const std::size_t base = _repeated.size() - n * objects.size();
        for (std::size_t k = 0; k < n; ++k)
            for (std::size_t j = 0; j < objects.size(); ++j) copies.emplace_back(j, &_repeated[base + j * n + k]);
        return copies;
    }

    // Only keys that are present change anything: a template scaled by 2 and placed with just a
    // "position" keeps its scale. The name is read here for placed templates alone, as CreateNode
    // has already named a plain object.
    void ReadObjectSettings(const Json& node, GameObject& object) {
        if (node.contains("name") && node.contains("template")) {
            auto scope = _ctx.At("name");
            std::string name;
            Codec<std::string>::Read(node["name"], name, _ctx);
            object.SetName(name);
        }
        if (node.contains("tag")) {
            auto scope = _ctx.At("tag");
            std::string tag;
            Codec<std::string>::Read(node["tag"], tag, _ctx);
            object.SetTag(tag);
        }
        if (node.contains("active")) {
            auto scope = _ctx.At("active");
            bool active = true;
            Codec<bool>::Read(node["active"], active, _ctx);
            object.SetActive(active);
        }
        Transform& t = object.transform();
        if (node.contains("position")) {
            auto scope = _ctx.At("position");
            Vec3 p = t.localPosition();
            Codec<Vec3>::Read(node["position"], p, _ctx);
            t.SetLocalPosition(p);
        }
        if (node.contains("rotation")) {
            auto scope = _ctx.At("rotation");
            Vec3 euler{0.0f};
            Codec<Vec3>::Read(node["rotation"], euler, _ctx);
            t.SetLocalEulerAngles(euler);
        }
        if (node.contains("scale")) {
            auto scope = _ctx.At("scale");
            Vec3 s = t.localScale();
            Codec<Vec3>::Read(node["scale"], s, _ctx);
            t.SetLocalScale(s);
        }
    }

    void CreateComponent(const Json& node, GameObject& object) {
        if (!node.is_object() || !node.contains("type") || !node["type"].is_string()) {
            _ctx.Error("a component needs a \"type\"");
            return;
        }
        const std::string typeName = node["type"].get<std::string>();
        const TypeInfo* type = _registry.Find(typeName);
        if (!type) {
            auto scope = _ctx.At("type");
            _ctx.Error("unknown component type " + typeName);
            return;
        }
        // The registry leaves `create` empty for a class that is abstract or has no default
        // constructor. Such a type can still be found by name, as a base for instance, but not
        // placed.
        if (!type->create) {
            auto scope = _ctx.At("type");
            _ctx.Error(type->name + " cannot be placed in a scene");
            return;
        }
        Component& component = object.AddComponent(type->create());
        if (node.contains("enabled")) {
            auto scope = _ctx.At("enabled");
            bool enabled = true;
            Codec<bool>::Read(node["enabled"], enabled, _ctx);
            component.SetEnabled(enabled);
        }
        // Only the component exists so far; its fields wait for ApplyFields, when the objects they
        // may refer to are there.
        _pending.push_back({&component, type, &node, _ctx.jsonPath()});
    }

    void OverrideComponent(const Json& node, GameObject& object) {
        const TypeInfo* type = node.is_object() && node.contains("type") && node["type"].is_string()
                                   ? _registry.Find(node["type"].get<std::string>())
                                   : nullptr;
        if (!type) {
            _ctx.Error("an override needs the \"type\" of a known component");
            return;
        }
        // "object": a path below the instance's root ("Bay/LineLeft") overrides a part's component.
        GameObject* part = &object;
        if (node.contains("object")) {
            auto scope = _ctx.At("object");
            std::string path;
            Codec<std::string>::Read(node["object"], path, _ctx);
            // This path is relative to the placed root and has no leading '/', unlike the paths of
            // ResolveObject. An empty path counts as a missing part; to reach the root's own
            // component, "object" is left out.
            Transform* found = path.empty() ? nullptr : object.transform().Find(path);
            if (!found) {
                _ctx.Error("the template has no part " + path);
                return;
            }
            part = &found->gameObject();
        }
        Component* component = FindComponentOfType(*part, *type);
        if (!component) {
            _ctx.Error("the template has no " + type->name + " to override" +
                       (part == &object ? "" : " on " + part->name()));
            return;
        }
        if (node.contains("enabled")) {
            auto scope = _ctx.At("enabled");
            bool enabled = true;
            Codec<bool>::Read(node["enabled"], enabled, _ctx);
            component->SetEnabled(enabled);
        }
        // The template's build has already read its own values, so this later read replaces just
        // the fields the override names. The flag keeps "object" from being taken for a field.
        _pending.push_back({component, type, &node, _ctx.jsonPath(), true});
    }

    FileContext& _ctx;
    Scene& _scene;
    const ComponentRegistry& _registry;
    std::vector<Pending> _pending;
    // A deque because push_back leaves its existing elements where they are: Repeat hands out
    // pointers into it, and nested repeats add more copies while those are in use.
    std::deque<Json> _repeated;  // the copies a repeat makes, kept while their fields are read
    std::size_t _repeatMade = 0;
};

// A template is its own file: its paths and messages are its own; the parameter values given
// where it is placed are this file's.
GameObject* Builder::Instantiate(const ObjectTemplate& source, const Json& node, const std::string& nodePath,
                                 Transform* parent, std::vector<std::string>& errors) {
    // Has to outlive the BuildObjects call below, which reads this JSON in both passes. Without
    // "parameters" the template's own root is used directly.
    std::optional<Json> bound;
    if (node.contains("parameters")) {
        const std::string at = nodePath + "/parameters";
        // Bind reports paths relative to the parameters, so the place of the "parameters" key in
        // this file is put in front of them.
        bound = source.Bind(node["parameters"], [&](const std::string& path, const std::string& message) {
            auto inner = _ctx.AtPath(at + path);
            _ctx.Error(message);
        });
        if (!bound) return nullptr;
    }
    const std::vector<GameObject*> roots =
        BuildObjects({bound ? *bound : source.root(), source.file().string(), "/object", _scene, parent}, _registry,
                     _ctx.templates(), errors);
    // Null tells CreateNode to drop the whole node, with its overrides, components and children.
    return roots.empty() ? nullptr : roots.front();
}

}  // namespace

// Mistakes are reported only through `errors`: objects made before or after one stay in the scene
// and may be in the result, so a caller has to look at the list and not just at what is returned.
std::vector<GameObject*> BuildObjects(const BuildRequest& request, const ComponentRegistry& registry,
                                      TemplateLibrary& templates, std::vector<std::string>& errors) {
    FileContext ctx(request.file, errors, registry, templates);
    Builder builder(ctx, request.scene, registry);
    const std::size_t depth = DepthOf(request.parent);
    {
        auto scope = ctx.AtPath(request.jsonPath);
        if (request.objects.is_object()) {
            if (GameObject* root = builder.CreateNode(request.objects, request.parent, errors, depth)) ctx.roots.push_back(root);
        } else if (!request.objects.is_array()) {
            ctx.Error("expected an array of objects");
        } else
            ctx.roots = builder.CreateNodes(request.objects, request.parent, errors, depth);
    }
    // Must follow the block above: ResolveObject searches ctx.roots, which is complete only now.
    builder.ApplyFields();
    return ctx.roots;
}

}  // namespace platform
