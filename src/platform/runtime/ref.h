#pragma once
// Ref<T>: a non-owning reference to a scene object or component that reads as
// empty once its object has been destroyed, so scene data may point anywhere.
#include <memory>

namespace platform {

// Every scene object owns one token; references watch it.
using LifeToken = std::shared_ptr<const int>;
using LifeWatch = std::weak_ptr<const int>;

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : _target(target), _watch(target ? WatchOf(*target) : LifeWatch{}) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return _watch.expired() ? nullptr : _target; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }

private:
    T* _target = nullptr;
    LifeWatch _watch;
};

}  // namespace platform
