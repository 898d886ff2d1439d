/*
 * Draws random bytes from the kernel and spells each as two hexadecimal digits.
 */
#include "platform/RandomText.h"

#include <cerrno>
#include <sys/random.h>
#include <vector>

std::string RandomHexText(size_t bytes)
{
    std::vector<unsigned char> random(bytes);
    // getrandom may return fewer bytes than asked, so the loop continues from got.
    for (size_t got = 0; got < bytes;)
    {
        const ssize_t n = ::getrandom(random.data() + got, bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::string();
        got += size_t(n);
    }
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes * 2);
    for (const unsigned char b : random)
    {
        // High half first: 0xA7 becomes "a7".
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 0xF]);
    }
    return text;
}
