#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/routine.h"

namespace platform {

class Behaviour;

// The engine's running routines and the two points of the frame where they are resumed. Entries are kept in
// start order in one reused vector; finished ones are compacted away after each pass.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    RoutineHandle Start(Behaviour& owner, Routine routine);
    void Stop(RoutineHandle routine);
    void StopAll(Behaviour& owner);
    bool IsRunning(RoutineHandle routine) const;
    std::size_t Count() const;

    // After the updates: NextFrame, WaitSeconds, WaitUntil and operation waits begun on an earlier frame.
    void ResumeAfterUpdate();
    // End of frame: EndOfFrame waits begun before this pass.
    void ResumeEndOfFrame();

private:
    struct Entry {
        Routine::Handle root;
        Behaviour* owner = nullptr;
        std::uint64_t id = 0;
        bool running = false;
        bool stopRequested = false;
    };
    enum class Phase { AfterUpdate, EndOfFrame };

    void Pass(Phase phase);
    bool Ready(const Routine::promise_type& leaf, Phase phase, std::uint64_t pass);
    // Resumes entry `index` (its innermost routine) and ends it if it finished, threw or was stopped
    // meanwhile.
    void Resume(std::size_t index);
    void End(std::size_t index);
    void Compact();

    std::vector<Entry> entries;
    std::uint64_t nextId = 1;
    int runningDepth = 0;
    bool needsCompact = false;
};

}  // namespace platform
