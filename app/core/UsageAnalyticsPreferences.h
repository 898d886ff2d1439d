// Where the usage reporter keeps its persistent values (the installation id,
// the visit stamps and the visit count): entries "USAGEANALYTICS_<KEY>" of
// the settings, saved with them at shut-down.
#pragma once

#include "app/core/ProgramOptions.h"
#include "platform/WinTypes.h"

#include <cstdint>

class IApplicationPreferences
{
public:
    virtual ~IApplicationPreferences() = default;
    virtual void SetInt(const WString& key, uint32_t number) = 0;
    virtual void SetString(const WString& key, const WString& text) = 0;
    virtual WString GetString(const WString& key) = 0;
    virtual WString GetString(const WString& key, const WString& defaultText) = 0;
    virtual int32_t GetInt(const WString& key, int32_t defaultNumber) = 0;
    virtual bool Save() = 0;
    virtual bool Load() = 0;
};

class UsageAnalyticsAppPreferences : public IApplicationPreferences
{
public:
    // Over the settings of the process.
    UsageAnalyticsAppPreferences();
    // Over another map of the same form.
    explicit UsageAnalyticsAppPreferences(TextMap& values) : m_values(values) {}

    // Numbers are stored as unsigned decimal text; text that is no number
    // reads as -1.
    void SetInt(const WString& key, uint32_t number) override;
    void SetString(const WString& key, const WString& text) override;
    WString GetString(const WString& key) override;
    WString GetString(const WString& key, const WString& defaultText) override;
    int32_t GetInt(const WString& key, int32_t defaultNumber) override;
    // The values reach the disk with the other settings.
    bool Save() override { return true; }
    bool Load() override { return true; }

    // "visit_count" -> "USAGEANALYTICS_VISIT_COUNT".
    static WString StoredKey(const WString& key);

private:
    TextMap& m_values;
};
