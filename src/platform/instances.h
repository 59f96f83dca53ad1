// Instances: the other running instances of this program.
#pragma once

#include "model/ids.h"

#include <string_view>
#include <vector>

namespace vesk {

/// Main thread.
class Instances {
public:
    virtual ~Instances() = default;

    /// The running applications with this application id, this process left out.
    virtual std::vector<ProcessId> others(std::string_view applicationId) = 0;
};

} // namespace vesk
