#pragma once
// A scene: the objects of one loaded scene file, in hierarchy order.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/object.h"

namespace platform {

class Scene {
public:
    Scene(Engine& engine, std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return _name; }
    int buildIndex() const { return _buildIndex; }
    Engine& engine() const { return *_engine; }
    // Lifecycle runs only once the scene is live; a scene being built is not.
    bool live() const { return _live; }

    // A new object at the end of `parent`'s children (or of the roots).
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    const std::vector<Transform*>& roots() const { return _roots; }

    // "/A/B/C" from the roots, active or not.
    GameObject* FindByPath(std::string_view path) const;
    // The first active object of that name, in hierarchy order (a path also works).
    GameObject* Find(std::string_view nameOrPath) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;

    // Depth first, parents before children, roots in order; `f` returns false to stop.
    void Visit(const std::function<bool(GameObject&)>& f) const;

    // The stamp of the latest transform change (see Transform::worldPoseStamp).
    std::uint64_t poseClock() const { return _poseClock; }
    // Calls `f`, in hierarchy order, for every transform whose world pose changed after `stamp`
    // (it or an ancestor moved), looking only into the parts of the hierarchy where something did.
    void ForEachMovedSince(std::uint64_t stamp, const std::function<void(Transform&)>& f) const;

private:
    friend class Engine;
    friend class Transform;
    void AddRoot(Transform& t) { _roots.push_back(&t); }
    std::uint64_t NextPoseStamp() { return ++_poseClock; }
    void RemoveRoot(Transform& t);
    // Makes the scene live: creation and enabled steps of every active object.
    void Start();
    // Runs disabled and destroyed steps for `object` and its subtree, then frees it.
    void DestroyNow(GameObject& object);
    void TearDown(GameObject& object);
    static void MarkTearingDown(GameObject& object);
    void DestroyAll();

    Engine* _engine;
    std::string _name;
    int _buildIndex;
    bool _live = false;
    std::vector<Transform*> _roots;
    std::vector<std::unique_ptr<GameObject>> _objects;
    std::uint64_t _poseClock = 0;  // stamps of transform changes
};

template <class T>
T* Scene::FindObjectOfType(bool includeInactive) const {
    T* found = nullptr;
    Visit([&](GameObject& o) {
        if (includeInactive || o.activeInHierarchy()) found = o.GetComponent<T>();
        return found == nullptr;
    });
    return found;
}

template <class T>
std::vector<T*> Scene::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> found;
    Visit([&](GameObject& o) {
        if (includeInactive || o.activeInHierarchy())
            for (T* t : o.GetComponents<T>()) found.push_back(t);
        return true;
    });
    return found;
}

}  // namespace platform
