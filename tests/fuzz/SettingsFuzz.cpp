// libFuzzer target for the settings file: the bytes are a "Varkel.ini" (as
// UTF-16 with FF FE or as 8-bit text); loading them into the settings model
// and writing the model back must go through cleanly, whatever the keys,
// indices and values hold.
#include "app/core/ProgramOptions.h"
#include "platform/ProtectData.h"
#include "platform/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
// The tail is the fuzzer's own: nothing reaches the process's profile.
class DiscardTail : public ISettingsFileTail
{
public:
    void LoadTail(WStringView) override {}
    WString SaveTail() override { return WString(); }
};

// Sealing with a key of its own, in memory: the fuzzer's files sit in a
// shared folder, where no key file should be made.
class FixedKey : public IProtectDataSource
{
public:
    bool GetKey(const WString&, bool, ProtectKey& key) override
    {
        key.fill(0x5A);
        return true;
    }
    bool GetNonce(ProtectNonce& nonce) override
    {
        nonce.fill(0xA5);
        return true;
    }
};

std::string TempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/varkel-settings-fuzz-" +
           std::to_string(::getpid()) + name;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DiscardTail tail;
    SetSettingsFileTail(&tail);
    static FixedKey key;
    SetProtectDataSource(&key);
    static const std::string in = TempPath(".in.ini");
    static const std::string out = TempPath(".out.ini");
    FILE* file = std::fopen(in.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    CProgramOptions options;
    options.LoadIniFile(Utf8ToWide(in));
    options.SaveIniFile(Utf8ToWide(out));
    std::remove(in.c_str());
    std::remove(out.c_str());
    return 0;
}
