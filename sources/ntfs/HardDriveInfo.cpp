/*
 * Returns one function-local static object, constructed on the first call.
 */
#include "sources/ntfs/HardDriveInfo.h"

HardDriveInfo& HardDriveInfo::getInstance()
{
    static HardDriveInfo instance;
    return instance;
}
