/*
 * Feeds JSON input scripts to the scripted input player and checks what the rest of the platform
 * layer then reports. A test parses a script from a string, steps through numbered frames, and
 * after each step reads the touches, mouse, keys, text, gyro, network or location state as a game
 * would. Clicks on named UI elements take another path: they wait in a queue until a caller takes
 * them. The devices are static, so state carries over from one frame to the next within a test,
 * and frames must be played in rising order. The last two tests cover scripts that are refused and
 * a file that cannot be opened.
 */
#include "platform/device/scripted_input.h"

#include "platform/core/errors.h"
#include "platform/core/log.h"
#include "platform/device/gyro.h"
#include "platform/device/input.h"
#include "platform/device/location_service.h"
#include "platform/device/screen.h"
#include "platform/device/system_info.h"
#include "platform/io/reachability.h"

#include "platform/device_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace platform;

namespace {

class ScriptedInputTest : public device_test::FreshDevicesTest {
protected:
    // BeginFrame comes first because it ends the one-frame state of the previous frame, such as
    // button edges, wheel movement and touch deltas. Were Apply called first, BeginFrame would
    // wipe or age the events just delivered before the test could read them.
    static void Frame(long frame) {
        Input::BeginFrame();
        ScriptedInput::Apply(frame);
    }
};

// One expected touch. Its place in the list counts as well, since it is compared with the touch at
// the same index.
struct Seen {
    int finger;
    TouchPhase phase;
    glm::vec2 pos;
    glm::vec2 delta;
};

void ExpectTouches(long frame, const std::vector<Seen>& expected) {
    // The count is asserted because the loop reads touches by index. A failing ASSERT leaves this
    // helper but not the calling test, so the later frames are still checked; the frame number in
    // the message tells them apart.
    ASSERT_EQ(Input::TouchCount(), static_cast<int>(expected.size())) << "frame " << frame;
    for (size_t i = 0; i < expected.size(); ++i) {
        const Touch& t = Input::GetTouch(static_cast<int>(i));
        EXPECT_EQ(t.FingerId, expected[i].finger) << "frame " << frame;
        EXPECT_EQ(t.Phase, expected[i].phase) << "frame " << frame << " touch " << i;
        // Exact float comparison works because the scripts are chosen so that each step is a whole
        // number of pixels.
        EXPECT_EQ(t.Position, expected[i].pos) << "frame " << frame << " touch " << i;
        EXPECT_EQ(t.DeltaPosition, expected[i].delta) << "frame " << frame << " touch " << i;
    }
}

}  // namespace

TEST_F(ScriptedInputTest, DragExpandsIntoBeginEqualMovesAndEnd) {
    ScriptedInput::Parse(
        R"({"events":[{"frame":2,"drag":{"id":0,"from":[640,360],"to":[640,200],"frames":4}}]})",
        "drag.json");
    // Begin on frame 2, four moves on frames 3 to 6, and the end on a frame of its own: 2 + 4 + 1
    // = 7.
    EXPECT_EQ(ScriptedInput::LastFrame(), 7);
    // The row index is the frame number. The drag covers 200 - 360 = -160 pixels in 4 frames,
    // hence -40 each. The end repeats the last position with a zero delta, and the empty last row
    // shows that an ended touch is gone one frame later.
    const std::vector<std::vector<Seen>> frames = {
        {},
        {},
        {{0, TouchPhase::Began, {640, 360}, {0, 0}}},
        {{0, TouchPhase::Moved, {640, 320}, {0, -40}}},
        {{0, TouchPhase::Moved, {640, 280}, {0, -40}}},
        {{0, TouchPhase::Moved, {640, 240}, {0, -40}}},
        {{0, TouchPhase::Moved, {640, 200}, {0, -40}}},
        {{0, TouchPhase::Ended, {640, 200}, {0, 0}}},
        {},
    };
    for (long f = 0; f < static_cast<long>(frames.size()); ++f) {
        Frame(f);
        ExpectTouches(f, frames[static_cast<size_t>(f)]);
        // The first finger also drives the left mouse button, whose edges must show on the begin
        // and end frames and on no other.
        EXPECT_EQ(Input::GetMouseButtonDown(0), f == 2) << f;
        EXPECT_EQ(Input::GetMouseButtonUp(0), f == 7) << f;
    }
    // The mouse stays where the finger left it, even though the touch itself has gone.
    EXPECT_EQ(Input::MousePosition(), glm::vec2(640, 200));
}

TEST_F(ScriptedInputTest, PinchExpandsIntoTwoFingersAroundTheCentre) {
    ScriptedInput::Parse(
        R"({"events":[{"frame":0,"pinch":{"center":[640,360],"from":100,"to":300,"frames":2}}]})",
        "pinch.json");
    // The fingers lie on a horizontal line, half the distance to each side of the centre: 640 - 50
    // = 590 and 640 + 50 = 690. Growing from 100 to 300 in 2 frames adds 100 per frame, so each
    // finger moves 50 outwards.
    const std::vector<std::vector<Seen>> frames = {
        {{0, TouchPhase::Began, {590, 360}, {0, 0}}, {1, TouchPhase::Began, {690, 360}, {0, 0}}},
        {{0, TouchPhase::Moved, {540, 360}, {-50, 0}}, {1, TouchPhase::Moved, {740, 360}, {50, 0}}},
        {{0, TouchPhase::Moved, {490, 360}, {-50, 0}}, {1, TouchPhase::Moved, {790, 360}, {50, 0}}},
        {{0, TouchPhase::Ended, {490, 360}, {0, 0}}, {1, TouchPhase::Ended, {790, 360}, {0, 0}}},
        {},
    };
    for (long f = 0; f < static_cast<long>(frames.size()); ++f) {
        Frame(f);
        ExpectTouches(f, frames[static_cast<size_t>(f)]);
        if (f == 1) {
            // What a pinch reader computes: distance now minus distance one frame earlier.
            const Touch& a = Input::GetTouch(0);
            const Touch& b = Input::GetTouch(1);
            float now = std::fabs(b.Position.x - a.Position.x);
            // Position minus delta is where a finger was one frame ago. On frame 1 that gives 740
            // - 540 = 200 now and 690 - 590 = 100 before.
            float before = std::fabs((b.Position - b.DeltaPosition).x - (a.Position - a.DeltaPosition).x);
            EXPECT_EQ(now - before, 100.0f);
        }
    }
}

TEST_F(ScriptedInputTest, SimpleEventsReachTheirTargets) {
    ScriptedInput::Parse(R"({"comment":"all kinds","events":[
        {"frame":0,"tap":[10,20]},
        {"frame":0,"key":"Escape"},
        {"frame":1,"wheel":0.1},
        {"frame":1,"text":"Par"},
        {"frame":1,"gyro":[0.1,0.2,0.3,0.9]},
        {"frame":2,"click":"NormalButton"},
        {"frame":2,"click":"Yes"},
        {"frame":2,"network":"none"},
        {"frame":3,"gps":[48.85,2.35]},
        {"frame":3,"location":"off"},
        {"frame":4,"mouse":"down","pos":[5,6],"button":1},
        {"frame":5,"mouse":"move","pos":[7,8]},
        {"frame":5,"mouse":"up","pos":[9,9],"button":1}
    ]})",
                         "all.json");
    // A tap and a key press each take one entry in the script but span two frames: down here, up
    // on frame 1.
    Frame(0);
    EXPECT_EQ(Input::TouchCount(), 1);
    EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
    Frame(1);
    EXPECT_EQ(Input::GetTouch(0).Phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetKeyUp(Key::Escape));
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.1f);
    EXPECT_EQ(Input::InputString(), "Par");
    Gyro::SetEnabled(true);
    // The script lists x, y, z, w, while the quaternion constructor takes w first, so 0.9 moves to
    // the front.
    EXPECT_EQ(Gyro::Attitude(), glm::quat(0.9f, 0.1f, 0.2f, 0.3f));
    Gyro::SetEnabled(false);
    std::vector<ScriptedClick> clicks;
    // Frames 0 and 1 hold no clicks, so the queue must still be empty although the whole script is
    // already parsed.
    ScriptedInput::TakePendingClicks(clicks);
    EXPECT_TRUE(clicks.empty());
    Frame(2);
    // The 0.1 scrolled on frame 1 must not linger into this frame.
    EXPECT_EQ(Input::MouseScrollWheel(), 0.0f);
    ScriptedInput::TakePendingClicks(clicks);
    // Both clicks of the frame are kept, in script order. The assert protects the indexing below.
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].Path, "NormalButton");
    EXPECT_EQ(clicks[1].Path, "Yes");
    EXPECT_NE(clicks[1].Where.find("(frame 2)"), std::string::npos) << clicks[1].Where;
    // Taking empties the queue. The vector still holds two clicks when passed in, so this also
    // requires the call to replace its contents, not append to them.
    ScriptedInput::TakePendingClicks(clicks);
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(Reachability::Current(), NetworkReachability::NotReachable);
    Frame(3);
    EXPECT_FALSE(LocationService::IsEnabledByUser());
    Frame(4);
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    Frame(5);
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    // Frame 5 moves to (7, 8) and then releases at (9, 9). Events of one frame apply in script
    // order, so the release position remains.
    EXPECT_EQ(Input::MousePosition(), glm::vec2(9, 9));
}

TEST_F(ScriptedInputTest, GpsFixFromScriptFeedsTheLocationService) {
    // The optional third number is the altitude. The service is started on frame 0, before the
    // script supplies the fix, so the fix has to reach a service that is already waiting.
    ScriptedInput::Parse(R"({"events":[{"frame":1,"gps":[48.85,2.35,35]}]})", "gps.json");
    Frame(0);
    LocationService::Start();
    LocationService::Tick(0.3f);
    Frame(1);
    LocationService::Tick(0.3f);
    EXPECT_EQ(LocationService::Status(), LocationServiceStatus::Running);
    EXPECT_FLOAT_EQ(LocationService::LastData().Latitude, 48.85f);
    EXPECT_FLOAT_EQ(LocationService::LastData().Longitude, 2.35f);
    EXPECT_FLOAT_EQ(LocationService::LastData().Altitude, 35.0f);
}

TEST_F(ScriptedInputTest, PositionsScaleFromTheScriptScreenToTheActualOne) {
    // Scale is 1920 / 1280 = 1.5 across and 1080 / 720 = 1.5 up, which takes (640, 360) to (960,
    // 540).
    Screen::SetSize(1920, 1080);
    ScriptedInput::Parse(
        R"({"screen":[1280,720],"events":[{"frame":0,"touch":"begin","id":2,"pos":[640,360]}]})",
        "scaled.json");
    Frame(0);
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).Position, glm::vec2(960, 540));
}

TEST_F(ScriptedInputTest, ApplyCatchesUpOnSkippedFramesAndNeverRepeats) {
    // The later event is listed first on purpose. Jumping straight to frame 5 must deliver both,
    // 0.25 + 0.5 = 0.75, and playing frame 5 again must deliver neither.
    ScriptedInput::Parse(R"({"events":[{"frame":3,"wheel":0.5},{"frame":1,"wheel":0.25}]})", "skip.json");
    Frame(5);
    EXPECT_FLOAT_EQ(Input::MouseScrollWheel(), 0.75f);
    Frame(5);
    EXPECT_EQ(Input::MouseScrollWheel(), 0.0f);
}

TEST_F(ScriptedInputTest, BadScriptsNameTheFileEventAndProblem) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Each message is a fragment that must occur in the error text. The last cases are well formed
    // one by one and fail only as a sequence: a tap on frame 1 lifts on frame 2, so a second tap
    // of the same finger cannot begin there.
    const Case cases[] = {
        {"{\"events\":[", "bad.json: not valid JSON"},
        {R"({"events":[{"frame":1,"wheel":3e640}]})", "bad.json: not valid JSON"},
        {"[]", "bad.json: the top level must be an object"},
        {R"({"evnts":[]})", "unknown top-level field \"evnts\""},
        {R"({"screen":[0,720],"events":[]})", "\"screen\" must be [width, height]"},
        {R"({})", "\"events\" must be an array"},
        {R"({"events":[{"wheel":1}]})", "bad.json: events[0]: missing \"frame\""},
        {R"({"events":[{"frame":-1,"wheel":1}]})", "events[0]: \"frame\" must be a whole number"},
        {R"({"events":[{"frame":1.5,"wheel":1}]})", "events[0]: \"frame\" must be a whole number"},
        {R"({"events":[{"frame":1,"wheel":1},{"frame":2}]})", "events[1] (frame 2): names no event kind"},
        {R"({"events":[{"frame":1,"wheel":1,"key":"G"}]})", "events[0] (frame 1): has both"},
        {R"({"events":[{"frame":1,"wheel":"up"}]})", "\"wheel\" must be a number"},
        {R"({"events":[{"frame":1,"key":"Esc"}]})", "\"key\" must be a key name"},
        {R"({"events":[{"frame":1,"tap":[1]}]})", "\"tap\" must be [x, y]"},
        {R"({"events":[{"frame":1,"tap":[1,2],"pos":[1,2]}]})", "unknown field \"pos\""},
        {R"({"events":[{"frame":1,"touch":"press","pos":[1,2]}]})", "\"touch\" must be \"begin\""},
        {R"({"events":[{"frame":1,"touch":"begin"}]})", "missing \"pos\""},
        {R"({"events":[{"frame":1,"drag":{"from":[0,0],"to":[1,1],"frames":0}}]})", "\"frames\" must be"},
        {R"({"events":[{"frame":1,"drag":{"from":[0,0],"to":[1,1],"frames":2,"speed":1}}]})",
         "unknown field \"speed\" in \"drag\""},
        {R"({"events":[{"frame":1,"pinch":{"center":[0,0],"from":-5,"to":1,"frames":2}}]})",
         "pinch distances must not be negative"},
        {R"({"events":[{"frame":1,"pinch":{"ids":[1,1],"center":[0,0],"from":5,"to":1,"frames":2}}]})",
         "different ids"},
        {R"({"events":[{"frame":1,"gyro":[0,0,1]}]})", "\"gyro\" must be [x, y, z, w]"},
        {R"({"events":[{"frame":1,"gps":[95,0]}]})", "latitude must lie in [-90, 90]"},
        {R"({"events":[{"frame":1,"network":"lan"}]})", "\"network\" must be \"wifi\""},
        {R"({"events":[{"frame":1,"location":true}]})", "\"location\" must be"},
        {R"({"events":[{"frame":1,"click":""}]})", "\"click\" must be the name"},
        {R"({"events":[{"frame":1,"mouse":"down","pos":[0,0],"button":3}]})", "\"button\" must be 0, 1 or 2"},
        {R"({"events":[{"frame":1,"touch":"move","pos":[1,2]}]})",
         "events[0] (frame 1): touch 0 moves but is not down"},
        {R"({"events":[{"frame":1,"tap":[1,2]},{"frame":1,"drag":{"from":[0,0],"to":[1,1],"frames":2}}]})",
         "events[1] (frame 1): touch 0 begins while already down (since events[0])"},
        {R"({"events":[{"frame":1,"tap":[1,2]},{"frame":2,"tap":[1,2]}]})", "begins in the frame it ended"},
    };
    for (const Case& c : cases) {
        try {
            ScriptedInput::Parse(c.json, "bad.json");
            // ADD_FAILURE records the problem and lets the loop go on, so one wrongly accepted
            // script does not hide the cases after it.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const ScriptedInputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << "message: " << e.what() << "\nexpected: " << c.message;
            // Searching backwards from position 0 can match only at the start, so this demands
            // that the message begins with the file name.
            EXPECT_EQ(std::string(e.what()).rfind("bad.json", 0), 0u) << e.what();
        }
        // A refused script must leave nothing loaded, not even the events that were read before
        // the faulty one.
        EXPECT_FALSE(ScriptedInput::IsLoaded()) << c.json;
    }
}

TEST_F(ScriptedInputTest, MissingFileIsAStorageError) {
    try {
        // A file that cannot be read is reported as a StorageError, unlike bad contents, which
        // give a ScriptedInputError. The message has to carry both the path and the system's
        // reason.
        ScriptedInput::Load("/nonexistent/dir/input.json");
        FAIL() << "loaded a missing file";
    } catch (const StorageError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/dir/input.json"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos);
    }
}
