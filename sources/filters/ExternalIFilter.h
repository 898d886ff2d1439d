// A filter over a text-filter plug-in: a ".so" library that exports
// DllGetClassObject and serves a filter class through the plug-in
// interfaces (third_party/ifilter). The filter loads the library itself,
// creates the plug-in filter through its class factory for every resource,
// hands it the resource as a stream (StreamDSI) and pulls the text chunk by
// chunk, in the ANSI code page for the processors.
//
// Plug-ins are created and called on the calling (job) thread. A library is
// loaded only from an absolute path that passes the trust rule of
// PluginTrust.h; it stays loaded after Process until the filter is
// destroyed, while ReadText loads and unloads it each time.
#pragma once

#include "kestrin/filters/FilterI.h"
#include "third_party/ifilter/FilterInterfaces.h"

#include <functional>

class TextFilterImplementations;

// The class id of "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex digits in
// either case); the nil id for text that does not parse.
ifl::GUID ClsidFromString(const WString& text);

class ExternalIFilter : public FilterI
{
public:
    ExternalIFilter(const WString& library, bool prototype);
    ~ExternalIFilter() override;

    // Size in: the buffer's bytes; out: bytes written, UTF-16 text behind
    // a byte-order mark. Without a buffer: twice the file's size.
    bool ReadText(BYTE* buffer, uint32_t& size, DataStreamI* stream) override;
    bool Process(IResourceProcessor* processor, DataStreamI* stream) override;
    void GetName(WString& name) const override { name = m_strDisplayName; }
    FilterI* Clone() const override;
    uint32_t Convert(BYTE*, uint32_t length) override { return length; }

    // Loads the library when it is not loaded, then makes a new plug-in
    // filter (CreateFilter); a step that fails leaves the later interfaces
    // null.
    void Load();
    void CreateFilter();
    // Releases the interfaces and the library.
    void Unload();
    // Adds the extensions of every filter class whose name contains this
    // filter's name (its display name without " *"), ignoring case.
    void AddExtensions(const TextFilterImplementations& tables);
    void SetClsid(const WString& clsid) { m_clsid = ClsidFromString(clsid); }
    void SetDisplayName(const WString& name) { m_strDisplayName = name; }

    const WString& GetLibraryPath() const { return m_strLibrary; }
    const ifl::GUID& GetClsid() const { return m_clsid; }
    bool IsLibraryLoaded() const { return m_hLibrary != nullptr; }
    ifl::IFilter* GetIFilter() const { return m_pFilter; }

private:
    void ReleaseInterfaces();
    // The chunk loop: `room` gives where the next text goes and how many
    // characters fit (0 ends the loop); `take` gets the characters written
    // there.
    void PullChunks(const std::function<ifl::WCHAR*(ifl::ULONG& room)>& room,
                    const std::function<void(const ifl::WCHAR* text, ifl::ULONG count)>& take);

    WString m_strLibrary;
    ifl::GUID m_clsid{};
    WString m_strDisplayName;
    void* m_hLibrary = nullptr;
    ifl::IFilter* m_pFilter = nullptr;
    ifl::IPersistFile* m_pPersistFile = nullptr;
    ifl::IPersistStream* m_pPersistStream = nullptr;
    // A refused library is named in the log once per filter.
    bool m_bRefusalLogged = false;
};
