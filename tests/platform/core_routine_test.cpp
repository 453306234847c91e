/*
 * Checks the coroutines that behaviours run as routines: when each kind of wait resumes, and what
 * ends a routine. StartRoutine runs the body at once up to its first real wait, and from then on
 * the engine's frames resume it. Next-frame, condition and operation waits continue between a
 * frame's updates and its late updates; end-of-frame waits continue after rendering. A routine
 * ends by finishing, throwing or being stopped, or when its object is deactivated or destroyed,
 * and the tests watch this through counters, journals and a guard living in the coroutine frame.
 */
#include "platform/core/routine.h"

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using core_test::ErrorCapture;
using platform::AsyncOperation;
using platform::EndOfFrame;
using platform::Engine;
using platform::NextFrame;
using platform::Routine;
using platform::RoutineHandle;
using platform::SceneObject;
using platform::Time;
using platform::WaitSeconds;
using platform::WaitUntil;
using Journal = std::vector<std::string>;

namespace {

// Tags an entry with the current frame number, so a journal shows both the frame and the order
// within it.
std::string At(const char* what) {
    return std::string(what) + "@" + std::to_string(Time::FrameCount());
}

// Runs whatever routine the test hands it; journals its updates so routines can be placed within the frame.
class Host : public platform::Behaviour {
public:
    explicit Host(Journal& into) : journal(&into) {}
    void OnUpdate() override { journal->push_back(At("update")); }
    void OnLateUpdate() override { journal->push_back(At("late")); }
    Journal* journal;
};

// Sets *flag when the coroutine frame holding it is destroyed.
struct FrameGuard {
    bool* flag;
    ~FrameGuard() { *flag = true; }
};

// The second parameter is a reference, so the result is written straight into the test's variable,
// which must still exist when the wait ends.
Routine WaitThenMark(double seconds, std::int64_t& resumedFrame) {
    co_await WaitSeconds{seconds};
    resumedFrame = Time::FrameCount();
}

}  // namespace

struct WaitCase {
    double step;
    double seconds;
    std::int64_t framesLater;
    // Lets the test framework print a readable case when one fails.
    friend std::ostream& operator<<(std::ostream& out, const WaitCase& c) {
        return out << c.seconds << " s at step " << c.step;
    }
};

class CoreRoutineWaitSeconds : public testing::TestWithParam<WaitCase> {};

// Rule: a wait begun at time t resumes on the first later frame whose time >= t + seconds.
TEST_P(CoreRoutineWaitSeconds, ResumesOnTheFirstFrameAtOrPastTheDeadline) {
    const WaitCase c = GetParam();
    Journal journal;
    Engine engine;
    engine.SetFixedDeltaTime(c.step);
    auto& host = engine.CreateObject("h").AddComponent<Host>(journal);
    engine.RunFrame();
    // -1 stands for "not resumed yet", since a frame count is never negative.
    std::int64_t resumed = -1;
    std::int64_t started = Time::FrameCount();
    host.StartRoutine(WaitThenMark(c.seconds, resumed));
    // Five spare frames let a late resume show up as a wrong frame number instead of as no resume
    // at all.
    engine.RunFrames(static_cast<int>(c.framesLater) + 5);
    // At a step of 1/30 s, a wait of 0.05 s takes two frames: one frame later only about 0.033 s
    // have passed, two frames later about 0.067 s. Waits of zero or negative length still take one
    // frame, because resuming needs a later frame.
    EXPECT_EQ(resumed - started, c.framesLater);
}

// The 0.5 s at 60 fps, 1 s at 30 fps and 0.1 s at 50 fps cases land a last-bit rounding error short of the
// deadline; they must still resume after exactly the nominal number of frames.
INSTANTIATE_TEST_SUITE_P(FixedSteps, CoreRoutineWaitSeconds,
                         testing::Values(WaitCase{1.0 / 60.0, 1.0, 60}, WaitCase{1.0 / 60.0, 5.0, 300},
                                         WaitCase{1.0 / 60.0, 0.5, 30}, WaitCase{1.0 / 30.0, 1.0, 30},
                                         WaitCase{0.02, 0.1, 5}, WaitCase{0.1, 0.3, 3},
                                         WaitCase{1.0 / 30.0, 0.05, 2}, WaitCase{0.02, 0.0, 1},
                                         WaitCase{0.02, -1.0, 1}));

TEST(CoreRoutine, OneSecondAt60FpsFromStartResumesOnFrame61) {
    Journal journal;
    Engine engine;
    engine.SetFixedDeltaTime(1.0 / 60.0);
    std::int64_t resumed = -1;
    struct Starter : platform::Behaviour {
        std::int64_t* resumed;
        explicit Starter(std::int64_t& into) : resumed(&into) {}
        // Starts run in frame 1, so sixty steps of 1/60 s end in frame 61. The test therefore
        // still expects -1 after sixty frames.
        void OnStart() override { StartRoutine(WaitThenMark(1.0, *resumed)); }
    };
    engine.CreateObject("s").AddComponent<Starter>(resumed);
    engine.RunFrames(60);
    EXPECT_EQ(resumed, -1);
    engine.RunFrame();
    EXPECT_EQ(resumed, 61);
}

TEST(CoreRoutine, WaitsResumeAtTheirPlacesInTheFrame) {
    Journal journal;
    Engine engine;
    auto& host = engine.CreateObject("h").AddComponent<Host>(journal);
    engine.SetRenderHook([&](Engine&) { journal.push_back(At("render")); });
    engine.RunFrame();
    journal.clear();

    // The journal is passed as a parameter, not captured: parameters are kept in the coroutine
    // frame, while captures stay in the lambda object, which the routine may outlive.
    auto routine = [](Journal& j) -> Routine {
        j.push_back(At("begin"));
        co_await EndOfFrame{};
        j.push_back(At("eof"));
        co_await EndOfFrame{};  // begun during the end-of-frame pass: the next frame's end
        j.push_back(At("eof"));
        co_await NextFrame{};
        j.push_back(At("next"));
    };
    host.StartRoutine(routine(journal));
    engine.RunFrames(3);
    // "begin@1" precedes every entry of frame 2 because the body starts inside StartRoutine. The
    // last wait begins at the end of frame 3 and resumes in frame 4, after that frame's update.
    EXPECT_EQ(journal, (Journal{"begin@1", "update@2", "late@2", "render@2", "eof@2", "update@3", "late@3",
                                "render@3", "eof@3", "update@4", "next@4", "late@4", "render@4"}));
}

namespace {

// An operation that the test completes by hand, between frames.
class FlagOperation : public AsyncOperation {
public:
    bool IsDone() const override { return done; }
    bool done = false;
};

}  // namespace

TEST(CoreRoutine, ConditionAndOperationWaitsGoOnAtOnceWhenAlreadyTrue) {
    Journal journal;
    Engine engine;
    auto& host = engine.CreateObject("h").AddComponent<Host>(journal);
    FlagOperation operation;
    bool flag = false;
    auto routine = [](Journal& j, FlagOperation& op, bool& f) -> Routine {
        // The condition already holds, so the routine does not suspend and "ready@1" is written
        // before StartRoutine returns.
        co_await WaitUntil{[] { return true; }};
        j.push_back(At("ready"));
        co_await WaitUntil{[&f] { return f; }};
        j.push_back(At("flag"));
        co_await op;
        j.push_back(At("op"));
    };
    engine.RunFrame();
    journal.clear();
    host.StartRoutine(routine(journal, operation, flag));
    engine.RunFrame();
    // Set between frames 2 and 3, so the condition is first seen true in frame 3, after the
    // update. In the same way the operation finished after frame 4 is noticed in frame 5.
    flag = true;
    engine.RunFrame();
    engine.RunFrame();
    operation.done = true;
    engine.RunFrame();
    EXPECT_EQ(journal, (Journal{"ready@1", "update@2", "late@2", "update@3", "flag@3", "late@3", "update@4",
                                "late@4", "update@5", "op@5", "late@5"}));
}

namespace {

// Endless by design: the count is one for the start plus one for each resume. As the loop never
// ends by itself, the guard fires only when the suspended coroutine is destroyed from outside.
Routine Counter(int& count, bool& frameDestroyed) {
    FrameGuard guard{&frameDestroyed};
    for (;;) {
        ++count;
        co_await NextFrame{};
    }
}

}  // namespace

TEST(CoreRoutine, EndsWhenItsObjectIsDeactivatedButNotWhenTheBehaviourIsDisabled) {
    Journal journal;
    Engine engine;
    SceneObject& object = engine.CreateObject("h");
    auto& host = object.AddComponent<Host>(journal);
    int count = 0;
    bool destroyed = false;
    RoutineHandle handle = host.StartRoutine(Counter(count, destroyed));
    engine.RunFrames(2);
    // One pass when started and one in each of the two frames.
    EXPECT_EQ(count, 3);

    // Disabling the behaviour leaves its routines running, so two more frames bring the count from
    // 3 to 5.
    host.SetEnabled(false);
    engine.RunFrames(2);
    EXPECT_EQ(count, 5);
    EXPECT_TRUE(host.IsRoutineRunning(handle));

    object.SetActive(false);
    // Already true when SetActive returns, without another frame: deactivation destroys the
    // coroutine on the spot.
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(host.IsRoutineRunning(handle));
    object.SetActive(true);
    host.SetEnabled(true);
    engine.RunFrames(2);
    // Activating the object again does not bring the ended routine back.
    EXPECT_EQ(count, 5);
    EXPECT_EQ(engine.Routines().Count(), 0u);
}

TEST(CoreRoutine, EndsWhenItsBehaviourIsDestroyed) {
    Journal journal;
    Engine engine;
    SceneObject& object = engine.CreateObject("h");
    int count = 0;
    bool destroyed = false;
    object.AddComponent<Host>(journal).StartRoutine(Counter(count, destroyed));
    platform::Destroy(&object);
    engine.RunFrame();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(count, 2);  // began, then resumed once in the frame it was destroyed in
    EXPECT_EQ(engine.Routines().Count(), 0u);
}

TEST(CoreRoutine, CannotStartOnAnInactiveObject) {
    ErrorCapture capture;
    Journal journal;
    Engine engine;
    SceneObject& object = engine.CreateObject("h");
    auto& host = object.AddComponent<Host>(journal);
    object.SetActive(false);
    int count = 0;
    bool destroyed = false;
    // The handle tests false when nothing was started. Calling Counter only creates a suspended
    // coroutine, whose body would first run in StartRoutine, so the count stays 0.
    EXPECT_FALSE(host.StartRoutine(Counter(count, destroyed)));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(capture.Errors.size(), 1u);
    EXPECT_EQ(engine.Routines().Count(), 0u);
}

TEST(CoreRoutine, StoppingItselfOrDeactivatingItsObjectFromInsideIsSafe) {
    Journal journal;
    Engine engine;
    SceneObject& object = engine.CreateObject("h");
    auto& host = object.AddComponent<Host>(journal);
    bool firstDestroyed = false;
    bool secondDestroyed = false;
    auto selfStop = [](platform::Behaviour& owner, bool& flag) -> Routine {
        FrameGuard guard{&flag};
        co_await NextFrame{};
        // The coroutine stops itself while its body is running, so the body still goes on to the
        // next co_await. That suspension must be the last: the failure after it is not to be
        // reached.
        owner.StopAllRoutines();
        co_await NextFrame{};
        ADD_FAILURE() << "resumed after StopAllRoutines";
    };
    auto deactivate = [](SceneObject& target, bool& flag) -> Routine {
        FrameGuard guard{&flag};
        // Runs within StartRoutine, before the call has returned a handle, so the engine has to
        // deal with a routine that ends while it is being started.
        target.SetActive(false);
        co_await NextFrame{};
        ADD_FAILURE() << "resumed after its object was deactivated";
    };
    host.StartRoutine(selfStop(host, firstDestroyed));
    engine.RunFrames(2);
    EXPECT_TRUE(firstDestroyed);
    host.StartRoutine(deactivate(object, secondDestroyed));
    // No frame has run since the start, so the coroutine must already be gone when StartRoutine
    // returns.
    EXPECT_TRUE(secondDestroyed);
    object.SetActive(true);
    // With the object active again, these frames would resume the routine if any trace of it were
    // left.
    engine.RunFrames(2);
}

namespace {

Routine Child(Journal& j, bool fail) {
    co_await NextFrame{};
    co_await NextFrame{};
    if (fail) {
        throw std::runtime_error("child failed");
    }
    j.push_back(At("child done"));
}

Routine Parent(Journal& j) {
    // The child starts immediately, and the parent continues in the frame in which the child ends:
    // begun at frame 0, two waits lead to frame 2 for both journal entries.
    co_await Child(j, false);
    j.push_back(At("parent after child"));
    try {
        co_await Child(j, true);
    } catch (const std::runtime_error& e) {
        j.push_back(std::string("caught ") + e.what());
    }
    // C++ allows no co_await inside a catch block, so the wait stands after it. The exception that
    // follows is caught by no routine and reaches the engine.
    co_await NextFrame{};
    throw std::runtime_error("parent failed");
}

}  // namespace

TEST(CoreRoutine, NestedRoutinesRunToTheirEndAndPassExceptionsUp) {
    ErrorCapture capture;
    Journal journal;
    Journal other;
    Engine engine;
    auto& host = engine.CreateObject("h").AddComponent<Host>(other);
    int count = 0;
    bool destroyed = false;
    host.StartRoutine(Parent(journal));
    host.StartRoutine(Counter(count, destroyed));
    engine.RunFrames(8);
    EXPECT_EQ(journal, (Journal{"child done@2", "parent after child@2", "caught child failed"}));
    // The child's failure is missing here because the parent caught it; only an exception that
    // leaves the outermost routine is logged.
    EXPECT_EQ(capture.Errors, (Journal{"parent failed"}));
    // The failing routine ended alone.
    EXPECT_EQ(count, 9);
    EXPECT_EQ(engine.Routines().Count(), 1u);
}

TEST(CoreRoutine, ThrowingConditionEndsTheRoutineAndIsLogged) {
    ErrorCapture capture;
    Journal journal;
    Engine engine;
    auto& host = engine.CreateObject("h").AddComponent<Host>(journal);
    int calls = 0;
    auto routine = [](int& n) -> Routine {
        // The condition is tested once when the wait begins and then once a frame: call 1 at the
        // start, call 2 in frame 1, call 3 in frame 2, where it throws. The remaining three frames
        // must not call it again.
        co_await WaitUntil{[&n] {
            if (++n == 3) {
                throw std::runtime_error("condition failed");
            }
            return false;
        }};
    };
    host.StartRoutine(routine(calls));
    engine.RunFrames(5);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(capture.Errors, (Journal{"condition failed"}));
    EXPECT_EQ(engine.Routines().Count(), 0u);
}
