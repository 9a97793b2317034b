/*
 * Checks that an event channel calls its listeners in the order they subscribed, and that changes
 * made during a send wait for the next one. Subscribing stores a callback and unsubscribing looks
 * for an equal one, so much depends on when two callbacks are equal: bound ones by target and
 * function, one-off ones only by copy. Most tests have listeners write to a shared log and compare
 * it after each send. The rest change a channel from several threads, and use the game's own
 * global channels, which each test must leave empty.
 */
#include "core/event_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/callback.h"
#include "core/events.h"

namespace Kelvaro {
namespace {

using Log = std::vector<std::string>;

// The mark after the name shows which member was called: none for Hear, "!" for Shout, "?" for
// Peek.
struct Listener {
    std::string name;
    Log* log;

    void Hear() { log->push_back(name); }
    void Shout() { log->push_back(name + "!"); }
    void Peek() const { log->push_back(name + "?"); }
};

using Notice = Callback<void()>;

// Builds a new callback on each call. Unsubscribing with it still works, because bound callbacks
// are equal when target and member are.
Notice Hear(Listener& listener) { return Notice::Bind<&Listener::Hear>(&listener); }

class EventChannelTest : public ::testing::Test {
protected:
    // The listeners below keep this log's address, so it is declared before them.
    Log log;
    Listener a{"a", &log};
    Listener b{"b", &log};
    Listener c{"c", &log};
    EventChannel<> channel;

    // Empties the log as it returns it, so each send is judged by itself.
    Log SendAndTakeLog() {
        channel.Send();
        return std::exchange(log, {});
    }
};

TEST_F(EventChannelTest, DuplicateIsCalledTwiceAndUnsubscribeRemovesTheLaterCopy) {
    channel.Subscribe(Hear(a));
    channel.Subscribe(Hear(b));
    channel.Subscribe(Hear(a));
    EXPECT_EQ(SendAndTakeLog(), (Log{"a", "b", "a"}));

    // Of a, b, a the last one goes, leaving a, b; removing the first match would leave b, a.
    channel.Unsubscribe(Hear(a));
    EXPECT_EQ(SendAndTakeLog(), (Log{"a", "b"}));
}

TEST_F(EventChannelTest, UnsubscribingTheOnlyCallbackEmptiesTheChannel) {
    channel.Unsubscribe(Hear(a));  // on an empty channel: nothing happens
    channel.Subscribe(Hear(a));
    channel.Unsubscribe(Hear(b));  // absent: the list stays
    EXPECT_EQ(channel.ListenerCount(), 1U);

    channel.Unsubscribe(Hear(a));
    EXPECT_EQ(channel.ListenerCount(), 0U);
    EXPECT_TRUE(SendAndTakeLog().empty());
}

TEST_F(EventChannelTest, SendCallsTheListAsItWasWhenTheSendBegan) {
    // Changes the list while it is being called: drops a listener whose turn is still to come,
    // adds a new one, then removes itself so the second send runs without edits.
    struct Editor {
        EventChannel<>* channel;
        Listener* late;
        Listener* removed;
        void Edit() {
            channel->Unsubscribe(Hear(*removed));
            channel->Subscribe(Hear(*late));
            channel->Unsubscribe(Notice::Bind<&Editor::Edit>(this));
        }
    } editor{&channel, &c, &b};

    channel.Subscribe(Hear(a));
    channel.Subscribe(Notice::Bind<&Editor::Edit>(&editor));
    channel.Subscribe(Hear(b));
    // b is called though already unsubscribed, and c is not called yet; both changes show in the
    // second send.
    EXPECT_EQ(SendAndTakeLog(), (Log{"a", "b"}));
    EXPECT_EQ(SendAndTakeLog(), (Log{"a", "c"}));
}

TEST_F(EventChannelTest, ReentrantSendThatUnsubscribesItselfKeepsTheOuterSnapshot) {
    struct Echo {
        EventChannel<>* channel;
        void Once() {
            // Must come before the inner send, which would otherwise call this function again
            // without end.
            channel->Unsubscribe(Notice::Bind<&Echo::Once>(this));
            channel->Send();
        }
    } echo{&channel};

    channel.Subscribe(Notice::Bind<&Echo::Once>(&echo));
    channel.Subscribe(Hear(a));
    // The inner send hears only a; the outer one goes on with its own list.
    EXPECT_EQ(SendAndTakeLog(), (Log{"a", "a"}));
    EXPECT_EQ(SendAndTakeLog(), (Log{"a"}));
}

TEST_F(EventChannelTest, ThrowingCallbackEndsTheSendAndReachesTheSender) {
    channel.Subscribe(Hear(a));
    channel.Subscribe(Notice::FromFunction([] { throw std::runtime_error("broken listener"); }));
    channel.Subscribe(Hear(b));
    EXPECT_THROW(channel.Send(), std::runtime_error);
    // a was called before the throw and b after it never was. The log is read directly because the
    // send did not return normally.
    EXPECT_EQ(log, (Log{"a"}));
}

// Comes first among Derived's bases and has data of its own, so the Listener part lies at a
// different address from the whole object.
struct Other {
    virtual ~Other() = default;
    int padding = 0;
};
struct Derived : Other, Listener {
    Derived(std::string label, Log* sink) : Listener{std::move(label), sink} {}
};

void Ping(Log* log) { log->push_back("ping"); }
void Pong(Log* log) { log->push_back("pong"); }

TEST_F(EventChannelTest, BoundCallbacksAreEqualForTheSameTargetAndOperation) {
    const Listener& constA = a;
    const auto anyPing = [](Log*) {};
    const auto oneOff = Callback<void(Log*)>::FromFunction(anyPing);
    const auto copy = oneOff;

    EXPECT_EQ(Hear(a), Hear(a));
    EXPECT_NE(Hear(a), Hear(b));
    EXPECT_NE(Hear(a), Notice::Bind<&Listener::Shout>(&a));
    EXPECT_EQ(Notice::Bind<&Listener::Peek>(&constA), Notice::Bind<&Listener::Peek>(&a));
    EXPECT_EQ(Callback<void(Log*)>::Bind<&Ping>(), Callback<void(Log*)>::Bind<&Ping>());
    EXPECT_NE(Callback<void(Log*)>::Bind<&Ping>(), Callback<void(Log*)>::Bind<&Pong>());
    EXPECT_EQ(oneOff, copy);
    // The same callable wrapped twice gives two different callbacks; only the copy above is equal.
    EXPECT_NE(oneOff, Callback<void(Log*)>::FromFunction(anyPing));
    EXPECT_FALSE(Notice{});
    EXPECT_TRUE(oneOff);

    // Equality alone would not show that a callback runs the right function, so two are called as
    // well.
    Notice::Bind<&Listener::Peek>(&constA)();
    Callback<void(Log*)>::Bind<&Pong>()(&log);
    EXPECT_EQ(log, (Log{"a?", "pong"}));
}

TEST_F(EventChannelTest, BaseMemberOnDerivedTargetUnsubscribesThroughTheBase) {
    Derived derived("derived", &log);
    channel.Subscribe(Notice::Bind<&Derived::Hear>(&derived));
    EXPECT_EQ(SendAndTakeLog(), (Log{"derived"}));

    Listener& base = derived;
    // Equal to the subscribed callback only if binding turns the Derived pointer into its Listener
    // base, since the two addresses differ.
    channel.Unsubscribe(Notice::Bind<&Listener::Hear>(&base));
    EXPECT_EQ(channel.ListenerCount(), 0U);
}

TEST_F(EventChannelTest, OneOffCallbackUnsubscribesOnlyWithItsOwnCopy) {
    const auto reply = Notice::FromFunction([this] { log.push_back("reply"); });
    channel.Subscribe(reply);
    // Does the same work but was made separately, so it matches nothing and the subscription
    // stays.
    channel.Unsubscribe(Notice::FromFunction([this] { log.push_back("reply"); }));
    EXPECT_EQ(SendAndTakeLog(), (Log{"reply"}));

    const Notice copy = reply;
    channel.Unsubscribe(copy);
    EXPECT_EQ(channel.ListenerCount(), 0U);
}

// Threads subscribe and unsubscribe at once while this thread keeps sending;
// no change may be lost and no list a send reads may be freed under it.
TEST(EventChannelThreads, ChangesFromSeveralThreadsAreNeverLost) {
    struct Counter {
        std::atomic<int> calls{0};
        void Add() { calls.fetch_add(1, std::memory_order_relaxed); }
    };
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    // Created at full size and never grown: the callbacks hold pointers to the elements, and
    // atomics cannot be moved.
    std::vector<Counter> counters(kThreads * kPerThread);
    EventChannel<> channel;
    const auto add = [&counters](int index) { return Notice::Bind<&Counter::Add>(&counters[index]); };

    // Runs the work for every index once, split among the threads, while this thread keeps
    // sending.
    const auto runAll = [&](const auto& work) {
        std::atomic<int> ready{0};
        std::atomic<bool> done{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                ready.fetch_add(1);
                // Waits until all the threads have started, so that their changes overlap.
                while (ready.load() < kThreads) {
                }
                for (int i = 0; i < kPerThread; ++i) {
                    // Each thread has its own range, such as 1000 to 1499 for t = 2, so no index
                    // is handled twice.
                    work(t * kPerThread + i);
                }
            });
        }
        // Joins the workers on a thread of its own, leaving this one free to send until they are
        // done.
        std::thread stopper([&] {
            for (auto& thread : threads) {
                thread.join();
            }
            done = true;
        });
        while (!done) {
            channel.Send();
        }
        stopper.join();
    };

    runAll([&](int index) { channel.Subscribe(add(index)); });
    ASSERT_EQ(channel.ListenerCount(), counters.size());
    for (auto& counter : counters) {
        // Sends made during the subscribing have already been counted, so the counters start again
        // from zero.
        counter.calls = 0;
    }
    channel.Send();
    for (const auto& counter : counters) {
        // 0 would mean a lost subscription, 2 a doubled one.
        EXPECT_EQ(counter.calls.load(), 1);
    }

    runAll([&](int index) { channel.Unsubscribe(add(index)); });
    EXPECT_EQ(channel.ListenerCount(), 0U);
}

// The bank stands in for a dollar balance, which lives outside the game.
struct Bank {
    std::int32_t dollars;
    // Takes the price only if the balance covers it, and replies either way.
    void Charge(std::int32_t price, Callback<void(bool)> reply) {
        const bool granted = price <= dollars;
        if (granted) {
            dollars -= price;
        }
        reply(granted);
    }
};

TEST(CatalogueChannels, PurchaseRequestCarriesPriceAndReply) {
    std::vector<bool> replies;
    const auto reply = Callback<void(bool)>::FromFunction([&replies](bool granted) { replies.push_back(granted); });

    Menu::CurrencyEvents::TryBuy(10, reply);  // nobody listens: no reply
    EXPECT_TRUE(replies.empty());

    Bank bank{100};
    // Kept in a variable for the unsubscribe below: the channel outlives this test, while the bank
    // does not.
    const auto charge = PurchaseChannel::Listener::Bind<&Bank::Charge>(&bank);
    Menu::CurrencyEvents::BuyOperation.Subscribe(charge);
    Menu::CurrencyEvents::TryBuy(70, reply);
    Menu::CurrencyEvents::TryBuy(70, reply);
    Menu::CurrencyEvents::BuyOperation.Unsubscribe(charge);

    // The first 70 leaves 30 of 100, too little for the second, which is refused and costs
    // nothing.
    EXPECT_EQ(replies, (std::vector<bool>{true, false}));
    EXPECT_EQ(bank.dollars, 30);
    EXPECT_EQ(Menu::CurrencyEvents::BuyOperation.ListenerCount(), 0U);
}

TEST(CatalogueChannels, IntegerPayloadReachesTheListener) {
    std::vector<std::int32_t> stars;
    // A one-off callback is equal only to its copies, so this same one has to be used to
    // unsubscribe.
    const auto rate = Callback<void(std::int32_t)>::FromFunction([&stars](std::int32_t star) { stars.push_back(star); });
    Menu::MenuUIEvents::OnStarChanged.Subscribe(rate);
    Menu::MenuUIEvents::SendStarChanged(4);
    Menu::MenuUIEvents::OnStarChanged.Unsubscribe(rate);
    // Sent after unsubscribing, so only the 4 may be in the list.
    Menu::MenuUIEvents::SendStarChanged(5);
    EXPECT_EQ(stars, (std::vector<std::int32_t>{4}));
}

}  // namespace
}  // namespace Kelvaro
