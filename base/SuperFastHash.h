// Paul Hsieh's SuperFastHash over a byte buffer; the string tables and the
// term dictionary bucket their keys by it, so its values are part of files.
#pragma once

#include <cstddef>
#include <cstdint>

// A null buffer gives 0.
uint32_t SuperFastHash(const void* data, size_t length);
