/*
 * Both functions answer with constants and make no system call.
 */
#include "platform/DialUp.h"

namespace
{
constexpr int kErrorCallNotImplemented = 120;
}

bool ConnectToInternet()
{
    return true;
}

bool HangUpAutoDial(int& error)
{
    error = kErrorCallNotImplemented;
    return false;
}
