// The game killed with SIGKILL at random moments while it stores values through its own
// scripted input: every store write it said it had made is there afterwards, in order, and
// the store is sound.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <fcntl.h>
#include <numeric>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/pref_keys.h"
#include "platform/base/log.h"
#include "platform/prefs/preference_store.h"
#include "support/test_support.h"

extern char** environ;

namespace {

using Kelvaro::PrefKeys::Indexed;

// Keys "w<round>_<i>" = i, written one every 5 ms of game time.
constexpr int kWrites = 1000;

std::string KeyOf(int round, int i) {
    std::string prefix = "w";  // built in steps: gcc 12 warns falsely (-Wrestrict) on "w" + string
    prefix += std::to_string(round);
    prefix += '_';
    return Indexed(prefix, i);
}

// The game, its trace on a pipe: "pref-set KEY" once a value is on disk.
struct Game {
    pid_t pid = -1;
    int trace = -1;
    std::string buffer;

    Game(const std::filesystem::path& prefs, const std::filesystem::path& script) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> args{KELVARO_GAME_BINARY, "--headless", "--scene", "Boot", "--trace",
                                      "--prefs", prefs.string(), "--input", script.string()};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        trace = fds[0];
    }
    ~Game() {
        if (trace >= 0) ::close(trace);
    }
    // The key of the next acknowledged write, if the game says any more.
    std::optional<std::string> NextAcknowledged() {
        for (;;) {
            for (std::size_t end; (end = buffer.find('\n')) != std::string::npos;) {
                const std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                if (const std::size_t at = line.find(" pref-set "); at != std::string::npos) return line.substr(at + 10);
            }
            char chunk[4096];
            const ssize_t n = ::read(trace, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }
};

std::string IntegrityOf(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    std::string result = "cannot check";
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

TEST(Durability, EveryAcknowledgedWriteSurvivesKillsInOrder) {
    test::TempDir dir;
    const auto prefs = dir / "prefs.db";
    std::mt19937 random(11);
    std::uniform_int_distribution<int> acknowledgementsBeforeKill(0, 80);
    std::uniform_int_distribution<int> delayMicroseconds(0, 3000);
    constexpr int kRounds = 30;
    std::vector<int> landedPerRound;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        std::string script;
        for (int i = 0; i < kWrites; ++i)
            script += std::to_string(0.02 + i * 0.005) + " pref " + KeyOf(round, i) + "=int:" + std::to_string(i) + "\n";
        const auto scriptFile = dir / "writes.txt";
        test::WriteFile(scriptFile, script);

        Game game(prefs, scriptFile);
        ASSERT_GT(game.pid, 0);
        int acknowledged = 0;
        const int killAfter = acknowledgementsBeforeKill(random);
        while (acknowledged < killAfter && game.NextAcknowledged()) ++acknowledged;
        ::usleep(static_cast<useconds_t>(delayMicroseconds(random)));
        ::kill(game.pid, SIGKILL);
        int status = 0;
        ::waitpid(game.pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended by itself, status " << status;
        while (const auto key = game.NextAcknowledged()) {
            ASSERT_EQ(*key, KeyOf(round, acknowledged)) << "writes are acknowledged in order";
            ++acknowledged;
        }

        ASSERT_EQ(IntegrityOf(prefs), "ok");
        std::ostringstream logText;
        platform::Log log(logText);
        const platform::PreferenceStore store = platform::PreferenceStore::Open(prefs, log);
        EXPECT_EQ(logText.str().find("[warning]"), std::string::npos) << logText.str();
        // In order: the writes that landed are the first ones, with at most the one under way
        // at the kill beyond those acknowledged.
        int landed = 0;
        while (landed < kWrites && store.GetInt(KeyOf(round, landed), -1) == landed) ++landed;
        EXPECT_GE(landed, acknowledged);
        EXPECT_LE(landed, acknowledged + 1);
        EXPECT_FALSE(store.HasKey(KeyOf(round, landed))) << "a later write landed before an earlier one";
        for (int earlier = 0; earlier < round; ++earlier)
            for (int i = 0; i < landedPerRound[static_cast<std::size_t>(earlier)]; ++i)
                ASSERT_EQ(store.GetInt(KeyOf(earlier, i), -1), i) << KeyOf(earlier, i);
        landedPerRound.push_back(landed);
    }
    RecordProperty("kill_rounds", kRounds);
    RecordProperty("writes_landed", std::accumulate(landedPerRound.begin(), landedPerRound.end(), 0));
}

}  // namespace
