#pragma once
// Ghost records: for each career level, the path of the car's fastest win, kept in the
// preference store's own file (tables "ghosts" and "ghost_settings", beside the preferences and
// apart from them), and whether the player wants to see ghosts at all.
//
// The store keeps records as the game hands them over; what is inside is the game's business
// (game/ghost_path.h), and the game checks what it reads back. Writes are durable on return,
// like the preferences'. A store in memory only keeps no ghosts. Nothing here throws: a table
// that cannot be read or written reads as empty, with one warning in the log.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/prefs/preference_store.h"

namespace platform {

class GhostStore {
public:
    struct Record {
        int level = 0;
        double seconds = 0.0;  // the run's time
        std::vector<std::uint8_t> path;
    };

    // Creates the tables when they are missing. `prefs` (and its log) must outlive the store.
    explicit GhostStore(const PreferenceStore& prefs, Log& log);

    std::optional<Record> Load(int level) const;
    std::vector<Record> All() const;  // by level
    // Creates or replaces the level's record.
    void Save(const Record& record);

    bool enabled() const;  // on unless turned off
    void SetEnabled(bool enabled);

private:
    bool Exec(const char* sql, const std::function<void(sqlite3_stmt*)>& bind,
              const std::function<void(sqlite3_stmt*)>& row) const;

    sqlite3* _db;
    Log* _log;
};

}  // namespace platform
