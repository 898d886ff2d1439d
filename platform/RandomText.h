// Text nobody can guess: names of objects that another user must not be
// able to make before we do.
#pragma once

#include <cstddef>
#include <string>

// `bytes` bytes from the system's random source as lower-case hexadecimal
// (twice as many characters); empty when the source gave nothing.
std::string RandomHexText(size_t bytes);
