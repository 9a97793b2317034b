#pragma once
// One entry of the garage catalogue: the car's object template, its price in dollars and
// the name the garage shows for it.
#include <string>

#include "platform/runtime/codec.h"
#include "platform/runtime/templates.h"

namespace Kelvaro::Menu {

struct CarData {
    platform::TemplateRef Prefab;
    int Price = 0;
    std::string Name;

    static void Reflect(platform::StructBuilder<CarData>& type) {
        type.Field("Prefab", &CarData::Prefab).Field("Price", &CarData::Price).Field("Name", &CarData::Name);
    }
};

}  // namespace Kelvaro::Menu
