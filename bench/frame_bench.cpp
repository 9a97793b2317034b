// A frame of the engine over 10,000 objects with one empty every-frame step, beside a plain
// loop of virtual calls over the same components; and a headless frame of the real city, in
// the career and in free driving, on the city as shipped and on one with four times its blocks,
// beside a frame of an empty scene (the fixed cost of a frame). "Drawn" frames also build the
// draw list, as a run with --stats or a picture does. Free driving is also timed without the
// content of its group (coins, car park, marker, exit, coin counter), to show what that costs,
// and without its traffic cars.
// "EveryObstacle" is the career with all ten levels out at once, every cone and barrier with its
// CollidableObject and trigger sphere, beside the same city whose cones and barriers lack them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_engine.h"
#include "game_modules.h"
#include "platform/app/host.h"
#include "platform/render/render_system.h"

namespace {

class Ticker : public platform::Component {
public:
    void Update() override { benchmark::ClobberMemory(); }
};

// An engine with one empty scene and `objects` objects that each have a ticker.
struct World {
    bench::BenchEngine bench{"frame-bench"};
    std::vector<Ticker*> tickers;

    explicit World(int objects) {
        bench.Start();
        for (int i = 0; i < objects; ++i)
            tickers.push_back(&bench.engine().CreateObject("Object" + std::to_string(i)).AddComponent<Ticker>());
        bench.engine().Step(1.0f / 60.0f);  // first-frame steps out of the way
    }
};

void BM_EngineFrame(benchmark::State& state) {
    World world(static_cast<int>(state.range(0)));
    for (auto _ : state) world.bench.engine().Step(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainVirtualLoop(benchmark::State& state) {
    World world(static_cast<int>(state.range(0)));
    std::vector<platform::Component*> components(world.tickers.begin(), world.tickers.end());
    for (auto _ : state)
        for (platform::Component* c : components) c->Update();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_EngineFrame)->Arg(10000);
BENCHMARK(BM_PlainVirtualLoop)->Arg(10000);

// The game's assets with City.json changed by `edit`, in a folder called `name` beside them.
template <class Edit>
std::filesystem::path EditedCity(const std::string& name, Edit edit) {
    const std::filesystem::path real = KELVARO_ASSETS_DIR;
    const auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "scenes");
    for (const auto& entry : std::filesystem::directory_iterator(real))
        if (entry.path().filename() != "scenes") std::filesystem::create_directory_symlink(entry.path(), dir / entry.path().filename());
    for (const auto& entry : std::filesystem::directory_iterator(real / "scenes"))
        if (entry.path().filename() != "City.json") std::filesystem::create_symlink(entry.path(), dir / "scenes" / entry.path().filename());
    nlohmann::json city = nlohmann::json::parse(std::ifstream(real / "scenes" / "City.json"));
    for (auto& object : city["objects"]) edit(object);
    std::ofstream(dir / "scenes" / "City.json") << city.dump();
    return dir;
}

// The game's assets with City.json's blocks repeated `copies` times, side by side (one city
// tile is 400 m square). The copy is made beside the real assets, from the real scene.
std::filesystem::path ScaledAssets(int copies) {
    if (copies <= 1) return KELVARO_ASSETS_DIR;
    return EditedCity("kelvaro-city-x" + std::to_string(copies), [copies](nlohmann::json& object) {
        if (object.value("name", "") != "Blocks") return;
        const nlohmann::json original = object["children"];
        for (int copy = 1; copy < copies; ++copy) {
            const float dx = 400.0f * static_cast<float>(copy % 2), dz = 400.0f * static_cast<float>(copy / 2);
            for (nlohmann::json block : original) {
                block["name"] = block["name"].get<std::string>() + "_" + std::to_string(copy);
                auto& p = block["position"];
                p[0] = p[0].get<float>() + dx;
                p[2] = p[2].get<float>() + dz;
                object["children"].push_back(std::move(block));
            }
        }
    });
}

// The city's free-drive group down to its spawn point and plaza cones: no coins, car park,
// marker, exit or coin counter.
std::filesystem::path FreeDriveWithoutCoins() {
    return EditedCity("kelvaro-city-no-coins", [](nlohmann::json& object) {
        if (object.value("name", "") != "FreeDrive") return;
        auto& children = object["children"];
        for (auto it = children.begin(); it != children.end();) {
            const std::string name = it->value("name", "");
            const bool plain = name == "SpawnPoint" || name.rfind("PlazaCone", 0) == 0 || name == "AdBreak";
            it = plain ? it + 1 : children.erase(it);
        }
    });
}

// The city without its traffic cars.
std::filesystem::path CityWithoutTraffic() {
    return EditedCity("kelvaro-city-no-traffic", [](nlohmann::json& object) {
        if (object.value("name", "") == "Traffic") object["children"] = nlohmann::json::array();
    });
}

// The city without its parking lot.
std::filesystem::path CityWithoutParkingLot() {
    return EditedCity("kelvaro-city-no-parking-lot", [](nlohmann::json& object) {
        if (object.value("name", "") == "ParkingLot") object["children"] = nlohmann::json::array();
    });
}

// The career with every level active at once, and, unless `answering`, cones and barriers without
// their CollidableObject (so without trigger spheres).
std::filesystem::path EveryObstacleAssets(bool answering) {
    const auto dir = EditedCity("kelvaro-city-obstacles" + std::to_string(answering), [](nlohmann::json& object) {
        if (object.value("name", "") == "Career")
            for (auto& level : object["children"]) level["active"] = true;
    });
    if (answering) return dir;
    const std::filesystem::path real = std::filesystem::path(KELVARO_ASSETS_DIR) / "templates";
    std::filesystem::remove(dir / "templates");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(real)) {
        const auto to = dir / "templates" / std::filesystem::relative(entry.path(), real);
        if (entry.is_directory()) {
            std::filesystem::create_directories(to);
            continue;
        }
        nlohmann::json prop = nlohmann::json::parse(std::ifstream(entry.path()));
        if (auto& root = prop["object"]; root.contains("components")) {
            auto& components = root["components"];
            for (auto it = components.begin(); it != components.end();)
                it = (*it)["type"] == "Kelvaro::Game::CollidableObject" ? components.erase(it) : it + 1;
        }
        std::ofstream(to) << prop.dump();
    }
    return dir;
}

// The game as a headless run plays it, in `scene` with the play mode `mode` stored.
class HeadlessRun {
public:
    HeadlessRun(const std::filesystem::path& assets, const std::string& scene, const std::string& mode, bool drawn)
        : _prefs(std::filesystem::temp_directory_path() / "kelvaro-frame-bench-prefs.db") {
        std::filesystem::remove(_prefs);
        Kelvaro::RegisterAllComponents(_registry);
        platform::HostOptions options;
        options.headless = true;
        options.scene = scene;
        options.assets = assets;
        options.prefsFile = _prefs;
        options.stats = drawn;
        if (!mode.empty()) options.setPrefs = {"CurrentScene=text:" + mode};
        _host = std::make_unique<platform::Host>(options, _registry, _out, _out);
        if (!_host->Boot()) throw std::runtime_error("cannot boot: " + _out.str());
        for (int i = 0; i < 120; ++i) _host->Frame();  // loading, first-frame steps, the car settles
    }
    ~HeadlessRun() {
        _host.reset();
        std::filesystem::remove(_prefs);
    }
    void Frame() { _host->Frame(); }
    platform::render::Stats stats() { return _host->engine().subsystem<platform::RenderSystem>()->lastStats(); }

private:
    std::filesystem::path _prefs;
    platform::ComponentRegistry _registry;
    std::ostringstream _out;
    std::unique_ptr<platform::Host> _host;
};

// Arguments: copies of the blocks, career (1) or free driving (0), draw list built (1) or not.
void BM_CityFrame(benchmark::State& state) {
    const bool drawn = state.range(2) != 0;
    HeadlessRun run(ScaledAssets(static_cast<int>(state.range(0))), "City", state.range(1) ? "Levels" : "City", drawn);
    for (auto _ : state) run.Frame();
    if (drawn) {
        state.counters["draws"] = run.stats().drawCalls;
        state.counters["triangles"] = static_cast<double>(run.stats().triangles);
    }
}

// Free driving with its coins and the rest of its content (1), beside the same city without them (0).
void BM_FreeDriveFrame(benchmark::State& state) {
    HeadlessRun run(state.range(0) ? std::filesystem::path(KELVARO_ASSETS_DIR) : FreeDriveWithoutCoins(), "City", "City",
                    false);
    for (auto _ : state) run.Frame();
}

// Free driving with the traffic cars going round (1), beside the same city without them (0).
void BM_FreeDriveTraffic(benchmark::State& state) {
    HeadlessRun run(state.range(0) ? std::filesystem::path(KELVARO_ASSETS_DIR) : CityWithoutTraffic(), "City", "City", false);
    for (auto _ : state) run.Frame();
}

// Free driving with the parking lot (1), beside the same city without it (0); with the draw list
// built (drawn 1) or not.
void BM_FreeDriveParkingLot(benchmark::State& state) {
    const bool drawn = state.range(1) != 0;
    HeadlessRun run(state.range(0) ? std::filesystem::path(KELVARO_ASSETS_DIR) : CityWithoutParkingLot(), "City", "City",
                    drawn);
    for (auto _ : state) run.Frame();
    if (drawn) state.counters["draws"] = run.stats().drawCalls;
}

// The career with every level out (1 with the obstacles' CollidableObject, 0 without).
void BM_CityFrameEveryObstacle(benchmark::State& state) {
    HeadlessRun run(EveryObstacleAssets(state.range(0) != 0), "City", "Levels", false);
    for (auto _ : state) run.Frame();
}

void BM_EmptySceneFrame(benchmark::State& state) {
    bench::BenchEngine bench{"empty-frame-bench"};
    bench.Start();
    for (auto _ : state) bench.engine().Step(1.0f / 60.0f);
}

BENCHMARK(BM_EmptySceneFrame);
BENCHMARK(BM_CityFrameEveryObstacle)->ArgName("spheres")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CityFrame)
    ->ArgNames({"copies", "career", "drawn"})
    ->ArgsProduct({{1, 4}, {1, 0}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeDriveFrame)->ArgName("coins")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeDriveTraffic)->ArgName("traffic")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeDriveParkingLot)->ArgNames({"lot", "drawn"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
