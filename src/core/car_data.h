#pragma once
// One entry of the garage catalogue: the car's object template, its price in dollars, the
// name the garage shows for it, and its role: a car for sale, the offer car (a rewarded video
// also gives it) or the special car (the city's coins also win it).
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "platform/runtime/codec.h"
#include "platform/runtime/templates.h"

namespace Kelvaro::Menu {

enum class CarRole { ForSale, Offer, Special };

struct CarData {
    platform::TemplateRef Prefab;
    int Price = 0;
    std::string Name;
    CarRole Role = CarRole::ForSale;

    static void Reflect(platform::StructBuilder<CarData>& type) {
        type.Field("Prefab", &CarData::Prefab)
            .Field("Price", &CarData::Price)
            .Field("Name", &CarData::Name)
            .Field("Role", &CarData::Role);
    }
};

}  // namespace Kelvaro::Menu

template <>
struct platform::EnumNames<Kelvaro::Menu::CarRole> {
    using Role = Kelvaro::Menu::CarRole;
    static constexpr std::array values{
        std::pair{std::string_view{"ForSale"}, Role::ForSale},
        std::pair{std::string_view{"Offer"}, Role::Offer},
        std::pair{std::string_view{"Special"}, Role::Special},
    };
};
