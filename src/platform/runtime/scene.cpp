/*
 * Owns a scene's objects in _objects, while _roots and the child lists link them into a tree by
 * raw pointer. CreateObject links an object in, Start activates the roots, and the lookups walk
 * the tree from them. DestroyNow works in a fixed order: mark the whole subtree, run its disable
 * and destroy steps, unlink it, then free it. DestroyAll stops after the steps and leaves the
 * objects allocated.
 */
#include "platform/runtime/scene.h"

#include <algorithm>
#include <unordered_set>

#include "platform/runtime/engine.h"

namespace platform {

Scene::Scene(Engine& engine, std::string name, int buildIndex)
    : _engine(&engine), _name(std::move(name)), _buildIndex(buildIndex) {}

// Objects hold pointers into each other; drop the hierarchy first.
Scene::~Scene() {
    _roots.clear();
    _objects.clear();
}

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
    // Each object is allocated on its own, so its address holds when _objects grows; the tree's
    // raw pointers depend on that.
    GameObject& object = *_objects.emplace_back(std::make_unique<GameObject>(*this, std::move(name)));
    object._activeSelf = true;
    if (parent) {
        object._transform._parent = parent;
        parent->_children.push_back(&object._transform);
    } else {
        _roots.push_back(&object._transform);
    }
    return object;
}

void Scene::RemoveRoot(Transform& t) { _roots.erase(std::find(_roots.begin(), _roots.end(), &t)); }

GameObject* Scene::FindByPath(std::string_view path) const {
    // Every name must be there: "/A/" is not A.
    if (path.empty() || path.front() != '/' || path.back() == '/' || path.find("//") != std::string_view::npos) return nullptr;
    path.remove_prefix(1);
    const std::size_t slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    for (Transform* root : _roots) {
        if (root->gameObject().name() != rootName) continue;
        if (slash == std::string_view::npos) return &root->gameObject();
        // When the rest of the path is not below this root, the loop goes on to the next root of
        // the same name.
        if (Transform* t = root->Find(path.substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
}

GameObject* Scene::Find(std::string_view nameOrPath) const {
    if (!nameOrPath.empty() && nameOrPath.front() == '/') {
        GameObject* o = FindByPath(nameOrPath);
        return o && o->activeInHierarchy() ? o : nullptr;
    }
    GameObject* found = nullptr;
    Visit([&](GameObject& o) {
        if (o.activeInHierarchy() && o.name() == nameOrPath) found = &o;
        return found == nullptr;
    });
    return found;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    Visit([&](GameObject& o) {
        if (o.activeInHierarchy() && o.CompareTag(tag)) found = &o;
        return found == nullptr;
    });
    return found;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> found;
    Visit([&](GameObject& o) {
        if (o.activeInHierarchy() && o.CompareTag(tag)) found.push_back(&o);
        return true;
    });
    return found;
}

// Once an object has moved, everything below it is reported too, whatever its own stamp: with
// stamp 10, a parent at 12 brings along a child at 5. Subtrees whose _subtreeStamp is not newer
// are skipped whole, so a pose change must also raise that stamp on the ancestors.
void Scene::ForEachMovedSince(std::uint64_t stamp, const std::function<void(Transform&)>& f) const {
    const auto visit = [&](const auto& self, Transform& t, bool moved) -> void {
        moved = moved || t._poseStamp > stamp;
        if (moved) f(t);
        for (Transform* child : t._children)
            if (moved || child->_subtreeStamp > stamp) self(self, *child, moved);
    };
    for (Transform* root : _roots)
        if (root->_subtreeStamp > stamp) visit(visit, *root, false);
}

void Scene::Visit(const std::function<bool(GameObject&)>& f) const {
    // Iterative, and tolerant of a visitor that adds objects.
    std::vector<Transform*> stack(_roots.rbegin(), _roots.rend());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        if (!f(t->gameObject())) return;
        const auto& children = t->children();
        // Pushed in reverse so the first child is popped first, which visits parents before
        // children and siblings in order. The list is read after f, so children that f adds to
        // this object are visited; new roots are not.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

void Scene::Start() {
    _live = true;
    // By index: creation steps may instantiate new roots, which activate themselves.
    for (std::size_t i = 0; i < _roots.size(); ++i) _roots[i]->gameObject().RefreshActive();
}

void Scene::MarkTearingDown(GameObject& object) {
    object._tearingDown = true;
    for (Transform* child : object.transform().children()) MarkTearingDown(child->gameObject());
}

void Scene::TearDown(GameObject& object) {
    // Children first, so a parent's destroyed step still finds nothing half gone below it.
    for (Transform* child : std::vector<Transform*>(object.transform().children())) TearDown(child->gameObject());
    for (const auto& c : object._components) {
        if (c->_live) c->RunDisable();
        // Comes after RunDisable, so a routine that the disable step starts is ended as well.
        _engine->routines().StopOwnedBy(*c);
    }
    object._activeInHierarchy = false;
    for (const auto& c : object._components) {
        if (c->_awake) c->OnDestroy();
        _engine->Unregister(*c);
    }
    // From here a Ref to the object reads as empty, though its memory is still allocated; the
    // steps above could still reach it.
    object._life.reset();
}

void Scene::DestroyNow(GameObject& object) {
    // A disabled step that shows another window must not wake what is going away.
    MarkTearingDown(object);
    TearDown(object);
    Transform& t = object.transform();
    if (t.parent()) {
        auto& siblings = t.parent()->_children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), &t));
    } else {
        RemoveRoot(t);
    }
    // Free the subtree.
    std::unordered_set<const GameObject*> doomed;
    // Collected before any object is freed, because each Transform lives inside its GameObject and
    // the child links go with it.
    std::vector<const Transform*> stack{&t};
    while (!stack.empty()) {
        const Transform* at = stack.back();
        stack.pop_back();
        doomed.insert(&at->gameObject());
        stack.insert(stack.end(), at->children().begin(), at->children().end());
    }
    std::erase_if(_objects, [&](const std::unique_ptr<GameObject>& o) { return doomed.contains(o.get()); });
}

void Scene::DestroyAll() {
    // Every root is marked before any step runs, so steps in one root find the others already
    // marked.
    for (Transform* root : _roots) MarkTearingDown(root->gameObject());
    for (Transform* root : std::vector<Transform*>(_roots)) TearDown(root->gameObject());
    _live = false;
}

}  // namespace platform
