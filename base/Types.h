// The basic types of the base library: UTF-16 strings and the Windows data
// shapes kept in records and files.
#pragma once

#include "platform/WinTypes.h"
