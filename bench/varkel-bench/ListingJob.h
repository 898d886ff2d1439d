// A folder listed the way a file panel lists it: a folder-display job run
// through a job registry of its own, with the spider start-up registers.
#pragma once

#include "base/Types.h"

#include <memory>
#include <vector>

class ResultStructure;

// The listing of the paths (all levels when recursive); null when the job
// failed. seconds: how long the job took.
std::unique_ptr<ResultStructure> ListThroughJob(const std::vector<WString>& paths, bool recursive,
                                                double& seconds);
