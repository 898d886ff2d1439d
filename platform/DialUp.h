// Dial-up connections: a computer here is always online, so connecting to
// the Internet succeeds at once and there is no automatic dial-up to hang
// up.
#pragma once

// Always true: there is no dial-up to start.
bool ConnectToInternet();
// Always false with `error` = 120 (the call is not implemented).
bool HangUpAutoDial(int& error);
