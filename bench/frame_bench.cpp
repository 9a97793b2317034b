// A frame of the engine over 10,000 objects with one empty every-frame step, beside a plain
// loop of virtual calls over the same components; and a headless frame of the real city, in
// the career and in free driving, on the city as shipped and on one with four times its blocks,
// beside a frame of an empty scene (the fixed cost of a frame). "Drawn" frames also build the
// draw list, as a run with --stats or a picture does; the static part of a view is also culled
// on its own, by cell as the game does and instance by instance. Free driving is also timed without the
// content of its group (coins, car park, marker, exit, coin counter), to show what that costs,
// and without its traffic cars.
// "EveryObstacle" is the career with all ten levels out at once, every cone and barrier with its
// CollidableObject and trigger sphere, beside the same city whose cones and barriers lack them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/matrix.hpp>
#include <nlohmann/json.hpp>

#include "bench_engine.h"
#include "game_modules.h"
#include "game/touch_controls.h"
#include "platform/host/host.h"
#include "platform/input/input.h"
#include "platform/render/null_renderer.h"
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

// The game's assets with scenes/`scene`.json changed by `edit` (each top-level object), in a
// folder called `name` beside them.
template <class Edit>
std::filesystem::path EditedScene(const std::string& name, const std::string& scene, Edit edit) {
    const std::filesystem::path real = KELVARO_ASSETS_DIR;
    const std::string file = scene + ".json";
    const auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "scenes");
    for (const auto& entry : std::filesystem::directory_iterator(real))
        if (entry.path().filename() != "scenes") std::filesystem::create_directory_symlink(entry.path(), dir / entry.path().filename());
    for (const auto& entry : std::filesystem::directory_iterator(real / "scenes"))
        if (entry.path().filename() != file) std::filesystem::create_symlink(entry.path(), dir / "scenes" / entry.path().filename());
    nlohmann::json data = nlohmann::json::parse(std::ifstream(real / "scenes" / file));
    for (auto& object : data["objects"]) edit(object);
    std::ofstream(dir / "scenes" / file) << data.dump();
    return dir;
}

template <class Edit>
std::filesystem::path EditedCity(const std::string& name, Edit edit) {
    return EditedScene(name, "City", edit);
}

// The game's assets with City.json's blocks repeated `copies` times: the copies stand as city
// tiles (400 m square) around the real one, west, east and south of it (the harbour is north),
// so that the city grows around its own streets. `turned`: every spawn point turned a quarter
// to the east, so that the chase camera looks down the streets into the next tile.
std::filesystem::path ScaledAssets(int copies, bool turned = false) {
    if (copies <= 1 && !turned) return KELVARO_ASSETS_DIR;
    constexpr float kTiles[][2] = {{-400.0f, 0.0f}, {400.0f, 0.0f}, {0.0f, -400.0f}, {-400.0f, -400.0f}, {400.0f, -400.0f}};
    if (copies - 1 > static_cast<int>(std::size(kTiles))) throw std::invalid_argument("too many copies of the city");
    const auto turn = [](auto& self, nlohmann::json& object) -> void {
        if (object.value("name", "") == "SpawnPoint") object["rotation"] = {0, 90, 0};
        if (object.contains("children"))
            for (auto& child : object["children"]) self(self, child);
    };
    const std::string name = "kelvaro-city-x" + std::to_string(copies) + (turned ? "-turned" : "");
    return EditedCity(name, [copies, turned, &kTiles, &turn](nlohmann::json& object) {
        if (turned) turn(turn, object);
        if (object.value("name", "") != "Blocks") return;
        const nlohmann::json original = object["children"];
        for (int copy = 1; copy < copies; ++copy) {
            const auto [dx, dz] = kTiles[copy - 1];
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

// The garage without the reflections in its floor and turntable (the floors stay see-through).
std::filesystem::path GarageWithoutReflections() {
    return EditedScene("kelvaro-garage-no-reflections", "Garage", [](nlohmann::json& object) {
        const auto strip = [](auto& self, nlohmann::json& o) -> void {
            if (auto it = o.find("components"); it != o.end())
                for (auto c = it->begin(); c != it->end();) c = (*c)["type"] == "PlanarReflection" ? it->erase(c) : c + 1;
            if (auto it = o.find("children"); it != o.end())
                for (auto& child : *it) self(self, child);
        };
        if (object.value("name", "") == "Showroom") strip(strip, object);
    });
}

// Replaces the templates of the assets folder `dir` (a link to the real ones) by copies with each
// template's root object changed by `edit`.
template <class Edit>
void EditTemplates(const std::filesystem::path& dir, Edit edit) {
    const std::filesystem::path real = std::filesystem::path(KELVARO_ASSETS_DIR) / "templates";
    std::filesystem::remove(dir / "templates");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(real)) {
        const auto to = dir / "templates" / std::filesystem::relative(entry.path(), real);
        if (entry.is_directory()) {
            std::filesystem::create_directories(to);
            continue;
        }
        nlohmann::json prop = nlohmann::json::parse(std::ifstream(entry.path()));
        edit(prop["object"]);
        std::ofstream(to) << prop.dump();
    }
}

// The career with every level active at once, and, unless `answering`, cones and barriers without
// their CollidableObject (so without trigger spheres).
std::filesystem::path EveryObstacleAssets(bool answering) {
    const auto dir = EditedCity("kelvaro-city-obstacles" + std::to_string(answering), [](nlohmann::json& object) {
        if (object.value("name", "") == "Career")
            for (auto& level : object["children"]) level["active"] = true;
    });
    if (answering) return dir;
    EditTemplates(dir, [](nlohmann::json& root) {
        if (!root.contains("components")) return;
        auto& components = root["components"];
        for (auto it = components.begin(); it != components.end();)
            it = (*it)["type"] == "Kelvaro::Game::CollidableObject" ? components.erase(it) : it + 1;
    });
    return dir;
}

// The city with no renderer of a template keeping its `field` (farMesh: every car and coin drawn
// in full however far it is; shadowMesh: each casting from what it draws).
std::filesystem::path CityWithout(const std::string& field) {
    const auto dir = EditedCity("kelvaro-city-no-" + field, [](nlohmann::json&) {});
    EditTemplates(dir, [&field](nlohmann::json& root) {
        const auto strip = [&field](auto& self, nlohmann::json& o) -> void {
            if (auto it = o.find("components"); it != o.end())
                for (auto& c : *it) c.erase(field);
            if (auto it = o.find("children"); it != o.end())
                for (auto& child : *it) self(self, child);
        };
        strip(strip, root);
    });
    return dir;
}

// The city with occlusion culling switched off in its render settings.
std::filesystem::path CityWithoutOcclusion() {
    return EditedCity("kelvaro-city-no-occlusion", [](nlohmann::json& object) {
        if (auto it = object.find("components"); it != object.end())
            for (auto& c : *it)
                if (c.value("type", "") == "RenderSettings") c["occlusionCulling"] = false;
    });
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
    platform::Engine& engine() { return _host->engine(); }
    platform::render::Stats stats() { return _host->engine().subsystem<platform::RenderSystem>()->lastStats(); }
    // What the last drawn frame planned (headless runs plan with the counting renderer).
    const platform::render::gl::FramePlan& plan() {
        const auto& renderer = _host->engine().subsystem<platform::RenderSystem>()->renderer();
        return dynamic_cast<const platform::render::NullRenderer&>(renderer).plan();
    }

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

namespace gl = platform::render::gl;

// The plainest culling: every static instance a view draws, its range of distances and bounding
// sphere against the view (ranges and shown: per place in plan.staticOpaque.instances).
void CullEachObject(const gl::FramePlan& plan, const gl::Frustum& planes, const glm::vec3& eye,
                    const std::vector<gl::LodRange>& ranges, const std::vector<bool>& shown, gl::InstanceBatches& out) {
    for (const gl::Batch& b : plan.staticOpaque.batches) {
        const auto first = static_cast<std::uint32_t>(out.instances.size());
        for (std::uint32_t k = b.first; k < b.first + b.count; ++k)
            if (shown[k] && ranges[k].Holds(eye) && gl::InView(planes, plan.bounds[plan.staticOpaque.instances[k]]))
                out.instances.push_back(plan.staticOpaque.instances[k]);
        if (const auto count = static_cast<std::uint32_t>(out.instances.size()) - first)
            out.batches.push_back(gl::Batch{b.mesh, b.texture, first, count});
    }
}

// The static part of the chase camera's view in free driving, culled by cell as the game does (1)
// beside every instance tested (0). Arguments: copies of the blocks, the car turned down the
// streets into the next tile (1) or facing the harbour as it starts (0), by cell or not.
void BM_StaticCulling(benchmark::State& state) {
    HeadlessRun run(ScaledAssets(static_cast<int>(state.range(0)), state.range(1) != 0), "City", "City", true);
    const gl::FramePlan& plan = run.plan();
    const gl::CameraPlan& camera = plan.cameras.front();
    const gl::Frustum planes = gl::FrustumPlanes(camera.projection * camera.view);
    const glm::vec3 eye(glm::inverse(camera.view)[3]);
    std::vector<gl::LodRange> ranges(plan.staticOpaque.instances.size());
    for (std::size_t m = 0; m < plan.staticCells.members.size(); ++m)
        ranges[plan.staticCells.members[m]] = plan.staticCells.ranges[m];
    std::vector<bool> shown(plan.staticOpaque.instances.size(), true);
    for (const gl::StaticCell& cell : plan.staticCells.cells)
        for (std::uint32_t m = cell.first; m < cell.first + cell.shadowOnly; ++m) shown[plan.staticCells.members[m]] = false;
    std::vector<std::uint64_t> marks;
    gl::InstanceBatches out, each;
    const bool byCell = state.range(2) != 0;
    const auto cull = [&](bool cells, gl::InstanceBatches& list) {
        list.instances.clear();
        list.batches.clear();
        if (cells) gl::CullStatic(plan, planes, eye, {}, marks, list);
        else CullEachObject(plan, planes, eye, ranges, shown, list);
    };
    cull(true, out);
    cull(false, each);
    if (out.instances != each.instances || out.batches != each.batches) state.SkipWithError("the two cullings disagree");
    for (auto _ : state) {
        cull(byCell, out);
        benchmark::DoNotOptimize(out.instances.data());
    }
    state.counters["static"] = static_cast<double>(plan.staticOpaque.instances.size());
    state.counters["cells"] = static_cast<double>(plan.staticCells.cells.size());
    state.counters["drawn"] = static_cast<double>(out.instances.size());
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

// The city's frame with its draw list, career (1) or free driving (0), from the real assets (1)
// or from those `other` makes (0).
template <class Other>
void CityFrameBeside(benchmark::State& state, Other other) {
    HeadlessRun run(state.range(1) ? std::filesystem::path(KELVARO_ASSETS_DIR) : other(), "City",
                    state.range(0) ? "Levels" : "City", true);
    for (auto _ : state) run.Frame();
    state.counters["draws"] = run.stats().drawCalls;
    state.counters["triangles"] = static_cast<double>(run.stats().triangles);
    state.counters["drawn"] = run.stats().drawn;
    state.counters["occluded"] = run.stats().occluded;
}

// Free driving with a finger held on the on-screen steering wheel (held 1) or no pointer at all
// (0), with the draw list built (drawn 1) or not: a finger resting on a control all drive long
// must not cost the frame a layout of the UI of its own.
void BM_FreeDriveFingerHeld(benchmark::State& state) {
    HeadlessRun run(KELVARO_ASSETS_DIR, "City", "City", state.range(1) != 0);
    if (state.range(0)) {
        platform::Engine& engine = run.engine();
        auto* input = engine.subsystem<platform::Input>();
        auto* wheel = engine.activeScene()->FindObjectOfType<Kelvaro::Game::SteeringWheel>();
        if (!wheel) return state.SkipWithError("no steering wheel");
        for (const platform::UiElement& e : platform::LayoutUi(*engine.activeScene(), input->windowSize()))
            if (e.object == &wheel->gameObject() && e.raycastTarget) {
                input->SetTouch(0, platform::TouchPhase::Began, e.rect.min() + e.rect.size() * 0.5f);
                break;
            }
        run.Frame();
        if (!input->eventSystem().IsPointerOverGameObject(0)) return state.SkipWithError("the finger missed the wheel");
    }
    for (auto _ : state) run.Frame();
}

// The cars and coins drawn with their far models past the far distance (far 1) or always in full (0).
void BM_CityFarModels(benchmark::State& state) {
    CityFrameBeside(state, [] { return CityWithout("farMesh"); });
}

// The player's car and the coins casting from their shadow forms (shadow 1) or from what they draw (0).
void BM_CityShadowForms(benchmark::State& state) {
    CityFrameBeside(state, [] { return CityWithout("shadowMesh"); });
}

// What the buildings hide left out of the view (occlusion 1), or every camera testing only its
// view (0).
void BM_CityOcclusion(benchmark::State& state) { CityFrameBeside(state, CityWithoutOcclusion); }

// The garage's frame with its draw list, with the showroom's reflections (1) or without (0).
void BM_GarageFrame(benchmark::State& state) {
    HeadlessRun run(state.range(0) ? std::filesystem::path(KELVARO_ASSETS_DIR) : GarageWithoutReflections(), "Garage", "",
                    true);
    for (auto _ : state) run.Frame();
    state.counters["draws"] = run.stats().drawCalls;
    state.counters["triangles"] = static_cast<double>(run.stats().triangles);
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
BENCHMARK(BM_StaticCulling)
    ->ArgNames({"copies", "turned", "cells"})
    ->ArgsProduct({{1, 4}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeDriveFrame)->ArgName("coins")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeDriveFingerHeld)->ArgNames({"held", "drawn"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeDriveTraffic)->ArgName("traffic")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GarageFrame)->ArgName("reflections")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CityFarModels)->ArgNames({"career", "far"})->ArgsProduct({{1, 0}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CityShadowForms)->ArgNames({"career", "shadow"})->ArgsProduct({{1, 0}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CityOcclusion)->ArgNames({"career", "occlusion"})->ArgsProduct({{1, 0}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeDriveParkingLot)->ArgNames({"lot", "drawn"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
