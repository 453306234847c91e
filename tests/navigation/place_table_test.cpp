/*
 * Feeds short CSV texts to the place table and checks the rows, the error messages, the conversion
 * to points of interest and loading from disk. Parsing gives rows that remember their line number,
 * and later steps use that number when they report a bad row. Errors have the form file:line:
 * problem, and the tests pin that form down. The file tests point the process-wide assets path at
 * a temporary folder and reset it afterwards.
 */
#include "navigation/place_table.h"

#include "platform/io/paths.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using planet::LocationType;
using planet::PlaceTable;
using planet::PlaceTableError;
using planet::PointOfInterest;

constexpr const char* HEADER = "group,name,latitude,longitude,kind\n";

// Turns the outcome of a parse into text. Input that is wrongly accepted gives "(no error)", which
// matches no expected message, so the comparison fails. Other exception types are not caught and
// fail the test by themselves.
std::string ErrorOf(const std::string& text) {
    try {
        PlaceTable::Parse(text, "test.csv");
    } catch (const PlaceTableError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(PlaceTable, ParsesQuotedFieldsUtf8NamesCommentsAndCrLf) {
    // Mixes a byte order mark, CRLF and LF endings, comments before and after the header, and a
    // last line without an ending. The mark has to be removed before the first line can be
    // recognised as a comment.
    const std::string text =
        "\xEF\xBB\xBF# comment before the header\r\n"
        "group,name,latitude,longitude,kind\r\n"
        "capital,\"Washington, D.C.\",38.88333,-77,CapitalCity\r\n"
        "# comment between rows, with \"quotes\", commas and \xC3\xA7\n"
        "city,\xC3\x9Cr\xC3\xBCmqi,43.8225,87.6125,City\n"
        "x,\"Mars Surveyor '98 \"\"Polar\"\"\",-76,165,SpecialPlace\n"
        "device,Current Location,,,UserGps";
    const PlaceTable table = PlaceTable::Parse(text, "test.csv");
    const auto& rows = table.Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].Group, "capital");
    EXPECT_EQ(rows[0].Name, "Washington, D.C.");
    EXPECT_EQ(rows[0].Latitude, 38.88333f);
    EXPECT_EQ(rows[0].Longitude, -77.0f);
    EXPECT_EQ(rows[0].Type, LocationType::CapitalCity);
    EXPECT_EQ(rows[0].Line, 3);
    EXPECT_EQ(rows[1].Name, "\xC3\x9Cr\xC3\xBCmqi");
    EXPECT_EQ(rows[1].Line, 5);
    // Inside a quoted field, a doubled quote stands for one quote character.
    EXPECT_EQ(rows[2].Name, "Mars Surveyor '98 \"Polar\"");
    EXPECT_EQ(rows[3].Type, LocationType::UserGps);
    // Empty coordinates stay unset instead of becoming 0, which would be a real position.
    EXPECT_FALSE(rows[3].Latitude.has_value());
    EXPECT_FALSE(rows[3].Longitude.has_value());
    EXPECT_EQ(rows[3].Line, 7);
}

TEST(PlaceTable, CoordinatesAreCorrectlyRoundedToFloat) {
    // Source values with more digits than a float holds land on the float of the shortest rendering.
    const PlaceTable table = PlaceTable::Parse(std::string(HEADER) +
                                                   "c,Kabul,34.516666666666666,69.183333,CapitalCity\n"
                                                   "c,Pittsburgh,40.44062479999999,-79.9958864,City\n"
                                                   "c,Pole,-90,180,SpecialPlace\n",
                                               "test.csv");
    // Equality is exact. Near 69 neighbouring floats lie about 0.0000076 apart, so 69.183333 in
    // the text and 69.183334f here name the same float.
    EXPECT_EQ(table.Rows()[0].Latitude, 34.516666f);
    EXPECT_EQ(table.Rows()[0].Longitude, 69.183334f);
    EXPECT_EQ(table.Rows()[1].Latitude, 40.440624f);
    EXPECT_EQ(table.Rows()[1].Longitude, -79.99589f);
    // Both limits, -90 and 180, belong to the valid range.
    EXPECT_EQ(table.Rows()[2].Latitude, -90.0f);
    EXPECT_EQ(table.Rows()[2].Longitude, 180.0f);
}

TEST(PlaceTable, MalformedInputNamesFileLineAndProblem) {
    // A std::string, because two C strings cannot be joined with a plus sign.
    const std::string h = HEADER;
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", "test.csv:0: no header line"},
        {"# only a comment\n", "test.csv:1: no header line"},
        {"name,latitude,longitude,kind\n", "test.csv:1: expected the header"},
        {h + "c,A,1,2\n", "test.csv:2: expected 5 fields, found 4"},
        {h + "c,A,1,2,City,extra\n", "test.csv:2: expected 5 fields, found 6"},
        {h + "c,A,1,2,City,\n", "test.csv:2: expected 5 fields, found 6"},
        {h + "c,A,1,2,City\nc,\"B,1,2,City\n", "test.csv:3: unterminated quoted field"},
        {h + "c,\"B\"x,1,2,City\n", "test.csv:2: text after a closing quote at column 6"},
        {h + "c,B\"x,1,2,City\n", "test.csv:2: quote inside an unquoted field"},
        {h + "c,A,91,2,City\n", "test.csv:2: latitude 91 is outside -90..90"},
        {h + "c,A,1,-180.5,City\n", "test.csv:2: longitude -180.5 is outside -180..180"},
        {h + "c,A,abc,2,City\n", "test.csv:2: latitude is not a decimal number: \"abc\""},
        {h + "c,A,1.5x,2,City\n", "test.csv:2: latitude is not a decimal number"},
        {h + "c,A, 1,2,City\n", "test.csv:2: latitude is not a decimal number"},
        {h + "c,A,+1,2,City\n", "test.csv:2: latitude is not a decimal number"},
        {h + "c,A,1,nan,City\n", "test.csv:2: longitude is not a decimal number"},
        {h + "c,A,inf,2,City\n", "test.csv:2: latitude is not a decimal number"},
        {h + "c,A,1e60,2,City\n", "test.csv:2: latitude is not a decimal number"},
        {h + "c,A,,,City\n", "test.csv:2: latitude is not a decimal number: \"\""},
        {h + "d,Current Location,1,2,UserGps\n", "test.csv:2: a UserGps row has no coordinates"},
        {h + "c,A,1,2,Capital\n", "test.csv:2: unknown kind \"Capital\""},
        {h + "c,,1,2,City\n", "test.csv:2: empty name"},
        {h + ",A,1,2,City\n", "test.csv:2: empty group"},
        {h + "c, A,1,2,City\n", "test.csv:2: name \" A\" has leading or trailing white space"},
        {h + "c,\"   \",1,2,City\n", "test.csv:2: name \"   \" has leading or trailing white space"},
        {h + "c,A\xC3(,1,2,City\n", "test.csv:2: invalid UTF-8 at column 4"},
        {h + "c,A\xC0\xAF,1,2,City\n", "test.csv:2: invalid UTF-8 at column 4"},
        {h + "c,A\xED\xA0\x80,1,2,City\n", "test.csv:2: invalid UTF-8 at column 4"},
        {h + "c,A\xE2\x82,1,2,City\n", "test.csv:2: invalid UTF-8 at column 4"},
        {h + "c,A\tB,1,2,City\n", "test.csv:2: control character at column 4"},
        {h + "c,A\rB,1,2,City\n", "test.csv:2: control character at column 4"},
        {h + "c,A,1,2,City\n\nc,B,1,2,City\n", "test.csv:3: empty line"},
    };
    for (const auto& c : cases) {
        const std::string error = ErrorOf(c.text);
        // Compares the beginning of the message, so a case may leave out the detail that follows,
        // such as the quoted value.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "input: " << c.text << "\nerror: " << error;
    }
}

TEST(PlaceTable, PoisNeedADeviceLocationForUserGpsAndVisibleNames) {
    const PlaceTable table =
        PlaceTable::Parse(std::string(HEADER) + "c,A,1,2,City\nd,Current Location,,,UserGps\n", "test.csv");
    // Parsing accepts the UserGps row; it is the conversion that needs a source for the device
    // location.
    try {
        table.ToPois();
        // FAIL records the failure and returns without throwing, so the handler below cannot
        // swallow it.
        FAIL() << "expected an error";
    } catch (const PlaceTableError& e) {
        EXPECT_STREQ(e.what(), "test.csv:3: a UserGps row in a table without a device location");
    }
    try {
        // The name is a no-break space. It gets past the check for leading and trailing white
        // space, whose message differs, and is refused by the name check, with file and line put
        // in front.
        PlaceTable::Parse(std::string(HEADER) + "c,A,1,2,City\nc,\xC2\xA0,1,2,City\n", "test.csv").ToPois();
        FAIL() << "expected an error";
    } catch (const PlaceTableError& e) {
        EXPECT_STREQ(e.what(), "test.csv:3: 'name' cannot be null or whitespace. (Parameter 'name')");
    }
    // Counts calls to the source, to show when the device location is read.
    int reads = 0;
    const auto pois = table.ToPois([&reads]() -> std::optional<planet::Location> {
        ++reads;
        return planet::Location(5, 6, LocationType::UserGps);
    });
    ASSERT_EQ(pois.size(), 2u);
    EXPECT_EQ(pois[0].Location(), planet::Location(1, 2, LocationType::City));
    // Neither the conversion nor reading the city has asked for the device location. It is read
    // when the UserGps place is asked for its position, so a later fix can still be seen.
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(pois[1].Location(), planet::Location(5, 6, LocationType::UserGps));
    EXPECT_EQ(reads, 1);
}

TEST(PlaceTable, FirstOfEachNameKeepsOrderOfFirstAppearance) {
    std::vector<PointOfInterest> pois;
    // Latitude marks which copy survives: B at 1, A at 2 and b at 4 stay, while B at 3 and A at 5
    // go. Names are compared with case, so b is not a repeat of B.
    for (auto [name, lat] : {std::pair{"B", 1.0f}, {"A", 2.0f}, {"B", 3.0f}, {"b", 4.0f}, {"A", 5.0f}}) {
        pois.emplace_back(name, lat, 0.0f, LocationType::City);
    }
    const auto kept = PlaceTable::FirstOfEachName(pois);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].Name(), "B");
    EXPECT_EQ(kept[0].Location()->Latitude(), 1.0f);
    EXPECT_EQ(kept[1].Name(), "A");
    EXPECT_EQ(kept[1].Location()->Latitude(), 2.0f);
    EXPECT_EQ(kept[2].Name(), "b");
}

// Gives each test an empty places folder below a temporary assets path.
class PlaceTableFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder has to exist first, because opening an output file does not create
        // directories.
        std::filesystem::create_directories(dir / "places");
        platform::Paths::SetAssetsPath(dir.string());
    }
    void TearDown() override { platform::Paths::Reset(); }
    // Declared before dir, which refers to its path: members are initialised in the order of
    // declaration.
    test_support::TempFolder folder{"places"};
    const std::filesystem::path& dir = folder.Path();
};

TEST_F(PlaceTableFiles, LoadsFromThePlacesFolderOfTheAssets) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the table is loaded.
    std::ofstream(dir / "places" / "small.csv") << HEADER << "c,A,1,2,City\nc,B,3,4,Island\n";
    const PlaceTable table = PlaceTable::Load("small.csv");
    EXPECT_EQ(table.FileName(), (dir / "places" / "small.csv").string());
    ASSERT_EQ(table.Rows().size(), 2u);
    EXPECT_EQ(table.Rows()[1].Type, LocationType::Island);
}

TEST_F(PlaceTableFiles, ErrorsNameThePath) {
    const std::string path = (dir / "places" / "bad.csv").string();
    std::ofstream(path) << HEADER << "c,A,1,2,City\nc,B,3,4\n";
    try {
        PlaceTable::Load("bad.csv");
        FAIL() << "expected an error";
    } catch (const PlaceTableError& e) {
        EXPECT_EQ(std::string(e.what()), path + ":3: expected 5 fields, found 4");
    }
    try {
        PlaceTable::Load("missing.csv");
        FAIL() << "expected an error";
    } catch (const PlaceTableError& e) {
        // Checks just that the file is named, leaving the rest of the wording open.
        EXPECT_NE(std::string(e.what()).find("missing.csv"), std::string::npos) << e.what();
    }
}

}  // namespace
