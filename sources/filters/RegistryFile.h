// The filter registry file: text in the registry-export syntax that declares
// the text-filter plug-ins under the keys the system's class registry uses,
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Classes\.ext\PersistentHandler]
//   @="{...}"
//
// Only the default values ("@=") of keys below
// HKEY_LOCAL_MACHINE\SOFTWARE\Classes are kept. Key names match ignoring
// case, as in the registry; a key written more than once keeps its last
// value, and a section implies all the keys above it. Lines that are not a
// section or a default value are ignored, so no text is ever refused: a key
// that does not give a usable value is simply not there.
#pragma once

#include "base/Types.h"

#include <map>
#include <string_view>
#include <vector>

class RegistryFile
{
public:
    // Reads UTF-16LE text with its byte-order mark (the registry editor's
    // own export), else UTF-8 (bytes that are not UTF-8 round-trip).
    void Parse(std::string_view bytes);

    // Reads the file when it is trusted (TrustedRegistryFile); false, with
    // nothing read, when it is missing, refused or larger than the limit.
    bool Load(const WString& path);

    // Whether the key (relative to the classes key, '\'-separated) exists.
    bool HasKey(const WString& key) const;
    // The key's default value when it is a string (REG_SZ), else null.
    const WString* GetDefault(const WString& key) const;
    // The names of the classes key's own subkeys, in the case first written,
    // in name order.
    std::vector<WString> GetSubKeys() const;

private:
    struct Key
    {
        bool hasString = false;
        WString value;
    };
    void ParseText(WStringView text);
    void AddKey(const WString& path);

    // Folded path -> key.
    std::map<WString, Key> m_keys;
    // Folded name of each subkey of the classes key -> the name as written.
    std::map<WString, WString> m_subKeys;
};

// The largest registry file read.
constexpr uint64_t kMaxRegistryFileSize = 16u << 20;
