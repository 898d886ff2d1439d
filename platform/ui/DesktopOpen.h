// Opening a file or an address with the program the desktop names for it.
//
// Qt's opener only starts xdg-open and answers success; xdg-open finds out
// afterwards that no program handles the type and says so by its exit status
// alone. Here xdg-open is run and watched for a moment, so a file nothing
// opens is reported as not opened and the caller can try its own fallback.
//
//   if (!OpenWithDesktop(u"/home/me/report.zzq"))
//       ... the editor program, then a message ...
#pragma once

#include "platform/WinTypes.h"

// The default time xdg-open is given to fail. One that is still running
// then is taken as having opened the file: some desktops' openers stay
// until the program they started ends.
inline constexpr int kDesktopOpenWaitMs = 2000;

// True when the file was handed to a program. Without xdg-open on $PATH,
// the toolkit's own opener (a desktop portal, say) is asked instead.
bool OpenWithDesktop(const WString& path, int waitMs = kDesktopOpenWaitMs);

// Hands an address ("https://...", "mailto:...") to the same opener as it
// is. False, with nothing started, for a text that does not begin with a
// scheme (letters, digits, '+', '-', '.' after a first letter, then ':').
bool OpenAddressWithDesktop(const WString& address, int waitMs = kDesktopOpenWaitMs);
