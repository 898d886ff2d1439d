#include "app/core/ProgramOptions.h"

bool CProgramOptions::LoadIniFile(const WString& path)
{
    ApplyDefaults();
    (void)path;
    return false;
}

bool CProgramOptions::SaveIniFile(const WString& path)
{
    (void)path;
    return false;
}
