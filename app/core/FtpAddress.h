// One entry of the settings' list of FTP addresses entered before. Only the
// address is stored; the user name, password and mode live for the run.
#pragma once

#include "platform/WinTypes.h"

struct FtpAddress
{
    WString m_strAddress = u"ftp://";
    WString m_strUser;
    WString m_strPassword;
    bool m_bActiveMode = false;
};
