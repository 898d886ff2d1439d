// The scheduling priority of the calling thread. Background work that must
// never slow down what the user is doing (indexing the lines of a large
// file while its beginning is already shown) runs at the lowest one.
#pragma once

// Gives the calling thread, and only it, the lowest priority an ordinary
// process may take (nice 19). False when the system refused.
bool SetCurrentThreadLowestPriority();
