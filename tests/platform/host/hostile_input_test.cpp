// Command lines and scripts a player or a tool may get wrong: each is refused with what is
// wrong, never run in a way it did not ask for (forever, frozen, silently shorter).
#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/test_support.h"

using ::testing::HasSubstr;

namespace {

TEST(CommandLine, AnUnusableCommandLineExitsTwoSayingWhy) {
    test::TempDir dir;
    // 5 << 20 is 5242880 bytes, above the limit of 4194304 that the message below names.
    test::WriteFile(dir / "big.txt", std::string(5 << 20, '#'));
    const std::string prefs = (dir / "p.db").string();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The large numbers sit just past or far beyond an integer range: 2147483648 is one more than
    // a 32-bit int holds, and 18446744073709551615 would become -1 if it were cut down to a signed
    // int. In 0,400,0,400 each inset fits alone, but together they take 800 of the 720 rows.
    const Case cases[] = {
        {{"--seconds", "nan"}, "--seconds: expected a finite number, not 'nan'"},
        {{"--fixed-dt", "nan"}, "--fixed-dt: expected a finite number"},
        {{"--frames", "99999999999999999999"}, "--frames: expected a whole number of frames"},
        {{"--frames", "0"}, "--frames: expected a whole number of frames"},
        {{"--window", ""}, "--window: expected WxH"},
        {{"--screenshot", "nan:x.png"}, "--screenshot: expected T:FILE"},
        {{"--set-pref", "Wallet=int:18446744073709551615"}, "--set-pref: cannot read"},
        {{"--set-pref", "Best=float:nan"}, "--set-pref: cannot read"},
        {{"--input", "/dev/zero"}, "/dev/zero: cannot use the input script: not a regular file"},
        {{"--input", dir.path().string()}, "cannot use the input script: not a regular file"},
        {{"--input", (dir / "big.txt").string()}, "cannot use the input script: larger than 4194304 bytes"},
        {{"--safe-area", "2147483648,0,0,0"}, "--safe-area: the insets 2147483648,0,0,0 leave nothing of the 1280x720 window"},
        {{"--safe-area", "0,400,0,400"}, "--safe-area: the insets"},
        {{"--no-such-option"}, "--no-such-option"},
    };
    for (const Case& c : cases) {
        // The case's arguments come last, after a valid base that limits a wrongly accepted run to
        // one frame. For --frames the option is therefore given twice, and the bad second value
        // must still be refused.
        std::vector<std::string> args{"--headless", "--frames", "1", "--prefs", prefs};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::ProcessResult run = test::RunGame(args);
        EXPECT_EQ(run.status, 2) << c.args.front() << " " << c.args.back();
        EXPECT_THAT(run.err, HasSubstr(c.message));
    }
}

// Every file the game is given is read the same way: a folder, a FIFO, a device, a name too long
// or a symlink loop gets a message and the promised fallback (ads off, the store for this run
// only), never a hang or an exception.
TEST(CommandLine, AFileThatCannotBeReadFallsBackWithAMessage) {
    test::TempDir dir;
    const std::string folder = (dir / "folder").string();
    // Nothing writes to this FIFO, so a plain blocking open for reading would wait forever; the
    // game has to find out what kind of file it is first.
    const std::string fifo = (dir / "fifo").string();
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Each link names the other, relative to their own folder, so resolving a path through either
    // fails. A link may be created before its target exists.
    std::filesystem::create_symlink("loop2", dir / "loop1");
    std::filesystem::create_symlink("loop1", dir / "loop2");
    const std::string settings = (dir / "settings.json").string();
    std::string text = test::ReadFile(test::AssetsDir() / "ads" / "settings.json");
    // 16 is the length of the quoted name, quotes included. The new settings file lies in the
    // temporary folder, so its relative "folder" means the folder created above, as the expected
    // message shows.
    text.replace(text.find("\"creatives.json\""), 16, "\"folder\"");
    test::WriteFile(settings, text);
    const std::string prefs = (dir / "p.db").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // Unreadable ad settings or an unusable store leave the game running with status 0, while an
    // unusable ad network script ends it with 2. In the third case the settings file itself is
    // readable and the failure comes from the file it names. A name of 300 characters exceeds the
    // usual limit of 255.
    const Case cases[] = {
        {{"--ad-settings", folder}, 0, "[warning] Ads are off: " + folder + ": cannot be read (not a regular file)"},
        {{"--ad-settings", fifo}, 0, "[warning] Ads are off: " + fifo + ": cannot be read (not a regular file)"},
        {{"--ad-settings", settings}, 0, "[warning] Ads are off: " + folder + ": cannot be read (not a regular file)"},
        {{"--ad-network", "scripted:" + fifo}, 2, fifo + ": cannot open the ad network script (not a regular file)"},
        {{"--ad-network", "scripted:/dev/zero"}, 2, "/dev/zero: cannot open the ad network script (not a regular file)"},
        {{"--prefs", fifo}, 0, "(not a regular file; reading it: not a regular file); preferences are kept for this run only"},
        {{"--prefs", (dir / "loop1" / "prefs.db").string()}, 0, "preferences are kept for this run only"},
        {{"--prefs", (dir / std::string(300, 'a') / "prefs.db").string()}, 0, "preferences are kept for this run only"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--headless", "--frames", "2"};
        // The cases about --prefs bring their own path; the others get a store in the temporary
        // folder, so the option is given once in every run.
        if (c.args.front() != "--prefs") args.insert(args.end(), {"--prefs", prefs});
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::ProcessResult run = test::RunGame(args);
        EXPECT_EQ(run.status, c.status) << c.args.back() << "\n" << run.err;
        // Both streams are searched because the cases mix warnings from a run that goes on with
        // errors that refuse to start.
        EXPECT_THAT(run.out + run.err, HasSubstr(c.message));
    }
}

// An output over an input, or over another output, is refused before anything is written:
// under another name too (the same file by device and inode).
TEST(CommandLine, NoOutputFileOverAnInputOrAnotherOutput) {
    test::TempDir dir;
    const std::string prefs = (dir / "p.db").string();
    const std::string script = (dir / "script.txt").string();
    // The extra "." makes the text differ while the file stays the same, so comparing the two
    // strings would miss the clash.
    const std::string sameScript = (dir / "." / "script.txt").string();
    test::WriteFile(script, "0.5 quit\n");
    const std::string ads = (dir / "ads.txt").string();
    test::WriteFile(ads, "");
    // This run creates the store, so that the cases have an existing file to protect and the
    // snapshot below has contents to compare with.
    ASSERT_EQ(test::RunGame({"--headless", "--frames", "1", "--prefs", prefs, "--set-pref", "Coins=int:7"}).status, 0);
    const std::string store = test::ReadFile(prefs);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The "-wal" name is where SQLite keeps the write-ahead log of the store, so it counts as part
    // of --prefs. Neither option's r.txt exists yet, so that clash has to be found by name,
    // without an inode.
    const Case cases[] = {
        {{"--prefs", prefs, "--record", prefs}, "--prefs and --record name the same file, " + prefs},
        {{"--prefs", prefs, "--record", prefs + "-wal"}, "--prefs and --record name the same file"},
        {{"--prefs", prefs, "--screenshot", "1:" + prefs}, "--prefs and --screenshot name the same file"},
        {{"--prefs", prefs, "--input", script, "--record", sameScript}, "--input and --record name the same file"},
        {{"--prefs", script}, "--input and --prefs name the same file"},
        {{"--prefs", prefs, "--record", (dir / "r.txt").string(), "--screenshot", "1:" + (dir / "r.txt").string()},
         "--record and --screenshot name the same file"},
        {{"--prefs", prefs, "--ad-network", "scripted:" + ads, "--record", ads}, "--ad-network and --record name the same file"},
        {{"--prefs", prefs, "--record", ""}, "--record: expected a file name, not an empty one"},
        {{"--prefs", ""}, "--prefs: expected a file name, not an empty one"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--headless", "--frames", "1", "--input", script};
        // Cuts the default --input and its value off, leaving --headless --frames 1, when the case
        // names its own script. The case that passes the script as --prefs relies on the default
        // staying.
        if (std::find(c.args.begin(), c.args.end(), "--input") != c.args.end()) args.resize(3);
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::ProcessResult run = test::RunGame(args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_THAT(run.err, HasSubstr(c.message));
        // Checked after every case, so a file that was opened for writing and truncated before the
        // refusal shows up under the case that did it.
        EXPECT_EQ(test::ReadFile(prefs), store) << c.message;
        EXPECT_EQ(test::ReadFile(script), "0.5 quit\n") << c.message;
    }
}

// A write that fails is said, not lost in silence.
TEST(CommandLine, ARecordingThatCannotBeWrittenIsAWarning) {
    test::TempDir dir;
    // /dev/full can be opened but fails each write for lack of space, so the error appears during
    // the recording and not at startup. The run itself still succeeds.
    const test::ProcessResult run =
        test::RunGame({"--headless", "--frames", "30", "--prefs", (dir / "p.db").string(), "--record", "/dev/full"});
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.out, HasSubstr("[warning] Cannot write the recording /dev/full (No space left on device)"));
}

TEST(ScriptedInput, ALineItCannotUseIsRefusedWithItsLine) {
    // 1e400 is too large for a double, while 1e39 and 1e300 fit a double but not a float.
    // 4294967296 is 2 to the 32nd, which would turn into 0 if cut to 32 bits.
    const std::pair<const char*, const char*> cases[] = {
        {"nan quit", ":2: expected a time"},
        {"inf quit", ":2: expected a time"},
        {"1e400 quit", ":2: expected a time"},
        {"1 timescale nan", ":2: expected a number"},
        {"1 axis Horizontal nan", ":2: expected axis NAME VALUE|off"},
        {"1 pointer move 1e39 0", ":2: expected pointer"},
        {"1 touch begin 1e300 0 0", ":2: expected touch"},
        {"1 pref Wallet=int:4294967296", ":2: expected pref KEY="},
    };
    for (const auto& [line, message] : cases) {
        test::HeadlessGame game({.scene = "Boot", .input = std::string("0 timescale 1\n") + line + "\n"});
        EXPECT_FALSE(game.booted()) << line;
        EXPECT_THAT(game.err(), HasSubstr(std::string("input.txt") + message)) << line;
    }
}

TEST(ScriptedInput, PrefStoresAValueAndSaysSoOnceItIsKept) {
    // A text value runs to the end of the line, so the space in it is kept.
    test::HeadlessGame game({.scene = "Boot", .input = "0.1 pref Alpha=int:-7\n0.2 pref Beta=text:two words\n"});
    ASSERT_TRUE(game.booted()) << game.err();
    game.RunSeconds(0.5);
    EXPECT_EQ(game.prefs().GetInt("Alpha"), -7);
    EXPECT_EQ(game.prefs().GetString("Beta"), "two words");
    EXPECT_THAT(game.err(), HasSubstr("pref-set Alpha"));
    // The acknowledgements must follow the order of the script; the kill tests in
    // durability_test.cpp read these same lines to know which values have to survive.
    EXPECT_LT(game.err().find("pref-set Alpha"), game.err().find("pref-set Beta"));
}

}  // namespace
