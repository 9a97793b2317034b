/*
 * Stores one timed byte path per level, and an on/off setting, in SQLite over a connection
 * borrowed from the preference store and not closed here. Loads, saves and the setting all go
 * through Exec, which prepares a statement, lets the caller bind values, hands back rows and
 * finalizes it. Failures surface as log warnings while callers fall back to their defaults: no
 * record, an empty list, or ghosts on.
 */
#include "platform/prefs/ghost_store.h"

#include <memory>
#include <string>

#include <sqlite3.h>

namespace platform {
namespace {

// The level is the primary key, which is what makes INSERT OR REPLACE in Save keep a single record
// per level.
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS ghosts(level INTEGER PRIMARY KEY NOT NULL, seconds REAL NOT NULL, path BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS ghost_settings(name TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;";

struct Finalize {
    void operator()(sqlite3_stmt* s) const noexcept { sqlite3_finalize(s); }
};

GhostStore::Record ReadRecord(sqlite3_stmt* row) {
    GhostStore::Record r;
    r.level = sqlite3_column_int(row, 0);
    r.seconds = sqlite3_column_double(row, 1);
    // Whatever the column holds (a foreign row may hold text): the game checks the bytes.
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(row, 2));
    // Copied at once, because SQLite's pointer lasts only until the next step or finalize. An
    // empty blob comes back as null with 0 bytes, which gives an empty path.
    r.path.assign(bytes, bytes + sqlite3_column_bytes(row, 2));
    return r;
}

}  // namespace

GhostStore::GhostStore(const PreferenceStore& prefs, Log& log) : _db(prefs.database()), _log(&log) {
    if (!_db) return;
    if (sqlite3_exec(_db, kCreate, nullptr, nullptr, nullptr) != SQLITE_OK) {
        _log->Warning(std::string("Ghosts are not kept: ") + sqlite3_errmsg(_db));
        // Every later Exec then stops at its first check, so this failure is logged once.
        _db = nullptr;
    }
}

bool GhostStore::Exec(const char* sql, const std::function<void(sqlite3_stmt*)>& bind,
                      const std::function<void(sqlite3_stmt*)>& row) const {
    if (!_db) return false;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(_db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        _log->Warning(std::string("Ghost records cannot be read: ") + sqlite3_errmsg(_db));
        return false;
    }
    // Owns the statement from here on, so it is finalized on the error return as well.
    const std::unique_ptr<sqlite3_stmt, Finalize> statement(raw);
    if (bind) bind(raw);
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(raw)) == SQLITE_ROW)
        if (row) row(raw);
    if (code != SQLITE_DONE) {
        _log->Warning(std::string("Ghost records cannot be used: ") + sqlite3_errmsg(_db));
        return false;
    }
    return true;
}

std::optional<GhostStore::Record> GhostStore::Load(int level) const {
    std::optional<Record> found;
    // Bound parameters count from 1, while the columns in ReadRecord count from 0. The key allows
    // at most one row, and with none the result stays empty.
    Exec("SELECT level, seconds, path FROM ghosts WHERE level = ?", [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 1, level); },
         [&](sqlite3_stmt* row) { found = ReadRecord(row); });
    return found;
}

std::vector<GhostStore::Record> GhostStore::All() const {
    std::vector<Record> all;
    Exec("SELECT level, seconds, path FROM ghosts ORDER BY level", nullptr,
         [&](sqlite3_stmt* row) { all.push_back(ReadRecord(row)); });
    return all;
}

void GhostStore::Save(const Record& record) {
    // Replaces without comparing times, so the caller must decide whether the new run is better.
    Exec("INSERT OR REPLACE INTO ghosts(level, seconds, path) VALUES (?, ?, ?)",
         [&](sqlite3_stmt* s) {
             sqlite3_bind_int(s, 1, record.level);
             sqlite3_bind_double(s, 2, record.seconds);
             // An empty path is still a blob, not a NULL.
             if (record.path.empty()) sqlite3_bind_zeroblob(s, 3, 0);
             else sqlite3_bind_blob(s, 3, record.path.data(), static_cast<int>(record.path.size()), SQLITE_TRANSIENT);
         },
         nullptr);
}

bool GhostStore::enabled() const {
    // Stays true when the row is missing or the query fails; only a stored 0 turns ghosts off.
    bool on = true;
    Exec("SELECT value FROM ghost_settings WHERE name = 'enabled'", nullptr,
         [&](sqlite3_stmt* row) { on = sqlite3_column_int(row, 0) != 0; });
    return on;
}

void GhostStore::SetEnabled(bool enabled) {
    Exec("INSERT OR REPLACE INTO ghost_settings(name, value) VALUES ('enabled', ?)",
         [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 1, enabled ? 1 : 0); }, nullptr);
}

}  // namespace platform
