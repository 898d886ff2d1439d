/*
 * Returns two macro strings and joins them into one line, so each value has a single source.
 */
#include "app/core/ProgramVersion.h"

#include "BuildCommit.h"

const char* GetProgramVersion()
{
    return VARKEL_VERSION;
}

const char* GetBuildCommit()
{
    return VARKEL_BUILD_COMMIT;
}

std::string GetVersionLine()
{
    return std::string("Varkel ") + GetProgramVersion() + " (commit " + GetBuildCommit() + ")";
}
