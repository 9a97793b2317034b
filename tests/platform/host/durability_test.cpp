// The game killed with SIGKILL at random moments while it stores values: every store write it
// said it had made is there afterwards, and the store is sound and never starts afresh.
//
// KELVARO_CRASH_ROUNDS sets the rounds of the kill test through wins and closing checkpoints
// (scripts/crash_test.sh runs many).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <numeric>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sys/stat.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

#include "core/pref_keys.h"
#include "platform/base/log.h"
#include "platform/prefs/ghost_store.h"
#include "platform/prefs/preference_store.h"
#include "support/test_support.h"

namespace {

using Kelvaro::PrefKeys::Indexed;
using Clock = std::chrono::steady_clock;

// Keys "w<round>_<i>" = i, written one every 5 ms of game time.
constexpr int kWrites = 1000;

std::string KeyOf(int round, int i) {
    std::string prefix = "w";  // built in steps: gcc 12 warns falsely (-Wrestrict) on "w" + string
    prefix += std::to_string(round);
    prefix += '_';
    return Indexed(prefix, i);
}

// A game process, its trace on a pipe: "pref-set KEY" once a value is on disk, "ghost-saved
// LEVEL" once a ghost record is.
struct Game {
    pid_t pid = -1;
    int trace = -1;
    std::string buffer;

    explicit Game(std::vector<std::string> args) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        pid = test::SpawnChild(args.front(), {args.begin() + 1, args.end()}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        trace = fds[0];
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
    ~Game() {
        if (trace >= 0) ::close(trace);
    }
    // The next acknowledgement (the text after `tag`), if the game says any more before
    // `deadline`.
    std::optional<std::string> Next(std::string_view tag, Clock::time_point deadline = Clock::time_point::max()) {
        for (;;) {
            for (std::size_t end; (end = buffer.find('\n')) != std::string::npos;) {
                const std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                if (const std::size_t at = line.find(tag); at != std::string::npos) return line.substr(at + tag.size());
            }
            if (deadline != Clock::time_point::max()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
                pollfd ready{trace, POLLIN, 0};
                if (left <= 0 || ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 60000))) <= 0) return std::nullopt;
            }
            char chunk[4096];
            const ssize_t n = ::read(trace, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // Not ended yet (an ended game stays unreaped, so its number is not reused).
    bool Running() const {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }
    // Killed, or ended by itself: whether it was killed.
    bool KillAndWait() {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFSIGNALED(status);
    }
};

// The programs beside this one, where the build puts them (so a copy of the three runs on its
// own while the build changes, as scripts/crash_test.sh does).
std::string Beside(const char* relative) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? relative : (self.parent_path() / relative).lexically_normal().string();
}

std::vector<std::string> GameArgs(const std::filesystem::path& prefs, const std::filesystem::path& script) {
    return {Beside("../kelvaro-parking"), "--assets", KELVARO_ASSETS_DIR, "--headless", "--scene", "Boot", "--trace",
            "--prefs", prefs.string(), "--input", script.string()};
}

// What a checkpoint changes in the store file.
struct StoreFile {
    off_t size = 0;
    timespec modified{};
    static StoreFile Of(const std::filesystem::path& file) {
        struct stat info {};
        if (::stat(file.c_str(), &info) != 0) return {};
        return {info.st_size, info.st_mtim};
    }
    bool operator==(const StoreFile& other) const {
        return size == other.size && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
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

        Game game(GameArgs(prefs, scriptFile));
        ASSERT_GT(game.pid, 0);
        int acknowledged = 0;
        const int killAfter = acknowledgementsBeforeKill(random);
        while (acknowledged < killAfter && game.Next(" pref-set ")) ++acknowledged;
        ::usleep(static_cast<useconds_t>(delayMicroseconds(random)));
        ASSERT_TRUE(game.KillAndWait()) << "the game ended by itself";
        while (const auto key = game.Next(" pref-set ")) {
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

// Rounds of two kinds on one store:
//  - writes: 700 values of 3 KB each, so the game closes with a checkpoint of some 750 pages
//    (and one more runs on the way, at 1000), then quits;
//  - wins: the whole career by the autopilot, each win keeping a ghost, the ghosts cleared first.
// Rounds of a kind take turns at when they are killed: at a moment drawn evenly over the whole
// run; at one drawn evenly over its close (from its last acknowledgement to its exit); or inside
// the closing checkpoint, a few microseconds after the store file first changes once the last
// acknowledgement is in (its writes take a millisecond or two, too rare a target for even draws
// alone). The first round of each kind runs to its end, to measure both. After each kill the
// store opens with no warning, every acknowledged value and ghost is there, and so is every
// earlier round's.
TEST(Durability, KillsThroughWinsAndClosingCheckpointsLoseNothing) {
    const char* wanted = std::getenv("KELVARO_CRASH_ROUNDS");
    const int rounds = wanted ? std::max(2, std::atoi(wanted)) : 8;
    test::TempDir dir;
    const auto prefs = dir / "prefs.db";
    constexpr int kBigWrites = 700;
    const std::string padding(3000, 'p');
    std::mt19937 random(24);
    std::uniform_real_distribution<double> when(0.0, 1.1);
    struct Kind {
        double run = 0.0;    // seconds from start to exit
        double close = 0.0;  // seconds from the last acknowledgement to exit
        std::size_t acknowledgements = 0;
    } kinds[2];
    int kills = 0;
    int checkedWrites = 0;
    int checkedGhosts = 0;
    std::vector<std::string> markers;  // one per round of writes, acknowledged first
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        Kind& kind = kinds[round % 2];
        const bool writes = round % 2 == 0;
        std::vector<std::string> args;
        if (writes) {
            std::string script = "0.01 pref " + Indexed("marker", round) + "=int:" + std::to_string(round) + "\n";
            for (int i = 0; i < kBigWrites; ++i)
                script += std::to_string(0.02 + i * 0.002) + " pref " + Indexed("big", i) + "=text:r" +
                          std::to_string(round) + ":" + padding + "\n";
            script += std::to_string(0.03 + kBigWrites * 0.002) + " quit\n";
            test::WriteFile(dir / "writes.txt", script);
            args = GameArgs(prefs, dir / "writes.txt");
        } else {
            std::ostringstream ignored;
            platform::Log log(ignored);
            const platform::PreferenceStore store = platform::PreferenceStore::Open(prefs, log);
            sqlite3_exec(store.database(), "DELETE FROM ghosts", nullptr, nullptr, nullptr);
            args = {Beside("career_autopilot"), "--assets", KELVARO_ASSETS_DIR, "--prefs", prefs.string(),
                    "--trace", "on"};
        }
        const std::string tag = writes ? " pref-set " : " ghost-saved ";
        const auto seconds = [](double s) { return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s)); };
        const auto start = Clock::now();
        Game game(args);
        ASSERT_GT(game.pid, 0);
        std::vector<std::string> acknowledged;
        if (kind.run == 0.0) {
            Clock::time_point last = start;
            while (const auto what = game.Next(tag)) {
                acknowledged.push_back(*what);
                last = Clock::now();
            }
            ::waitpid(game.pid, nullptr, 0);
            kind = {std::chrono::duration<double>(Clock::now() - start).count(),
                    std::chrono::duration<double>(Clock::now() - last).count(), acknowledged.size()};
        } else {
            const int moment = round / 2 % 3;  // 0 anywhere, 1 in the close, 2 in its checkpoint
            const auto deadline = moment != 0 ? Clock::time_point::max() : start + seconds(when(random) * kind.run);
            while (const auto what = game.Next(tag, deadline)) {
                acknowledged.push_back(*what);
                if (acknowledged.size() == kind.acknowledgements) break;
            }
            if (moment == 1) std::this_thread::sleep_for(seconds(when(random) * kind.close));
            if (moment == 2) {
                const StoreFile before = StoreFile::Of(prefs);
                const auto giveUp = Clock::now() + std::chrono::seconds(5);
                while (StoreFile::Of(prefs) == before && game.Running() && Clock::now() < giveUp) {
                }
                std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 300)(random)));
            }
            kills += game.KillAndWait() ? 1 : 0;
            while (const auto what = game.Next(tag)) acknowledged.push_back(*what);
        }

        ASSERT_EQ(IntegrityOf(prefs), "ok");
        std::ostringstream logText;
        platform::Log log(logText);
        const platform::PreferenceStore store = platform::PreferenceStore::Open(prefs, log);
        ASSERT_EQ(logText.str(), "");
        if (writes) {
            for (const std::string& key : acknowledged) {
                if (key.starts_with("marker")) {
                    markers.push_back(key);
                } else {
                    ASSERT_THAT(store.GetString(key), ::testing::StartsWith("r" + std::to_string(round) + ":")) << key;
                }
                ++checkedWrites;
            }
        } else {
            const platform::GhostStore ghosts(store, log);
            for (const std::string& level : acknowledged) {
                ASSERT_TRUE(ghosts.Load(std::stoi(level))) << "ghost of level " << level;
                ++checkedGhosts;
            }
        }
        for (const std::string& marker : markers) ASSERT_TRUE(store.HasKey(marker)) << marker << ": a fresh start";
        if ((round + 1) % 100 == 0) std::cout << "crash test: " << round + 1 << " rounds, " << kills << " killed, all sound" << std::endl;
    }
    std::cout << "crash test: " << rounds << " rounds (runs of " << kinds[0].run << " s closing in " << kinds[0].close
              << " s, and of " << kinds[1].run << " s closing in " << kinds[1].close << " s), " << kills << " killed, "
              << checkedWrites << " acknowledged writes and " << checkedGhosts
              << " ghosts checked, 0 lost, 0 fresh starts\n";
    RecordProperty("kills", kills);
}

}  // namespace
