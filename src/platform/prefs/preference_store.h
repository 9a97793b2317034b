#pragma once
// The device preference store: everything the game keeps between runs, as typed values under
// case-sensitive text keys, in one SQLite file.
//
// Reads come from an in-memory copy loaded at open, so they are cheap enough for every frame.
// Each Set is written through before it returns (WAL, synchronous=FULL), so a crash or a kill
// right after a Set never loses it. Nothing here throws into the game: a store that cannot be
// opened or written keeps working in memory and says so in the log; one that can be read but
// not written (read-only folder or mount, full disk) is read, with a warning that changes are
// not kept. Two instances of the game may open one store, even a new one, at the same time.
//
// Not thread-safe: use one store from one thread (the main loop).
#include "platform/base/log.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class PreferenceStore {
public:
    enum class Type { Int, Float, Text };
    // One stored value, with the value written as text (shortest round-trip form for floats).
    struct Entry {
        std::string key;
        Type type;
        std::string value;
    };

    // Opens or creates the store at `file`; missing parent folders are created 0700, a new
    // file 0600. The store is read as SQLite means (its journal replayed) and checked. One that
    // is not whole (not SQLite, corrupt, another layout) is renamed aside with its -wal/-shm to
    // "<file>.broken" (or ".broken.1", ... never overwriting), and the first whole copy left is
    // put in its place: the file without its journal, else "<file>.bak" (the copy made each time
    // the store opened whole); only when neither is whole does the store start empty. A journal
    // of another store (the file was replaced) is kept aside as "<file>.foreign-wal", not
    // replayed. Each of these says so in `log`, naming the paths. If the file cannot be used
    // at all, the store starts empty and lives in memory only. `log` must outlive the store.
    static PreferenceStore Open(const std::filesystem::path& file, Log& log);

    // prefs.db in the saves folder (sys::SavesDir: on a Linux desktop
    // $XDG_DATA_HOME/kelvaro-parking, else $HOME/.local/share/kelvaro-parking), else prefs.db in
    // the working directory.
    static std::filesystem::path DefaultPath();

    PreferenceStore(PreferenceStore&&) noexcept;
    PreferenceStore& operator=(PreferenceStore&&) noexcept;
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;
    ~PreferenceStore();

    // A missing key, a key of another type, or a stored value that does not fit the type
    // (an integer beyond 32 bits, text under a float key, ...) gives the default.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    // True for a key of any type, even one whose stored value does not fit its type.
    bool HasKey(std::string_view key) const;

    // Creates or replaces the key, whatever type it had. Durable on return; when the write
    // fails, one warning is logged and the value is kept for this run only. (SQLite keeps no
    // NaN: a NaN float reads as the default after reopening.)
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    // Every stored key, sorted by key in byte order.
    std::vector<Entry> Entries() const;

    // The open file, for stores of other kinds of data that live in the same file (ghosts);
    // null when the store lives in memory only.
    sqlite3* database() const { return _db.get(); }

private:
    // A row whose value does not fit its declared type: read as the default, kept as it is.
    struct Unfit {
        Type type;
        std::string raw;
    };
    // The alternative's index matches Type for values that fit.
    using Value = std::variant<std::int32_t, float, std::string, Unfit>;

    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept;
    };
    struct CloseDatabase {
        void operator()(sqlite3* db) const noexcept;
    };
    struct FinalizeStatement {
        void operator()(sqlite3_stmt* statement) const noexcept;
    };
    struct Attempt;

    explicit PreferenceStore(Log& log);

    // ReadOnly and Immutable read a store that cannot be written (no Sets reach the file).
    enum class Access { ReadWrite, ReadOnly, Immutable };
    Attempt Connect(const std::filesystem::path& file, Access access);
    // Connect for writing, again while another instance is creating the same store.
    Attempt ConnectWaiting(const std::filesystem::path& file);
    // After the store was found broken: the first whole copy on disk, else an empty store.
    Attempt Recover(const std::filesystem::path& file, const std::string& reason);
    // "<file>.bak": a copy of the store as it was found whole.
    void KeepBackup();
    // Fills the cache from the open file.
    Attempt ReadEverything(const std::filesystem::path& file);
    // Why a non-empty file is not a store of this layout, if it is not.
    static std::optional<std::string> WrongLayout(const std::string& version, const std::string& table);
    void Disconnect();
    void Set(std::string_view key, Value value);
    template <class T>
    const T* Find(std::string_view key) const;
    // The value of a `SELECT key, type, value` row; none for a type this build does not know.
    static std::optional<Value> ReadValue(sqlite3_stmt* row);

    Log* _log;
    std::filesystem::path _file;
    std::unique_ptr<sqlite3, CloseDatabase> _db;  // null: memory only
    std::unique_ptr<sqlite3_stmt, FinalizeStatement> _upsert;
    std::unordered_map<std::string, Value, KeyHash, std::equal_to<>> _cache;
};

}  // namespace platform
