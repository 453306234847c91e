/*
 * Drives coroutines for behaviours: Start runs a routine up to its first wait, and the two passes
 * then resume those whose wait is over. An entry holds the outermost routine, while the wait is
 * read from, and the resume goes to, the innermost nested one. Ending an entry only empties its
 * slot, so indexes held by calls in progress stay valid until a pass that finishes with no routine
 * running compacts the vector. A routine that is stopped while it runs is marked, and Resume
 * destroys it once control comes back.
 */
#include "platform/core/routine_scheduler.h"

#include "platform/core/behaviour.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

#include <algorithm>

namespace platform {

namespace {

// Engine time is a double product of the frame number and the step; the tolerance absorbs its last-bit error
// so that a 1 s wait at 60 fps resumes exactly 60 frames later.
constexpr double TIME_TOLERANCE = 1e-9;

void LogException(const std::exception_ptr& exception) {
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        Log::Error(e.what());
    } catch (...) {
        Log::Error("unknown exception in routine");
    }
}

// Follows the chain of nested routines down to the one that is really suspended. When that one
// finishes, its final awaiter passes control to its parent within the same resume call.
Routine::Handle Leaf(Routine::Handle root) {
    Routine::Handle at = root;
    while (at.promise().wait == Routine::Wait::Child && at.promise().child) {
        at = at.promise().child;
    }
    return at;
}

}  // namespace

// Destroying a root is enough for its nested routines too, as each child is owned by the awaiter
// in its parent's frame.
RoutineScheduler::~RoutineScheduler() {
    for (Entry& entry : entries) {
        if (entry.root) {
            entry.root.destroy();
        }
    }
}

RoutineHandle RoutineScheduler::Start(Behaviour& owner, Routine routine) {
    if (!routine.Valid()) {
        return {};
    }
    Entry entry;
    entry.root = routine.Release();
    entry.owner = &owner;
    entry.id = nextId++;
    // The entry and the owner's count are in place before the first resume, so the body can
    // already be stopped during its first stretch.
    entries.push_back(entry);
    ++owner.routineCount;
    Resume(entries.size() - 1);
    return RoutineHandle{entry.id};
}

void RoutineScheduler::Stop(RoutineHandle routine) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].id == routine.Id && entries[i].root) {
            End(i);
            return;
        }
    }
}

void RoutineScheduler::StopAll(Behaviour& owner) {
    // End lowers routineCount, so the scan stops as soon as the owner has nothing left.
    for (std::size_t i = 0; i < entries.size() && owner.routineCount > 0; ++i) {
        if (entries[i].owner == &owner && entries[i].root) {
            End(i);
        }
    }
}

bool RoutineScheduler::IsRunning(RoutineHandle routine) const {
    return std::any_of(entries.begin(), entries.end(), [&](const Entry& entry) {
        return entry.id == routine.Id && entry.root && !entry.stopRequested;
    });
}

std::size_t RoutineScheduler::Count() const {
    return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [](const Entry& entry) {
        return entry.root && !entry.stopRequested;
    }));
}

void RoutineScheduler::ResumeAfterUpdate() {
    Pass(Phase::AfterUpdate);
}

void RoutineScheduler::ResumeEndOfFrame() {
    Pass(Phase::EndOfFrame);
}

void RoutineScheduler::Pass(Phase phase) {
    Routine::BeginPass();
    std::uint64_t pass = Routine::CurrentPass();
    // Routines started during the pass have already run up to their first wait.
    std::size_t count = entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        Entry& entry = entries[i];
        if (!entry.root || entry.running || entry.stopRequested) {
            continue;
        }
        bool ready = false;
        // A WaitUntil condition is called from the scheduler here, outside the routine's body, so
        // its exception is logged and ends the routine instead of reaching the body's handlers.
        try {
            ready = Ready(Leaf(entry.root).promise(), phase, pass);
        } catch (...) {
            LogException(std::current_exception());
            End(i);
            continue;
        }
        if (ready) {
            Resume(i);
        }
    }
    if (needsCompact && runningDepth == 0) {
        Compact();
    }
}

bool RoutineScheduler::Ready(const Routine::promise_type& leaf, Phase phase, std::uint64_t pass) {
    if (phase == Phase::EndOfFrame) {
        // Compares passes, not frames: a routine resumed in pass 8 that waits for the end of frame
        // again is stamped 8, and 8 < 8 keeps it out of the running pass.
        return leaf.wait == Routine::Wait::EndOfFrame && leaf.waitPass < pass;
    }
    if (leaf.waitFrame >= Time::FrameCount()) {
        return false;
    }
    switch (leaf.wait) {
        case Routine::Wait::NextFrame:
            return true;
        case Routine::Wait::Seconds:
            return Time::Now() >= leaf.resumeTime - TIME_TOLERANCE;
        case Routine::Wait::Until:
            return leaf.condition(leaf.conditionContext);
        case Routine::Wait::Operation:
            return leaf.operation->IsDone();
        default:
            return false;
    }
}

void RoutineScheduler::Resume(std::size_t index) {
    Routine::Handle leaf = Leaf(entries[index].root);
    entries[index].running = true;
    ++runningDepth;
    // The body's exceptions land in its promise; a nested routine's are rethrown into its parent.
    leaf.resume();
    --runningDepth;
    // Looked up again by index because the body may have started routines, and that push_back can
    // move the entries.
    Entry& entry = entries[index];
    entry.running = false;
    if (entry.stopRequested) {
        End(index);
    } else if (entry.root.done()) {
        if (entry.root.promise().exception) {
            LogException(entry.root.promise().exception);
        }
        End(index);
    }
}

void RoutineScheduler::End(std::size_t index) {
    Entry& entry = entries[index];
    // Clearing the owner keeps the count right when End runs twice for one entry: once on the stop
    // request, once after the body suspends.
    if (entry.owner != nullptr) {
        --entry.owner->routineCount;
        entry.owner = nullptr;
    }
    if (entry.running) {
        // Its frame is on the call stack: destroyed once it suspends.
        entry.stopRequested = true;
        return;
    }
    // The slot is emptied before the frame is destroyed, so destructors of the body's locals that
    // call back into the scheduler no longer find this entry.
    Routine::Handle root = entry.root;
    entry.root = {};
    needsCompact = true;
    root.destroy();
}

void RoutineScheduler::Compact() {
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [](const Entry& entry) { return !entry.root; }),
        entries.end());
    needsCompact = false;
}

}  // namespace platform
