/*
 * Drives the static location service through its states by feeding it time and a position by hand.
 * Start leads to Initializing, Tick adds up the time, and when the wait is over the service is
 * Running if it has a fix and Failed if not. The remaining tests cover what interferes with that
 * path: a late fix, the user's switch, a held initialisation and the hook called on Start.
 */
#include "platform/device/location_service.h"

#include "platform/core/log.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The service keeps its state in statics that outlive a test, so it is reset on both sides:
// before, against what earlier tests left, and after, for those that follow. Logging is silenced
// around it all, since several tests provoke failures on purpose.
class LocationServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        LocationService::Reset();
    }
    void TearDown() override {
        LocationService::Reset();
        Log::SetQuiet(false);
    }
};

}  // namespace

TEST_F(LocationServiceTest, WithADesktopFixStartInitialisesThenRuns) {
    LocationService::SetDesktopFix(48.85f, 2.35f);
    EXPECT_EQ(LocationService::Status(), LocationServiceStatus::Stopped);
    LocationService::Start();
    EXPECT_EQ(LocationService::Status(), LocationServiceStatus::Initializing);
    // Ticks add up: 0.4 s is not enough and 0.6 s is, so INITIALIZE_SECONDS has to lie between
    // them for this test to hold.
    LocationService::Tick(0.2f);
    LocationService::Tick(0.2f);
    EXPECT_EQ(LocationService::Status(), LocationServiceStatus::Initializing);
    LocationService::Tick(0.2f);
    EXPECT_EQ(LocationService::Status(), LocationServiceStatus::Running);
    LocationInfo data = LocationService::LastData();
    EXPECT_FLOAT_EQ(data.Latitude, 48.85f);
    EXPECT_FLOAT_EQ(data.Longitude, 2.35f);
    EXPECT_GT(data.HorizontalAccuracy, 0.0f);
    EXPECT_GT(data.Timestamp, 1.6e9);  // seconds since 1970, after 2020
    LocationService::Stop();
    EXPECT_EQ(LocationService::Status(), LocationServiceStatus::Stopped);
    // The last fix stays readable after Stop.
    EXPECT_FLOAT_EQ(LocationService::LastData().Latitude, 48.85f);
}

TEST_F(LocationServiceTest, WithoutAFixStartFails) {
    LocationService::Start();
    LocationService::Tick(LocationService::INITIALIZE_SECONDS);
    EXPECT_EQ(LocationService::Status(), LocationServiceStatus::Failed);
    // Without a fix the data keeps its zero value, so callers have to look at the status to tell
    // that from a real latitude of 0.
    EXPECT_EQ(LocationService::LastData().Latitude, 0.0f);
}

TEST_F(LocationServiceTest, AFixArrivingWhileInitialisingIsUsed) {
    LocationService::Start();
    LocationService::Tick(0.1f);
    LocationService::SetDesktopFix(-10.0f, 20.0f);
    // Brings the total to 0.6 s, past the wait. The fix came after Start, so it is looked up when
    // the wait ends and not when it begins.
    LocationService::Tick(0.5f);
    EXPECT_EQ(LocationService::Status(), LocationServiceStatus::Running);
    EXPECT_FLOAT_EQ(LocationService::LastData().Longitude, 20.0f);
}

TEST_F(LocationServiceTest, SwitchedOffByTheUser) {
    LocationService::SetDesktopFix(1.0f, 2.0f);
    LocationService::SetEnabledByUser(false);
    EXPECT_FALSE(LocationService::IsEnabledByUser());
    LocationService::Start();
    // No Tick is needed: with the switch off, Start fails at once. The same holds further down for
    // switching off a running service.
    EXPECT_EQ(LocationService::Status(), LocationServiceStatus::Failed);

    LocationService::SetEnabledByUser(true);
    LocationService::Start();
    LocationService::Tick(1.0f);
    EXPECT_EQ(LocationService::Status(), LocationServiceStatus::Running);
    LocationService::SetEnabledByUser(false);
    EXPECT_EQ(LocationService::Status(), LocationServiceStatus::Failed);
}

TEST_F(LocationServiceTest, StuckServiceNeverFinishesInitialising) {
    LocationService::SetDesktopFix(1.0f, 2.0f);
    LocationService::SetStuckInitializing(true);
    LocationService::Start();
    // 400 s is far beyond the normal wait, so only the hold can explain that the state does not
    // change.
    for (int i = 0; i < 400; ++i) {
        LocationService::Tick(1.0f);
    }
    EXPECT_EQ(LocationService::Status(), LocationServiceStatus::Initializing);
    LocationService::SetStuckInitializing(false);
    // Gives a full wait after the release, so the test holds whether or not the ticks during the
    // hold counted.
    LocationService::Tick(LocationService::INITIALIZE_SECONDS);
    EXPECT_EQ(LocationService::Status(), LocationServiceStatus::Running);
}

TEST_F(LocationServiceTest, TheStartHookAsksOncePerStartAndItsAnswerIsAwaited) {
    int asked = 0;
    // A host that asks the device and holds initialisation until the answer.
    LocationService::SetStartHook([&asked] {
        ++asked;
        LocationService::SetStuckInitializing(true);
    });
    LocationService::Start();
    // A second Start while the first is still initialising must not ask again.
    LocationService::Start();
    EXPECT_EQ(asked, 1);
    LocationService::Tick(5.0f);
    EXPECT_EQ(LocationService::Status(), LocationServiceStatus::Initializing);
    // The fix is set before the hold is released, so that the next Tick finds it; the other way
    // round, a Tick in between could end in Failed.
    LocationService::SetDesktopFix(59.3f, 18.1f);
    LocationService::SetStuckInitializing(false);
    LocationService::Tick(LocationService::INITIALIZE_SECONDS);
    EXPECT_EQ(LocationService::Status(), LocationServiceStatus::Running);
    EXPECT_FLOAT_EQ(LocationService::LastData().Latitude, 59.3f);
    // Off, the service fails before anything is asked.
    LocationService::Stop();
    LocationService::SetEnabledByUser(false);
    LocationService::Start();
    EXPECT_EQ(asked, 1);
}
