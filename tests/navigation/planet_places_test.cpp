/*
 * Checks the stored place tables of Earth, the Moon and Mars against known rows, and the points of
 * interest made from them. Table() gives every stored row, while Pois() gives the places left
 * after repeated names are dropped, so the two differ in size for Earth and agree for the Moon and
 * Mars. Shared helpers walk the groups and compare quoted rows. Many checks use row positions, so
 * adding, removing or moving a stored row shifts the numbers here.
 */
#include "navigation/earth.h"
#include "navigation/mars.h"
#include "navigation/moon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using planet::Earth;
using planet::LocationType;
using planet::Mars;
using planet::Moon;
using planet::PlaceRow;
using planet::PlaceTable;
using planet::PointOfInterest;

// A run of adjacent rows that share one group name and one kind.
struct Group {
    std::string name;
    std::size_t count;
    LocationType type;
};

// The table's groups come in this order, each contiguous, each of one kind.
void ExpectGroups(const PlaceTable& table, const std::vector<Group>& groups) {
    // Runs on across the groups. For Earth, device is row 0, capital 1 to 237, us-state-capital
    // 238 to 287, us-city 288 to 350, china-city 351 to 380, island 381 and pole 382 to 383.
    std::size_t row = 0;
    for (const Group& group : groups) {
        for (std::size_t i = 0; i < group.count; ++i, ++row) {
            // Stops before reading past the end of a table that is too short. The assertion leaves
            // this helper, not the calling test.
            ASSERT_LT(row, table.Rows().size()) << group.name;
            EXPECT_EQ(table.Rows()[row].Group, group.name) << "row " << row << " " << table.Rows()[row].Name;
            EXPECT_EQ(table.Rows()[row].Type, group.type) << "row " << row << " " << table.Rows()[row].Name;
        }
    }
    // Catches rows left over after the last group.
    EXPECT_EQ(row, table.Rows().size());
}

// One row with the values it must have. The coordinates are plain floats, so the device row, which
// has none, cannot be listed.
struct Quoted {
    int row;  // index in the stored table, or -1 to find the row by name
    std::string name;
    float latitude;
    float longitude;
    LocationType type;
};

// Finds each quoted row by position or by name, then compares coordinates and kind.
void ExpectQuotedRows(const PlaceTable& table, const std::vector<Quoted>& quoted) {
    const auto& rows = table.Rows();
    for (const Quoted& q : quoted) {
        const PlaceRow* row = nullptr;
        // With a position, the name is checked too, so a shifted table shows up as a wrong name.
        if (q.row >= 0) {
            ASSERT_LT(static_cast<std::size_t>(q.row), rows.size());
            row = &rows[static_cast<std::size_t>(q.row)];
            EXPECT_EQ(row->Name, q.name) << "row " << q.row;
        } else {
            // Takes the first row of that name. For a repeated name this is the one that the
            // reduction keeps, and later copies need a search of their own.
            const auto found =
                std::find_if(rows.begin(), rows.end(), [&](const PlaceRow& r) { return r.Name == q.name; });
            ASSERT_NE(found, rows.end()) << q.name;
            row = &*found;
        }
        // Exact float equality: the stored decimal must round to the float of the quoted rendering.
        EXPECT_EQ(row->Latitude, q.latitude) << q.name;
        EXPECT_EQ(row->Longitude, q.longitude) << q.name;
        EXPECT_EQ(row->Type, q.type) << q.name;
    }
}

// Counts places by kind. A kind without places has no entry, so comparing whole maps also shows
// that no unexpected kind occurs.
std::map<LocationType, int> KindCounts(const std::vector<PointOfInterest>& pois) {
    std::map<LocationType, int> counts;
    for (const PointOfInterest& poi : pois) {
        // The device location has no position without a fix; it is the table's one UserGps place.
        counts[poi.Location() ? poi.Location()->LocationType() : LocationType::UserGps]++;
    }
    return counts;
}

std::string Lower(std::string text) {
    // The character goes through unsigned char because tolower is undefined for negative values
    // other than EOF, and UTF-8 bytes are negative where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

TEST(EarthPlaces, StoredTableHasTheGroupsInOrder) {
    ExpectGroups(Earth::Table(), {
                                     {"device", 1, LocationType::UserGps},
                                     {"capital", 237, LocationType::CapitalCity},
                                     {"us-state-capital", 50, LocationType::City},
                                     {"us-city", 63, LocationType::City},
                                     {"china-city", 30, LocationType::City},
                                     {"island", 1, LocationType::Island},
                                     {"pole", 2, LocationType::SpecialPlace},
                                 });
}

// The positions include group edges: 238, 288, 351 and 381 are the first rows of their groups, and
// 380 is the last of china-city.
TEST(EarthPlaces, QuotedRowsComeOutExactly) {
    const auto C = LocationType::CapitalCity;
    const auto T = LocationType::City;
    ExpectQuotedRows(Earth::Table(), {
                                         {1, "Hargeisa", 9.55f, 44.05f, C},
                                         {2, "King Edward Point", -54.283333f, -36.5f, C},
                                         {10, "Kabul", 34.516666f, 69.183334f, C},
                                         {-1, "Canberra", -35.266666f, 149.13333f, C},
                                         {-1, "Beijing", 39.916668f, 116.38333f, C},
                                         {-1, "London", 51.5f, -0.083333f, C},
                                         {-1, "Washington", 38.88333f, -77.0f, C},
                                         {-1, "Kingston", 18.0f, -76.8f, C},
                                         {-1, "San Jose", 9.933333f, -84.083336f, C},
                                         {238, "Montgomery", 32.361538f, -86.27912f, T},
                                         {288, "New York", 40.712784f, -74.00594f, T},
                                         {351, "Shanghai", 31.1667f, 121.4667f, T},
                                         {380, "Lhasa", 29.65f, 91.1f, T},
                                         {381, "Diego Garcia", -7.3f, 72.4f, LocationType::Island},
                                         {382, "North Pole", 90.0f, 90.0f, LocationType::SpecialPlace},
                                         {383, "South Pole", -90.0f, 90.0f, LocationType::SpecialPlace},
                                     });
    // The device row is checked by name here, as it has no coordinates to quote.
    const auto& rows = Earth::Table().Rows();
    EXPECT_EQ(rows[0].Name, "Current Location");
    EXPECT_EQ(rows[9].Name, "El-Aai\xC3\xBAn");
    EXPECT_EQ(rows[350].Name, "Anchorage");
    // The second Kingston, San Jose and Washington, which the reduction drops.
    const Quoted later[] = {{-1, "Kingston", -29.05f, 167.96666f, C},
                            {-1, "San Jose", 37.338207f, -121.88633f, T},
                            {-1, "Washington", 38.907192f, -77.03687f, T}};
    // A lookup by name would stop at the first copy, so these are searched for by name,
    // coordinates and kind together.
    for (const Quoted& q : later) {
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const PlaceRow& r) {
            return r.Name == q.name && r.Latitude == q.latitude && r.Longitude == q.longitude &&
                   r.Type == q.type;
        })) << q.name;
    }
}

// The stored table has 384 rows, and dropping 15 leaves 369. By kind, 237 capitals lose 2 and give
// 235, while 50 + 63 + 30 = 143 cities lose 13 and give 130.
TEST(EarthPlaces, ReductionDropsExactlyTheFifteenRepeatedNames) {
    const auto& rows = Earth::Table().Rows();
    std::set<std::string> seen;
    std::vector<std::pair<std::string, std::string>> dropped;  // (group, name)
    for (const PlaceRow& row : rows) {
        // The insertion fails for a name seen before, which marks this row as a later copy. The
        // repeats are thus worked out from the stored rows, independently of the reduction under
        // test.
        if (!seen.insert(row.Name).second) {
            dropped.emplace_back(row.Group, row.Name);
        }
    }
    // Both lists are sorted before they are compared, so the order in which repeats turn up does
    // not matter.
    std::sort(dropped.begin(), dropped.end());
    std::vector<std::pair<std::string, std::string>> expected{{"capital", "Jerusalem"},
                                                              {"capital", "Kingston"},
                                                              {"us-city", "San Jose"},
                                                              {"us-city", "Washington"}};
    // Each of these is dropped from us-city, which comes after the groups of capitals, so the copy
    // that goes is the us-city row.
    for (const char* city : {"Phoenix", "Sacramento", "Denver", "Atlanta", "Honolulu", "Indianapolis",
                             "Boston", "Raleigh", "Columbus", "Oklahoma City", "Austin"}) {
        expected.emplace_back("us-city", city);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dropped, expected);

    // The Earth object is gone after this statement while the reference is still used, so the test
    // relies on the list being held outside the object.
    const auto& pois = Earth().Pois();
    EXPECT_EQ(pois.size(), 369u);
    EXPECT_EQ(KindCounts(pois), (std::map<LocationType, int>{{LocationType::UserGps, 1},
                                                             {LocationType::CapitalCity, 235},
                                                             {LocationType::City, 130},
                                                             {LocationType::Island, 1},
                                                             {LocationType::SpecialPlace, 2}}));
    // The first of each name survives, in table order.
    std::size_t next = 0;
    // Steps through the stored rows and moves to the next place on each name match. All places are
    // reached only if they occur in table order.
    for (const PlaceRow& row : rows) {
        if (next < pois.size() && pois[next].Name() == row.Name) {
            ++next;
        }
    }
    // A place out of order or missing from the table would leave this short of the end.
    EXPECT_EQ(next, pois.size());
    for (auto [name, lat, lon] :
         {std::tuple{"Kingston", 18.0f, -76.8f}, {"San Jose", 9.933333f, -84.083336f}}) {
        // One copy must remain, and its coordinates below must be those of the first row, such as
        // latitude 18 for Kingston and not -29.05.
        const auto count = std::count_if(pois.begin(), pois.end(),
                                         [&](const PointOfInterest& p) { return p.Name() == name; });
        EXPECT_EQ(count, 1) << name;
        const auto it = std::find_if(pois.begin(), pois.end(),
                                     [&](const PointOfInterest& p) { return p.Name() == name; });
        EXPECT_EQ(it->Location(), planet::Location(lat, lon, LocationType::CapitalCity)) << name;
    }
}

TEST(EarthPlaces, NamesKeepTheirLettersAndOnlyThePolesMatchPole) {
    const auto& pois = Earth().Pois();
    std::vector<std::string> names;
    for (const PointOfInterest& poi : pois) {
        names.push_back(poi.Name());
    }
    // The first name is split into two literals because a hex escape takes in every hex digit that
    // follows, and the a after \xA7 is one.
    for (const char* name : {"Port-aux-Fran\xC3\xA7"
                             "ais",
                             "\xC3\x9Cr\xC3\xBCmqi"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
    std::vector<std::string> poles;
    for (const std::string& name : names) {
        // Matches the letters anywhere in the name and in any case, so a longer word containing
        // them would count as well.
        if (Lower(name).find("pole") != std::string::npos) {
            poles.push_back(name);
        }
    }
    EXPECT_EQ(poles, (std::vector<std::string>{"North Pole", "South Pole"}));
}

TEST(MoonPlaces, StoredTableHasTheGroupsInOrder) {
    const auto S = LocationType::SpecialPlace;
    // The groups cover rows 0 to 22, 23 to 44, 45 to 92, 93 to 96 and 97 to 1680, 1681 rows in
    // all.
    ExpectGroups(Moon::Table(), {{"landing-site", 23, S},
                                 {"mare", 22, S},
                                 {"mountain", 48, S},
                                 {"oceanus-palus", 4, S},
                                 {"crater", 1584, S}});
    const auto& rows = Moon::Table().Rows();
    const auto startsWith = [](const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; };
    // Counts names with the prefix in rows from up to, but not including, to. A count equal to the
    // width of the range means that every row in it has the prefix.
    const auto countIn = [&](std::size_t from, std::size_t to, const char* prefix) {
        return std::count_if(rows.begin() + static_cast<long>(from), rows.begin() + static_cast<long>(to),
                             [&](const PlaceRow& r) { return startsWith(r.Name, prefix); });
    };
    // Rows 2 to 5 are four rows, and all four names start this way.
    EXPECT_EQ(countIn(2, 6, "Apollo 1"), 4);
    EXPECT_EQ(rows[2].Name, "Apollo 14");
    EXPECT_EQ(rows[5].Name, "Apollo 17");
    EXPECT_EQ(countIn(6, 14, "Luna "), 8);
    EXPECT_EQ(countIn(14, 17, "Ranger "), 3);
    EXPECT_EQ(countIn(17, 22, "Surveyor "), 5);
    EXPECT_EQ(countIn(23, 45, "Mare "), 22);
    EXPECT_EQ(rows[44].Name, "Mare Vaporum");
    // The mountain group is made of these 29 rows, Mont Blanc alone at row 74 and 18 rows of
    // Montes: 48 together.
    EXPECT_EQ(countIn(45, 74, "Mons "), 29);
    EXPECT_EQ(rows[74].Name, "Mont Blanc");
    EXPECT_EQ(countIn(75, 93, "Montes "), 18);
    // Three rows, which with row 93 before them make up the group of four.
    EXPECT_EQ(countIn(94, 97, "Palus "), 3);
    EXPECT_EQ(rows[98].Name, "Korolev");
}

TEST(MoonPlaces, QuotedRowsComeOutExactlyAndNoNameRepeats) {
    const auto S = LocationType::SpecialPlace;
    ExpectQuotedRows(Moon::Table(), {
                                        {0, "Apollo 11", 0.67409f, 23.47298f, S},
                                        {1, "Apollo 12", -3.01381f, -23.4193f, S},
                                        {-1, "Luna 9 (Planitia Descensus)", 7.08f, -64.37f, S},
                                        {22, "Chang'e 3", 44.12f, -19.51f, S},
                                        {23, "Mare Anguis", 22.6f, 67.7f, S},
                                        {-1, "Mare Crisium", 17.0f, 59.1f, S},
                                        {93, "Oceanus Procellarum", 18.4f, -57.4f, S},
                                        {97, "Hertzsprung", 1.3651f, -128.6561f, S},
                                        {-1, "Copernicus", 9.6209f, -20.0786f, S},
                                        {-1, "Tycho", -43.2958f, -11.2153f, S},
                                        {1680, "Ballet", 20.1745f, 30.5656f, S},
                                    });
    const auto& pois = Moon().Pois();
    // Equal to the number of stored rows, so the reduction has dropped nothing.
    EXPECT_EQ(pois.size(), 1681u);
    std::set<std::string> names;
    for (const PointOfInterest& poi : pois) {
        // The insertion reports false for a name already in the set, so a repeat fails here and is
        // named.
        EXPECT_TRUE(names.insert(poi.Name()).second) << poi.Name();
    }
}

// The quoted rows have positions 0 to 12 without a gap, so with the size check after them they
// describe the complete table.
TEST(MarsPlaces, TheWholeTable) {
    const auto S = LocationType::SpecialPlace;
    ExpectQuotedRows(Mars::Table(), {
                                        {0, "Perseverance & Ingenuity", 18.33993f, 77.0567f, S},
                                        {1, "Mars 2", -45.0f, 47.0f, S},
                                        {2, "Mars 3", -45.0f, -158.0f, S},
                                        {3, "Mars 6", -23.9f, 19.42f, S},
                                        {4, "Viking 1", 22.697f, 48.222f, S},
                                        {5, "Viking 2", 48.269f, 134.01f, S},
                                        {6, "Mars Surveyor '98", -76.0f, 165.0f, S},
                                        {7, "Mars Express", 11.5265f, 90.4295f, S},
                                        {8, "Spirit", -14.5718f, -175.4785f, S},
                                        {9, "Opportunity", -1.9462f, 5.5266f, S},
                                        {10, "Phoenix", 68.22f, 125.7f, S},
                                        {11, "Curiosity", -4.5834513f, 136.82707f, S},
                                        {12, "InSight", 4.5024f, -135.6234f, S},
                                    });
    EXPECT_EQ(Mars::Table().Rows().size(), 13u);
    // As many places as rows: no Mars name repeats.
    EXPECT_EQ(Mars().Pois().size(), 13u);
}

TEST(PlanetPlaces, PoisAreBuiltOnceAndKeepTheirOrder) {
    const Moon moon;
    const auto& first = moon.Pois();
    // Another Moon object returns the same address, so the list is shared between objects and not
    // rebuilt for each.
    EXPECT_EQ(&Moon().Pois(), &first);
    // Equal sizes keep the indexing below in range. They can be equal because no Moon name
    // repeats.
    ASSERT_EQ(first.size(), Moon::Table().Rows().size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        // Stops at the first difference, since one shifted row would otherwise report a failure
        // for nearly every row after it.
        ASSERT_EQ(first[i].Name(), Moon::Table().Rows()[i].Name);
    }
}

}  // namespace
