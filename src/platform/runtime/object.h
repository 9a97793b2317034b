#pragma once
// Scene objects, their transforms and their components.
//
// A GameObject has a name, a tag, its own active flag, a Transform and an
// ordered list of components. Scenes own their objects; everything else holds
// Ref<T> or plain pointers valid for the frame.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/runtime/math.h"
#include "platform/runtime/ref.h"
#include "platform/runtime/routine.h"

namespace platform {

class Component;
class Engine;
class GameObject;
class Scene;
class Collider;
struct Collision;

enum class Space { Self, World };

class Transform {
public:
    explicit Transform(GameObject& owner) : _owner(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *_owner; }

    Transform* parent() const { return _parent; }
    // Keeps the world pose when `keepWorldPose`, like re-parenting in an editor.
    void SetParent(Transform* parent, bool keepWorldPose = true);
    std::size_t childCount() const { return _children.size(); }
    Transform& GetChild(std::size_t index) const { return *_children.at(index); }
    const std::vector<Transform*>& children() const { return _children; }
    // A descendant by relative path "A/B" (names, active or not), or null.
    Transform* Find(std::string_view path) const;
    std::size_t GetSiblingIndex() const;

    const Vec3& localPosition() const { return _localPosition; }
    const Quat& localRotation() const { return _localRotation; }
    const Vec3& localScale() const { return _localScale; }
    void SetLocalPosition(const Vec3& p) {
        _localPosition = p;
        Touch();
    }
    void SetLocalRotation(const Quat& r) {
        _localRotation = glm::normalize(r);
        Touch();
    }
    void SetLocalScale(const Vec3& s) {
        _localScale = s;
        Touch();
    }
    Vec3 localEulerAngles() const { return EulerFromQuat(_localRotation); }
    void SetLocalEulerAngles(const Vec3& degrees) {
        _localRotation = QuatFromEuler(degrees);
        Touch();
    }

    // The latest change to the local pose or the parent of this transform or any of its
    // ancestors, on a clock of its scene: while it stays the same, so does the world pose.
    std::uint64_t worldPoseStamp() const;

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    Vec3 eulerAngles() const { return EulerFromQuat(rotation()); }
    void SetPosition(const Vec3& world);
    void SetRotation(const Quat& world);
    void SetEulerAngles(const Vec3& degrees) { SetRotation(QuatFromEuler(degrees)); }
    void SetPositionAndRotation(const Vec3& world, const Quat& rotation);

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }

    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }
    Vec3 InverseTransformDirection(const Vec3& world) const { return glm::inverse(rotation()) * world; }

    void Translate(const Vec3& delta, Space space = Space::Self);
    void Rotate(const Vec3& eulerDegrees, Space space = Space::Self);
    void RotateAround(const Vec3& point, const Vec3& axis, float degrees);
    void LookAt(const Vec3& target, const Vec3& worldUp = kUp);

private:
    friend class GameObject;
    friend class Scene;
    Mat4 LocalMatrix() const;
    void Touch();

    GameObject* _owner;
    std::uint64_t _poseStamp = 0;
    std::uint64_t _subtreeStamp = 0;  // the latest _poseStamp in this transform's subtree
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    Vec3 _localPosition{0.0f};
    Quat _localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 _localScale{1.0f};
};

class GameObject {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    const std::string& tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return _tag == tag; }

    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const { return _activeInHierarchy; }
    // Its scene (or it) is being destroyed: its disabled steps are not a change of state.
    bool tearingDown() const { return _tearingDown; }
    // Activating runs creation steps not yet run and enabled steps; deactivating
    // runs disabled steps and ends the routines of the object's components.
    void SetActive(bool active);

    Transform& transform() { return _transform; }
    const Transform& transform() const { return _transform; }
    Scene& scene() const { return *_scene; }
    Engine& engine() const;
    // "/Root/Child/Name"
    std::string Path() const;
    bool destroyed() const { return _destroyRequested; }

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // This object first, then descendants depth first; inactive ones only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Adds a component. On a live, active object its creation and enabled steps run at once.
    Component& AddComponent(std::unique_ptr<Component> component);
    template <class T, class... Args>
    T& AddComponent(Args&&... args);
    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

    const LifeToken& lifeToken() const { return _life; }

private:
    friend class Engine;
    friend class Scene;
    friend class Transform;
    // Calls f(T&) depth first until it returns false; returns false once stopped.
    template <class T, class F>
    bool ForEachInChildren(bool includeInactive, F&& f) const;
    // Calls f(T&) for this object's own components in order, until it returns false.
    template <class T, class F>
    bool ForEachOwn(F&& f) const;
    void RefreshActive();
    void MarkDestroyed();

    Scene* _scene;
    std::string _name;
    std::string _tag = "Untagged";
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _destroyRequested = false;
    bool _tearingDown = false;  // its destroyed steps are running: nothing may wake it again
    Transform _transform{*this};
    std::vector<std::unique_ptr<Component>> _components;
    // The components' positions grouped by their class: a lookup asks each class once
    // (one dynamic_cast per class, not per component), so an object's components looking
    // each other up cost linear time, not quadratic. Components are never removed alone.
    struct ClassGroup {
        std::type_index type;
        std::vector<std::size_t> slots;  // ascending
    };
    std::vector<ClassGroup> _classes;
    LifeToken _life = std::make_shared<const int>(0);
};

// Base of every behaviour. Lifecycle steps are virtual with empty defaults; the
// engine calls them, never other components. Overrides are public.
class Component {
public:
    // Which every-frame steps a class overrides, so the frame loop skips the others.
    enum Hooks : std::uint8_t { HookUpdate = 1, HookLateUpdate = 2, AllHooks = 3 };
    template <class T, class... Args>
    static std::unique_ptr<T> Make(Args&&... args);

    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *_object; }
    Transform& transform() const { return _object->transform(); }
    Engine& engine() const { return _object->engine(); }

    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const { return _live; }

    // Runs a routine owned by this component (see routine.h).
    void StartRoutine(TimedRoutine routine);
    void StopAllRoutines();

    // Lifecycle, in the order the engine runs them.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnApplicationPause(bool) {}

private:
    friend class GameObject;
    friend class Engine;
    friend class Scene;
    void RunAwake();
    void RunEnable();
    void RunDisable();

    GameObject* _object = nullptr;
    bool _enabled = true;
    bool _awake = false;
    bool _live = false;  // enabled step ran and disabled step has not
    bool _started = false;
    bool _queuedForStart = false;
    std::uint8_t _hooks = AllHooks;  // a component made without Make runs every step
    std::size_t _updateSlot = 0;      // indices in the engine's step lists
    std::size_t _lateSlot = 0;
    std::size_t _startSlot = 0;
};

template <class T, class... Args>
std::unique_ptr<T> Component::Make(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    std::uint8_t hooks = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) hooks |= HookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) hooks |= HookLateUpdate;
    component->_hooks = hooks;
    return component;
}

inline LifeWatch WatchOf(const GameObject& object) { return object.lifeToken(); }
inline LifeWatch WatchOf(const Component& component) { return component.gameObject().lifeToken(); }

template <class T, class F>
bool GameObject::ForEachOwn(F&& f) const {
    const ClassGroup* only = nullptr;
    std::size_t matching = 0;
    for (const ClassGroup& g : _classes)
        if (dynamic_cast<T*>(_components[g.slots.front()].get())) {
            only = &g;
            ++matching;
        }
    if (matching == 0) return true;
    // Only components of a matching class are cast: the cost follows what is found.
    const auto call = [&](std::size_t slot) { return f(*dynamic_cast<T*>(_components[slot].get())); };
    if (matching == 1) {
        for (const std::size_t slot : only->slots)
            if (!call(slot)) return false;
        return true;
    }
    std::vector<std::size_t> slots;
    for (const ClassGroup& g : _classes)
        if (dynamic_cast<T*>(_components[g.slots.front()].get())) slots.insert(slots.end(), g.slots.begin(), g.slots.end());
    std::sort(slots.begin(), slots.end());
    for (const std::size_t slot : slots)
        if (!call(slot)) return false;
    return true;
}

template <class T>
T* GameObject::GetComponent() const {
    // The earliest among the classes that are a T: each class's first slot.
    T* found = nullptr;
    std::size_t foundSlot = _components.size();
    for (const ClassGroup& g : _classes)
        if (g.slots.front() < foundSlot)
            if (auto* t = dynamic_cast<T*>(_components[g.slots.front()].get())) {
                found = t;
                foundSlot = g.slots.front();
            }
    return found;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> found;
    ForEachOwn<T>([&](T& t) {
        found.push_back(&t);
        return true;
    });
    return found;
}

template <class T, class F>
bool GameObject::ForEachInChildren(bool includeInactive, F&& f) const {
    if (!includeInactive && !_activeInHierarchy) return true;
    if (!ForEachOwn<T>(f)) return false;
    for (Transform* child : _transform.children())
        if (!child->gameObject().ForEachInChildren<T>(includeInactive, f)) return false;
    return true;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    // Depth first, so stop at the first hit on the way down.
    ForEachInChildren<T>(includeInactive, [&](T& t) {
        found = &t;
        return false;
    });
    return found;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> found;
    ForEachInChildren<T>(includeInactive, [&](T& t) {
        found.push_back(&t);
        return true;
    });
    return found;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = &_transform; t; t = t->parent())
        if (T* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
}

template <class T, class... Args>
T& GameObject::AddComponent(Args&&... args) {
    return static_cast<T&>(AddComponent(Component::Make<T>(std::forward<Args>(args)...)));
}

}  // namespace platform
