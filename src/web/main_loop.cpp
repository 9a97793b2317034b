// The browser's main loop: the page's animation frames run the host's frames, so the page's
// own thread never waits in a loop. The first step boots the game; saves.js has read the saves
// folder before main() began, and every step ends by writing it back when it changed.
#include "platform/host/main_loop.h"

#include <emscripten.h>

#include <exception>
#include <ostream>

#include "web/saves.h"

namespace platform {

namespace {

// The page hears of each frame (tests wait on the count) and of the game's end.
EM_JS(void, CountFrame, (), { Module['kelvaroFrames'] = (Module['kelvaroFrames'] || 0) + 1; });
EM_JS(void, GameEnded, (int code), { if (Module['onGameEnded']) Module['onGameEnded'](code); });

struct Loop {
    std::unique_ptr<const ComponentRegistry> registry;
    std::unique_ptr<Host> host;
    std::ostream* err;
    web::SavesWriter saves;
    bool booted = false;
};

void Step(void* context) {
    Loop& loop = *static_cast<Loop*>(context);
    bool more = false;
    try {
        more = loop.booted ? loop.host->Frame() : (loop.booted = true, loop.host->Boot());
    } catch (const std::exception& e) {
        *loop.err << "kelvaro-parking: " << e.what() << '\n';
    }
    loop.saves.FlushIfChanged();
    CountFrame();
    if (more) return;
    const int code = loop.host->Finish();
    emscripten_cancel_main_loop();
    GameEnded(code);
}

}  // namespace

int RunMainLoop(HostOptions options, std::unique_ptr<const ComponentRegistry> registry, std::ostream& out,
                std::ostream& err) {
    // The loop outlives main(), which returns as soon as the page has it.
    static std::unique_ptr<Loop> loop;
    loop = std::make_unique<Loop>();
    loop->registry = std::move(registry);
    loop->host = std::make_unique<Host>(std::move(options), *loop->registry, out, err);
    loop->err = &err;
    emscripten_set_main_loop_arg(Step, loop.get(), 0, false);
    return 0;
}

}  // namespace platform
