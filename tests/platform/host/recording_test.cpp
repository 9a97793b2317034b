// Recording runs and replaying them: the same frames, hashes, stored values and car pose.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "platform/host/host.h"
#include "platform/input/input.h"
#include "platform/runtime/time.h"
#include "game_modules.h"
#include "support/test_support.h"

using ::testing::HasSubstr;

namespace {

// From boot through the garage's windows into career level 1, parked there, then free driving.
const char* const kTour =
    "3.5 click /Canvas/Windows/PlayButton\n"
    "4.0 click /Canvas/Windows/TypeOfRaceWindow/Panel/CareerButton\n"
    "4.5 click /Canvas/Windows/LevelsWindow/Panel/Grid/Level1\n"
    "5.6 key down up\n"
    "10.25 key up up\n"
    "10.25 key down space\n"
    "13.0 key up space\n"
    "13.3 call /Loader SceneLoader LoadTraffic\n"
    "15.5 axis Horizontal 0.6\n"
    "15.5 key down w\n"
    "18.5 key up w\n";

// One run of the game cut down to text, so that two runs can be compared by plain string equality.
struct GameRun {
    test::ProcessResult result;
    std::string recording;
    std::vector<std::string> hashes;  // "frame=N state-hash X", in order
    std::string prefs;                // the --dump-prefs lines
    std::string carPose;              // the car's place in --dump-scene
};

// Runs the game with `args` plus a trace of state hashes, a dump of the store and the scene,
// recording to a file of its own.
GameRun Play(test::TempDir& dir, const std::string& name, std::vector<std::string> args) {
    // Both files take their name from the run, so names must differ within a directory, or a run
    // would start from an earlier one's store. The retry run below relies on this by putting a
    // store in place first.
    const auto record = dir / (name + ".rec");
    // Recorded runs and replays get the same options, so a replay leaves hashes and a recording of
    // its own to compare.
    args.insert(args.end(), {"--record", record.string(), "--trace", "--trace-hash", "10", "--dump-prefs",
                             "--dump-scene", "--prefs", (dir / (name + ".db")).string()});
    GameRun run;
    run.result = test::RunGame(args);
    if (std::filesystem::exists(record)) run.recording = test::ReadFile(record);
    const std::regex hash(R"(frame=(\d+) state-hash ([0-9a-f]+))");
    for (auto it = std::sregex_iterator(run.result.err.begin(), run.result.err.end(), hash); it != std::sregex_iterator(); ++it)
        run.hashes.push_back(it->str());
    std::istringstream out(run.result.out);
    for (std::string line; std::getline(out, line);) {
        // Store lines are told from other output by their tabs. getline drops the line end, so it
        // is put back.
        if (line.find('\t') != std::string::npos) run.prefs += line + "\n";
        if (line.starts_with("{\"objects\"") || line.starts_with("{\"scene\"")) {
            const platform::Json scene = platform::Json::parse(line);
            // Takes a tagged object at the root: the search for a slash starts after the leading
            // one, so /Hatchback passes and a path such as /Hatchback/Body does not. Positions are
            // kept as text, exactly as the dump prints them.
            for (const auto& o : scene["objects"])
                if (o["tag"] == "Player" && o["path"].get<std::string>().find('/', 1) == std::string::npos)
                    run.carPose += o["path"].get<std::string>() + " " + o["position"].dump();
        }
    }
    return run;
}

// The first hash line where two runs part, or "" when they agree all along.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // Walks the common length, so neither list is read past its end. The line returned comes from
    // a, so callers pass the recorded run first.
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return a[i];
    // Lists can agree as far as both go and still differ: 120 lines against the first 119 of them
    // give this text, not "".
    return a.size() == b.size() ? "" : "a different length";
}

// One long test, because its later parts feed on what the first run wrote: the recording is
// replayed and then altered, and the store gives the retry run its ghost.
TEST(Recording, AReplayRetracesTheGarageTheCareerAndFreeDrivingFrameByFrame) {
    test::TempDir dir;
    test::WriteFile(dir / "tour.txt", kTour);
    const GameRun original = Play(dir, "original", {"--headless", "--input", (dir / "tour.txt").string(), "--seconds", "20"});
    ASSERT_EQ(original.result.status, 0) << original.result.err;
    ASSERT_THAT(original.prefs, HasSubstr("Completed0\tint\t1")) << "the tour parks in level 1";
    ASSERT_THAT(original.result.err, HasSubstr("scene-active City"));
    ASSERT_FALSE(original.carPose.empty());
    // Twenty seconds at 60 frames a second are 1200 frames, and a hash every tenth frame makes 120
    // lines.
    EXPECT_EQ(original.hashes.size(), 120u);

    // The replay gets no --seconds and a store file of its own, so its length and stored values
    // have to come out of the recording.
    const GameRun replay = Play(dir, "replay", {"--headless", "--input", (dir / "original.rec").string()});
    ASSERT_EQ(replay.result.status, 0) << replay.result.err;
    EXPECT_EQ(FirstDifference(original.hashes, replay.hashes), "");
    EXPECT_EQ(replay.prefs, original.prefs);
    EXPECT_EQ(replay.carPose, original.carPose);
    EXPECT_EQ(replay.recording, original.recording) << "a replay of a replay is the same file";

    // A run that starts with a ghost stored (the tour's win left one) is replayed with that ghost.
    std::filesystem::copy_file(dir / "original.db", dir / "retry.db");
    // Play opens retry.db, the copy just made, so the copying has to come before this run.
    const GameRun retry = Play(dir, "retry", {"--headless", "--scene", "City", "--set-pref", "CurrentScene=text:Levels",
                                              "--seconds", "3"});
    ASSERT_THAT(retry.recording, HasSubstr(" ghost 0 "));
    // No store is copied for this run, so the ghost has to come from the recording.
    const GameRun retryReplay = Play(dir, "retry-replay", {"--headless", "--input", (dir / "retry.rec").string()});
    EXPECT_EQ(FirstDifference(retry.hashes, retryReplay.hashes), "");
    EXPECT_EQ(retryReplay.recording, retry.recording);

    // A replay that does not take the same road names the frame where it left it.
    const std::string late =
        std::regex_replace(original.recording, std::regex(R"(\n[0-9.]+ key down up\n)"), "\n6.500000 key down up\n");
    // regex_replace returns the text unchanged when nothing matches, and a replay of the unaltered
    // recording would not drift at all.
    ASSERT_NE(late, original.recording);
    test::WriteFile(dir / "late.rec", late);
    const GameRun drifted = Play(dir, "drifted", {"--headless", "--input", (dir / "late.rec").string()});
    // Hashes come every ten frames, so a split at frame 338 first shows at frame 340. The ten
    // characters compared include the space after the number, which keeps frame 3400 from passing.
    EXPECT_EQ(FirstDifference(original.hashes, drifted.hashes).substr(0, 10), "frame=340 ")
        << "up, from frame 338 in the recorded run, closes the first level's controls hint; later in the other";
}

TEST(Recording, AWindowedRunReplaysHeadlessToTheSameStoreAndCarPose) {
    // Without an X server SDL opens its window offscreen (EGL).
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    test::TempDir dir;
    test::WriteFile(dir / "drive.txt", "0.2 key down up\n3.1 key up up\n3.1 key down space\n");
    // Real time: every frame as long as it took (up to 0.1 s), as the recording's frame lines say.
    const GameRun windowed = Play(dir, "windowed",
                                  {"--scene", "City", "--set-pref", "CurrentScene=text:Levels", "--input",
                                   (dir / "drive.txt").string(), "--seconds", "6"});
    ASSERT_EQ(windowed.result.status, 0) << windowed.result.err;

    // Neither the scene nor the preference is given again: the replay has to take both from the
    // recording.
    const GameRun headless = Play(dir, "headless", {"--headless", "--input", (dir / "windowed.rec").string()});
    ASSERT_EQ(headless.result.status, 0) << headless.result.err;
    EXPECT_EQ(headless.prefs, windowed.prefs);
    EXPECT_EQ(headless.carPose, windowed.carPose);
    EXPECT_EQ(FirstDifference(windowed.hashes, headless.hashes), "");
}

// Device events reach the recording as scripted input that has the same effect.
TEST(Recording, DeviceEventsAreRecordedAsTheScriptedInputThatRepeatsThem) {
    test::TempDir dir;
    platform::ComponentRegistry registry;
    Kelvaro::RegisterAllComponents(registry);
    std::ostringstream out, err;
    platform::HostOptions options;
    options.headless = true;
    options.assets = test::AssetsDir();
    options.scene = "City";
    options.setPrefs = {"CurrentScene=text:City"};
    options.prefsFile = dir / "device.db";
    options.recordFile = dir / "device.rec";
    std::string pose;  // as Play reads it from the scene dump
    {
        platform::Host host(options, registry, out, err);
        ASSERT_TRUE(host.Boot()) << err.str();
        auto* input = host.engine().subsystem<platform::Input>();
        auto feed = [&](SDL_Event e) { input->Feed(e); };
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = SDLK_w;
        SDL_Event axis{};
        axis.type = SDL_CONTROLLERAXISMOTION;
        axis.caxis.which = 3;
        axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
        // Scaled by 32767 this is -0.6103702, the value looked for below; scaled by 32768 it would
        // be -0.6103516.
        axis.caxis.value = -20000;
        SDL_Event focus{};
        focus.type = SDL_WINDOWEVENT;
        focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        SDL_Event finger{};
        finger.type = SDL_FINGERDOWN;
        finger.tfinger.fingerId = 77;
        // Positions are fractions of the window: the expected 320 360 means 1280 by 720 pixels, as
        // 0.25 * 1280 = 320 and 0.5 * 720 = 360. The device's finger 77 is expected as finger 0.
        finger.tfinger.x = 0.25f;
        finger.tfinger.y = 0.5f;
        for (int frame = 0; frame < 200; ++frame) {
            if (frame == 10) feed(key);
            if (frame == 40) feed(axis);
            if (frame == 60) feed(finger);
            // feed takes the event by value, so the same object can be turned into the lifting of
            // the finger, its id and place unchanged.
            if (frame == 62) {
                finger.type = SDL_FINGERUP;
                feed(finger);
            }
            if (frame == 120) feed(focus);
            ASSERT_TRUE(host.Frame());
        }
        host.DumpPrefs(out);
        const platform::GameObject& car = *host.engine().activeScene()->FindWithTag("Player");
        const platform::Vec3 p = car.transform().position();
        pose = car.Path() + " " + platform::Json{p.x, p.y, p.z}.dump();
    }
    const std::string recording = test::ReadFile(dir / "device.rec");
    // Each piece runs from the space after the time to the line end, so the time is left open but
    // end 2000 would not pass for end 200.
    for (const char* line : {" key down w\n", " pad axis 3 leftx -0.6103702\n", " touch begin 0 320 360\n",
                             " touch end 0 320 360\n", " focus lost\n", " end 200\n"})
        EXPECT_THAT(recording, HasSubstr(line));

    const GameRun replay = Play(dir, "replay", {"--headless", "--input", (dir / "device.rec").string()});
    ASSERT_EQ(replay.result.status, 0) << replay.result.err;
    EXPECT_EQ(replay.carPose, pose);
    EXPECT_THAT(pose, ::testing::Not(HasSubstr("/Hatchback [0.0,"))) << "the car drove off: " << pose;
    EXPECT_EQ(replay.recording, recording);
}

// Spoils one good recording in many ways. A fault met along the way ends the run with status 1,
// after the lines before it were played; one refused beforehand gives status 2 and leaves no
// store.
TEST(Recording, ARecordingThatCannotBeReplayedToItsEndStopsAtTheLineItNames) {
    test::TempDir dir;
    test::WriteFile(dir / "tour.txt", kTour);
    const GameRun original = Play(dir, "original", {"--headless", "--input", (dir / "tour.txt").string(), "--seconds", "20"});
    ASSERT_EQ(original.result.status, 0) << original.result.err;
    const std::string& good = original.recording;
    const std::size_t parked = good.find(" key up up\n");  // before it, level 1 is not won yet
    ASSERT_NE(parked, std::string::npos);
    const std::size_t parkedLineStart = good.rfind('\n', parked) + 1;
    const int parkedLine = static_cast<int>(std::count(good.begin(), good.begin() + parkedLineStart, '\n')) + 1;
    // Whole lines, closed by a line end, so what a case appends becomes line parkedLine.
    const std::string head = good.substr(0, parkedLineStart);

    struct Case {
        const char* name;
        std::string text;
        int status;
        std::string message;
        bool stores;  // the replayed run stored what it played before stopping
    };
    // Most added lines carry 8.7 s, between the key press at 5.6 and the release at 10.25, so
    // their time is not what is wrong. Where the rest of the good recording follows, the stop is
    // not due to the file ending. In line-after-the-end, 522 frames are 8.7 s at 60 a second, so
    // the end line itself fits. At no more than 1 s a frame, 10 frames cannot fill 100000 s.
    const Case cases[] = {
        {"cut-mid-line", head + "8.7", 1, ":" + std::to_string(parkedLine) + ": the line is cut short", true},
        {"no-end-line", head, 1, ":" + std::to_string(parkedLine) + ": the recording is cut short", true},
        {"unknown-command", head + "8.700000 honk twice\n" + good.substr(parkedLineStart), 1,
         ":" + std::to_string(parkedLine) + ": unknown command 'honk'; the replay stops there", true},
        {"end-beyond-any-count", head + "8.700000 end 1e300\n", 1,
         ":" + std::to_string(parkedLine) + ": expected end FRAMES", true},
        {"other-version", std::regex_replace(good, std::regex(" recording 1\n"), " recording 7\n"), 2,
         ":2: a recording of version 7; this game replays version 1 recordings", false},
        // Lines that cannot have been recorded.
        {"frame-too-short", head + "8.700000 frame 1e-30\n" + good.substr(parkedLineStart), 1,
         ":" + std::to_string(parkedLine) + ": expected frame SECONDS, from 0.00001 to 1", true},
        {"scene-mid-run", head + "8.700000 scene Garage\n" + good.substr(parkedLineStart), 1,
         ":" + std::to_string(parkedLine) + ": a scene line after the run began", true},
        {"display-mid-run", head + "8.700000 display 800 600\n" + good.substr(parkedLineStart), 1,
         ":" + std::to_string(parkedLine) + ": a display line after the run began", true},
        {"no-such-key", head + "8.700000 key down hyperspace\n" + good.substr(parkedLineStart), 1,
         ":" + std::to_string(parkedLine) + ": no key is named 'hyperspace'", true},
        {"no-such-axis", head + "8.700000 axis Warp 1\n" + good.substr(parkedLineStart), 1,
         ":" + std::to_string(parkedLine) + ": no input axis is named 'Warp'", true},
        {"finger-never-down", head + "8.700000 touch move 3 10 10\n" + good.substr(parkedLineStart), 1,
         ":" + std::to_string(parkedLine) + ": touch finger 3 never began", true},
        {"timescale-backwards", head + "8.700000 timescale -1\n" + good.substr(parkedLineStart), 1,
         ":" + std::to_string(parkedLine) + ": expected a time scale from 0 to 100", true},
        {"timescale-huge", head + "8.700000 timescale 1e30\n" + good.substr(parkedLineStart), 1,
         ":" + std::to_string(parkedLine) + ": expected a time scale from 0 to 100", true},
        {"time-beyond-a-week", head + "1e15 key down w\n" + good.substr(parkedLineStart), 1,
         ":" + std::to_string(parkedLine) + ": a time beyond a week of play", true},
        {"line-after-the-end", head + "8.700000 end 522\n8.800000 key down w\n", 1,
         ":" + std::to_string(parkedLine + 1) + ": a line after the end line", true},
        // Counts the recorded time cannot hold: refused whole, before anything runs.
        {"end-longer-than-its-time", std::regex_replace(good, std::regex(" end [0-9]+\n"), " end 2147483648\n"), 2,
         " frames do not fit the ", false},
        {"end-shorter-than-its-time", head + "100000.000000 end 10\n", 2, ": end 10 frames do not fit the 100000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(dir / (std::string(c.name) + ".rec"), c.text);
        // Each case has a store of its own, so finding one afterwards tells about this run.
        const auto store = dir / (std::string(c.name) + ".db");
        const auto result = test::RunGame({"--headless", "--input", (dir / (std::string(c.name) + ".rec")).string(),
                                           "--prefs", store.string(), "--dump-prefs", "--trace"});
        EXPECT_EQ(result.status, c.status);
        EXPECT_THAT(result.err, HasSubstr(c.message));
        EXPECT_THAT(result.out, ::testing::Not(HasSubstr("Completed0"))) << "stopped before level 1 was won";
        EXPECT_EQ(std::filesystem::exists(store), c.stores);
        if (c.stores) {
            EXPECT_THAT(result.err, HasSubstr("scene-active City")) << "replayed up to the line";
        }
    }
}

}  // namespace
