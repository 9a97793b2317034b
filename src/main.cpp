// kelvaro-parking: the command line, then the host's frames.
#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <SDL_main.h>  // on Android, main is SDL_main, which SDL's activity calls

#include "game_modules.h"
#include "platform/compat/charconv.h"
#include "platform/host/main_loop.h"
#include "platform/prefs/preference_store.h"
#include "platform/runtime/registry.h"
#include "platform/system/system.h"

namespace {

// CLI11's own checks let NaN through (every comparison with it is false).
const CLI::Validator kFinite(
    [](std::string& text) {
        // An empty string tells CLI11 that the value is good; any other text is the error it
        // prints. Requiring the parse to end at the last character turns away input such as
        // 1.5abc.
        double value = 0.0;
        const auto [end, ec] = platform::compat::FromChars(text.data(), text.data() + text.size(), value);
        return ec == std::errc{} && end == text.data() + text.size() && std::isfinite(value)
                   ? std::string()
                   : "expected a finite number, not '" + text + "'";
    },
    "FINITE");

// A count that fits: "--frames 99999999999999999999" must not wrap or saturate into "forever".
const CLI::Validator kFrameCount(
    [](std::string& text) {
        // std::from_chars reports a number too large for long as an error and takes no leading
        // space or plus sign, so only plain digits above zero pass.
        long value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        return ec == std::errc{} && end == text.data() + text.size() && value > 0
                   ? std::string()
                   : "expected a whole number of frames from 1 to " + std::to_string(LONG_MAX) + ", not '" + text + "'";
    },
    "FRAMES");


namespace fs = std::filesystem;

// One file under two names: the same device and inode where both exist, else the same path once
// made absolute and normal (a file not written yet).
bool SameFile(const fs::path& a, const fs::path& b) {
    struct stat first {};
    struct stat second {};
    // stat follows symbolic links, and hard links share an inode, so two different paths to one
    // existing file are recognised.
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    // Resolves the part of the path that exists and tidies the rest, so out/../a.png and a.png
    // compare equal before either is written. If that fails, the absolute path is tidied as text
    // alone.
    const auto normal = [](const fs::path& path) {
        std::error_code error;
        const fs::path full = fs::weakly_canonical(path, error);
        return error ? fs::absolute(path, error).lexically_normal() : full;
    };
    return normal(a) == normal(b);
}

// Every file this run writes, and every file it reads that one of them could overwrite: none
// may be another's, checked before anything is written. Empty when all is well.
std::string OutputOverInput(const platform::HostOptions& o) {
    // The option is kept beside its file so that the message can name both sides of a clash.
    struct Named {
        std::string option;
        fs::path file;
    };
    std::vector<Named> outputs;
    std::vector<Named> inputs;
    // With a recording replayed and no --prefs, the run keeps a scratch store of its own.
    const bool scratchStore = o.prefsFile.empty() && !o.inputFile.empty();
    // The scratch store leaves the player's own store alone, so that store is not listed as an
    // output.
    if (!scratchStore) {
        const fs::path store = o.prefsFile.empty() ? platform::PreferenceStore::DefaultPath() : o.prefsFile;
        // The store writes companion files next to itself, and these are guarded too: for game.db
        // also game.db-wal and game.db.bak. The += adds the suffix to the file name of a fresh
        // copy, where /= would start a new folder level.
        for (const char* suffix : {"", "-wal", "-shm", "-owner", ".bak"}) outputs.push_back({"--prefs", fs::path(store) += suffix});
    }
    if (!o.recordFile.empty()) outputs.push_back({"--record", o.recordFile});
    // Every screenshot is an entry of its own, so two shots into one file clash as well.
    for (const auto& [time, file] : o.screenshots) outputs.push_back({"--screenshot", file});
    if (!o.inputFile.empty()) inputs.push_back({"--input", o.inputFile});
    if (!o.adSettings.empty()) inputs.push_back({"--ad-settings", o.adSettings});
    // The prefix "scripted:" is nine characters long; what follows is the script's path. Other
    // networks name no file here.
    if (o.adNetwork.starts_with("scripted:")) inputs.push_back({"--ad-network", o.adNetwork.substr(9)});
    // Each output is compared with the outputs before it, which covers every pair once, and then
    // with all inputs. Inputs are not compared with each other, as reading one file twice does no
    // harm.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const auto clash = [&](const Named& other) {
            return other.option + " and " + outputs[i].option + " name the same file, " + outputs[i].file.string() +
                   "; nothing was written";
        };
        for (std::size_t j = 0; j < i; ++j)
            if (SameFile(outputs[j].file, outputs[i].file)) return clash(outputs[j]);
        for (const Named& input : inputs)
            if (SameFile(input.file, outputs[i].file)) return clash(input);
    }
    return {};
}

}  // namespace

// Parses the command line, checks by hand what CLI11 cannot, fills the host's options, and only
// then checks the assets or runs the game. Exit code 2 means a command line that cannot be used, 1
// problems found by --check-scenes, and 3 an exception out of the main loop; otherwise the main
// loop's own result is returned.
int main(int argc, char** argv) {
    CLI::App cli{"Kelvaro Parking: drive, park and collect coins."};
    platform::HostOptions options;
    bool checkScenes = false;
    double seconds = 0.0;
    // Values held in locals like this one are copied into the options after parsing, once it is
    // known whether they were given.
    long frames = 0;
    std::string assets;
    std::string prefs;
    std::string input;
    cli.add_flag("--headless", options.headless, "No window, GPU or sound device; fixed frame time");
    cli.add_option("--frames", frames, "Run this many frames, then exit")->check(kFrameCount);
    cli.add_option("--seconds", seconds, "Run this many seconds of real time, then exit")
        ->check(kFinite & CLI::NonNegativeNumber);
    cli.add_option("--fixed-dt", options.fixedDt, "Frame time of headless runs, in seconds")
        ->check(kFinite & CLI::Range(1e-4, 1.0));
    cli.add_option("--scene", options.scene, "Start in this scene instead of build position 0");
    cli.add_option("--assets", assets, "The assets folder to use");
    cli.add_option("--prefs", prefs, "The preference store file");
    std::string ghosts;
    cli.add_option("--ghosts", ghosts, "on or off: show the ghost of your best win in career levels (kept)")
        ->check(CLI::IsMember({"on", "off"}));
    cli.add_option("--set-pref", options.setPrefs, "KEY=int:V, KEY=float:V or KEY=text:V, applied before the first scene");
    cli.add_flag("--dump-prefs", options.dumpPrefs, "At exit, print every stored key as KEY<TAB>TYPE<TAB>VALUE");
    cli.add_flag("--dump-scene", options.dumpScene, "At exit, print the active scene as JSON");
    std::string record;
    cli.add_option("--input", input, "Scripted input: TIME COMMAND... lines, or a recording to replay");
    cli.add_option("--record", record, "Record every input of this run to FILE, for --input to replay");
    cli.add_flag("--trace", options.trace, "Engine events on standard error");
    cli.add_option("--trace-hash", options.traceHashEvery, "With --trace: a hash of the game's state every N frames")
        ->check(CLI::PositiveNumber);
    cli.add_option("--app-id", options.appId, "The application's identifier");
    cli.add_flag("--check-scenes", checkScenes, "Check every scene and template file, list the problems, and exit");
    std::string windowSize;
    std::vector<std::string> screenshots;
    cli.add_option("--window", windowSize, "Window size WxH (default 1280x720)");
    cli.add_flag("--fullscreen", options.fullscreen, "Start in full screen (F11 toggles)");
    std::string safeArea;
    cli.add_option("--safe-area", safeArea, "L,T,R,B: window pixels a notch or rounded corners hide at each edge");
    cli.add_option("--screenshot", screenshots, "T:FILE writes a PNG of the frame drawn at game time T (repeatable)");
    std::string adSettings;
    cli.add_option("--ad-network", options.adNetwork, "The ad network: house (default) or scripted:FILE");
    cli.add_option("--ad-settings", adSettings, "The ad settings file (default: assets/ads/settings.json)");
    cli.add_flag("--memory", options.memory, "At exit, print where the process's memory goes, by kind");
    cli.add_flag("--audio-levels", options.audioLevels,
                 "Log the loudness of every second of sound played, for the master and each group");
    cli.add_flag("--stats", options.stats, "At exit, print frame CPU time (mean, 99th percentile), draw calls and triangles");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help exits 0; every command line the game cannot use exits 2, as the README says.
        return cli.exit(e) == 0 ? 0 : 2;
    }

    // Asks whether the option was given, not whether its text is empty, so an empty size is
    // refused instead of meaning the default.
    if (cli.count("--window")) {
        int w = 0, h = 0;
        char x = 0;
        std::istringstream in(windowSize);
        // Reading the last number runs into the end of the text, so eof is set for 1280x720 but
        // not for 1280x720p, which is refused.
        if (!(in >> w >> x >> h) || x != 'x' || w < 64 || h < 64 || !in.eof()) {
            std::cerr << "--window: expected WxH such as 1280x720, not '" << windowSize << "'\n";
            return 2;
        }
        options.windowWidth = w;
        options.windowHeight = h;
    }
    // Comes after --window, because the insets are measured against the final window size, whether
    // given or default.
    if (!safeArea.empty()) {
        platform::ScreenInsets& s = options.safeInsets;
        char c1 = 0, c2 = 0, c3 = 0;
        std::istringstream in(safeArea);
        // The range test is a negated "all are at least zero" and not "any is below zero", so a
        // NaN would be refused too.
        if (!(in >> s.left >> c1 >> s.top >> c2 >> s.right >> c3 >> s.bottom) || c1 != ',' || c2 != ',' || c3 != ',' ||
            !in.eof() || !(s.left >= 0 && s.top >= 0 && s.right >= 0 && s.bottom >= 0)) {
            std::cerr << "--safe-area: expected L,T,R,B in pixels such as 88,0,0,0, not '" << safeArea << "'\n";
            return 2;
        }
        // Insets that meet leave no window to draw in.
        if (!(s.left + s.right < static_cast<float>(options.windowWidth) && s.top + s.bottom < static_cast<float>(options.windowHeight))) {
            std::cerr << "--safe-area: the insets " << safeArea << " leave nothing of the " << options.windowWidth << "x"
                      << options.windowHeight << " window\n";
            return 2;
        }
    }
    for (const std::string& shot : screenshots) {
        // Only the first colon divides, so the file name may hold more of them: 2.5:shots:a.png
        // means time 2.5 and file shots:a.png.
        const std::size_t colon = shot.find(':');
        double time = -1.0;
        try {
            // std::stod throws on text that is no number or is out of range. The empty handler
            // leaves the time at -1, which the check below refuses together with a missing colon.
            time = colon == std::string::npos ? -1.0 : std::stod(shot.substr(0, colon));
        } catch (const std::exception&) {
        }
        // std::stod also accepts inf and nan, hence the finite test. The last condition refuses an
        // empty file name, as in "2.5:".
        if (!std::isfinite(time) || time < 0.0 || colon + 1 >= shot.size()) {
            std::cerr << "--screenshot: expected T:FILE such as 2.5:garage.png, not '" << shot << "'\n";
            return 2;
        }
        options.screenshots.emplace_back(time, shot.substr(colon + 1));
    }
    // Set by the option being present, so giving the default value on the command line still
    // counts as asking for a fixed step.
    options.fixedStep = cli.count("--fixed-dt") > 0;
    // Left alone when not given, so the host's defaults stand and --seconds 0 remains different
    // from no limit being named.
    if (cli.count("--frames")) options.frames = frames;
    if (cli.count("--seconds")) options.seconds = seconds;
    options.assets = assets.empty() ? platform::sys::AssetsDir() : std::filesystem::path(assets);
    options.prefsFile = prefs;
    options.inputFile = input;
    options.recordFile = record;
    // Without --ghosts the option keeps its initial value, so no choice is forced on the run.
    if (!ghosts.empty()) options.ghosts = ghosts == "on";
    options.adSettings = adSettings;

    // From here on an empty path means "not given". An option given with empty text, such as
    // --prefs "", would therefore quietly fall back to the default store, so it is refused before
    // the clash check relies on that meaning.
    for (const auto& [option, text] : {std::pair<const char*, const std::string*>{"--prefs", &prefs}, {"--record", &record},
                                       {"--input", &input}, {"--assets", &assets}, {"--ad-settings", &adSettings}}) {
        if (cli.count(option) && text->empty()) {
            std::cerr << option << ": expected a file name, not an empty one\n";
            return 2;
        }
    }
    // Needs the paths already copied into the options, and has to come before the main loop, which
    // gets to open and write them.
    if (const std::string clash = OutputOverInput(options); !clash.empty()) {
        std::cerr << "kelvaro-parking: " << clash << '\n';
        return 2;
    }

    // Both the scene check and the main loop need the component types, so they are registered
    // before the two paths part. The registry is on the heap because its ownership passes to the
    // main loop.
    auto registry = std::make_unique<platform::ComponentRegistry>();
    Kelvaro::RegisterAllComponents(*registry);

    if (checkScenes) {
        // The problems go to standard error and the one-line summary to standard output, so a
        // script can read them apart.
        const int problems = platform::CheckAssets(options.assets, *registry, std::cerr);
        std::cout << (problems == 0 ? "All scene and template files are fine." : std::to_string(problems) + " problem(s) found.")
                  << '\n';
        return problems == 0 ? 0 : 1;
    }
    try {
        // Options and registry are moved from here, so nothing after this call may use them.
        return platform::RunMainLoop(std::move(options), std::move(registry), std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "kelvaro-parking: " << e.what() << '\n';
        return 3;
    }
}
