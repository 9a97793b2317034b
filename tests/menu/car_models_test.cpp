// The six cars' generated models as their templates use them, near, far and casting shadows: each
// loads, faces outwards, stays within a phone's triangle budget, and hides its wheels under the
// body from above.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/render/gltf_loader.h"
#include "platform/geometry/shapes.h"
#include "support/test_support.h"

namespace {

using platform::render::LoadedModel;
using platform::render::LoadGltf;
using platform::geometry::MeshData;

struct Placed {
    std::string object;
    std::string model;
    std::string farModel;  // empty: none
    std::string shadowModel;  // empty: none
    glm::vec3 position{0.0f};
};

// Every renderer under the template's Body and Wheels children that draws a model file.
std::vector<Placed> Models(const nlohmann::json& root) {
    std::vector<Placed> out;
    for (const auto& group : root["children"]) {
        if (group["name"] != "Body" && group["name"] != "Wheels") continue;
        for (const auto& child : group["children"])
            for (const auto& c : child.value("components", nlohmann::json::array()))
                if (c["type"] == "MeshRenderer" && c["mesh"].is_string()) {
                    const auto p = child.value("position", std::vector<float>{0, 0, 0});
                    out.push_back({child["name"], c["mesh"], c.value("farMesh", ""), c.value("shadowMesh", ""), {p[0], p[1], p[2]}});
                }
    }
    return out;
}

void Bounds(const MeshData& mesh, glm::vec3& lo, glm::vec3& hi) {
    for (const auto& v : mesh.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
}

// One form of a car (the near models, the far ones, or those casting its shadow, which the glass
// has none of: it casts nothing): each loads with the near model's parts (its material slots),
// faces outwards, keeps its wheels under the body from above, and stays within `budget` triangles.
void CheckForm(const std::vector<Placed>& placed, std::string Placed::*form, std::size_t budget) {
    std::size_t triangles = 0;
    float bodyHalfWidth = 0.0f, wheelOuter = 0.0f;
    for (const Placed& p : placed) {
        const std::string& file = p.*form;
        if (form == &Placed::shadowModel && p.object == "Glass") {
            EXPECT_EQ(file, "") << "see-through, the glass casts nothing";
            continue;
        }
        ASSERT_FALSE(file.empty()) << p.object << " has no model of this form";
        const auto model = LoadGltf(test::AssetsDir() / file);
        ASSERT_TRUE(model) << file << ": " << model.error();
        if (form != &Placed::model) {
            const auto near = LoadGltf(test::AssetsDir() / p.model);
            ASSERT_TRUE(near);
            EXPECT_EQ(model->parts.size(), near->parts.size()) << file << ": its material slots are the near model's";
        }
        glm::vec3 lo{1e9f}, hi{-1e9f};
        for (const auto& part : model->parts) {
            triangles += part.mesh.TriangleCount();
            Bounds(part.mesh, lo, hi);
            // Culling draws front faces only: a face turned inwards is a hole in the car. A shadow
            // form shows only its outline, whichever way its faces turn.
            if (form == &Placed::shadowModel) continue;
            for (std::size_t t = 0; t < part.mesh.indices.size(); t += 3) {
                const auto& v = part.mesh.vertices;
                const auto &a = v[part.mesh.indices[t]], &b = v[part.mesh.indices[t + 1]], &c = v[part.mesh.indices[t + 2]];
                const glm::vec3 face = platform::geometry::FrontNormal(a.position, b.position, c.position);
                if (glm::length(face) < 1e-7f) continue;
                ASSERT_GT(glm::dot(face, a.normal + b.normal + c.normal), 0.0f) << file << " triangle " << t / 3;
            }
        }
        if (p.object == "Shell") bodyHalfWidth = std::max(-lo.x, hi.x);
        if (file.find("_wheel") != std::string::npos) {
            wheelOuter = std::max(wheelOuter, std::abs(p.position.x) + hi.x);
            EXPECT_NEAR(-lo.x, hi.x, 1e-3f) << "a wheel is the same on both faces";
        }
    }
    EXPECT_LE(triangles, budget);
    EXPECT_GT(bodyHalfWidth, wheelOuter) << "the wheels show past the body from above";
}

TEST(CarModels, EveryCarIsAWellFormedLightModelThatCoversItsWheels) {
    // The player's cars keep their full model, and cast their shadow from a light one; the bodies
    // of the city's parked cars and traffic have a far one, a few hundred triangles.
    struct Kind {
        const char* folder;
        const char* prefix;  // of the templates' names
        bool far;
        bool shadow;
        int templates;
    };
    const Kind kinds[] = {
        {"templates/Prefabs/Cars", "", false, true, 6},
        {"templates/Prefabs/City/Bodies", "", true, false, 4},  // the parked and passing cars' bodies
    };
    for (const Kind& kind : kinds) {
        int templates = 0;
        for (const auto& file : std::filesystem::directory_iterator(test::AssetsDir() / kind.folder)) {
            if (!file.path().filename().string().starts_with(kind.prefix)) continue;
            ++templates;
            SCOPED_TRACE(file.path().filename().string());
            std::ifstream in(file.path());
            const nlohmann::json root = nlohmann::json::parse(in)["object"];
            const std::vector<Placed> placed = Models(root);
            ASSERT_GE(placed.size(), 9u) << "shell, cabin, glass, trim, lights and four wheels";
            CheckForm(placed, &Placed::model, 5000);
            if (kind.shadow) CheckForm(placed, &Placed::shadowModel, 1000);
            if (kind.far) CheckForm(placed, &Placed::farModel, 1000);
            else
                for (const Placed& p : placed) EXPECT_EQ(p.farModel, "") << p.object;
        }
        EXPECT_EQ(templates, kind.templates) << kind.folder << "/" << kind.prefix;
    }
}

}  // namespace
