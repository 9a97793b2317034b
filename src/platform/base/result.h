#pragma once
// Result<T>: a value, or the message that says why there is none. A reader returns one
// rather than filling an error string beside an optional:
//
//   Result<Image> LoadPng(const std::filesystem::path& file);   // return Fail("why") on failure
//   if (auto image = LoadPng(file)) Use(*image); else log.Warning(image.error());
//
// Result<void> is a success, or the message of a failure.
#include <string>
#include <utility>
#include <variant>

namespace platform {

// A failure's message; converts to a Result of any type.
struct Failure {
    std::string message;
};
inline Failure Fail(std::string message) { return Failure{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : _state(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : _state(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return _state.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& operator*() & { return std::get<0>(_state); }
    const T& operator*() const& { return std::get<0>(_state); }
    T&& operator*() && { return std::get<0>(std::move(_state)); }
    T* operator->() { return &std::get<0>(_state); }
    const T* operator->() const { return &std::get<0>(_state); }
    // Why there is no value; empty when there is one.
    const std::string& error() const { return ok() ? kNone : std::get<1>(_state).message; }

private:
    static inline const std::string kNone;
    std::variant<T, Failure> _state;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : _failure(std::move(failure)), _failed(true) {}

    bool ok() const { return !_failed; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return _failure.message; }

private:
    Failure _failure;
    bool _failed = false;
};

}  // namespace platform
