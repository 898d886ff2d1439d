/*
 * Builds one shared table object on the first call and returns its address from then on.
 */
#include "jobs/model/TextFilterImplementations.h"

#include "platform/ProgramDir.h"

TextFilterImplementations* GetTextFilterImplementations()
{
    static TextFilterImplementations tables(GetSettingsFolder() + u"/" + kFilterRegistryFileName);
    return &tables;
}
