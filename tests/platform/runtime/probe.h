/*
 * Records the lifecycle of scene objects as "label.step" strings in one vector shared by all
 * instances, so a test can compare the order of steps across objects. Reflect exposes the fields
 * and the Poke operation by name, which lets a scene file set the label that prefixes each entry.
 * The vector lives as long as the process, so a test has to clear it before the steps it wants to
 * check.
 */
#pragma once
// A component that records its lifecycle steps into a shared journal.
#include <string>
#include <vector>

#include "platform/runtime/engine.h"

namespace test {

class Probe : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Probe";
    static void Reflect(platform::TypeBuilder<Probe>& type) {
        type.Field("label", &Probe::label)
            .Field("target", &Probe::target)
            .Field("count", &Probe::count)
            .Operation("Poke", &Probe::Poke);
    }
    static std::vector<std::string>& Journal() {
        static std::vector<std::string> journal;
        return journal;
    }
    static void Register(platform::ComponentRegistry& r) { r.Add<Probe>(); }

    std::string label;
    platform::Ref<platform::GameObject> target;
    int count = 0;
    int updates = 0;

    void Poke(int n) { Note("Poke" + std::to_string(n)); }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    // Only the first update is noted, so the journal stays short however many frames run.
    // LateUpdate relies on this count: it is 1 in the frame of the first Update and higher in
    // later ones.
    void Update() override {
        if (updates++ == 0) Note("Update");
    }
    void LateUpdate() override {
        if (updates == 1) Note("LateUpdate");
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const std::string& step) { Journal().push_back(label + "." + step); }
};

}  // namespace test
