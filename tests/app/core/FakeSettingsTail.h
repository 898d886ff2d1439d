// A tail hook for settings file tests: remembers the text a load handed it
// and gives back a fixed text to save.
#pragma once

#include "app/core/SettingsFile.h"

class FakeSettingsTail : public ISettingsFileTail
{
public:
    explicit FakeSettingsTail(WString text = WString()) : saved(std::move(text)) {}
    void LoadTail(WStringView text) override { loaded = WString(text); }
    WString SaveTail() override { return saved; }
    WString loaded;
    WString saved;
};
