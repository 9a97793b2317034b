/*
 * Tests PreferenceStore against real SQLite files in temporary folders, from plain round trips to
 * damaged files, killed writers and full disks. A typical test prepares or spoils the file, opens
 * a store on it and compares the values read, the warnings logged and the bytes left on disk.
 * RawDb reaches the file without going through the store, while SpawnWriter and InChild move the
 * work into a child process that can be killed or restricted. Warnings pile up in the fixture's
 * one log, so a test clears logText before an open it wants to judge alone.
 */
#include "platform/prefs/preference_store.h"

#include "core/pref_keys.h"
#include "platform/base/log.h"
#include "support/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::PreferenceStore;
using Type = PreferenceStore::Type;
using Kelvaro::PrefKeys::Indexed;

// A file that does not exist reads as an empty string, so a missing -wal can be compared like a
// present one.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fs::path WithSuffix(fs::path path, std::string_view suffix) {
    path += suffix;
    return path;
}

fs::perms PermissionsOf(const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; }

// A plain connection, to look at and tamper with the file behind the store's back.
class RawDb {
public:
    // SQLite can hand back a handle even when opening fails, and that handle has to be closed too,
    // so it goes to _db either way. A missing file is created on first write.
    explicit RawDb(const fs::path& file) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        _db.reset(db);
    }
    void Exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(_db.get(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error ? error : "?");
        }
        sqlite3_free(error);
    }
    // The first column of the first row, as text.
    std::string Query(const std::string& sql) {
        // An SQL error comes back as text, so it shows up in the caller's comparison. No row and a
        // NULL value both give an empty string.
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(_db.get(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            return std::string("error: ") + sqlite3_errmsg(_db.get());
        }
        std::string text;
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
            text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
        return text;
    }

private:
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> _db{nullptr, &sqlite3_close};
};

class PreferenceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string folder = (fs::temp_directory_path() / "kelvaro-prefs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        dir = folder;
        file = dir / "prefs.db";
    }
    void TearDown() override { fs::remove_all(dir); }

    PreferenceStore Open() { return PreferenceStore::Open(file, log); }
    std::string Warnings() const {
        std::istringstream lines(logText.str());
        std::string warnings;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("[warning] ", 0) == 0) warnings += line + '\n';
        }
        return warnings;
    }

    fs::path dir;
    fs::path file;
    // Must come before log, which is built on this stream: members are initialised in declaration
    // order and destroyed in reverse.
    std::ostringstream logText;
    platform::Log log{logText};
};

TEST_F(PreferenceStoreTest, ValuesRoundTripAcrossReopen) {
    const int ints[] = {0, 1, -1, INT_MIN, INT_MAX};
    const float floats[] = {0.0f,
                            -0.0f,
                            0.1f,
                            1.0f / 3.0f,
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::max()};  // an infinity reads as the default (below)
    // The last letter is a separate literal because the hex escape before it would otherwise take
    // the e as another digit. The explicit length 3 keeps the zero byte inside the string.
    const std::string texts[] = {"", "Levels", "gr\xc3\xbc\xc3\x9f" "e", std::string("a\0b", 3), std::string(5000, 'x')};
    const auto check = [&](const PreferenceStore& store) {
        // The defaults 7, 7.0 and ? are not among the stored values, so a lost key cannot pass as
        // a stored one. Floats are compared by bits, since -0.0f == 0.0f would hide a lost sign.
        for (int i = 0; i < std::ssize(ints); ++i) EXPECT_EQ(store.GetInt(Indexed("i", i), 7), ints[i]);
        for (int i = 0; i < std::ssize(floats); ++i) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(store.GetFloat(Indexed("f", i), 7.0f)),
                      std::bit_cast<std::uint32_t>(floats[i]))
                << floats[i];
        }
        for (int i = 0; i < std::ssize(texts); ++i) EXPECT_EQ(store.GetString(Indexed("t", i), "?"), texts[i]);
    };
    {
        PreferenceStore store = Open();
        for (int i = 0; i < std::ssize(ints); ++i) store.SetInt(Indexed("i", i), ints[i]);
        for (int i = 0; i < std::ssize(floats); ++i) store.SetFloat(Indexed("f", i), floats[i]);
        for (int i = 0; i < std::ssize(texts); ++i) store.SetString(Indexed("t", i), texts[i]);
        check(store);
    }
    const PreferenceStore reopened = Open();
    check(reopened);
    // A moved store keeps its values and its file.
    PreferenceStore moved = Open();
    PreferenceStore target = std::move(moved);
    target.SetInt("i0", 42);
    // The right side opens while target still holds the file, so 42 must already have been written
    // by SetInt and not be waiting for the store to close.
    target = Open();
    EXPECT_EQ(target.GetInt("i0"), 42);
    EXPECT_EQ(Warnings(), "");
}

TEST_F(PreferenceStoreTest, ReadsGiveTheDefaultForMissingKeysAndOtherTypes) {
    namespace Keys = Kelvaro::PrefKeys;
    PreferenceStore store = Open();
    store.SetInt(Keys::CarIndex, 4);
    store.SetFloat(Keys::Indexed(Keys::DH, 0), 0.5f);
    store.SetString(Keys::CurrentScene, "City");

    EXPECT_EQ(store.GetInt(Keys::CarIndex, 7), 4);
    EXPECT_FALSE(store.HasKey("carindex"));
    EXPECT_EQ(store.GetInt("carindex", 7), 7);
    EXPECT_FALSE(store.HasKey("Missing"));
    EXPECT_EQ(store.GetInt("Missing"), 0);
    EXPECT_EQ(store.GetFloat("Missing"), 0.0f);
    EXPECT_EQ(store.GetString("Missing"), "");

    for (const std::string_view key : {Keys::CarIndex, std::string_view("DH0"), Keys::CurrentScene}) {
        EXPECT_TRUE(store.HasKey(key)) << key;
    }
    EXPECT_EQ(store.GetFloat(Keys::CarIndex, 2.5f), 2.5f);
    EXPECT_EQ(store.GetString(Keys::CarIndex, "d"), "d");
    EXPECT_EQ(store.GetInt("DH0", 9), 9);
    EXPECT_EQ(store.GetString("DH0", "d"), "d");
    EXPECT_EQ(store.GetInt(Keys::CurrentScene, 9), 9);
    EXPECT_EQ(store.GetFloat(Keys::CurrentScene, 2.5f), 2.5f);

    // A Set of another type replaces the key, in memory and in the file.
    store.SetString(Keys::CarIndex, "x");
    const PreferenceStore reopened = Open();
    for (const PreferenceStore* view : std::initializer_list<const PreferenceStore*>{&store, &reopened}) {
        EXPECT_EQ(view->GetInt(Keys::CarIndex, -1), -1);
        EXPECT_EQ(view->GetString(Keys::CarIndex), "x");
    }
    EXPECT_EQ(Warnings(), "");
}

TEST_F(PreferenceStoreTest, UnfitStoredValuesReadAsTheDefaultAndStayInTheFile) {
    Open();  // creates the table
    // quote() keeps the kind of value visible, so text '12' and number 12 differ in the dump. The
    // key Other is left out because the test itself writes it, and the ordering makes the before
    // and after strings comparable.
    const char* dump = "SELECT group_concat(key || ':' || type || ':' || quote(value), ' ') FROM "
                       "(SELECT * FROM prefs WHERE key != 'Other' ORDER BY key)";
    std::string before;
    {
        RawDb raw(file);
        // The second column is the type: 0 int, 1 float, 2 text. These rows break it in different
        // ways: 1099511627776 is 2^40 and too big for an int, 1e300 is too big for a float, and 9
        // is no known type.
        raw.Exec("INSERT INTO prefs VALUES ('Big', 0, 1099511627776), ('IntReal', 0, 2.5), ('IntText', 0, '12'), "
                 "('FloatText', 1, 'abc'), ('FloatHuge', 1, 1e300), ('FloatNull', 1, NULL), ('TextInt', 2, 5), "
                 "('Future', 9, 1)");
        before = raw.Query(dump);
    }
    {
        PreferenceStore store = Open();
        for (const char* key : {"Big", "IntReal", "IntText"}) {
            // A row of a known type counts as present even though its value cannot be read; the
            // row of unknown type 9 does not.
            EXPECT_TRUE(store.HasKey(key)) << key;
            EXPECT_EQ(store.GetInt(key, -3), -3) << key;
        }
        for (const char* key : {"FloatText", "FloatHuge", "FloatNull"}) EXPECT_EQ(store.GetFloat(key, -3.0f), -3.0f) << key;
        EXPECT_EQ(store.GetString("TextInt", "d"), "d");
        EXPECT_FALSE(store.HasKey("Future"));
        const auto entries = store.Entries();
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries[0].key, "Big");
        EXPECT_EQ(entries[0].value, "1099511627776");
        store.SetInt("Other", 1);
    }
    EXPECT_EQ(RawDb(file).Query(dump), before);
    EXPECT_EQ(Warnings(), "");
}

// An infinity stored under a float key would reach the game's arithmetic: it reads as the
// default, with a warning naming the key, and stays in the file.
TEST_F(PreferenceStoreTest, AnInfiniteStoredFloatReadsAsTheDefaultWithAWarning) {
    Open();
    RawDb(file).Exec("INSERT INTO prefs VALUES ('amplifyColor', 1, 9e999), ('Low', 1, -9e999), ('Fine', 1, 0.5)");
    const PreferenceStore store = Open();
    EXPECT_EQ(store.GetFloat("amplifyColor", 1.0f), 1.0f);
    EXPECT_EQ(store.GetFloat("Low", 2.0f), 2.0f);
    EXPECT_EQ(store.GetFloat("Fine"), 0.5f);
    EXPECT_THAT(Warnings(), ::testing::HasSubstr("preference \"amplifyColor\" in \"" + file.string() +
                                                 "\" holds an infinite number; it reads as the default"));
    EXPECT_THAT(Warnings(), ::testing::HasSubstr("preference \"Low\""));
    EXPECT_EQ(RawDb(file).Query("SELECT value FROM prefs WHERE key = 'amplifyColor'"), "Inf");
}

TEST_F(PreferenceStoreTest, EntriesAreSortedByKeyBytes) {
    PreferenceStore store = Open();
    store.SetInt("b", -7);
    store.SetFloat("B", 0.1f);
    store.SetString("a0", "x y");
    store.SetFloat("a", std::numeric_limits<float>::denorm_min());
    store.SetInt("_", 0);
    store.SetInt("\xc3\xa9", 1);
    std::vector<std::tuple<std::string, Type, std::string>> entries;
    for (const auto& entry : store.Entries()) entries.emplace_back(entry.key, entry.type, entry.value);
    // The order is by unsigned bytes: B 0x42, _ 0x5f, a 0x61, b 0x62 and 0xc3 last; compared as
    // signed chars, the last would come first. A prefix precedes the longer key, so a comes before
    // a0. Floats show in short form, 0.1 and not 0.100000001.
    const std::vector<std::tuple<std::string, Type, std::string>> expected = {
        {"B", Type::Float, "0.1"}, {"_", Type::Int, "0"},  {"a", Type::Float, "1e-45"},
        {"a0", Type::Text, "x y"}, {"b", Type::Int, "-7"}, {"\xc3\xa9", Type::Int, "1"}};
    EXPECT_EQ(entries, expected);
}

// Makes a real store with enough rows to span several pages, closed and checkpointed.
void MakeStore(const fs::path& file) {
    std::ostringstream ignored;
    platform::Log log(ignored);
    PreferenceStore store = PreferenceStore::Open(file, log);
    for (int i = 0; i < 300; ++i) store.SetString(Indexed("key", i), std::string(100, 'v'));
}

TEST_F(PreferenceStoreTest, UnreadableFilesAreMovedAsideAndReplacedByAnEmptyStore) {
    // make leaves a file for the store to find. broken says whether the store must move it aside;
    // the empty file is the one case that must stay, since SQLite takes zero bytes as a new
    // database.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool broken;
    };
    const Case cases[] = {
        {"garbage with a -wal",
         [](const fs::path& at) {
             std::mt19937 bytes(7);
             std::string garbage(3000, '\0');
             for (char& byte : garbage) byte = static_cast<char>(bytes());
             WriteBytes(at, garbage);
             WriteBytes(WithSuffix(at, "-wal"), garbage.substr(0, 500));
         },
         true},
        {"truncated store",
         [](const fs::path& at) {
             MakeStore(at);
             fs::resize_file(at, fs::file_size(at) / 2);
         },
         true},
        {"damaged page",
         [](const fs::path& at) {
             MakeStore(at);
             std::string bytes = ReadBytes(at);
             // Overwrites bytes 4104 to 4167, near the start of the second 4096-byte page. The
             // first page with the SQLite header stays intact, so the file still looks like a
             // database at first sight.
             std::fill_n(bytes.begin() + 4096 + 8, 64, '\x7f');
             WriteBytes(at, bytes);
         },
         true},
        {"another program's database",
         [](const fs::path& at) {
             RawDb raw(at);
             raw.Exec("CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1)");
         },
         true},
        {"newer layout",
         [](const fs::path& at) {
             MakeStore(at);
             RawDb(at).Exec("PRAGMA user_version = 2");
         },
         true},
        {"empty file", [](const fs::path& at) { WriteBytes(at, ""); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logText.str("");
        // A copy left from the previous case would take the name .broken and push this case's copy
        // to another name.
        fs::remove_all(dir);
        fs::create_directory(dir);
        c.make(file);
        // Taken before the store opens, to be compared with the copies moved aside. Without a -wal
        // both sides read as empty and match.
        const std::string bytes = ReadBytes(file);
        const std::string walBytes = ReadBytes(WithSuffix(file, "-wal"));
        const fs::path aside = WithSuffix(file, ".broken");
        {
            PreferenceStore store = Open();
            EXPECT_TRUE(store.Entries().empty());
            store.SetInt("CarIndex", 2);
        }
        if (c.broken) {
            const std::string warnings = Warnings();
            EXPECT_NE(warnings.find('"' + file.string() + '"'), std::string::npos) << warnings;
            EXPECT_NE(warnings.find('"' + aside.string() + '"'), std::string::npos) << warnings;
            EXPECT_EQ(ReadBytes(aside), bytes);
            EXPECT_EQ(ReadBytes(WithSuffix(aside, "-wal")), walBytes);
        } else {
            EXPECT_EQ(Warnings(), "");
            EXPECT_FALSE(fs::exists(aside));
        }
        logText.str("");
        EXPECT_EQ(Open().GetInt("CarIndex"), 2);
        EXPECT_EQ(Warnings(), "");
    }
}

TEST_F(PreferenceStoreTest, MovingAsideNeverOverwritesEarlierCopies) {
    // The plain .broken name is taken by a main file and .broken.1 just by a -wal. Both must be
    // skipped: using .broken.1 would pair the third file with a journal that is not its own. The
    // third pair therefore lands on .broken.2, file and journal under the same number.
    WriteBytes(WithSuffix(file, ".broken"), "first");
    WriteBytes(WithSuffix(file, ".broken.1-wal"), "second's wal");
    WriteBytes(file, "third");
    WriteBytes(WithSuffix(file, "-wal"), "third's wal");
    Open();
    EXPECT_EQ(ReadBytes(WithSuffix(file, ".broken")), "first");
    EXPECT_EQ(ReadBytes(WithSuffix(file, ".broken.1-wal")), "second's wal");
    EXPECT_FALSE(fs::exists(WithSuffix(file, ".broken.1")));
    EXPECT_EQ(ReadBytes(WithSuffix(file, ".broken.2")), "third");
    EXPECT_EQ(ReadBytes(WithSuffix(file, ".broken.2-wal")), "third's wal");
}

TEST_F(PreferenceStoreTest, NewFoldersAndFilesAreOwnerOnly) {
    const mode_t previous = ::umask(0);  // the store must not lean on the player's umask
    const fs::path nested = dir / "a" / "b" / "prefs.db";
    PreferenceStore store = PreferenceStore::Open(nested, log);
    store.SetInt("CarIndex", 1);
    ::umask(previous);
    EXPECT_EQ(PermissionsOf(dir / "a"), fs::perms::owner_all);
    EXPECT_EQ(PermissionsOf(dir / "a" / "b"), fs::perms::owner_all);
    // The store is still open here; closing the last connection would normally delete -wal and
    // -shm and leave nothing to inspect.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        EXPECT_EQ(PermissionsOf(WithSuffix(nested, suffix)), fs::perms::owner_read | fs::perms::owner_write) << suffix;
    }
}

TEST_F(PreferenceStoreTest, AFailedWriteKeepsTheValueForThisRun) {
    PreferenceStore store = Open();
    store.SetInt("CarIndex", 1);
    {
        RawDb other(file);
        other.Exec("BEGIN IMMEDIATE");  // holds the write lock past the store's patience
        store.SetInt("CarIndex", 2);
        other.Exec("ROLLBACK");
    }
    const std::string warnings = Warnings();
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
    EXPECT_NE(warnings.find("CarIndex"), std::string::npos) << warnings;
    EXPECT_EQ(store.GetInt("CarIndex"), 2);
    // A write after the lock is gone succeeds quietly, but it does not bring the lost value along:
    // the file ends with CarIndex 1 and LevelID 3.
    store.SetInt("LevelID", 3);
    EXPECT_EQ(Warnings(), warnings);
    const PreferenceStore reopened = Open();
    EXPECT_EQ(reopened.GetInt("CarIndex"), 1);
    EXPECT_EQ(reopened.GetInt("LevelID"), 3);
}

TEST_F(PreferenceStoreTest, AStoreThatCannotBeOpenedWorksInMemoryAndIsNotMovedAside) {
    const auto memoryOnly = [&](const fs::path& at) {
        logText.str("");
        PreferenceStore store = PreferenceStore::Open(at, log);
        EXPECT_NE(Warnings().find("for this run only"), std::string::npos) << Warnings();
        store.SetInt("CarIndex", 5);
        EXPECT_EQ(store.GetInt("CarIndex"), 5);
        // Counts log lines of every level after a SetInt, so the one warning from opening must not
        // be followed by another for the write.
        const std::string lines = logText.str();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    };
    WriteBytes(dir / "plain-file", "");
    memoryOnly(dir / "plain-file" / "prefs.db");

    MakeStore(file);
    // This connection has to outlive the memoryOnly call, since its lock is what keeps the store
    // out. A locked file is in use, not broken, so moving it aside would pull it from under the
    // other instance.
    RawDb other(file);
    other.Exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE");  // another instance mid-write
    memoryOnly(file);
    EXPECT_FALSE(fs::exists(WithSuffix(file, ".broken")));
}

TEST(PreferenceStoreDefaultPath, FollowsTheDataFolderConventions) {
    struct Case {
        std::optional<std::string> dataHome;
        std::optional<std::string> home;
        fs::path expected;
    };
    const fs::path app = fs::path("kelvaro-parking") / "prefs.db";
    // An absolute XDG_DATA_HOME wins; a relative or empty one is treated as unset and falls back
    // to .local/share under HOME. With neither variable the file goes straight into the current
    // folder, without the kelvaro-parking level.
    const Case cases[] = {
        {"/data", "/home/p", "/data" / app},
        {"relative/data", "/home/p", "/home/p/.local/share" / app},
        {"", "/home/p", "/home/p/.local/share" / app},
        {std::nullopt, "/home/p", "/home/p/.local/share" / app},
        {std::nullopt, std::nullopt, fs::current_path() / "prefs.db"},
    };
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        // Copies the value, because the pointer from getenv may become invalid once put changes
        // the environment.
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto put = [](const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    };
    const std::optional<std::string> dataHome = saved("XDG_DATA_HOME");
    const std::optional<std::string> home = saved("HOME");
    for (const Case& c : cases) {
        put("XDG_DATA_HOME", c.dataHome);
        put("HOME", c.home);
        EXPECT_EQ(PreferenceStore::DefaultPath(), c.expected);
    }
    put("XDG_DATA_HOME", dataHome);
    put("HOME", home);
}

TEST(PrefKeys, IndexedKeysAreThePrefixAndTheDecimalIndex) {
    namespace Keys = Kelvaro::PrefKeys;
    EXPECT_EQ(Keys::Indexed(Keys::BoughtCar, 3), "BoughtCar3");
    EXPECT_EQ(Keys::Indexed(Keys::Completed, 0), "Completed0");
    EXPECT_EQ(Keys::Indexed(Keys::DWindowH, 10), "DWindowH10");
    EXPECT_EQ(Keys::Indexed(Keys::Num, INT_MAX), "Num2147483647");
#ifdef NDEBUG
    EXPECT_EQ(Keys::Indexed(Keys::Star, -4), "Star0");
#endif
}

// Reads the writer's acknowledgements, one index a line.
class LineReader {
public:
    explicit LineReader(int fd) : _fd(fd) {}
    std::optional<int> Next() {
        for (;;) {
            // Hands out one complete line per call and keeps the rest for later. With 4, 5 and an
            // unfinished 6 buffered, two calls give 4 and 5 and the third reads on; if the pipe
            // ends first, the 6 is dropped and not counted as acknowledged.
            if (const auto end = _buffer.find('\n'); end != std::string::npos) {
                const int index = std::stoi(_buffer.substr(0, end));
                _buffer.erase(0, end + 1);
                return index;
            }
            char chunk[256];
            const ssize_t count = ::read(_fd, chunk, sizeof chunk);
            if (count <= 0) return std::nullopt;
            _buffer.append(chunk, static_cast<std::size_t>(count));
        }
    }

private:
    int _fd;
    std::string _buffer;
};

pid_t SpawnWriter(const fs::path& file, int round, int& acknowledgements, const char* prefix = "k", int pause = 0) {
    int fds[2];
    // O_CLOEXEC keeps the pipe ends out of other children. Were a second writer to inherit this
    // write end, the reader would not see the end of the stream when the first one dies. The copy
    // made by dup2 for stdout does stay open.
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const pid_t pid = test::SpawnChild(KELVARO_TOOLS_DIR "/prefs_writer",
                                       {file.string(), std::to_string(round), prefix, std::to_string(pause)}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    acknowledgements = fds[0];
    return pid;
}

// The writer is killed at seeded points, sometimes before it even opened the store: every Set it
// acknowledged must be in the file, which must still be a sound store.
TEST_F(PreferenceStoreTest, EveryAcknowledgedSetSurvivesAKill) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> acknowledgementsBeforeKill(0, 60);
    std::uniform_int_distribution<int> delayMicroseconds(0, 2000);
    std::map<std::string, int> expected;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        // 0 skips the reading loop, so the kill can come before the store is open. The extra delay
        // of up to 2 ms lets the kill fall in the middle of a write as well as between writes.
        const int killAfter = acknowledgementsBeforeKill(random);
        const auto delay = static_cast<useconds_t>(delayMicroseconds(random));
        int fd = -1;
        const pid_t pid = SpawnWriter(file, round, fd);
        // Has to come before the kill: a pid of -1 passed to kill would signal every process the
        // user may signal.
        ASSERT_GT(pid, 0);
        LineReader acknowledgements(fd);
        std::vector<int> acknowledged;
        while (static_cast<int>(acknowledged.size()) < killAfter) {
            const std::optional<int> index = acknowledgements.Next();
            if (!index) break;
            acknowledged.push_back(*index);
        }
        ::usleep(delay);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Had the writer ended on its own, the round would not have tested a kill.
        // Acknowledgements still in the pipe are read after this, as their Sets also happened
        // before the kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself, status " << status;
        while (const std::optional<int> index = acknowledgements.Next()) acknowledged.push_back(*index);
        ::close(fd);

        EXPECT_EQ(RawDb(file).Query("PRAGMA integrity_check"), "ok");
        logText.str("");
        const PreferenceStore store = Open();
        EXPECT_EQ(Warnings(), "");
        EXPECT_FALSE(fs::exists(WithSuffix(file, ".broken")));
        // The value names both round and index, round 3 and index 12 giving 3000012, so a leftover
        // from an earlier round cannot pass for this round's write.
        for (const int index : acknowledged) expected[Indexed("k", index)] = round * 1000000 + index;
        // The Set under way at the kill may or may not have landed; either is fine, nothing else.
        const int pending = static_cast<int>(acknowledged.size());
        // The writer acknowledges indexes from 0 upwards, so the count is the next index: after 0
        // to 4, k5 is the one in doubt.
        const std::string pendingKey = Indexed("k", pending);
        for (const auto& [key, value] : expected) {
            if (key != pendingKey) {
                ASSERT_EQ(store.GetInt(key, -1), value) << key;
            }
        }
        const int landed = store.GetInt(pendingKey, -1);
        const auto previous = expected.find(pendingKey);
        EXPECT_TRUE(landed == round * 1000000 + pending || landed == (previous == expected.end() ? -1 : previous->second))
            << pendingKey << " = " << landed;
        if (store.HasKey(pendingKey)) expected[pendingKey] = landed;
    }
}

namespace {

// Runs `body` in a child process (so it may change its mounts or limits) and returns what it
// printed; the child's store logs into the same text.
std::string InChild(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    // The child leaves through _exit, so no fixture teardown or test report runs twice.
    if (pid == 0) {
        ::close(fds[0]);
        const std::string text = body();
        const ssize_t written = ::write(fds[1], text.data(), text.size());
        ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    // Reads to the end before waiting for the child: with the order reversed, a child with more
    // text than the pipe holds would block on its write and neither side would go on.
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return text;
}

// What a store at `file` shows and says when opened in the child's conditions.
std::string OpenAndWrite(const fs::path& file) {
    // The child's memory is gone once it exits, so the log is returned as part of the text. After
    // storing 3 beforehand, the text ends in CarIndex=3 then 5, where 3 came from the file and 5
    // is the value just set.
    std::ostringstream logText;
    platform::Log log(logText);
    PreferenceStore store = PreferenceStore::Open(file, log);
    const int before = store.GetInt("CarIndex", -1);
    store.SetInt("CarIndex", 5);
    return logText.str() + "CarIndex=" + std::to_string(before) + " then " + std::to_string(store.GetInt("CarIndex"));
}

}  // namespace

// A read-only folder (bind-mounted read-only, as a read-only mount would be) and a full disk
// (no byte may be written): the player still sees their progress, and is told changes are lost.
TEST_F(PreferenceStoreTest, AStoreThatCannotBeWrittenIsReadWithAWarning) {
    {
        PreferenceStore store = Open();
        store.SetInt("CarIndex", 3);
    }
    const std::string fullDisk = InChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // A size limit of 0 makes writes to regular files fail. SIGXFSZ is ignored because its
        // default action would kill the child at the first write. Pipes are not limited, so the
        // result still gets out.
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
        return OpenAndWrite(file);
    });
    EXPECT_THAT(fullDisk, ::testing::HasSubstr("can be read but not written")) << fullDisk;
    EXPECT_THAT(fullDisk, ::testing::HasSubstr("CarIndex=3 then 5"));

    const std::string readOnly = InChild([&] {
        // A new mount namespace, made private, keeps the mounts from reaching the rest of the
        // system. The folder is bound onto itself and then remounted, because the first bind call
        // does not apply the read-only flag.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            // Not allowed to mount: a folder without write permission says the same to a non-root user.
            if (::geteuid() == 0) return std::string("skip");
            ::chmod(dir.c_str(), 0500);
        }
        std::string result = OpenAndWrite(file);
        ::chmod(dir.c_str(), 0700);
        return result;
    });
    // Root ignores permission bits, so the chmod fallback would prove nothing. The child can just
    // report the word, as the skip has to happen in the parent.
    if (readOnly == "skip") GTEST_SKIP() << "cannot make a read-only folder here";
    EXPECT_THAT(readOnly, ::testing::HasSubstr("can be read but not written")) << readOnly;
    EXPECT_THAT(readOnly, ::testing::HasSubstr("CarIndex=3 then 5"));
    EXPECT_EQ(Open().GetInt("CarIndex"), 3) << "nothing was written";
}

// Two copies of the game started at once on a store that does not exist yet: both end up on
// the same durable store, with no warning, and every write of each is there.
TEST_F(PreferenceStoreTest, TwoInstancesStartingAtOnceShareOneNewStore) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        fs::remove(file);
        fs::remove(WithSuffix(file, "-wal"));
        fs::remove(WithSuffix(file, "-shm"));
        struct Writer {
            pid_t pid;
            int fd;
            std::vector<int> acknowledged;
        } writers[2];
        // Each writes every millisecond or so, as often as a game ever does; a writer that never
        // lets go of the lock would starve the other, which then keeps its values for the run.
        for (int w = 0; w < 2; ++w) writers[w].pid = SpawnWriter(file, round, writers[w].fd, w == 0 ? "a" : "b", 1000);
        // Both writers are started before either is read, so their first opens can overlap. The
        // second goes on writing while the first is read.
        for (Writer& w : writers) {
            LineReader lines(w.fd);
            while (w.acknowledged.size() < 5)
                if (const std::optional<int> index = lines.Next()) w.acknowledged.push_back(*index);
                else break;
            ::kill(w.pid, SIGKILL);
            ::waitpid(w.pid, nullptr, 0);
            ::close(w.fd);
        }
        const PreferenceStore store = Open();
        for (int w = 0; w < 2; ++w) {
            EXPECT_EQ(writers[w].acknowledged.size(), 5u) << "writer " << w << " stopped early";
            for (const int index : writers[w].acknowledged)
                EXPECT_EQ(store.GetInt(Indexed(w == 0 ? "a" : "b", index), -1), round * 1000000 + index);
        }
    }
}

// The writer killed after `writes` Sets: the file and its journal, which holds them all.
void KillWriterAfter(const fs::path& file, int writes) {
    // Returns void because gtest's ASSERT macros need it. The kill leaves no chance to close the
    // store, so the journal is still there and not empty, which callers rely on. Round 7 gives
    // values from 7000000.
    int fd = -1;
    const pid_t pid = SpawnWriter(file, 7, fd);
    LineReader lines(fd);
    for (int i = 0; i < writes; ++i) ASSERT_TRUE(lines.Next());
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(fd);
    ASSERT_GT(fs::file_size(WithSuffix(file, "-wal")), 0u);
}

// A crash in the middle of a checkpoint leaves the file half written and its journal whole: the
// journal completes it, whatever the files' times say.
TEST_F(PreferenceStoreTest, ACheckpointCutShortIsCompletedFromItsJournal) {
    KillWriterAfter(file, 200);
    const std::string before = ReadBytes(file);
    const std::string journal = ReadBytes(WithSuffix(file, "-wal"));
    const fs::path whole = dir / "whole.db";
    // The copy and its journal are checkpointed on the side, which gives the bytes a finished
    // checkpoint would have produced while the original pair stays as the kill left it.
    fs::copy_file(file, whole);
    fs::copy_file(WithSuffix(file, "-wal"), WithSuffix(whole, "-wal"));
    RawDb(whole).Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    const std::string after = ReadBytes(whole);
    ASSERT_GT(after.size(), before.size());
    for (const std::size_t torn : {std::size_t{4096}, after.size() / 2, after.size() - 4096}) {
        SCOPED_TRACE(::testing::Message() << "torn after " << torn << " of " << after.size() << " bytes");
        fs::remove(WithSuffix(file, "-shm"));
        // New bytes up to the cut, old ones after it. min is needed because substr throws past the
        // end: with 4096 old bytes and a cut at 8192 the old part is empty.
        WriteBytes(file, after.substr(0, torn) + before.substr(std::min(torn, before.size())));
        // Written again for each cut, since the previous store may have folded the journal into
        // the file and removed it when it closed.
        WriteBytes(WithSuffix(file, "-wal"), journal);
        // The journal's last write is older than the file's last change, as after a real one.
        const auto old = fs::last_write_time(file) - std::chrono::seconds(10);
        fs::last_write_time(WithSuffix(file, "-wal"), old);
        logText.str("");
        const PreferenceStore store = Open();
        EXPECT_EQ(Warnings(), "");
        for (int i = 0; i < 200; ++i) ASSERT_EQ(store.GetInt(Indexed("k", i), -1), 7000000 + i) << i;
    }
}

// Another store's file copied over this one (a backup of another install, say) must not get
// this store's journal replayed into it; the journal is kept.
TEST_F(PreferenceStoreTest, TheJournalOfAStoreThatWasReplacedIsKeptAsideNotReplayed) {
    const fs::path other = dir / "other.db";
    {
        // Closed before the copy is made, so that other.db holds the value by itself and not in a
        // journal of its own.
        PreferenceStore store = PreferenceStore::Open(other, log);
        store.SetInt("CarIndex", 2);
    }
    KillWriterAfter(file, 3);
    const std::string journal = ReadBytes(WithSuffix(file, "-wal"));
    // Swaps the main file and leaves the old -wal beside it. Replaying that journal would bring k0
    // into the other store, which the checks below rule out.
    fs::copy_file(other, file, fs::copy_options::overwrite_existing);

    logText.str("");
    const PreferenceStore store = Open();
    EXPECT_THAT(Warnings(), ::testing::HasSubstr("journal of another store")) << Warnings();
    EXPECT_EQ(store.GetInt("CarIndex"), 2);
    EXPECT_FALSE(store.HasKey(Indexed("k", 0)));
    EXPECT_EQ(ReadBytes(WithSuffix(file, ".foreign-wal")), journal);
    EXPECT_EQ(RawDb(file).Query("PRAGMA integrity_check"), "ok");
    logText.str("");
    EXPECT_EQ(Open().GetInt("CarIndex"), 2);
    EXPECT_EQ(Warnings(), "");
}

// The store is backed up each time it opens whole; when it is found broken, the backup is what
// the player gets, and only when that is broken too does the game start afresh.
TEST_F(PreferenceStoreTest, ABrokenStoreFallsBackToItsBackupBeforeStartingEmpty) {
    const auto garbage = [](const fs::path& at) { WriteBytes(at, std::string(5000, '\x5a')); };
    for (const bool backupBroken : {false, true}) {
        SCOPED_TRACE(backupBroken ? "backup broken too" : "backup whole");
        fs::remove_all(dir);
        fs::create_directory(dir);
        // Each temporary store closes at the end of its statement. The second open backs up a
        // store holding CarIndex 3 and writes Coins after that, so the backup has CarIndex but no
        // Coins.
        Open().SetInt("CarIndex", 3);
        Open().SetInt("Coins", 50);  // after the backup of this open
        ASSERT_TRUE(fs::exists(WithSuffix(file, ".bak")));
        garbage(file);
        if (backupBroken) garbage(WithSuffix(file, ".bak"));
        logText.str("");
        {
            PreferenceStore store = Open();
            EXPECT_EQ(store.GetInt("CarIndex", -1), backupBroken ? -1 : 3);
            EXPECT_FALSE(store.HasKey("Coins"));
            EXPECT_THAT(Warnings(), ::testing::HasSubstr(backupBroken ? "starting with empty preferences" : "opened the backup"));
            store.SetInt("Stars", 1);
        }
        EXPECT_EQ(ReadBytes(WithSuffix(file, ".broken")), std::string(5000, '\x5a'));
        logText.str("");
        EXPECT_EQ(Open().GetInt("Stars"), 1);
        EXPECT_EQ(Warnings(), "");
    }
}

}  // namespace
