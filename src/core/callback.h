#pragma once

#include <cassert>
#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace Kelvaro {

template <typename Signature>
class Callback;

// A comparable callback: a target object plus one of its operations.
//
//   Callback<void()>::Bind<&PlayButton::EnablePopUp>(this)   member of a target
//   Callback<void(int)>::Bind<&LogStars>()                   free function
//   Callback<void(bool)>::FromFunction([](bool granted) {})  one-off (a reply, a reward)
//
// A bound callback is a target pointer and a pointer to a thunk made once per
// operation, so a listener can unsubscribe with a freshly made callback: same
// target and same operation compare equal. The bound forms never allocate.
// FromFunction keeps the callable on the heap, shared by copies, and equals
// only its own copies (their target is that one heap object). Equality rests
// on each thunk keeping its own address, so never link with --icf=all.
template <typename... Args>
class Callback<void(Args...)> {
    using Thunk = void (*)(void* target, Args... args);

    template <typename Member>
    struct MemberClass;
    template <typename Type, typename Class>
    struct MemberClass<Type Class::*> {
        using type = Class;
    };

    // The object type a member is called on: const when the member can be
    // called on a const object, so const members bind from const functions.
    template <auto Operation>
    using TargetOf = std::conditional_t<
        std::is_invocable_v<decltype(Operation), const typename MemberClass<decltype(Operation)>::type*, Args...>,
        const typename MemberClass<decltype(Operation)>::type,
        typename MemberClass<decltype(Operation)>::type>;

public:
    Callback() = default;

    // The target is converted to the class that declares the member, so a base
    // member bound on a derived object equals the same member bound on the base.
    template <auto Operation>
        requires std::is_member_function_pointer_v<decltype(Operation)> &&
                 std::is_invocable_v<decltype(Operation), TargetOf<Operation>*, Args...>
    static Callback Bind(TargetOf<Operation>* target) noexcept {
        // Constness is dropped only for storage: the thunk of a const member
        // calls it through a const pointer again.
        return Callback(const_cast<std::remove_const_t<TargetOf<Operation>>*>(target), &CallMember<Operation>);
    }

    template <auto Operation>
        requires(!std::is_member_pointer_v<decltype(Operation)>) && std::is_invocable_v<decltype(Operation), Args...>
    static Callback Bind() noexcept {
        return Callback(nullptr, &CallFree<Operation>);
    }

    template <typename Function>
        requires(!std::same_as<std::remove_cvref_t<Function>, Callback>) &&
                std::is_invocable_v<std::decay_t<Function>&, Args...>
    static Callback FromFunction(Function&& function) {
        auto owned = std::make_shared<std::decay_t<Function>>(std::forward<Function>(function));
        void* const target = owned.get();
        return Callback(target, &CallOwned<std::decay_t<Function>>, std::move(owned));
    }

    void operator()(Args... args) const {
        assert(thunk_ != nullptr && "calling an empty callback");
        thunk_(target_, std::forward<Args>(args)...);
    }

    explicit operator bool() const noexcept { return thunk_ != nullptr; }

    friend bool operator==(const Callback& a, const Callback& b) noexcept {
        return a.target_ == b.target_ && a.thunk_ == b.thunk_;
    }

private:
    Callback(void* target, Thunk thunk, std::shared_ptr<void> owned = nullptr) noexcept
        : target_(target), thunk_(thunk), owned_(std::move(owned)) {}

    template <auto Operation>
    static void CallMember(void* target, Args... args) {
        std::invoke(Operation, static_cast<TargetOf<Operation>*>(target), std::forward<Args>(args)...);
    }

    template <auto Operation>
    static void CallFree(void*, Args... args) {
        std::invoke(Operation, std::forward<Args>(args)...);
    }

    template <typename Function>
    static void CallOwned(void* target, Args... args) {
        std::invoke(*static_cast<Function*>(target), std::forward<Args>(args)...);
    }

    void* target_ = nullptr;
    Thunk thunk_ = nullptr;
    std::shared_ptr<void> owned_;  // FromFunction only: keeps the callable alive for every copy
};

}  // namespace Kelvaro
