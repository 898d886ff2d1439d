// The copy and move job's part in the search worker. The worker runs the
// walk as for any job; the job's start information supplies the sources
// and the copier (bound into the walk's parameters as "CopyDataI") and
// finishes the job after the walk. Both calls run on the worker thread.
#pragma once

#include "base/Types.h"

#include <vector>

class CopyDataI;
class ThreadInfo;

class ICopyJob
{
public:
    // Fills the start paths and the FTP files (addresses of single files,
    // which are looked up one by one instead of listed) and answers the
    // copier; null ends the job.
    virtual CopyDataI* BeginCopy(ThreadInfo& job, std::vector<WString>& sources,
                                 std::vector<WString>& ftpFiles) = 0;
    // After the walk, also after a stop or a failure.
    virtual void EndCopy(ThreadInfo& job, bool walked) = 0;

protected:
    ~ICopyJob() = default;
};
