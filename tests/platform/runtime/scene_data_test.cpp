// Scene files: what a wrong file is told, and what the game does with it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "probe.h"
#include "support/test_support.h"

using ::testing::HasSubstr;

namespace {

// An assets folder holding one scene "S" with the given objects, and optionally a template.
struct Assets {
    // Every test declares its assets before the game that reads them, so the game is destroyed
    // first and the folder outlives it.
    test::TempDir dir;
    // The objects text is pasted in as it stands, not parsed first, so a case can pass broken JSON
    // and have it reach the game's own reader. An empty crate writes no template file.
    explicit Assets(const std::string& objects, const std::string& crate = "") {
        test::WriteFile(dir / "scenes/build.json", R"({"scenes": ["S"]})");
        test::WriteFile(dir / "scenes/S.json", R"({"objects": )" + objects + "}");
        if (!crate.empty()) test::WriteFile(dir / "templates/Crate.json", crate);
    }
};

// `depth` objects, each the only child of the one before.
std::string NestedChildren(int depth) {
    // Depth 2 gives [{"name": "N", "children": [{"name": "N", "children": []}]}]. The text is
    // built by two loops, not by recursion, so a depth of 20000 costs no stack on the test's side.
    // Each object adds two levels of JSON nesting, its braces and its children array.
    std::string text;
    for (int i = 0; i < depth; ++i) text += R"({"name": "N", "children": [)";
    for (int i = 0; i < depth; ++i) text += "]}";
    return "[" + text + "]";
}

// The comma goes before every entry but the first, so the list stays valid JSON at any count and
// the count is the only thing that can be wrong with the file.
std::string ManyComponents(int count) {
    std::string list;
    for (int i = 0; i < count; ++i) list += std::string(i ? "," : "") + R"({"type": "Probe"})";
    return R"([{"name": "A", "components": [)" + list + "]}]";
}

// One broken scene per case, each booted in a game of its own. A message gives the file, then the
// JSON path of the wrong value, then the reason, and the tests below rely on the same form.
TEST(SceneData, AWrongFileIsRefusedWithItsFileAndJsonPath) {
    struct Case {
        // Printed when an expectation fails, since the loop gives no other sign of which case it
        // was in.
        const char* what;
        std::string objects;
        // Matched as a substring, so a case may leave out text that varies, such as the folder of
        // the missing template file or the parser's own wording.
        std::string message;
    };
    // Several cases sit just past a limit or depend on the order of checks. 65 nested objects make
    // 132 JSON levels with the file's outer two, so they pass the 200-level limit and meet the
    // 64-object one; 20000 meet the other. -1e39 fits a double but not a float, while 1e400 fits
    // neither. The "unknown operation" object has no Probe either, yet the operation is what gets
    // reported, so its name is checked before the target's components. The 300000 open brackets
    // are never closed, so the depth must be noticed during parsing, before the missing ends are.
    const Case cases[] = {
        {"bad JSON", R"([{"name": "A",]})", "S.json: /objects/0: [json.exception.parse_error"},
        {"unknown type", R"([{"name": "A", "components": [{"type": "Nope"}]}])",
         "S.json: /objects/0/components/0/type: unknown component type Nope"},
        {"unknown field", R"([{"name": "A", "components": [{"type": "Probe", "colour": 1}]}])",
         "S.json: /objects/0/components/0/colour: unknown field of Probe"},
        {"wrong value type", R"([{"name": "A", "components": [{"type": "Text", "fontSize": "big"}]}])",
         "S.json: /objects/0/components/0/fontSize: expected a number"},
        {"reference to nothing", R"([{"name": "A", "components": [{"type": "Probe", "target": "/Nowhere"}]}])",
         "S.json: /objects/0/components/0/target: no object at /Nowhere"},
        {"unknown operation",
         R"([{"name": "A", "components": [{"type": "Button", "onClick": [{"target": "/A", "component": "Probe", "operation": "Shout"}]}]}])",
         "S.json: /objects/0/components/0/onClick/0/operation: Probe has no bindable operation Shout"},
        {"missing component on target",
         R"([{"name": "A", "components": [{"type": "Button", "onClick": [{"target": "/A", "component": "Probe", "operation": "Poke"}]}]}])",
         "S.json: /objects/0/components/0/onClick/0/component: object /A has no Probe"},
        {"wrong argument",
         R"([{"name": "A", "components": [{"type": "Probe"}, {"type": "Button", "onClick": [{"target": "/A", "component": "Probe", "operation": "Poke", "arg": "x"}]}]}])",
         "S.json: /objects/0/components/1/onClick/0/arg: expected an integer"},
        {"unknown node key", R"([{"name": "A", "colour": 3}])", "S.json: /objects/0/colour: unknown key"},
        {"bad vector", R"([{"name": "A", "position": [1, 2]}])", "S.json: /objects/0/position: expected an array of 3 numbers"},
        {"missing template", R"([{"template": "Nope"}])", "S.json: /objects/0/template: no template Nope (no file "},
        {"unsafe template name", R"([{"template": "../scenes/S"}])", "S.json: /objects/0/template: not a template name"},
        {"empty template name", R"([{"template": ""}])", "S.json: /objects/0/template: expected a template name"},
        {"number beyond a double", R"([{"name": "A", "position": [1, 1e400, 0]}])",
         "S.json: /objects/0/position/1: the number 1e400 does not fit a double"},
        {"number beyond a float", R"([{"name": "A", "position": [1, -1e39, 0]}])",
         "S.json: /objects/0/position/1: number out of range for a float"},
        {"integer beyond 32 bits", R"([{"name": "A", "components": [{"type": "Probe", "count": 4294967296}]}])",
         "S.json: /objects/0/components/0/count: integer out of range"},
        {"integer beyond 64 bits", R"([{"name": "A", "components": [{"type": "Probe", "count": 18446744073709551615}]}])",
         "S.json: /objects/0/components/0/count: integer out of range"},
        {"reference with a trailing slash", R"([{"name": "A", "components": [{"type": "Probe", "target": "/A/"}]}])",
         "S.json: /objects/0/components/0/target: an object path names every object: /A/"},
        {"objects nested too deep", NestedChildren(65), "objects nested deeper than 64"},
        {"objects nested deep enough to overflow the stack", NestedChildren(20000),
         "nested deeper than 200 arrays and objects"},
        {"a value nested too deep",
         R"([{"name": "A", "components": [{"type": "Probe", "label": )" + std::string(300000, '[') + "]}]}]",
         "S.json: /objects/0/components/0/label/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/"},
        {"too many components on one object", ManyComponents(1001),
         "S.json: /objects/0/components: more than 1000 components on one object"},
        {"a file too large", "[" + std::string(17 << 20, ' ') + "]", "S.json: /: larger than 16777216 bytes"},
        // Values outside their physical range.
        {"a mass of nothing", R"([{"name": "A", "components": [{"type": "Rigidbody", "mass": 0}]}])",
         "S.json: /objects/0/components/0/mass: expected a number from 0.001 to 1e+06"},
        {"a negative mass", R"([{"name": "A", "components": [{"type": "Rigidbody", "mass": -5}]}])",
         "S.json: /objects/0/components/0/mass: expected a number from 0.001 to 1e+06"},
        {"a field of view of nothing", R"([{"name": "A", "components": [{"type": "Camera", "fieldOfView": 0}]}])",
         "S.json: /objects/0/components/0/fieldOfView: expected a number from 1 to 179"},
        {"a negative font size", R"([{"name": "A", "components": [{"type": "Text", "fontSize": -36}]}])",
         "S.json: /objects/0/components/0/fontSize: expected a number from 1 to 1000"},
    };
    // The checks in this loop are EXPECT, not ASSERT, so one failing case does not hide the
    // results of those after it.
    for (const Case& c : cases) {
        Assets assets(c.objects);
        // Probe is a component of the tests, not of the game. Without registerExtra, a scene that
        // names it would be refused as having an unknown type and the case would test the wrong
        // thing.
        test::HeadlessGame game({.assets = assets.dir.path(), .registerExtra = test::Probe::Register});
        EXPECT_FALSE(game.booted()) << c.what;
        EXPECT_THAT(game.err(), HasSubstr(c.message)) << c.what;
        // Kept in a local so that begin and end below come from one and the same string.
        const std::string err = game.err();
        // A single newline means that booting reports one problem and stops there, without a trail
        // of follow-on errors. The --check-scenes run further down is the one that lists them all.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << ": one message\n" << err;
    }
}

// A missing list, an empty one and one that is not an array share a message, while a bad entry is
// reported by its index. In ["S", 3] the first entry is good, so the path ends in /1.
TEST(SceneData, TheBuildListMustNameItsScenes) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"scenes": []})", "build.json: /scenes: expected a non-empty array of scene names"},
        {R"({"scenes": "S"})", "build.json: /scenes: expected a non-empty array of scene names"},
        {R"({})", "build.json: /scenes: expected a non-empty array of scene names"},
        {R"({"scenes": ["S", 3]})", "build.json: /scenes/1: expected a scene name"},
        {R"({"scenes": ["../S"]})", "build.json: /scenes/0: expected a scene name"},
        {R"({"scenes": [1e400]})", "build.json: /scenes/0: the number 1e400 does not fit a double"},
    };
    for (const auto& [build, message] : cases) {
        // The scene itself is valid and empty, which leaves the build list as the only possible
        // reason for the refusal.
        Assets assets("[]");
        // Replaces the good list that the Assets constructor has just written, so it has to come
        // after the constructor and before the game starts.
        test::WriteFile(assets.dir / "scenes/build.json", build);
        test::HeadlessGame game({.assets = assets.dir.path()});
        EXPECT_FALSE(game.booted()) << build;
        EXPECT_THAT(game.err(), HasSubstr(message)) << build;
    }
}

// A first scene "Boot" before an empty garage, with the shipped templates.
struct BootAssets {
    // Declared before the game in each use, for the same reason as in Assets.
    test::TempDir dir;
    explicit BootAssets(const std::string& objects) {
        // Order matters here: Boot is listed first, which makes it the scene that the rules for a
        // first scene apply to.
        test::WriteFile(dir / "scenes/build.json", R"({"scenes": ["Boot", "Garage"]})");
        test::WriteFile(dir / "scenes/Boot.json", R"({"objects": )" + objects + "}");
        test::WriteFile(dir / "scenes/Garage.json", R"({"objects": []})");
        // Linked, not copied, so UI/SceneTransition resolves to the real template. The link's
        // target has to be an absolute path, because a relative one would be looked up from the
        // temporary folder. Creating the link throws if a templates entry already exists there.
        std::filesystem::create_directory_symlink(test::AssetsDir() / "templates", dir / "templates");
    }
};

// A first scene needs three things: a MainSceneLoader, that loader's _loader reference and a
// SceneTransition. Each case takes away one of them and keeps the others as far as it can.
TEST(SceneData, AFirstSceneTheGameCouldNeverLeaveIsRefused) {
    // The object refers to itself: _loader names /Loader, the same object that also holds the
    // SceneLoader.
    const std::string loader = R"({"name": "Loader", "components": [{"type": "Kelvaro::Scenes::SceneLoader"},
        {"type": "Kelvaro::Scenes::MainSceneLoader", "_loader": "/Loader"}]})";
    const std::string transition = R"({"template": "UI/SceneTransition"})";
    // The first member is a std::string, not a const char*, because the texts are put together at
    // run time from the two parts above.
    const std::pair<std::string, const char*> cases[] = {
        {"[" + loader + "]", "Boot.json: /objects: a scene that switches needs a Kelvaro::Scenes::SceneTransition"},
        {R"([{"name": "Loader", "components": [{"type": "Kelvaro::Scenes::SceneLoader"},
            {"type": "Kelvaro::Scenes::MainSceneLoader"}]}, )" + transition + "]",
         "Boot.json: /objects: /Loader: a Kelvaro::Scenes::MainSceneLoader needs its _loader"},
        {"[" + transition + "]", "Boot.json: /objects: the first scene of the build list needs a Kelvaro::Scenes::MainSceneLoader"},
    };
    for (const auto& [objects, message] : cases) {
        BootAssets assets(objects);
        test::HeadlessGame game({.assets = assets.dir.path()});
        EXPECT_FALSE(game.booted()) << message;
        EXPECT_THAT(game.err(), HasSubstr(message));
    }
    // The counterpart to the cases: with both parts present the same folder boots, which shows
    // that the refusals came from the missing piece and not from the setup.
    BootAssets sound("[" + loader + ", " + transition + "]");
    test::HeadlessGame game({.assets = sound.dir.path()});
    EXPECT_TRUE(game.booted()) << game.err();
}

// Dialog is inactive, yet its children are still checked, so an asset that would only be needed
// once the dialog opens is reported too. These messages name the object's path and
// Component.field, not a JSON path.
TEST(SceneData, CheckScenesTriesEveryAssetTheObjectsName) {
    Assets assets(R"([{"name": "Dialog", "active": false, "children": [
        {"name": "Panel", "components": [{"type": "Image", "sprite": "shape:roundedBox radius:40"}]},
        {"name": "Icon", "components": [{"type": "Image", "sprite": "missing.png"}]},
        {"name": "Horn", "components": [{"type": "AudioSource", "clip": "synth:horn"}]}]}])");
    // Run as a separate process because the exit status is part of what is tested: 1 when the
    // check finds problems, against 2 when a normal run refuses to start.
    const test::ProcessResult check = test::RunGame({"--check-scenes", "--assets", assets.dir.path().string()});
    EXPECT_EQ(check.status, 1);
    EXPECT_THAT(check.err, HasSubstr("S.json: /Dialog/Panel Image.sprite: Sprite shape:roundedBox radius:40: sprite: "
                                     "\"radius\" must be at most half the smaller side"));
    // The expected text stops at the colon here and for the horn, so the reason that follows is
    // free to change.
    EXPECT_THAT(check.err, HasSubstr("S.json: /Dialog/Icon Image.sprite: Sprite missing.png: "));
    EXPECT_THAT(check.err, HasSubstr("S.json: /Dialog/Horn AudioSource.clip: Audio clip 'synth:horn': "));
    // One problem for each of Panel, Icon and Horn. The summary goes to the standard output, the
    // problems themselves to the error output.
    EXPECT_THAT(check.out, HasSubstr("3 problem(s) found."));
}

// An error inside a template is placed in the template's file, with a path starting at /object,
// and not at the /objects/0 of the scene that uses it.
TEST(SceneData, ATemplateIsCheckedAsItsOwnFile) {
    // The crate has no Lid, so its target leads nowhere within the template.
    Assets assets(R"([{"template": "Crate"}])", R"({"object": {"name": "Crate", "components": [{"type": "Probe", "target": "/Crate/Lid"}]}})");
    test::HeadlessGame game({.assets = assets.dir.path(), .registerExtra = test::Probe::Register});
    EXPECT_FALSE(game.booted());
    EXPECT_THAT(game.err(), HasSubstr("templates/Crate.json: /object/components/0/target: no object at /Crate/Lid"));

    // Numbers in a template get the same range check as those in a scene; index 2 in the expected
    // path is the third entry of scale.
    Assets overflow(R"([{"template": "Crate"}])", R"({"object": {"name": "Crate", "scale": [1, 1, 1e400]}})");
    test::HeadlessGame big({.assets = overflow.dir.path()});
    EXPECT_FALSE(big.booted());
    EXPECT_THAT(big.err(), HasSubstr("templates/Crate.json: /object/scale/2: the number 1e400 does not fit a double"));

    // Crate places Crate as its own child. Expanding that would have no end, so the loop has to be
    // detected and refused.
    Assets looped(R"([{"template": "Crate"}])", R"({"object": {"name": "Crate", "children": [{"template": "Crate"}]}})");
    test::HeadlessGame loop({.assets = looped.dir.path()});
    EXPECT_FALSE(loop.booted());
    EXPECT_THAT(loop.err(), HasSubstr("the template contains itself"));
}

// A template that uses a list of 1,100 numbers a thousand times: more than a bound tree may hold.
std::string HugeUse() {
    // The loop starts at 1 because the opening text already holds the first zero, which makes 1100
    // entries in all.
    std::string values = "[0";
    for (int i = 1; i < 1100; ++i) values += ",0";
    values += "]";
    std::string uses;
    // The text stays near 21 kB, far below the file size limit, but binding the parameter would
    // give 1,100,000 numbers. Only a limit on the expanded result can catch this.
    for (int i = 0; i < 1000; ++i) uses += std::string(i ? "," : "") + R"({"parameter": "v"})";
    return R"({"parameters": {"v": )" + values + R"(}, "object": {"name": "Crate", "components": [{"type": "Probe", "label": [)" +
           uses + "]}]}}";
}

// A crate whose size is said once: the lid follows it, derived entry by entry.
const char* const kSizedCrate = R"({"parameters": {"size": [1, 2, 3], "label": "crate"},
    "object": {"name": "Crate", "components": [{"type": "Probe", "label": {"parameter": "label"}}],
      "children": [{"name": "Lid", "components": [{"type": "Probe"}], "position": {"parameter": "size", "of": [1, 1, 1], "scale": [0, 0.5, 0]},
                    "scale": {"parameter": "size", "scale": [0.5, 0, 0.5], "offset": [0, 0.1, 0]}}]}})";

// First a template placed twice, with given and with default parameters, then the ways of using
// parameters that are refused.
TEST(SceneData, ATemplatesParametersAreGivenWhereItIsPlaced) {
    Assets assets(R"([{"template": "Crate", "name": "Big", "parameters": {"size": [4, 6, 8], "label": "big"},
                       "components": [{"type": "Probe", "label": "own"}],
                       "overrides": [{"object": "Lid", "type": "Probe", "target": "/Plain"}]},
                      {"template": "Crate", "name": "Plain"}])",
                  kSizedCrate);
    test::HeadlessGame game({.assets = assets.dir.path(), .registerExtra = test::Probe::Register});
    // ASSERT, because the lines below dereference objects that exist only if the scene was loaded.
    ASSERT_TRUE(game.booted()) << game.err();
    // The placement also lists a Probe labelled "own", yet the one found here has the label given
    // as a parameter: the placement's components do not overwrite the template's.
    EXPECT_EQ(game.Get<test::Probe>("/Big")->label, "big");
    // scale multiplies entry by entry and offset is added afterwards: [4, 6, 8] times [0.5, 0,
    // 0.5] is [2, 0, 4], plus [0, 0.1, 0] is [2, 0.1, 4].
    EXPECT_EQ(game.Object("/Big/Lid")->transform().localScale(), platform::Vec3(2, 0.1f, 4));
    // "of" picks entries by index before the scaling: [1, 1, 1] takes the 6 three times, and times
    // [0, 0.5, 0] that leaves [0, 3, 0].
    EXPECT_EQ(game.Object("/Big/Lid")->transform().localPosition(), platform::Vec3(0, 3, 0));
    // Plain comes after Big in the file, so this is also a forward reference: it can be resolved
    // only once both objects are known.
    EXPECT_EQ(game.Get<test::Probe>("/Big/Lid")->target.get(), game.Object("/Plain")) << "a part's override resolves in the scene";
    EXPECT_EQ(game.Get<test::Probe>("/Plain")->label, "crate");
    // No parameters are given here, so the default [1, 2, 3] goes through the same arithmetic: 1
    // and 3 are halved and y is the offset alone.
    EXPECT_EQ(game.Object("/Plain/Lid")->transform().localScale(), platform::Vec3(0.5f, 0.1f, 1.5f));

    struct Case {
        const char* what;
        std::string objects;
        std::string crate;
        std::string message;
    };
    // A mistake in the placing is reported in S.json, one in the template's own use of a parameter
    // in templates/Crate.json. The length of a list counts as part of its kind, so [1, 2] is
    // refused for a default of three numbers. An empty "parameters" on a plain object is refused
    // as well, since the key itself is wrong there.
    const Case cases[] = {
        {"an unknown parameter", R"([{"template": "Crate", "parameters": {"colour": 1}}])", kSizedCrate,
         "S.json: /objects/0/parameters/colour: no parameter colour in template Crate"},
        {"a value of another kind", R"([{"template": "Crate", "parameters": {"size": [1, 2]}}])", kSizedCrate,
         "S.json: /objects/0/parameters/size: expected a value of the kind of its default, [1,2,3]"},
        {"parameters on a plain object", R"([{"name": "A", "parameters": {}}])", kSizedCrate,
         "S.json: /objects/0/parameters: parameters are given to a placed template"},
        {"an override of no part", R"([{"template": "Crate", "overrides": [{"object": "Lid/Hinge", "type": "Probe"}]}])",
         kSizedCrate, "S.json: /objects/0/overrides/0/object: the template has no part Lid/Hinge"},
        {"a use of no parameter", R"([{"template": "Crate"}])",
         R"({"object": {"name": "Crate", "position": {"parameter": "size"}}})",
         "templates/Crate.json: /object/position/parameter: names no parameter of this template"},
        {"an index out of the list", R"([{"template": "Crate"}])",
         R"({"parameters": {"size": [1, 2]}, "object": {"name": "Crate", "position": {"parameter": "size", "of": [0, 1, 2]}}})",
         "templates/Crate.json: /object/position/of: not an index of the parameter's list"},
        {"lists of other lengths", R"([{"template": "Crate"}])",
         R"({"parameters": {"size": [1, 2]}, "object": {"name": "Crate", "position": {"parameter": "size", "scale": [1, 1, 1]}}})",
         "templates/Crate.json: /object/position: the lists differ in length"},
        {"a value used too often", R"([{"template": "Crate"}])", HugeUse(),
         "the parameters make the template too large"},
        {"arithmetic on text", R"([{"template": "Crate"}])",
         R"({"parameters": {"name": "x"}, "object": {"name": "Crate", "position": {"parameter": "name", "offset": 1}}})",
         "templates/Crate.json: /object/position: scale and offset work on numbers"},
    };
    // These games start while the first one is still alive, as it stays in scope until the test
    // ends.
    for (const Case& c : cases) {
        Assets wrong(c.objects, c.crate);
        test::HeadlessGame refused({.assets = wrong.dir.path(), .registerExtra = test::Probe::Register});
        EXPECT_FALSE(refused.booted()) << c.what;
        EXPECT_THAT(refused.err(), HasSubstr(c.message)) << c.what;
    }
}

// A row of road marks: two objects repeated three times, interleaved, numbered on and moved on.
TEST(SceneData, ARepeatPlacesARowOfNumberedCopies) {
    // Copy k, counted from 0, stands at the object's own position plus k times its step, and its
    // number goes up by 2 per copy, the size of the group. Mark4 thus becomes Mark6 and Mark8,
    // while Mark5 becomes Mark7 and Mark9, so no two names collide.
    Assets assets(R"([{"name": "Road", "children": [
        {"repeat": 3, "step": [[2, 0, 0], [0, 0, -1.5]],
         "objects": [{"name": "Mark4", "position": [1, 0, 0], "components": [{"type": "Probe", "label": "x"}]},
                     {"name": "Mark5"}]},
        {"name": "After"}]}])");
    test::HeadlessGame game({.assets = assets.dir.path(), .registerExtra = test::Probe::Register});
    ASSERT_TRUE(game.booted()) << game.err();
    std::vector<std::string> names;
    // Collected in sibling order, because the order is tested too: the copies take the place of
    // the repeat entry, group by group, and After stays behind them.
    for (const platform::Transform* t : game.Object("/Road")->transform().children()) names.push_back(t->gameObject().name());
    EXPECT_THAT(names, ::testing::ElementsAre("Mark4", "Mark5", "Mark6", "Mark7", "Mark8", "Mark9", "After"));
    // Third copy of Mark4: x is 1 + 2 * 2 = 5.
    EXPECT_EQ(game.Object("/Road/Mark8")->transform().localPosition(), platform::Vec3(5, 0, 0));
    // Mark5 gives no position and so starts from zero; two steps of -1.5 put its third copy at z =
    // -3.
    EXPECT_EQ(game.Object("/Road/Mark9")->transform().localPosition(), platform::Vec3(0, 0, -3));
    // A copy brings its components and their values along, not just the name and position.
    EXPECT_EQ(game.Get<test::Probe>("/Road/Mark6")->label, "x");

    struct Case {
        std::string objects;
        std::string message;
    };
    // The limit of 10000 holds at three levels: for the count itself, for one repeat (5000 times 3
    // objects is 15000) and for the whole file, where 200 times 100 nested objects exceed it
    // though neither repeat does so alone. A mistake inside a repeated object is reported once, at
    // the place where it is written, not at a copy.
    const Case cases[] = {
        {R"([{"repeat": 2, "step": [[1, 0, 0]], "objects": [{"name": "Mark"}]}])",
         "S.json: /objects/0/objects/0: a repeated object's name ends in its number"},
        {R"([{"repeat": 0, "step": [[1, 0, 0]], "objects": [{"name": "M1"}]}])",
         "S.json: /objects/0/repeat: expected a count from 1 to 10000"},
        {R"([{"repeat": 5000, "step": [[1, 0, 0], [0, 1, 0], [0, 0, 1]], "objects": [{"name": "A1"}, {"name": "B2"}, {"name": "C3"}]}])",
         "S.json: /objects/0: a repeat makes at most 10000 objects"},
        {R"([{"repeat": 200, "step": [[1, 0, 0]], "objects": [{"name": "A1", "children": [
               {"repeat": 100, "step": [[1, 0, 0]], "objects": [{"name": "B1"}]}]}]}])",
         "the repeats of one file make at most 10000 objects"},
        {R"([{"repeat": 2, "objects": [{"name": "M1"}]}])", "S.json: /objects/0: a repeat needs \"objects\" and a \"step\" for each"},
        {R"([{"repeat": 2, "step": [[1, 0]], "objects": [{"name": "M1"}]}])", "S.json: /objects/0/step/0: expected an array of 3 numbers"},
        {R"([{"repeat": 2, "step": [[1, 0, 0]], "objects": [{"name": "M1", "colour": 1}]}])", "S.json: /objects/0/objects/0/colour: unknown key"},
    };
    // Cases have no label here, so the scene text itself identifies a failing one.
    for (const Case& c : cases) {
        Assets wrong(c.objects);
        test::HeadlessGame refused({.assets = wrong.dir.path()});
        EXPECT_FALSE(refused.booted()) << c.objects;
        EXPECT_THAT(refused.err(), HasSubstr(c.message)) << c.objects;
    }
}

// The same wrong scene goes through both ways of running the program: a normal run refuses it with
// status 2, the check goes on past each problem and ends with status 1.
TEST(SceneData, TheGameExitsNonZeroOnAWrongSceneAndCheckScenesListsEveryProblem) {
    // Three separate mistakes: an unknown type, a number where wrap takes true or false, and a
    // number as the name of the second object.
    Assets assets(R"([{"name": "A", "components": [{"type": "Nope"}, {"type": "Text", "wrap": 1}]}, {"name": 5}])");
    const test::ProcessResult run = test::RunGame({"--headless", "--frames", "5", "--assets", assets.dir.path().string(),
                                                   "--prefs", (assets.dir / "p.db").string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("S.json: /objects/0/components/0/type: unknown component type Nope"));

    // The second and third problems show that the check carries on both within an object, after a
    // bad component, and on to the next object.
    const test::ProcessResult check = test::RunGame({"--check-scenes", "--assets", assets.dir.path().string()});
    EXPECT_EQ(check.status, 1);
    EXPECT_THAT(check.err, HasSubstr("/objects/0/components/0/type: unknown component type Nope"));
    EXPECT_THAT(check.err, HasSubstr("/objects/0/components/1/wrap: expected true or false"));
    EXPECT_THAT(check.err, HasSubstr("/objects/1/name: expected text"));
    EXPECT_THAT(check.out, HasSubstr("3 problem(s) found."));
}

// Runs the check over the real assets. On failure the error output is printed, which lists the
// problems to correct.
TEST(SceneData, EveryShippedSceneAndTemplateIsValid) {
    const test::ProcessResult check = test::RunGame({"--check-scenes", "--assets", test::AssetsDir().string()});
    EXPECT_EQ(check.status, 0) << check.err;
}

// One run covers the options together: two preferences are set, a scripted call at 0.5 seconds
// switches from Garage to City, and the dumps at the end must show both.
TEST(CommandLine, RunsHeadlessWithPrefsAndDumps) {
    test::TempDir dir;
    test::WriteFile(dir / "input.txt", "0.5 call /Loader SceneLoader LoadTraffic\n");
    const test::ProcessResult run = test::RunGame(
        {"--headless", "--seconds", "3", "--scene", "Garage", "--prefs", (dir / "p.db").string(), "--set-pref",
         "Zeta=float:0.5", "--set-pref", "Alpha=int:-3", "--input", (dir / "input.txt").string(), "--dump-prefs",
         "--dump-scene"});
    // The rest takes the output apart, which makes sense only after a clean exit.
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string out = "\n" + run.out;  // every line of the dump starts after a newline
    EXPECT_THAT(out, HasSubstr("\nAlpha\tint\t-3\n"));
    // This key is not set on the command line; it gets there through the scene change made by the
    // script.
    EXPECT_THAT(out, HasSubstr("\nCurrentScene\ttext\tCity\n"));
    EXPECT_THAT(out, HasSubstr("\nZeta\tfloat\t0.5\n"));
    // Zeta was set before Alpha, so the order in the dump cannot be the order of setting. A key
    // that is missing would give npos, the largest value; the HasSubstr checks above rule that out
    // for the right-hand sides.
    EXPECT_LT(out.find("\nAlpha\t"), out.find("\nCurrentScene\t")) << "sorted by key";
    EXPECT_LT(out.find("\nCurrentScene\t"), out.find("\nZeta\t"));
    // The standard output holds the preferences as well, so the JSON is found by its opening text.
    // If it is absent, substr throws and the test fails here.
    const std::string sceneLine = run.out.substr(run.out.find("{\"objects\""));
    // Cuts at the end of the line, as anything after the dump would make the parse fail.
    const auto dump = nlohmann::json::parse(sceneLine.substr(0, sceneLine.find('\n')));
    EXPECT_EQ(dump["scene"], "City");
    // Without this flag the loop would pass silently if no object had the path /Loader.
    bool sawLoader = false;
    for (const auto& o : dump["objects"])
        if (o["path"] == "/Loader") {
            sawLoader = true;
            // The dump writes the full type name, though the input script could call the component
            // by the short name SceneLoader.
            EXPECT_EQ(o["components"][0]["type"], "Kelvaro::Scenes::SceneLoader");
            EXPECT_EQ(o["activeInHierarchy"], true);
        }
    EXPECT_TRUE(sawLoader);

    // "x" is not an integer. The run is refused with status 2, and the message has to name the
    // option at fault.
    const test::ProcessResult bad = test::RunGame({"--headless", "--frames", "1", "--prefs", (dir / "p.db").string(),
                                                   "--set-pref", "Broken=int:x"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_THAT(bad.err, HasSubstr("--set-pref"));
}

TEST(CommandLine, ABadInputScriptIsRefusedWithItsLine) {
    test::TempDir dir;
    // The first line is valid, so the 2 in the expected message shows that lines are counted from
    // 1 and that the good line was accepted. "soon" stands where a time in seconds belongs.
    test::WriteFile(dir / "input.txt", "0 timescale 1\nsoon quit\n");
    const test::ProcessResult run = test::RunGame({"--headless", "--frames", "1", "--prefs", (dir / "p.db").string(),
                                                   "--input", (dir / "input.txt").string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("input.txt:2: expected a time"));
}

}  // namespace
