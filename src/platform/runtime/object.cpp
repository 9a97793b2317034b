/*
 * Keeps the object tree, derives world poses from it, and runs component steps as objects become
 * active or inactive. A Transform stores only its local pose and walks its parents for the world
 * pose; changes are stamped so that readers can detect them. RefreshActive works out an object's
 * activity from its own flag and its parent or scene, then carries a change down to the children.
 * Components are awakened before they are enabled, and both steps report to the engine.
 */
#include "platform/runtime/object.h"

#include <algorithm>

#include "platform/runtime/engine.h"
#include "platform/runtime/scene.h"

namespace platform {

// --- Transform -------------------------------------------------------------

void Transform::SetParent(Transform* parent, bool keepWorldPose) {
    if (parent == _parent) return;
    // The world pose is read before the links change, because these getters walk through
    // `_parent`.
    const Vec3 worldPosition = position();
    const Quat worldRotation = rotation();
    const Vec3 worldScale = lossyScale();
    if (_parent) {
        auto& siblings = _parent->_children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    } else {
        _owner->scene().RemoveRoot(*this);
    }
    _parent = parent;
    // The transform joins the end of its new sibling list, so re-parenting changes its sibling
    // index as well.
    if (_parent) _parent->_children.push_back(this);
    else _owner->scene().AddRoot(*this);
    if (keepWorldPose) {
        SetPositionAndRotation(worldPosition, worldRotation);
        // World scale 6 under a parent scale of 3 becomes local scale 2.
        const Vec3 parentScale = _parent ? _parent->lossyScale() : Vec3{1.0f};
        // A zero parent scale has no inverse; keep the local scale then.
        for (int axis = 0; axis < 3; ++axis)
            if (parentScale[axis] != 0.0f) _localScale[axis] = worldScale[axis] / parentScale[axis];
    }
    // Needed even without keepWorldPose: the local values are then unchanged, but the new parent
    // moves the world pose.
    Touch();
    _owner->RefreshActive();
}

// Stamps this transform and marks the chain above it as having a change below. Descendants are not
// visited; worldPoseStamp finds the change by looking upward.
void Transform::Touch() {
    _poseStamp = _owner->scene().NextPoseStamp();
    for (Transform* t = this; t; t = t->_parent) t->_subtreeStamp = _poseStamp;
}

std::uint64_t Transform::worldPoseStamp() const {
    std::uint64_t stamp = _poseStamp;
    for (const Transform* t = _parent; t; t = t->_parent) stamp = std::max(stamp, t->_poseStamp);
    return stamp;
}

// Takes one name per pass: "A/B" looks for child A, then for B below it. The first child with a
// matching name is taken without going back to later namesakes, and an empty path returns this
// transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty() && at) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const Transform* next = nullptr;
        for (const Transform* child : at->_children)
            if (child->_owner->name() == name) {
                next = child;
                break;
            }
        at = next;
    }
    return const_cast<Transform*>(at);
}

std::size_t Transform::GetSiblingIndex() const {
    const auto& siblings = _parent ? _parent->_children : _owner->scene().roots();
    return static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

Mat4 Transform::LocalMatrix() const {
    Mat4 m = glm::mat4_cast(_localRotation);
    // Scaling the rotation's columns applies scale first, then rotation, then translation.
    m[0] *= _localScale.x;
    m[1] *= _localScale.y;
    m[2] *= _localScale.z;
    m[3] = Vec4(_localPosition, 1.0f);
    return m;
}

// Nothing is cached, so each call multiplies matrices all the way up to the root and its cost
// grows with depth.
Mat4 Transform::localToWorldMatrix() const {
    return _parent ? _parent->localToWorldMatrix() * LocalMatrix() : LocalMatrix();
}

Vec3 Transform::position() const { return _parent ? _parent->TransformPoint(_localPosition) : _localPosition; }

Quat Transform::rotation() const { return _parent ? _parent->rotation() * _localRotation : _localRotation; }

// Multiplies axis by axis and ignores rotation, so it can't express the skew from a rotated child
// under a non-uniformly scaled parent.
Vec3 Transform::lossyScale() const { return _parent ? _parent->lossyScale() * _localScale : _localScale; }

void Transform::SetPosition(const Vec3& world) {
    SetLocalPosition(_parent ? _parent->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(const Quat& world) {
    // Undoes the parent's rotation, so that parent times local gives `world` again.
    SetLocalRotation(_parent ? glm::inverse(_parent->rotation()) * world : world);
}

void Transform::SetPositionAndRotation(const Vec3& world, const Quat& worldRotation) {
    SetPosition(world);
    SetRotation(worldRotation);
}

Vec3 Transform::TransformPoint(const Vec3& local) const { return Vec3(localToWorldMatrix() * Vec4(local, 1.0f)); }

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
    return Vec3(worldToLocalMatrix() * Vec4(world, 1.0f));
}

void Transform::Translate(const Vec3& delta, Space space) {
    // TransformDirection only rotates, so a Self move keeps its length whatever the object's
    // scale.
    SetPosition(position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(const Vec3& eulerDegrees, Space space) {
    const Quat turn = QuatFromEuler(eulerDegrees);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self) SetLocalRotation(_localRotation * turn);
    else SetRotation(turn * rotation());
}

void Transform::RotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    const Quat turn = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    // Turns the offset from the point as well as the object: from (1,0,0), 90 degrees about up
    // around the origin leads to (0,0,-1).
    SetPositionAndRotation(point + turn * (position() - point), turn * rotation());
}

void Transform::LookAt(const Vec3& target, const Vec3& worldUp) {
    SetRotation(LookRotation(target - position(), worldUp));
}

// --- GameObject ------------------------------------------------------------

GameObject::GameObject(Scene& scene, std::string name) : _scene(&scene), _name(std::move(name)) {}

GameObject::~GameObject() = default;

Engine& GameObject::engine() const { return _scene->engine(); }

std::string GameObject::Path() const {
    std::string path;
    for (const Transform* t = &_transform; t; t = t->parent()) path.insert(0, "/" + t->gameObject().name());
    return path;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    RefreshActive();
}

void GameObject::RefreshActive() {
    const Transform* parent = _transform.parent();
    // A root has no parent to ask, so it follows whether its scene is live.
    const bool should = _activeSelf && !_tearingDown &&
                        (parent ? parent->gameObject()._activeInHierarchy : _scene->live());
    // Children depend on this flag, so if it stays the same there is nothing to pass down either.
    if (should == _activeInHierarchy) return;
    // Set before any step runs, so that steps see the new state and a nested SetActive compares
    // against it.
    _activeInHierarchy = should;
    if (should) {
        // By index: a step may add components. A step that deactivates the object
        // leaves the remaining steps for its next activation.
        for (std::size_t i = 0; i < _components.size() && _activeInHierarchy; ++i) {
            Component& c = *_components[i];
            if (!c._awake) c.RunAwake();
            // Checked again because Awake may have deactivated the object, disabled the component,
            // or already enabled it.
            if (_activeInHierarchy && c._enabled && !c._live) c.RunEnable();
        }
        // The nested call that deactivated the object has already refreshed the children.
        if (!_activeInHierarchy) return;
    } else {
        for (const auto& c : _components) {
            if (c->_live) c->RunDisable();
            // Done for disabled components too, since disabling one alone does not end its
            // routines.
            engine().routines().StopOwnedBy(*c);
        }
    }
    for (std::size_t i = 0; i < _transform.childCount(); ++i) _transform.GetChild(i).gameObject().RefreshActive();
}

Component& GameObject::AddComponent(std::unique_ptr<Component> component) {
    // Comes before any lifecycle step, because a component reaches its engine and transform
    // through its object.
    component->_object = this;
    const std::type_index type(typeid(*component));
    const auto group = std::find_if(_classes.begin(), _classes.end(), [&](const ClassGroup& g) { return g.type == type; });
    // The size before the append is the new component's index. Indices only grow, which keeps each
    // group's slots ascending, as the lookups require.
    if (group == _classes.end()) _classes.push_back({type, {_components.size()}});
    else group->slots.push_back(_components.size());
    Component& added = *_components.emplace_back(std::move(component));
    // On an inactive object the component just waits; RefreshActive awakens it on activation.
    if (_activeInHierarchy) {
        added.RunAwake();
        if (_activeInHierarchy && added._enabled && !added._live) added.RunEnable();
    }
    return added;
}

// Marks the whole subtree at once, so destroyed() is already true for descendants while their
// removal is pending.
void GameObject::MarkDestroyed() {
    _destroyRequested = true;
    for (Transform* child : _transform.children()) child->gameObject().MarkDestroyed();
}

// --- Component -------------------------------------------------------------

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    // On an inactive object only the flag is stored; the next activation acts on it.
    if (!_object->activeInHierarchy()) return;
    if (enabled) {
        // An earlier component's step can enable this one before the activation loop has reached
        // it.
        if (!_awake) RunAwake();
        if (!_live) RunEnable();
    } else if (_live) {
        RunDisable();
    }
}

void Component::StartRoutine(TimedRoutine routine) { engine().routines().Start(*this, std::move(routine)); }

void Component::StopAllRoutines() { engine().routines().StopOwnedBy(*this); }

void Component::RunAwake() {
    // Set before the call, so that a nested activation from within Awake does not run it a second
    // time.
    _awake = true;
    engine().Register(*this);
    Awake();
}

void Component::RunEnable() {
    _live = true;
    // Queued on each enabling until the first-frame step has run, and before OnEnable, which may
    // disable the component again.
    if (!_started) engine().QueueStart(*this);
    OnEnable();
}

void Component::RunDisable() {
    // Cleared first, so that an OnDisable that disables or deactivates again does not re-enter
    // this step.
    _live = false;
    OnDisable();
}

}  // namespace platform
