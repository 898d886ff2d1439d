// A folder listed the way a file panel lists it: a folder-display job run
// through a job registry of its own, with the spider start-up registers.
#pragma once

#include "base/Types.h"

#include <memory>
#include <string>
#include <vector>

class CDataDisplay4Shell;
class ResultStructure;

// The listing of the paths (all levels when recursive); null when the job
// failed. seconds: how long the job took.
std::unique_ptr<ResultStructure> ListThroughJob(const std::vector<WString>& paths, bool recursive,
                                                double& seconds);

// The listing of one folder given on the command line (all levels when
// recursive) bound to the model as a panel binds it; false, after a word on
// standard error, when there is none.
bool ListIntoModel(const std::string& folder, bool recursive, std::unique_ptr<ResultStructure>& result,
                   CDataDisplay4Shell& model, double& seconds);

// The names of the model's shown rows after the parent row, one a line on
// standard output.
void PrintShownNames(CDataDisplay4Shell& model);
