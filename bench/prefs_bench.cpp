// The preference store beside the plainest alternatives: a cached read against a bare
// std::unordered_map, a durable write against a bare SQLite upsert with the same pragmas.
#include "core/pref_keys.h"
#include "platform/base/log.h"
#include "platform/prefs/preference_store.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>

namespace {

namespace fs = std::filesystem;
namespace Keys = Kelvaro::PrefKeys;

// A fresh folder per benchmark run, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the six X's in place and creates the folder, so it needs a writable
        // string, and the path is kept only after the call.
        std::string folder = (fs::temp_directory_path() / "kelvaro-prefs-bench-XXXXXX").string();
        if (!::mkdtemp(folder.data())) std::abort();
        _path = folder;
    }
    ~TempFolder() { fs::remove_all(_path); }
    // A copy's destructor would delete the folder while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return _path; }

private:
    fs::path _path;
};

// About as many keys as a player's store holds after a while: ten levels, a dozen cars.
template <class Put>
void FillLikeAGame(Put put) {
    // Makes 10 * 4 + 12 * 10 + 1 = 161 calls of put, the last for the key that both read
    // benchmarks look up.
    for (int level = 0; level < 10; ++level) {
        for (const std::string_view prefix : {Keys::Completed, Keys::Star, Keys::Minutes, Keys::Seconds}) {
            put(Keys::Indexed(prefix, level), level);
        }
    }
    for (int car = 0; car < 12; ++car) {
        for (const std::string_view prefix : {Keys::BoughtCar, Keys::DH, Keys::DS, Keys::DV, Keys::DWindowH,
                                              Keys::DWindowS, Keys::DWindowV, Keys::DNH, Keys::DNS, Keys::DNV}) {
            put(Keys::Indexed(prefix, car), car);
        }
    }
    put(std::string(Keys::CarIndex), 3);
}

// The folder is declared before the store, so the store is destroyed first and its database is not
// removed from under it.
void BM_StoreGetInt(benchmark::State& state) {
    const TempFolder folder;
    std::ostringstream ignored;
    platform::Log log(ignored);
    platform::PreferenceStore store = platform::PreferenceStore::Open(folder.path() / "prefs.db", log);
    FillLikeAGame([&](const std::string& key, int value) { store.SetInt(key, value); });
    for (auto _ : state) benchmark::DoNotOptimize(store.GetInt(Keys::CarIndex));
}
BENCHMARK(BM_StoreGetInt);

void BM_PlainMapFind(benchmark::State& state) {
    std::unordered_map<std::string, int> map;
    FillLikeAGame([&](const std::string& key, int value) { map[key] = value; });
    // Built once outside the loop, so the timing covers the lookup and not the making of a string.
    const std::string key(Keys::CarIndex);
    for (auto _ : state) {
        const auto found = map.find(key);
        benchmark::DoNotOptimize(found == map.end() ? 0 : found->second);
    }
}
BENCHMARK(BM_PlainMapFind);

void BM_StoreSetInt(benchmark::State& state) {
    const TempFolder folder;
    std::ostringstream warnings;
    platform::Log log(warnings);
    platform::PreferenceStore store = platform::PreferenceStore::Open(folder.path() / "prefs.db", log);
    FillLikeAGame([&](const std::string& key, int value) { store.SetInt(key, value); });
    int value = 0;
    // The value rises with each pass, so no write repeats what is already stored.
    for (auto _ : state) store.SetInt(Keys::AllCoinCount, ++value);
    // The log also covers opening and filling the store, so a warning from either fails the run as
    // well.
    if (!warnings.str().empty()) state.SkipWithError(warnings.str().c_str());
}
// Wall-clock time is what counts here: waiting for the disk uses hardly any CPU time.
BENCHMARK(BM_StoreSetInt)->UseRealTime();

// The same table, pragmas and statement, with nothing around them.
void BM_BareSqliteUpsert(benchmark::State& state) {
    const TempFolder folder;
    sqlite3* raw = nullptr;
    sqlite3_open_v2((folder.path() / "bare.db").c_str(), &raw,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Destruction runs in reverse: the statement is finalized, the database closed, then the
    // folder removed. sqlite3_close refuses to close a connection that still has an open
    // statement.
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    // In WAL mode with synchronous FULL, SQLite syncs the log at every commit. put opens no
    // transaction, so each call is a commit of its own.
    sqlite3_exec(db.get(),
                 "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                 "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* prepared = nullptr;
    sqlite3_prepare_v3(db.get(),
                       "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                       "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                       -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr);
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> upsert(prepared, &sqlite3_finalize);
    const auto put = [&](std::string_view key, int value) {
        // SQLITE_STATIC makes no copy of the key, so its characters must live until the step below
        // is done. The explicit length means the view needs no closing zero.
        sqlite3_bind_text64(upsert.get(), 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_bind_int(upsert.get(), 2, 0);
        sqlite3_bind_int(upsert.get(), 3, value);
        const int code = sqlite3_step(upsert.get());
        // A statement must be reset before it can be bound again; the step's result is saved first
        // because it decides what put returns.
        sqlite3_reset(upsert.get());
        return code == SQLITE_DONE;
    };
    FillLikeAGame(put);
    int value = 0;
    bool ok = true;
    // put stands left of the && so that it still runs after a failure, while ok stays false once
    // any write has failed.
    for (auto _ : state) ok = put(Keys::AllCoinCount, ++value) && ok;
    if (!ok) state.SkipWithError(sqlite3_errmsg(db.get()));
}
BENCHMARK(BM_BareSqliteUpsert)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
