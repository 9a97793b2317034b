#include "platform/prefs/preference_store.h"

#include "platform/compat/charconv.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <utility>

#include "platform/system/system.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Bump with a migration when the table changes; any other version is treated as unreadable.
constexpr int kSchemaVersion = 1;
// Another instance of the game may hold the write lock for a moment; wait that long, no more.
constexpr int kBusyTimeoutMs = 200;
// Opening may wait for another instance creating the same new store, or recovering it.
constexpr int kOpenBusyTimeoutMs = 1000;
constexpr int kOpenRetryMs = 10;
constexpr int kStaleSnapshotRetries = 8;
// More broken copies than this in one folder means something else is wrong.
constexpr int kMaxAsideCopies = 1000;

// Also the check that an existing file is ours: SQLite keeps this text as written.
constexpr std::string_view kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";

std::string Quoted(const fs::path& path) { return '"' + path.string() + '"'; }

std::string SystemError(std::string_view what, const fs::path& path) {
    return std::string(what) + ' ' + Quoted(path) + ": " + std::strerror(errno);
}

// Only the folders this call creates get 0700; existing ones are left as they are.
std::string CreateParentFolders(const fs::path& file) {
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path folder = file.parent_path(); !folder.empty() && !fs::exists(folder, error);
         folder = folder.parent_path()) {
        missing.push_back(folder);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return SystemError("cannot create folder", *it);
    }
    return {};
}

// Creates the file owner-only before SQLite sees it, since SQLite would create it 0644 (and
// gives its -wal/-shm the file's own mode). Returns whether the file is new.
bool CreateOwnerOnlyFile(const fs::path& file, std::string& error) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno != EEXIST) error = SystemError("cannot create", file);
    return false;
}

// Makes a new file's directory entry survive a power cut, as the first Set promises.
void SyncFolderOf(const fs::path& file) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}


fs::path WithSuffix(fs::path path, std::string_view suffix) {
    path += suffix;
    return path;
}

bool NonEmptyFile(const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

bool SyncFile(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Puts a durable copy of `from` at `to`, which must not exist; an error text, or empty.
std::string CopyDurably(const fs::path& from, const fs::path& to) {
    const fs::path partial = WithSuffix(to, ".copy-" + std::to_string(::getpid()));
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return SystemError("cannot read", from);
    const int out = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        const std::string error = SystemError("cannot create", partial);
        ::close(in);
        return error;
    }
    std::string error;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = SystemError("cannot read", from);
        if (got <= 0) break;
        for (ssize_t done = 0; done < got && error.empty();) {
            const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno != EINTR) error = SystemError("cannot write", partial);
            if (put > 0) done += put;
        }
        if (!error.empty()) break;
    }
    if (error.empty() && ::fsync(out) != 0) error = SystemError("cannot write", partial);
    ::close(out);
    ::close(in);
    if (error.empty() && !sys::RenameNoReplace(partial, to)) error = SystemError("cannot rename to", to);
    if (!error.empty()) {
        ::unlink(partial.c_str());
        return error;
    }
    SyncFolderOf(to);
    return {};
}


// A store's identity is its application_id, set once when it is made; "<file>-owner" names the
// store whose journal lies beside the file, and is written before that journal holds anything
// of it. So the file's header on disk can disagree with it only when the file was replaced (a
// backup or another store copied over it): the journal then belongs to a store that is gone.
constexpr std::string_view kOwnerSuffix = "-owner";

std::optional<std::uint32_t> HeaderIdentity(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    unsigned char header[100];
    const bool read = ::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
    ::close(fd);
    if (!read || std::memcmp(header, "SQLite format 3", 16) != 0) return std::nullopt;
    const std::uint32_t id = std::uint32_t{header[68]} << 24 | std::uint32_t{header[69]} << 16 |
                             std::uint32_t{header[70]} << 8 | std::uint32_t{header[71]};
    return id == 0 ? std::nullopt : std::optional(id);
}

std::optional<std::uint32_t> OwnerIdentity(const fs::path& file) {
    const int fd = ::open(WithSuffix(file, kOwnerSuffix).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    char text[16] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    std::uint32_t id = 0;
    if (got <= 0 || std::from_chars(text, text + got, id).ec != std::errc() || id == 0) return std::nullopt;
    return id;
}

bool WriteOwner(const fs::path& file, std::uint32_t id) {
    const fs::path owner = WithSuffix(file, kOwnerSuffix);
    const fs::path partial = WithSuffix(owner, std::string("-").append(std::to_string(::getpid())));
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string text = std::to_string(id) + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(partial.c_str(), owner.c_str()) != 0) {
        ::unlink(partial.c_str());
        return false;
    }
    SyncFolderOf(owner);
    return true;
}

constexpr std::string_view kCompanions[] = {"-wal", "-shm"};

// Moves `file` and its -wal/-shm to the first free "<file>.broken[.N]" name. A stale -wal left
// beside a new store would be replayed into it, so failing to move one is an error too.
bool MoveAside(const fs::path& file, fs::path& target, std::string& error) {
    for (int n = 0; n < kMaxAsideCopies; ++n) {
        target = WithSuffix(file, n == 0 ? std::string(".broken") : ".broken." + std::to_string(n));
        std::error_code ignored;
        const bool taken = std::any_of(std::begin(kCompanions), std::end(kCompanions), [&](std::string_view suffix) {
            return fs::exists(WithSuffix(target, suffix), ignored);
        });
        if (taken) continue;
        if (!sys::RenameNoReplace(file, target)) {
            if (errno == EEXIST) continue;
            error = SystemError("cannot move aside", file);
            return false;
        }
        for (const std::string_view suffix : kCompanions) {
            const fs::path companion = WithSuffix(file, suffix);
            if (!sys::RenameNoReplace(companion, WithSuffix(target, suffix)) && errno != ENOENT) {
                error = SystemError("cannot move aside", companion);
                return false;
            }
        }
        return true;
    }
    error = "too many broken copies beside " + Quoted(file);
    return false;
}

// SQLite's own busy handler sleeps longer and longer (up to 100 ms a try), so a writer that
// keeps coming back can starve it past any timeout; short, even naps take the next gap.
constexpr int kBusyNapMicroseconds = 250;

int NapAndRetry(void* naps, int count) {
    if (count >= static_cast<int>(reinterpret_cast<std::intptr_t>(naps))) return 0;
    ::usleep(kBusyNapMicroseconds);
    return 1;
}

void WaitWhenBusy(sqlite3* db, int milliseconds) {
    const std::intptr_t naps = milliseconds * 1000 / kBusyNapMicroseconds;
    sqlite3_busy_handler(db, &NapAndRetry, reinterpret_cast<void*>(naps));
}

template <class Number>
std::string NumberText(Number value) {
    char text[32];
    std::to_chars_result result;
    if constexpr (std::is_floating_point_v<Number>) {
        result = compat::ToChars(std::begin(text), std::end(text), value);
    } else {
        result = std::to_chars(std::begin(text), std::end(text), value);
    }
    return {text, result.ptr};
}

std::string ColumnText(sqlite3_stmt* row, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(row, column))) : std::string();
}

// Garbage and corruption show up as these codes on whichever statement first reads the file;
// anything else (locked, I/O, permissions) is no reason to move the player's data away.
bool MeansBroken(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

int Prepare(sqlite3* db, std::string_view sql, sqlite3_stmt** statement) {
    return sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, statement,
                              nullptr);
}

// Runs one statement to its end and keeps the first column of its first row.
int QueryFirst(sqlite3* db, std::string_view sql, std::string& first) {
    sqlite3_stmt* prepared = nullptr;
    int code = Prepare(db, sql, &prepared);
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(prepared, &sqlite3_finalize);
    if (code != SQLITE_OK) return code;
    code = sqlite3_step(prepared);
    first = code == SQLITE_ROW ? ColumnText(prepared, 0) : std::string();
    while (code == SQLITE_ROW) code = sqlite3_step(prepared);
    return code == SQLITE_DONE ? SQLITE_OK : code;
}

// A journal whose store is not the file beside it would be replayed into that file; it is kept
// aside instead, where it costs nothing, since the store it belongs to is gone.
void SetAsideForeignJournal(const fs::path& file, Log& log) {
    const fs::path wal = WithSuffix(file, "-wal");
    const std::optional<std::uint32_t> header = HeaderIdentity(file);
    const std::optional<std::uint32_t> owner = OwnerIdentity(file);
    if (!header || !owner || *header == *owner || !NonEmptyFile(wal)) return;
    for (int n = 0; n < kMaxAsideCopies; ++n) {
        const fs::path target = WithSuffix(file, n == 0 ? std::string(".foreign") : ".foreign." + std::to_string(n));
        if (!sys::RenameNoReplace(wal, WithSuffix(target, "-wal"))) {
            if (errno == EEXIST) continue;
            log.Warning(SystemError("cannot move aside the journal of another store", wal) + "; it will be replayed");
            return;
        }
        sys::RenameNoReplace(WithSuffix(file, "-shm"), WithSuffix(target, "-shm"));
        log.Warning("preference store " + Quoted(file) + " has the journal of another store (the file was replaced); moved it to " +
                    Quoted(WithSuffix(target, "-wal")) + " instead of replaying it");
        return;
    }
}

// Names the store beside its journal before the journal holds anything more of it; a store
// made before stores had identities gets one now.
void ClaimJournal(sqlite3* db, const fs::path& file) {
    const auto identity = [db] {
        std::string text;
        std::int32_t id = 0;
        if (QueryFirst(db, "PRAGMA application_id", text) == SQLITE_OK) std::from_chars(text.data(), text.data() + text.size(), id);
        return static_cast<std::uint32_t>(id);
    };
    if (const std::uint32_t id = identity(); id != 0) {
        if (OwnerIdentity(file) != id) WriteOwner(file, id);
        return;
    }
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
    std::uint32_t id = identity();
    if (id == 0) {
        std::random_device random;
        while (id == 0) id = random() & 0x7fffffffu;
        const std::string set = "PRAGMA application_id = " + std::to_string(id);
        if (!WriteOwner(file, id) || sqlite3_exec(db, set.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return;
        }
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace

struct PreferenceStore::Attempt {
    enum class Outcome { Ready, Broken, Failed } outcome;
    std::string reason;
    bool busy = false;  // another connection held a lock: worth another try
    bool fresh = false;  // ready, but the file held no store yet
};

std::size_t PreferenceStore::KeyHash::operator()(std::string_view key) const noexcept {
    return std::hash<std::string_view>{}(key);
}

void PreferenceStore::CloseDatabase::operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }

void PreferenceStore::FinalizeStatement::operator()(sqlite3_stmt* statement) const noexcept {
    sqlite3_finalize(statement);
}

PreferenceStore::PreferenceStore(Log& log) : _log(&log) {}
PreferenceStore::PreferenceStore(PreferenceStore&&) noexcept = default;
PreferenceStore& PreferenceStore::operator=(PreferenceStore&&) noexcept = default;
PreferenceStore::~PreferenceStore() = default;

PreferenceStore PreferenceStore::Open(const fs::path& file, Log& log) {
    PreferenceStore store(log);
    SetAsideForeignJournal(file, log);
    Attempt attempt = store.ConnectWaiting(file);
    if (attempt.outcome == Attempt::Outcome::Broken) attempt = store.Recover(file, attempt.reason);
    if (attempt.outcome == Attempt::Outcome::Ready && !attempt.fresh) store.KeepBackup();
    if (std::error_code unreachable; attempt.outcome == Attempt::Outcome::Failed && fs::exists(file, unreachable)) {
        // Read-only folder or mount, full disk: still show the player what is there.
        const std::string reason = attempt.reason;
        store.Disconnect();
        attempt = store.Connect(file, Access::ReadOnly);
        if (attempt.outcome != Attempt::Outcome::Ready) {
            store.Disconnect();
            attempt = store.Connect(file, Access::Immutable);
        }
        if (attempt.outcome == Attempt::Outcome::Ready) {
            log.Warning("preference store " + Quoted(file) + " can be read but not written (" + reason +
                        "); changes are kept for this run only");
            return store;
        }
        attempt.reason = reason + "; reading it: " + attempt.reason;
    }
    if (attempt.outcome != Attempt::Outcome::Ready) {
        store.Disconnect();
        log.Warning("cannot use preference store " + Quoted(file) + " (" + attempt.reason +
                    "); preferences are kept for this run only");
    }
    return store;
}

PreferenceStore::Attempt PreferenceStore::ConnectWaiting(const fs::path& file) {
    Attempt attempt = Connect(file, Access::ReadWrite);
    // Two instances opening one new store can find each other mid-way (SQLite then refuses
    // rather than wait, to avoid a deadlock): start again, for as long as opening may wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kOpenBusyTimeoutMs);
    while (attempt.busy && std::chrono::steady_clock::now() < deadline) {
        Disconnect();
        ::usleep(kOpenRetryMs * 1000);
        attempt = Connect(file, Access::ReadWrite);
    }
    return attempt;
}

// The store as SQLite means it to be read (its journal replayed) is not whole. A journal that
// does not belong to the file, or a file torn under a whole journal, leaves one of the two
// whole; failing that, the last backup is. The broken set is kept aside either way, and the
// store starts empty only when no whole copy is left.
PreferenceStore::Attempt PreferenceStore::Recover(const fs::path& file, const std::string& reason) {
    Disconnect();
    fs::path aside;
    std::string error;
    if (!MoveAside(file, aside, error)) return {Attempt::Outcome::Failed, reason + "; " + error};
    const std::string broken =
        "preference store " + Quoted(file) + " is unreadable (" + reason + "); moved it to " + Quoted(aside);
    const fs::path backup = WithSuffix(file, ".bak");
    std::vector<std::pair<fs::path, std::string>> copies;
    if (NonEmptyFile(WithSuffix(aside, "-wal"))) copies.emplace_back(aside, "the same file without its journal");
    copies.emplace_back(backup, "the backup " + Quoted(backup));
    for (const auto& [copy, what] : copies) {
        if (!NonEmptyFile(copy)) continue;
        if (std::string copyError = CopyDurably(copy, file); !copyError.empty()) {
            _log->Warning("cannot put " + what + " in place: " + copyError);
            continue;
        }
        const Attempt attempt = ConnectWaiting(file);
        if (attempt.outcome == Attempt::Outcome::Ready && !attempt.fresh) {
            _log->Warning(broken + "; opened " + what + " instead");
            return attempt;
        }
        // Not whole either: only a copy, gone again.
        Disconnect();
        for (const std::string_view suffix : {"", "-wal", "-shm"}) ::unlink(WithSuffix(file, suffix).c_str());
    }
    Attempt attempt = ConnectWaiting(file);
    if (attempt.outcome == Attempt::Outcome::Ready) _log->Warning(broken + " and starting with empty preferences");
    return attempt;
}

// Right after a store was found whole is the one moment its copy is known good. The copy is a
// consistent snapshot (other instances may be writing), durable before it replaces the last.
void PreferenceStore::KeepBackup() {
    const fs::path backup = WithSuffix(_file, ".bak");
    const fs::path partial = WithSuffix(_file, ".bak-" + std::to_string(::getpid()));
    ::unlink(partial.c_str());
    std::string error;
    CreateOwnerOnlyFile(partial, error);
    sqlite3_stmt* prepared = nullptr;
    int code = error.empty() ? Prepare(_db.get(), "VACUUM INTO ?1", &prepared) : SQLITE_CANTOPEN;
    const std::unique_ptr<sqlite3_stmt, FinalizeStatement> vacuum(prepared);
    if (code == SQLITE_OK) {
        sqlite3_bind_text(prepared, 1, partial.c_str(), -1, SQLITE_TRANSIENT);
        code = sqlite3_step(prepared);
    }
    if (code == SQLITE_DONE && SyncFile(partial) && ::rename(partial.c_str(), backup.c_str()) == 0) {
        SyncFolderOf(backup);
        return;
    }
    const std::string why = !error.empty() ? error : code != SQLITE_DONE ? sqlite3_errmsg(_db.get()) : SystemError("cannot write", partial);
    ::unlink(partial.c_str());
    _log->Warning("cannot keep a backup of preference store " + Quoted(_file) + " (" + why + "); the last one stays");
}

fs::path PreferenceStore::DefaultPath() {
    if (const fs::path saves = sys::SavesDir(); !saves.empty()) return saves / "prefs.db";
    std::error_code error;
    const fs::path here = fs::current_path(error);
    return (error ? fs::path(".") : here) / "prefs.db";
}

PreferenceStore::Attempt PreferenceStore::Connect(const fs::path& file, Access access) {
    using Outcome = Attempt::Outcome;
    const auto failed = [](std::string reason) { return Attempt{Outcome::Failed, std::move(reason)}; };
    const bool writable = access == Access::ReadWrite;
    // SQLite would block for ever reading a FIFO, or read a device.
    if (struct stat info {}; ::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return failed("not a regular file");
    bool created = false;
    if (writable) {
        if (std::string error = CreateParentFolders(file); !error.empty()) return failed(error);
        std::string error;
        created = CreateOwnerOnlyFile(file, error);
        if (!error.empty()) return failed(error);
    } else if (std::error_code error; access == Access::Immutable && fs::exists(WithSuffix(file, "-wal"), error) &&
                                          fs::file_size(WithSuffix(file, "-wal"), error) > 0) {
        // Immutable reads skip the -wal, which may hold the newest values: not a true picture.
        return failed("its journal cannot be read without writing");
    }

    sqlite3* raw = nullptr;
    // Immutable: the file is read as it stands, with no -shm (a read-only folder cannot hold one).
    const std::string name = access == Access::Immutable ? "file:" + file.string() + "?immutable=1" : file.string();
    const int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX |
                      (access == Access::Immutable ? SQLITE_OPEN_URI : 0);
    const int opened = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    _db.reset(raw);
    if (opened != SQLITE_OK) return failed(_db ? sqlite3_errmsg(_db.get()) : sqlite3_errstr(opened));
    sqlite3* const db = _db.get();
    WaitWhenBusy(db, kOpenBusyTimeoutMs);
    // Closing checkpoints the -wal into the file and deletes it: not while the file may be
    // one to keep untouched for a look later.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    const auto sqliteError = [db](int code) {
        const int primary = code & 0xff;
        return Attempt{MeansBroken(code) ? Outcome::Broken : Outcome::Failed, sqlite3_errmsg(db),
                       primary == SQLITE_BUSY || primary == SQLITE_LOCKED};
    };
    // SQLite falls back to reading a file it may not write (a read-only mount) without a word.
    if (writable && sqlite3_db_readonly(db, "main") == 1) return failed("the file is read-only");

    // Only reads until the file is known to be ours: a broken one is moved aside untouched.
    std::string check;
    std::string version;
    std::string objects;
    std::string table;
    // One snapshot for all of them: another instance may be creating the store in between.
    if (const int code = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr); code != SQLITE_OK) return sqliteError(code);
    for (const auto& [sql, result] : {std::pair<std::string_view, std::string*>{"PRAGMA quick_check", &check},
                                      {"PRAGMA user_version", &version},
                                      {"SELECT count(*) FROM sqlite_schema", &objects},
                                      {"SELECT sql FROM sqlite_schema WHERE name = 'prefs'", &table}}) {
        if (const int code = QueryFirst(db, sql, *result); code != SQLITE_OK) {
            const Attempt attempt = sqliteError(code);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return attempt;
        }
    }
    if (const int code = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); code != SQLITE_OK) return sqliteError(code);
    const bool fresh = version == "0" && objects == "0";
    if (check != "ok") return {Outcome::Broken, "quick_check: " + check};
    if (!fresh) {
        if (const std::optional<std::string> wrong = WrongLayout(version, table)) return {Outcome::Broken, *wrong};
    }
    if (!writable) {
        // Nothing to read in an empty file; the values of one that is ours, as they are.
        if (!fresh) return ReadEverything(file);
        _file = file;
        return {Outcome::Ready, {}, false, true};
    }

    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    std::string mode;
    if (const int code = QueryFirst(db, "PRAGMA journal_mode = WAL", mode); code != SQLITE_OK) return sqliteError(code);
    if (mode != "wal") _log->Warning("preference store " + Quoted(file) + " stays in " + mode + " journal mode");
    if (const int code = QueryFirst(db, "PRAGMA synchronous = FULL", mode); code != SQLITE_OK) return sqliteError(code);
    if (fresh) {
        // Another instance may be creating the same new store right now: look again under the
        // write lock, and create only what is still missing.
        if (const int code = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); code != SQLITE_OK)
            return sqliteError(code);
        Attempt attempt{Outcome::Ready, {}};
        int code = QueryFirst(db, "PRAGMA user_version", version);
        if (code == SQLITE_OK) code = QueryFirst(db, "SELECT sql FROM sqlite_schema WHERE name = 'prefs'", table);
        if (code == SQLITE_OK && version == "0" && table.empty()) {
            const std::string create =
                std::string(kCreateTable) + ";PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
            code = sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
        } else if (code == SQLITE_OK) {
            if (const std::optional<std::string> wrong = WrongLayout(version, table)) attempt = {Outcome::Broken, *wrong};
        }
        if (code == SQLITE_OK && attempt.outcome == Outcome::Ready) code = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (code != SQLITE_OK) attempt = sqliteError(code);
        if (attempt.outcome != Outcome::Ready) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return attempt;
        }
    }
    if (created) SyncFolderOf(file);
    ClaimJournal(db, file);

    sqlite3_stmt* prepared = nullptr;
    const int code = Prepare(db, kUpsert, &prepared);
    _upsert.reset(prepared);
    if (code != SQLITE_OK) return sqliteError(code);
    Attempt attempt = ReadEverything(file);
    attempt.fresh = fresh;
    // From here on a Set waits only briefly for another instance's write.
    WaitWhenBusy(db, kBusyTimeoutMs);
    return attempt;
}

std::optional<std::string> PreferenceStore::WrongLayout(const std::string& version, const std::string& table) {
    if (version == "0") return "not a preference store";
    if (version != std::to_string(kSchemaVersion)) return "unknown layout version " + version;
    if (table != kCreateTable) return "unexpected table layout";
    return std::nullopt;
}

PreferenceStore::Attempt PreferenceStore::ReadEverything(const fs::path& file) {
    using Outcome = Attempt::Outcome;
    sqlite3* const db = _db.get();
    sqlite3_stmt* prepared = nullptr;
    int code = Prepare(db, "SELECT key, type, value FROM prefs", &prepared);
    const std::unique_ptr<sqlite3_stmt, FinalizeStatement> rows(prepared);
    if (code == SQLITE_OK) code = sqlite3_step(prepared);
    for (; code == SQLITE_ROW; code = sqlite3_step(prepared)) {
        if (std::optional<Value> value = ReadValue(prepared)) {
            if (std::holds_alternative<Unfit>(*value) && sqlite3_column_type(prepared, 2) == SQLITE_FLOAT &&
                std::isinf(sqlite3_column_double(prepared, 2)))
                _log->Warning("preference \"" + ColumnText(prepared, 0) + "\" in " + Quoted(file) +
                              " holds an infinite number; it reads as the default");
            _cache.insert_or_assign(ColumnText(prepared, 0), std::move(*value));
        }
    }
    if (code != SQLITE_DONE) return {MeansBroken(code) ? Outcome::Broken : Outcome::Failed, sqlite3_errmsg(db)};
    _file = file;
    return {Outcome::Ready, {}};
}

std::optional<PreferenceStore::Value> PreferenceStore::ReadValue(sqlite3_stmt* row) {
    if (sqlite3_column_type(row, 1) != SQLITE_INTEGER) return std::nullopt;
    const int storage = sqlite3_column_type(row, 2);
    switch (sqlite3_column_int64(row, 1)) {
    case static_cast<int>(Type::Int): {
        const sqlite3_int64 number = sqlite3_column_int64(row, 2);
        if (storage == SQLITE_INTEGER && std::in_range<std::int32_t>(number)) return static_cast<std::int32_t>(number);
        return Unfit{Type::Int, ColumnText(row, 2)};
    }
    case static_cast<int>(Type::Float): {
        const double number = sqlite3_column_double(row, 2);
        // Only finite numbers: an infinity would reach the game's arithmetic (a colour, a speed).
        const bool fits = std::isfinite(number) && std::fabs(number) <= std::numeric_limits<float>::max();
        if (storage == SQLITE_FLOAT && fits) return static_cast<float>(number);
        return Unfit{Type::Float, ColumnText(row, 2)};
    }
    case static_cast<int>(Type::Text):
        if (storage == SQLITE_TEXT) return ColumnText(row, 2);
        return Unfit{Type::Text, ColumnText(row, 2)};
    default:
        return std::nullopt;  // left in the file, invisible here
    }
}

void PreferenceStore::Disconnect() {
    _upsert.reset();
    _db.reset();
    _cache.clear();
}

template <class T>
const T* PreferenceStore::Find(std::string_view key) const {
    const auto it = _cache.find(key);
    return it == _cache.end() ? nullptr : std::get_if<T>(&it->second);
}

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
    const std::int32_t* value = Find<std::int32_t>(key);
    return value ? *value : defaultValue;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
    const float* value = Find<float>(key);
    return value ? *value : defaultValue;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const std::string* value = Find<std::string>(key);
    return value ? *value : std::string(defaultValue);
}

bool PreferenceStore::HasKey(std::string_view key) const { return _cache.find(key) != _cache.end(); }

void PreferenceStore::SetInt(std::string_view key, int value) { Set(key, std::int32_t{value}); }

void PreferenceStore::SetFloat(std::string_view key, float value) { Set(key, value); }

void PreferenceStore::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

void PreferenceStore::Set(std::string_view key, Value value) {
    if (_upsert) {
        sqlite3_stmt* upsert = _upsert.get();
        sqlite3_bind_text64(upsert, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_bind_int(upsert, 2, static_cast<int>(value.index()));
        if (const auto* number = std::get_if<std::int32_t>(&value)) sqlite3_bind_int(upsert, 3, *number);
        // Widening is exact, so the float comes back bit for bit.
        if (const auto* number = std::get_if<float>(&value)) sqlite3_bind_double(upsert, 3, static_cast<double>(*number));
        if (const auto* text = std::get_if<std::string>(&value)) {
            sqlite3_bind_text64(upsert, 3, text->data(), text->size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        // Another instance committing between this statement's read and its write makes SQLite
        // refuse at once (its snapshot is stale) rather than wait: a fresh try starts anew.
        int code = SQLITE_BUSY;
        for (int attempt = 0; attempt <= kStaleSnapshotRetries; ++attempt) {
            code = sqlite3_step(upsert);
            const bool stale = sqlite3_extended_errcode(_db.get()) == SQLITE_BUSY_SNAPSHOT;
            sqlite3_reset(upsert);
            if (!stale) break;
        }
        if (code != SQLITE_DONE) {
            _log->Warning("cannot save preference \"" + std::string(key) + "\" to " + Quoted(_file) + " (" +
                          sqlite3_errmsg(_db.get()) + "); keeping it for this run only");
        }
    }
    if (const auto it = _cache.find(key); it != _cache.end()) {
        it->second = std::move(value);
    } else {
        _cache.emplace(std::string(key), std::move(value));
    }
}

std::vector<PreferenceStore::Entry> PreferenceStore::Entries() const {
    std::vector<Entry> entries;
    entries.reserve(_cache.size());
    for (const auto& [key, value] : _cache) {
        if (const auto* number = std::get_if<std::int32_t>(&value)) {
            entries.push_back({key, Type::Int, NumberText(*number)});
        } else if (const auto* real = std::get_if<float>(&value)) {
            entries.push_back({key, Type::Float, NumberText(*real)});
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            entries.push_back({key, Type::Text, *text});
        } else {
            const Unfit& unfit = std::get<Unfit>(value);
            entries.push_back({key, unfit.type, unfit.raw});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return entries;
}

}  // namespace platform
