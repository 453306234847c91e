#pragma once

#include "navigation/location_type.h"
#include "navigation/point_of_interest.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace planet {

// A place table that cannot be read or is malformed; the message names the file and line.
class PlaceTableError : public std::runtime_error {
public:
    explicit PlaceTableError(const std::string& message) : std::runtime_error(message) {}
};

// One row of a place table.
struct PlaceRow {
    std::string Group;  // the row's group within its table ("capital", "crater"), for maintenance and checks
    std::string Name;
    // Absent exactly for a UserGps row: the device location has no fixed position.
    std::optional<float> Latitude;
    std::optional<float> Longitude;
    LocationType Type = LocationType::SpecialPlace;
    int Line = 0;  // 1-based line in the file
};

// A planet's table of named places, a UTF-8 CSV file under the assets folder's "places" folder:
// lines starting with '#' are comments, the first other line is the header
// "group,name,latitude,longitude,kind", and every row after it has those five fields. Fields may be
// quoted ("..." with "" for a quote, commas allowed inside); a row never spans lines. Coordinates are
// decimal degrees, latitude -90..90 and longitude -180..180, both empty for the one kind UserGps.
class PlaceTable {
public:
    static constexpr const char* FOLDER = "places";

    // Reads AssetsPath()/places/fileName. Throws PlaceTableError for a missing or malformed file.
    static PlaceTable Load(std::string_view fileName);
    // Parses the text of a table; fileName is only used in messages.
    static PlaceTable Parse(std::string_view text, std::string fileName);

    const std::string& FileName() const { return fileName; }
    const std::vector<PlaceRow>& Rows() const { return rows; }

    // One POI per row, in row order; a UserGps row becomes a moving place reading deviceLocation. Throws
    // PlaceTableError for a UserGps row when deviceLocation is empty.
    std::vector<PointOfInterest> ToPois(const PointOfInterest::LocationDelegate& deviceLocation = {}) const;

    // The first POI of each name, in order of first appearance.
    static std::vector<PointOfInterest> FirstOfEachName(std::vector<PointOfInterest> pois);

private:
    PlaceTable(std::string file, std::vector<PlaceRow> parsed)
        : fileName(std::move(file)), rows(std::move(parsed)) {}

    std::string fileName;
    std::vector<PlaceRow> rows;
};

}  // namespace planet
