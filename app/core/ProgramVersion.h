// The program's version and the commit it was built from, as About and
// "varkel --version" show them.
#pragma once

#include <string>

// "1.0.0".
const char* GetProgramVersion();
// The short commit id, "-modified" after it when the sources differed from
// it; "unknown" when they came from outside a git checkout.
const char* GetBuildCommit();
// "Varkel 1.0.0 (commit 0123abcd4567)".
std::string GetVersionLine();
