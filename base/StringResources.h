// The program's string resources: texts by numeric id, in the interface
// language, as a Windows program loads them from its own module.
//
// The texts live in StringResources.def (English and Russian); the language
// is process-wide and follows the interface language (SetProgramLocale sets
// it). The string table (CAppStringTable) records and translates these texts
// by key; the few callers that want the resource itself (column titles)
// read it here directly.
#pragma once

#include "base/Types.h"

#include <cstdint>

// Primary language ids of the two built-in resource tables.
constexpr uint32_t kLangEnglish = 0x09;
constexpr uint32_t kLangRussian = 0x19;

// Chooses the table by primary language id (the low 10 bits of an LCID):
// Russian for kLangRussian, English for every other language.
void SetStringResourceLanguage(uint32_t primaryLanguage);
uint32_t GetStringResourceLanguage();

// The text of string id in the current language; false (and an empty text)
// when no string has that id.
bool LoadStringResource(uint32_t id, WString& text);
WString LoadStringResource(uint32_t id);

// One built-in string, as the resource file lists it.
struct StringResourceEntry
{
    uint32_t id;
    const char16_t* key;
    const char16_t* english;
    const char16_t* russian;
};
// Every built-in string in id order.
const StringResourceEntry* GetStringResources(size_t& count);
