#pragma once

#include "platform/core/behaviour.h"

namespace platform {

// Makes its object follow the centre-eye orientation while the XR runtime runs and the component is
// enabled; applied after the frame's updates, so it overrides the orientation they set.
class HeadTracking : public Behaviour {
public:
    void OnLateUpdate() override;
};

}  // namespace platform
