// A text-filter plug-in for the tests: exports DllGetClassObject and serves
// one filter class whose behaviour each test scripts through the
// environment.
//
// VARKEL_TEST_IFILTER_SCRIPT holds one step per line:
//   factory fail | create fail | nostream | nofile | load fail | init fail
//   chunk <hex result> text|value       what the next GetChunk gives
//   text <hex result> <count|-> <text>  what the next GetText gives: the
//                                       text (cut to the room asked for) and
//                                       the count claimed ("-": the count
//                                       copied)
// Without a script (or with the line "echo") the filter gives the whole
// resource, read through the stream or the file, as one text chunk, each
// byte one character. VARKEL_TEST_IFILTER_LOG names a file that receives a
// line per event: "load", "unload", "init <flags>", "asked <n>".
#include "third_party/ifilter/FilterInterfaces.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

using namespace ifl;

namespace
{
// Serves a scripted COM text filter: DllGetClassObject hands out a TestFactory, whose
// CreateInstance parses the script and moves it into a new TestFilter. The caller loads a stream
// or a file, calls Init, then draws chunks and texts from two separate queues until they run dry.
// When echoing, Load gathers the bytes in m_data and Init builds the queues from them, so Init has
// to follow Load. Factory and filter count their own references and delete themselves at zero.
void Log(const std::string& line)
{
    const char* path = std::getenv("VARKEL_TEST_IFILTER_LOG");
    if (!path || !*path)
        return;
    if (FILE* f = std::fopen(path, "a"))
    {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

// Runs while the library is being loaded, before a caller can reach its export.
__attribute__((constructor)) void OnLoad()
{
    Log("load");
}

// Runs when the library is unloaded or the process exits normally; a killed process leaves no
// "unload" line.
__attribute__((destructor)) void OnUnload()
{
    Log("unload");
}

// One scripted answer for either queue: a chunk step uses result and text, a text step uses
// result, count and chars.
struct Step
{
    HRESULT result = S_OK;
    bool text = true;
    long count = -1;
    std::u16string chars;
};

struct Script
{
    bool factoryFail = false;
    bool createFail = false;
    bool noStream = false;
    bool noFile = false;
    bool loadFail = false;
    bool initFail = false;
    bool echo = true;
    std::deque<Step> chunks;
    std::deque<Step> texts;
};

// Going through unsigned char keeps bytes above 0x7F in range: 0xE9 becomes U+00E9, where a signed
// char would give U+FFE9.
std::u16string Widen(const std::string& bytes)
{
    std::u16string out;
    for (unsigned char c : bytes)
        out.push_back(char16_t(c));
    return out;
}

// Parses the environment afresh on each call, so the factory check and every created filter see
// the script as it is at that moment.
Script ReadScript()
{
    Script script;
    const char* text = std::getenv("VARKEL_TEST_IFILTER_SCRIPT");
    if (!text || !*text)
        return script;
    script.echo = false;
    std::string all(text);
    size_t pos = 0;
    // After the last line pos is one past the size, which ends the loop. A trailing newline gives
    // one more, empty line, which matches no keyword.
    while (pos <= all.size())
    {
        size_t end = all.find('\n', pos);
        if (end == std::string::npos)
            end = all.size();
        const std::string line = all.substr(pos, end - pos);
        pos = end + 1;
        char word[32] = {};
        char arg[32] = {};
        char count[32] = {};
        int used = 0;
        // The %n offset is stored only once all three words were read, and the blank before it
        // skips spaces: for "text 0 - hello" it is 9, where "hello" starts. The width 31 leaves
        // room for the terminator.
        const int n = std::sscanf(line.c_str(), "%31s %31s %31s %n", word, arg, count, &used);
        const std::string w = word;
        if (w == "echo")
            script.echo = true;
        else if (w == "factory")
            script.factoryFail = true;
        else if (w == "create")
            script.createFail = true;
        else if (w == "nostream")
            script.noStream = true;
        else if (w == "nofile")
            script.noFile = true;
        else if (w == "load")
            script.loadFail = true;
        else if (w == "init")
            script.initFail = true;
        else if (w == "chunk" && n >= 2)
        {
            Step step;
            step.result = HRESULT(std::strtoul(arg, nullptr, 16));
            // A missing third word, or one other than "value", makes it a text chunk.
            step.text = n < 3 || std::string(count) != "value";
            script.chunks.push_back(step);
        }
        else if (w == "text" && n >= 3)
        {
            Step step;
            step.result = HRESULT(std::strtoul(arg, nullptr, 16));
            // A count given here is reported as it stands, even when it differs from what was
            // copied, so a test can make the filter misreport.
            step.count = std::string(count) == "-" ? -1 : std::strtol(count, nullptr, 10);
            step.chars = Widen(used > 0 ? line.substr(size_t(used)) : std::string());
            script.texts.push_back(step);
        }
    }
    return script;
}

// Keeps the low byte of each unit, so it suits paths whose units are below 0x100; a null path
// gives an empty string.
std::string Narrow(const WCHAR* path)
{
    std::string out;
    for (; path && *path; ++path)
        out.push_back(char(*path));
    return out;
}

class TestFilter : public IFilter, public IPersistStream, public IPersistFile
{
public:
    explicit TestFilter(Script script) : m_script(std::move(script)) {}
    virtual ~TestFilter() = default;

    // Each interface is a separate base at its own address, so the cast must happen before the
    // pointer becomes void*. IUnknown is answered through IFilter, which gives the object one
    // identity. A script can hide either persist interface to push the caller to the other.
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IFilter)
            *object = static_cast<IFilter*>(this);
        else if (iid == IID_IPersistStream && !m_script.noStream)
            *object = static_cast<IPersistStream*>(this);
        else if (iid == IID_IPersistFile && !m_script.noFile)
            *object = static_cast<IPersistFile*>(this);
        else
        {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_ref; }
    ULONG Release() override
    {
        // The count is kept in a local because m_ref is gone after the delete.
        const ULONG left = --m_ref;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT Init(ULONG flags, ULONG, const FULLPROPSPEC*, ULONG* resultFlags) override
    {
        Log("init " + std::to_string(flags));
        if (resultFlags)
            *resultFlags = 0;
        // An empty resource still yields one chunk and one successful, empty text.
        if (m_script.echo)
        {
            m_script.chunks = {Step{}};
            Step text;
            text.chars = Widen(m_data);
            m_script.texts = {text};
        }
        return m_script.initFail ? E_FAIL : S_OK;
    }
    // A step with a failing result is used up too, and still fills in the id and flags. Ids start
    // at 1.
    HRESULT GetChunk(STAT_CHUNK* stat) override
    {
        if (m_script.chunks.empty())
            return FILTER_E_END_OF_CHUNKS;
        const Step step = m_script.chunks.front();
        m_script.chunks.pop_front();
        stat->idChunk = ++m_chunk;
        stat->flags = step.text ? CHUNK_TEXT : CHUNK_VALUE;
        return step.result;
    }
    // With ten characters and room for four, successive calls give 4, 4 and 2, then
    // FILTER_E_NO_MORE_TEXT. A step with a claimed count or a failing result is dropped after one
    // call, whatever was left of its text.
    HRESULT GetText(ULONG* count, WCHAR* buffer) override
    {
        Log("asked " + std::to_string(*count));
        if (m_script.texts.empty())
            return FILTER_E_NO_MORE_TEXT;
        Step& step = m_script.texts.front();
        const size_t copied = std::min<size_t>(*count, step.chars.size());
        std::memcpy(buffer, step.chars.data(), copied * 2);
        *count = step.count >= 0 ? ULONG(step.count) : ULONG(copied);
        // Copied out first, because step refers into the queue and pop_front destroys it.
        const HRESULT result = step.result;
        // Text longer than the room comes in the next calls.
        if (copied < step.chars.size() && step.count < 0 && result >= 0)
            step.chars.erase(0, copied);
        else
            m_script.texts.pop_front();
        return result;
    }
    HRESULT GetValue(PROPVARIANT**) override { return E_NOTIMPL; }
    HRESULT BindRegion(FILTERREGION, const IID&, void**) override { return E_NOTIMPL; }

    HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT Load(IStream* stream) override
    {
        if (m_script.loadFail)
            return E_FAIL;
        if (!m_script.echo)
            return S_OK;
        STATSTG stat{};
        if (stream->Stat(&stat, 1) != S_OK)
            return E_FAIL;
        LARGE_INTEGER zero{};
        // The caller may have left the stream at another position.
        if (stream->Seek(zero, 0, nullptr) != S_OK)
            return E_FAIL;
        m_data.clear();
        char block[4096];
        for (;;)
        {
            // Reset each time round, so a Read that sets no count ends the loop.
            ULONG read = 0;
            stream->Read(block, sizeof block, &read);
            if (read == 0)
                break;
            m_data.append(block, read);
        }
        // Read's result is not looked at; a read that stops early shows up here as a size
        // mismatch.
        return m_data.size() == stat.cbSize.QuadPart ? S_OK : E_FAIL;
    }
    HRESULT Save(IStream*, BOOL) override { return E_NOTIMPL; }
    HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }

    HRESULT Load(const WCHAR* fileName, DWORD) override
    {
        if (m_script.loadFail)
            return E_FAIL;
        // A scripted filter succeeds without touching the file.
        if (!m_script.echo)
            return S_OK;
        FILE* f = std::fopen(Narrow(fileName).c_str(), "rb");
        if (!f)
            return E_FAIL;
        m_data.clear();
        char block[4096];
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0)
            m_data.append(block, n);
        std::fclose(f);
        return S_OK;
    }
    HRESULT Save(const WCHAR*, BOOL) override { return E_NOTIMPL; }
    HRESULT SaveCompleted(const WCHAR*) override { return E_NOTIMPL; }
    HRESULT GetCurFile(WCHAR**) override { return E_NOTIMPL; }

private:
    std::atomic<ULONG> m_ref{1};
    Script m_script;
    std::string m_data;
    ULONG m_chunk = 0;
};

class TestFactory : public IClassFactory
{
public:
    virtual ~TestFactory() = default;
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        // With a single base, the same pointer serves both interfaces.
        if (!(iid == IID_IUnknown || iid == IID_IClassFactory))
        {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *object = this;
        return S_OK;
    }
    ULONG AddRef() override { return ++m_ref; }
    ULONG Release() override
    {
        const ULONG left = --m_ref;
        if (left == 0)
            delete this;
        return left;
    }
    // Aggregation is refused. Each filter gets its own script, so one filter's calls do not use up
    // another's steps.
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override
    {
        *object = nullptr;
        Script script = ReadScript();
        if (outer || script.createFail)
            return E_NOINTERFACE;
        auto* filter = new TestFilter(std::move(script));
        const HRESULT hr = filter->QueryInterface(iid, object);
        // Drops the creator's reference: after a successful query the count goes from 2 to 1 and
        // the caller owns the filter; after a refused one it reaches 0 and the filter is deleted.
        filter->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    std::atomic<ULONG> m_ref{1};
};
} // namespace

// The class id is ignored, so every class asked for gets this factory.
extern "C" __attribute__((visibility("default"))) HRESULT
DllGetClassObject(const CLSID&, const IID& iid, void** object)
{
    *object = nullptr;
    if (ReadScript().factoryFail)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new TestFactory;
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}
