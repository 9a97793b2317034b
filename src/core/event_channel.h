#pragma once

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/callback.h"

namespace Kelvaro {

// A multicast list of callbacks: subscribe, unsubscribe and send.
//
// The channel holds one immutable ordered list, or nothing for the empty list.
// Subscribe and Unsubscribe build a new list and publish it with a
// compare-and-swap loop, so changes from several threads never lose a
// callback. Send reads the list once and calls that snapshot in order.
//
// Sends of a channel run on one thread at a time (the game's main thread):
// the first send claims its thread and debug builds check the later ones.
// Subscribe, Unsubscribe and ListenerCount may run on any thread, also during
// a send.
//
// How replaced lists are freed. An atomic shared_ptr (lock bit and reference
// count) made a send to one listener three times as slow as a loop over
// std::function, and a pair of read-modify-writes per send still 1.5 times, so
// Send only loads the list pointer and sets a plain flag. A change cannot see
// a send running on another thread, so it frees a replaced list only where no
// send can be reading it:
//   - no send has happened yet (the first send claims its thread with a
//     sequentially consistent swap before it reads the list), or
//   - the caller is the sender thread, outside every send of this channel,
//     re-entrant ones included;
// and no Subscribe, Unsubscribe or ListenerCount is reading a list (they count
// themselves in readers_, which also keeps a freed address from coming back
// and fooling a compare-and-swap). Until then replaced lists wait on a retired
// stack, which the end of the outermost send and every change look at. In the
// game every change runs on the main thread, so a list is freed by the change
// that replaced it or at the end of the send that was reading it; lists that
// other threads replace wait for the sender thread's next send or change. The
// destructor frees the rest.
template <typename... Args>
class EventChannel {
public:
    using Listener = Callback<void(Args...)>;

    constexpr EventChannel() = default;
    EventChannel(const EventChannel&) = delete;
    EventChannel& operator=(const EventChannel&) = delete;

    // No send, change or count may run during or after destruction.
    ~EventChannel() {
        FreeAll(head_.load(std::memory_order_acquire));
        FreeAll(retired_.load(std::memory_order_acquire));
    }

    void Subscribe(const Listener& listener) {
        ChangeList([&listener](const List* current) -> std::optional<std::unique_ptr<List>> {
            auto next = std::make_unique<List>();
            if (current != nullptr) {
                next->listeners.reserve(current->listeners.size() + 1);
                next->listeners.insert(next->listeners.end(), current->listeners.begin(), current->listeners.end());
            }
            next->listeners.push_back(listener);
            return next;
        });
    }

    // Removes the last callback equal to the given one; no-op when absent.
    void Unsubscribe(const Listener& listener) {
        ChangeList([&listener](const List* current) -> std::optional<std::unique_ptr<List>> {
            if (current == nullptr) {
                return std::nullopt;
            }
            const auto& listeners = current->listeners;
            const auto found = std::find(listeners.rbegin(), listeners.rend(), listener);
            if (found == listeners.rend()) {
                return std::nullopt;
            }
            if (listeners.size() == 1) {
                return std::unique_ptr<List>();
            }
            const auto removed = std::prev(found.base());
            auto next = std::make_unique<List>();
            next->listeners.reserve(listeners.size() - 1);
            next->listeners.insert(next->listeners.end(), listeners.begin(), removed);
            next->listeners.insert(next->listeners.end(), std::next(removed), listeners.end());
            return next;
        });
    }

    // Calls every callback of the list as it is now. A callback that throws
    // ends the send and the exception reaches the sender.
    void Send(Args... args) {
        const bool outermost = !sending_;
        sending_ = true;
        const List* list = head_.load(std::memory_order_acquire);
        // Branch hints keep the usual path free of taken jumps; at one listener
        // they decide whether a send keeps up with a plain loop.
        if (sender_.load(std::memory_order_relaxed) == nullptr) [[unlikely]] {
            list = FirstSendSnapshot();
        }
        assert(sender_.load(std::memory_order_relaxed) == ThisThread() && "a channel is sent from one thread");
        if (list != nullptr) {
            try {
                for (const Listener& listener : list->listeners) {
                    listener(args...);
                }
            } catch (...) {
                EndSend(outermost);
                throw;
            }
        }
        EndSend(outermost);
    }

    std::size_t ListenerCount() const {
        const ReaderScope reader(readers_);
        const List* const list = head_.load();
        return list == nullptr ? 0 : list->listeners.size();
    }

private:
    struct List {
        std::vector<Listener> listeners;
        // Link in the retired stack; used only after the list is unpublished.
        mutable const List* nextRetired = nullptr;
    };

    // Counts threads reading a list outside Send; frees wait for zero.
    class ReaderScope {
    public:
        explicit ReaderScope(std::atomic<int>& readers) noexcept : readers_(readers) { readers_.fetch_add(1); }
        ~ReaderScope() { readers_.fetch_sub(1); }
        ReaderScope(const ReaderScope&) = delete;
        ReaderScope& operator=(const ReaderScope&) = delete;

    private:
        std::atomic<int>& readers_;
    };

    // Ends a send; the outermost one leaves the sender thread outside sends
    // and frees what changes retired meanwhile. Only constants are stored to
    // sending_ and the nesting test feeds only a branch, so back-to-back sends
    // do not wait on each other through memory.
    void EndSend(bool outermost) noexcept {
        if (outermost) [[likely]] {
            sending_ = false;
            if (retired_.load(std::memory_order_relaxed) != nullptr) [[unlikely]] {
                Collect();
            }
        }
    }

    // One address per live thread, cheaper and simpler to store than std::thread::id.
    static const void* ThisThread() noexcept {
        static thread_local const char tag = 0;
        return &tag;
    }

    // Claims this thread as the sender, then reads the list. Both are
    // sequentially consistent, like a change's swap and its look at the
    // sender: a change that still saw no sender and freed a list swapped it
    // out before this read.
    const List* FirstSendSnapshot() noexcept {
        const void* unclaimed = nullptr;
        sender_.compare_exchange_strong(unclaimed, ThisThread());
        return head_.load();
    }

    // Publishes edit(current) in place of current, retrying when another
    // thread changed the list first, then retires the replaced list. An edit
    // returns nullopt to leave the list as it is, or the new list (null: empty).
    template <typename Edit>
    void ChangeList(const Edit& edit) {
        const List* replaced = nullptr;
        {
            const ReaderScope reader(readers_);
            replaced = head_.load();
            std::optional<std::unique_ptr<List>> next;
            do {
                next = edit(replaced);
                if (!next) {
                    return;
                }
            } while (!head_.compare_exchange_weak(replaced, next->get()));
            next->release();  // head_ owns the published list now
        }
        if (replaced != nullptr) {
            Retire(replaced, replaced);
        }
        Collect();
    }

    // Pushes the chain first..last, already linked, onto the retired stack.
    void Retire(const List* first, const List* last) noexcept {
        last->nextRetired = retired_.load();
        while (!retired_.compare_exchange_weak(last->nextRetired, first)) {
        }
    }

    // Frees the retired lists if no send and no other reader can hold one,
    // else puts them back for a later point.
    void Collect() noexcept {
        const List* const batch = retired_.exchange(nullptr);
        if (batch == nullptr) {
            return;
        }
        if (NoSendRunning() && readers_.load() == 0) {
            FreeAll(batch);
            return;
        }
        const List* last = batch;
        while (last->nextRetired != nullptr) {
            last = last->nextRetired;
        }
        Retire(batch, last);
    }

    bool NoSendRunning() const noexcept {
        const void* const sender = sender_.load();
        return sender == nullptr || (sender == ThisThread() && !sending_);
    }

    static void FreeAll(const List* list) noexcept {
        while (list != nullptr) {
            const std::unique_ptr<const List> owned(list);
            list = list->nextRetired;
        }
    }

    std::atomic<const List*> head_{nullptr};
    std::atomic<const List*> retired_{nullptr};
    mutable std::atomic<int> readers_{0};
    std::atomic<const void*> sender_{nullptr};
    bool sending_ = false;  // the sender thread is inside a send; only that thread touches it
};

}  // namespace Kelvaro
