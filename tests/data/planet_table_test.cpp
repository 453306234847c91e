/*
 * Checks that the planet registry agrees with itself for Earth, Mars and Moon: ids, positions,
 * display names, model names and folders. The tests lean on the order of PlanetTable::All, since
 * expected values sit in parallel lists and are compared slot by slot. Lookups by id and by name
 * give null for unknown input, while IndexOf throws.
 */
#include "data/planet_table.h"

#include "services/scene_names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <string>

namespace planet {
namespace {

TEST(PlanetTable, IdsKeepTheirValuesAndTheRegistryOrder) {
    EXPECT_EQ(static_cast<int>(SourceID::Unknown), 0);
    const SourceID order[] = {SourceID::Earth, SourceID::Mars, SourceID::Moon};
    ASSERT_EQ(PlanetTable::All().size(), std::size(order));
    for (size_t i = 0; i < std::size(order); ++i) {
        const PlanetInfo& info = PlanetTable::All()[i];
        EXPECT_EQ(info.Id, order[i]);
        // Unknown takes 0, so an id is its position plus one: Mars has id 2 and index 1.
        EXPECT_EQ(static_cast<size_t>(info.Id), i + 1);
        EXPECT_EQ(PlanetTable::IndexOf(info.Id), i);
        // Addresses are compared, so Find has to return the registry's own entry and not an equal
        // copy.
        EXPECT_EQ(PlanetTable::Find(info.Id), &info);
    }
    EXPECT_EQ(PlanetTable::Find(SourceID::Unknown), nullptr);
    EXPECT_THROW(PlanetTable::IndexOf(SourceID::Unknown), std::out_of_range);
}

TEST(PlanetTable, ModelObjectIsThePrefixAndTheDisplayName) {
    const std::string_view models[] = {ModelNames::EarthModel, ModelNames::MarsModel, ModelNames::MoonModel};
    for (size_t i = 0; i < PlanetTable::COUNT; ++i) {
        const PlanetInfo& info = PlanetTable::All()[i];
        EXPECT_EQ(info.ModelName, models[i]);
        EXPECT_EQ(std::string(info.ModelName),
                  std::string(ModelNames::MODEL_PREFIX) + std::string(info.Name));
    }
}

TEST(PlanetTable, FindsByEitherNameInAnyLetterCase) {
    const struct {
        const char* name;
        SourceID id;  // Unknown: not found
    } cases[] = {
        {"Earth", SourceID::Earth},      {"earth", SourceID::Earth},      {"MARS", SourceID::Mars},
        {"Model2_Moon", SourceID::Moon}, {"model2_mars", SourceID::Mars}, {"Moon ", SourceID::Unknown},
        {"Model2_", SourceID::Unknown},  {"Venus", SourceID::Unknown},    {"", SourceID::Unknown},
    };
    for (const auto& c : cases) {
        const PlanetInfo* found = PlanetTable::FindByName(c.name);
        // A null result counts as Unknown, so hits and misses share one comparison. "Moon " misses
        // because a trailing space is not trimmed.
        EXPECT_EQ(found != nullptr ? found->Id : SourceID::Unknown, c.id) << '"' << c.name << '"';
    }
}

TEST(PlanetTable, FolderIsTheLowerCaseNameThatCacheFilesAreMatchedBy) {
    for (const PlanetInfo& info : PlanetTable::All()) {
        std::string lower(info.Name);
        for (char& c : lower) {
            // The inner cast matters because tolower is undefined for negative char values.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(info.Folder, lower);
        EXPECT_EQ(PlanetTable::SourceIdOf(std::string(info.Name) + ".cache"), info.Id);
    }
}

}  // namespace
}  // namespace planet
