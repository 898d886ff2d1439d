/*
 * Answers the shell's folder numbers with the user's configuration or desktop path, converted from
 * UTF-8 to wide text; the free function goes through the one shared instance.
 */
#include "base/Shell32.h"

#include "platform/SystemFolders.h"
#include "platform/Utf8.h"

CShell32& CShell32::GetInstance()
{
    static CShell32 instance;
    return instance;
}

WString CShell32::SpecialFolderPath(int csidl) const
{
    switch (csidl)
    {
    case CSIDL_APPDATA:
        return Utf8ToWide(GetUserConfigFolder());
    case CSIDL_DESKTOPDIRECTORY:
        return Utf8ToWide(GetUserDesktopFolder());
    default:
        return WString();
    }
}

WString GetSpecialFolderPath(int csidl)
{
    return CShell32::GetInstance().SpecialFolderPath(csidl);
}
