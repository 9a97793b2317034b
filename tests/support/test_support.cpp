/*
 * Gives tests scratch folders, an asset tree with one scene replaced, the game running in-process,
 * and programs run as children. HeadlessGame writes its input and ad script into its own TempDir,
 * boots a host on them, and then advances only when a test asks for frames. RunGame goes through
 * RunProgram, which starts the child with SpawnChild, waits for it, and reads its output back from
 * files in another TempDir.
 */
#include "support/test_support.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <random>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game_modules.h"

extern char** environ;

namespace test {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    _path = std::filesystem::temp_directory_path() /
            ("kelvaro-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // A process id can come round again, so a folder left by a run that died early may already
    // have this name.
    std::filesystem::remove_all(_path);
    std::filesystem::create_directories(_path);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the process.
    std::filesystem::remove_all(_path, ec);
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    // A file that cannot be opened yields an empty string, not an error.
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::filesystem::path AssetsWithScene(const TempDir& dir, const std::string& scene, const std::string& text) {
    namespace fs = std::filesystem;
    const fs::path assets = dir / "assets";
    fs::create_directories(assets / "scenes");
    for (const fs::directory_entry& entry : fs::directory_iterator(AssetsDir()))
        if (entry.path().filename() != "scenes") fs::create_symlink(entry.path(), assets / entry.path().filename());
    // The replaced scene must not be linked: WriteFile would follow the link and overwrite the
    // real asset.
    for (const fs::directory_entry& entry : fs::directory_iterator(AssetsDir() / "scenes"))
        if (entry.path().filename() != scene) fs::create_symlink(entry.path(), assets / "scenes" / entry.path().filename());
    WriteFile(assets / "scenes" / scene, text);
    return assets;
}

// _dir is declared before _prefsFile, so the folder exists when the default path is built from it.
HeadlessGame::HeadlessGame(GameSetup setup)
    : _prefsFile(setup.prefsFile.empty() ? _dir / "prefs.db" : setup.prefsFile) {
    Kelvaro::RegisterAllComponents(_registry);
    if (setup.registerExtra) setup.registerExtra(_registry);
    platform::HostOptions options;
    options.headless = true;
    options.trace = true;
    options.assets = setup.assets;
    options.scene = setup.scene;
    options.prefsFile = _prefsFile;
    options.setPrefs = setup.setPrefs;
    options.stats = setup.stats;
    if (!setup.input.empty()) {
        options.inputFile = _dir / "input.txt";
        WriteFile(options.inputFile, setup.input);
    }
    options.adSettings = setup.adSettings.empty() ? AssetsDir() / "ads" / "settings.json" : setup.adSettings;
    if (setup.adNetwork == "house") {
        options.adNetwork = "house";
    } else {
        WriteFile(_dir / "ads.txt", setup.adNetwork == "scripted" ? setup.adScript : std::string{});
        options.adNetwork = "scripted:" + (_dir / "ads.txt").string();
    }
    // The registry and both streams are declared before _host, so they outlive it.
    _host = std::make_unique<platform::Host>(options, _registry, _out, _err);
    _booted = _host->Boot();
}

HeadlessGame::~HeadlessGame() = default;

void HeadlessGame::RunFrames(long frames) {
    for (long i = 0; i < frames && _booted; ++i)
        if (!_host->Frame()) break;
}

// Rounds to the nearest frame: 0.51 s is 30.6 frames and runs 31.
void HeadlessGame::RunSeconds(double seconds) { RunFrames(static_cast<long>(seconds * 60.0 + 0.5)); }

// The condition is tested before each frame and once more after the last, so one that already
// holds runs no frame.
bool HeadlessGame::RunUntil(const std::function<bool()>& done, double maxSeconds) {
    for (long i = 0; i < static_cast<long>(maxSeconds * 60.0); ++i) {
        if (done()) return true;
        if (!_host->Frame()) break;
    }
    return done();
}

ProcessResult RunGame(const std::vector<std::string>& args) { return RunProgram(KELVARO_GAME_BINARY, args); }

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
    TempDir dir;
    const std::string outFile = (dir / "out").string();
    const std::string errFile = (dir / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to files, not pipes, so a child that prints a lot cannot block while the parent
    // sits in waitpid.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ProcessResult result;
    if (const pid_t pid = SpawnChild(program, args, &actions); pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // Death by a signal is reported as a shell does: signal 9 gives 137. A child that never
        // started leaves -1.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = ReadFile(outFile);
    result.err = ReadFile(errFile);
    return result;
}

pid_t SpawnChild(const std::string& program, const std::vector<std::string>& args,
                 const posix_spawn_file_actions_t* actions) {
    std::vector<std::string> command;
    if (const std::string emulator = KELVARO_TEST_EMULATOR; !emulator.empty()) command.push_back(emulator);
    command.push_back(program);
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of `command`, so it must be complete before this loop
    // and stay unchanged until the spawn.
    for (auto& a : command) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

}  // namespace test
