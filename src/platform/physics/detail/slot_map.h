#pragma once
// Objects named by generational handles: a slot is reused after a destroy, but under a new
// generation, so stale handles find nothing. Free slots are reused last-freed first, which keeps
// handle values the same from run to run.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace platform::physics::detail {

template <typename T, typename Id>
class SlotMap {
public:
    // make(id) builds the object that will live under id.
    template <typename Make>
    Id Insert(Make&& make) {
        if (_free.empty()) {
            _free.push_back(static_cast<std::uint32_t>(_slots.size()));
            _slots.emplace_back();
        }
        const std::uint32_t index = _free.back();
        Slot& slot = _slots[index];
        const Id id{index, slot.generation};
        slot.value.emplace(std::forward<Make>(make)(id));
        _free.pop_back();
        return id;
    }

    bool Erase(Id id) {
        if (Find(id) == nullptr) return false;
        Slot& slot = _slots[id.index];
        slot.value.reset();
        slot.generation = slot.generation == UINT32_MAX ? 1 : slot.generation + 1;
        _free.push_back(id.index);
        return true;
    }

    T* Find(Id id) { return const_cast<T*>(std::as_const(*this).Find(id)); }
    const T* Find(Id id) const {
        if (id.index >= _slots.size()) return nullptr;
        const Slot& slot = _slots[id.index];
        if (slot.generation != id.generation || !slot.value) return nullptr;
        return &*slot.value;
    }

    // The live object in a slot, for Bullet objects that carry their slot index.
    T& AtIndex(std::uint32_t index) { return *_slots[index].value; }
    const T& AtIndex(std::uint32_t index) const { return *_slots[index].value; }
    Id IdAt(std::uint32_t index) const { return Id{index, _slots[index].generation}; }

    template <typename F>
    void ForEach(F&& f) {
        for (Slot& slot : _slots) {
            if (slot.value) f(*slot.value);
        }
    }

private:
    struct Slot {
        std::optional<T> value;
        std::uint32_t generation = 1;
    };
    std::vector<Slot> _slots;
    std::vector<std::uint32_t> _free;
};

}  // namespace platform::physics::detail
