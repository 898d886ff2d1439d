/*
 * Wraps one ICU converter and runs conversions to and from UTF-16 on it. A converter is opened by
 * page number, which is first turned into a name, or directly by name; opening closes whatever was
 * open before. Decoding reports bad input through a callback that writes the replacement
 * character, while encoding first joins combining marks where the page allows it. The converter,
 * the page's character set, the substitute last set and the composing buffer are state of the
 * object, changed even by conversions, so one object must not serve two threads at once.
 */
#include "base/CodePageConverter.h"

#include "base/CodePages.h"

#include "base/UnicodeLibrary.h"

namespace
{
// Converters exist only once ICU was loaded (Open makes sure of it), so
// everything that works on one may take the entry points as there.
const IcuApi& Icu()
{
    return *LoadIcuApi();
}

// Every undefined or invalid input becomes U+FFFD, whatever the page's own
// substitution character would be (ICU gives U+001A for some 8-bit pages).
void SubstituteReplacementChar(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                               UConverterCallbackReason reason, UErrorCode* err)
{
    // The later reasons announce a reset, close or clone of the converter and carry no input to
    // replace.
    if (reason > UCNV_IRREGULAR)
        return;
    static const UChar replacement = 0xFFFD;
    *err = U_ZERO_ERROR;
    // The error had to be cleared first: ICU skips the write when the status is already a failure,
    // and would stop the conversion at it.
    Icu().ucnv_cbToUWriteUChars(args, &replacement, 1, 0, err);
}
// Runs an ICU conversion into out, once more with the exact size when the
// first guess was too small; out holds the result, or is empty on failure.
template <typename Buffer, typename Convert> bool ConvertIntoGrowing(Buffer& out, Convert&& convert)
{
    // convert may run twice, so it must start from the beginning each time. A second overflow ends
    // the loop and counts as failure.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n = convert(out, status);
        if (status == U_BUFFER_OVERFLOW_ERROR)
        {
            // On overflow ICU returns the full length needed; the extra unit leaves room for its
            // terminator.
            out.resize(size_t(n) + 1);
            continue;
        }
        if (U_FAILURE(status))
            break;
        out.resize(size_t(n));
        return true;
    }
    out.clear();
    return false;
}
} // namespace

CodePageConverter::~CodePageConverter()
{
    Close();
}

void CodePageConverter::Close()
{
    // ICU is touched only when there is something to close, so an object that never opened a
    // converter can be destroyed without the library.
    if (m_pConverter)
        Icu().ucnv_close(m_pConverter);
    if (m_pRoundTrip)
        Icu().uset_close(m_pRoundTrip);
    m_pConverter = nullptr;
    m_pRoundTrip = nullptr;
    m_nCodePage = 0;
    // Makes the next FromWide set its default character on the new converter.
    m_substitute = 0;
}

bool CodePageConverter::Open(uint32_t codePage)
{
    Close();
    const char* name = GetCodePageConverterName(codePage);
    if (!name || !OpenByName(name))
        return false;
    // Set only after OpenByName, whose own Close resets the number to 0.
    m_nCodePage = codePage;
    return true;
}

bool CodePageConverter::OpenByName(const char* name)
{
    Close();
    // ICU takes a null name as a request for its default converter, so that is refused here. The
    // load test also makes the later Icu() calls valid.
    if (!name || !*name || !LoadIcuApi())
        return false;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = Icu().ucnv_open(name, &status);
    if (U_FAILURE(status) || !conv)
        return false;
    status = U_ZERO_ERROR;
    Icu().ucnv_setToUCallBack(conv, SubstituteReplacementChar, nullptr, nullptr, nullptr, &status);
    m_pConverter = conv;
    return true;
}

int CodePageConverter::GetMinCharSize() const
{
    return m_pConverter ? Icu().ucnv_getMinCharSize(m_pConverter) : 0;
}

bool CodePageConverter::ToWide(std::string_view bytes, WString& out)
{
    out.clear();
    if (!m_pConverter)
        return false;
    if (bytes.empty())
        return true;
    const auto inLength = static_cast<int32_t>(bytes.size());
    // A first guess of about one unit per byte; a longer result is handled by the second attempt.
    out.resize(bytes.size() + 16);
    return ConvertIntoGrowing(out,
                              [&](WString& buffer, UErrorCode& status)
                              {
                                  Icu().ucnv_resetToUnicode(m_pConverter);
                                  return Icu().ucnv_toUChars(
                                      m_pConverter, reinterpret_cast<UChar*>(buffer.data()),
                                      static_cast<int32_t>(buffer.size()), bytes.data(), inLength,
                                      &status);
                              });
}

size_t CodePageConverter::ToWidePartial(std::string_view bytes, bool flush, WString& out,
                                        std::vector<int32_t>& offsets)
{
    out.clear();
    offsets.clear();
    if (!m_pConverter || bytes.empty())
        return 0;
    // No page turns one byte into more than two UTF-16 units.
    out.resize(bytes.size() * 2 + 2);
    // ICU writes one offset for each unit, so both buffers need the same size.
    offsets.resize(out.size());
    Icu().ucnv_resetToUnicode(m_pConverter);
    UChar* target = reinterpret_cast<UChar*>(out.data());
    const char* source = bytes.data();
    UErrorCode status = U_ZERO_ERROR;
    Icu().ucnv_toUnicode(m_pConverter, &target, target + out.size(), &source,
                         bytes.data() + bytes.size(), offsets.data(), flush, &status);
    const size_t written = size_t(target - reinterpret_cast<UChar*>(out.data()));
    size_t consumed = size_t(source - bytes.data());
    if (U_SUCCESS(status) && !flush)
    {
        // Bytes of a character the converter still waits for the rest of.
        const int32_t pending = Icu().ucnv_toUCountPending(m_pConverter, &status);
        // ICU counts bytes it merely holds as read, so they are given back. Example: for UTF-8 41
        // E2 82 without flush it reads 3 with 2 pending, and the answer is 1.
        if (U_SUCCESS(status) && pending > 0 && size_t(pending) <= consumed)
            consumed -= size_t(pending);
    }
    // Drops the held bytes, which the caller passes again; otherwise they would be decoded twice.
    Icu().ucnv_resetToUnicode(m_pConverter);
    if (U_FAILURE(status))
    {
        out.clear();
        offsets.clear();
        return 0;
    }
    out.resize(written);
    offsets.resize(written);
    return consumed;
}

// Returns either text itself or a view of m_composed, which the next call that composes
// overwrites.
WStringView CodePageConverter::ComposeForPage(WStringView text)
{
    bool hasMark = false;
    for (WChar c : text)
    {
        // No character below U+0300 has a combining class, so the common text costs no library
        // call.
        if (c >= 0x300 && Icu().u_getCombiningClass(c) != 0)
        {
            hasMark = true;
            break;
        }
    }
    if (!hasMark)
        return text;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = Icu().unorm2_getNFCInstance(&status);
    if (U_FAILURE(status))
        return text;
    if (!m_pRoundTrip)
    {
        m_pRoundTrip = Icu().uset_openEmpty();
        Icu().ucnv_getUnicodeSet(m_pConverter, m_pRoundTrip, UCNV_ROUNDTRIP_SET, &status);
        // An empty set permits no joining, so the text then keeps its marks as they are.
        if (U_FAILURE(status))
            Icu().uset_clear(m_pRoundTrip);
    }
    m_composed.clear();
    m_composed.reserve(text.size());
    for (WChar c : text)
    {
        if (!m_composed.empty() && Icu().u_getCombiningClass(c) != 0)
        {
            const UChar32 joined = Icu().unorm2_composePair(nfc, m_composed.back(), c);
            // The pair must have a composite (the result is negative if not) that fits one unit
            // and that the page maps both ways. Example: e and U+0301 give U+00E9 if the page has
            // it. The joined character stays last and can take up a further mark.
            if (joined >= 0 && joined <= 0xFFFF && Icu().uset_contains(m_pRoundTrip, joined))
            {
                m_composed.back() = static_cast<WChar>(joined);
                continue;
            }
        }
        m_composed.push_back(c);
    }
    return m_composed;
}

bool CodePageConverter::FromWide(WStringView text, std::string& out, WChar defaultChar)
{
    out.clear();
    if (!m_pConverter)
        return false;
    if (text.empty())
        return true;
    if (defaultChar != m_substitute)
    {
        UErrorCode status = U_ZERO_ERROR;
        Icu().ucnv_setSubstString(m_pConverter, reinterpret_cast<const UChar*>(&defaultChar), 1,
                                  &status);
        m_substitute = defaultChar;
    }
    const WStringView source = ComposeForPage(text);
    const auto inLength = static_cast<int32_t>(source.size());
    // An upper bound: the ICU macro computes (length + 10) * maximum, so 5 units at 2 bytes
    // reserve 30 bytes. The surplus is cut off after the conversion.
    out.resize(
        UCNV_GET_MAX_BYTES_FOR_STRING(source.size(), Icu().ucnv_getMaxCharSize(m_pConverter)));
    return ConvertIntoGrowing(
        out,
        [&](std::string& buffer, UErrorCode& status)
        {
            Icu().ucnv_resetFromUnicode(m_pConverter);
            return Icu().ucnv_fromUChars(
                m_pConverter, buffer.data(), static_cast<int32_t>(buffer.size()),
                reinterpret_cast<const UChar*>(source.data()), inLength, &status);
        });
}
