/*
 * Composes the page-view address of a usage report and hands it to the request code. A Tracker
 * asks the URL strategy for the address; the strategy reads the environment's parameters and the
 * focus-point tree, then advances the visit, and the Tracker starts the request if an endpoint is
 * set. The activator owns the one environment that reports share, so visit stamps carry on from
 * report to report. The screen has to be set before that environment is built, because its values
 * are copied then.
 */
#include "app/core/UsageReport.h"

#include "platform/Utf8.h"

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <random>
#include <sys/utsname.h>
#include <unistd.h>

#ifndef VARKEL_USAGE_REPORT_HOST
#define VARKEL_USAGE_REPORT_HOST ""
#endif
#ifndef VARKEL_USAGE_ACCOUNT_ID
#define VARKEL_USAGE_ACCOUNT_ID ""
#endif
#ifndef VARKEL_USAGE_SITE_HOST
#define VARKEL_USAGE_SITE_HOST ""
#endif

namespace
{

// Guards g_endpoint: the setter replaces the string and the getter copies it under this lock, so
// callers work on their own copy.
std::mutex g_endpointLock;
std::string g_endpoint = VARKEL_USAGE_REPORT_HOST;

// The numbers of "utmn", "__utmv" and a new installation id: not secret,
// only unlikely to repeat.
uint32_t NextRandom()
{
    // Drawing a number changes the generator's state, so threads take turns. The process id makes
    // the seeds of two processes differ even when both are seeded in the same second.
    static std::mutex lock;
    static std::minstd_rand generator(uint32_t(std::time(nullptr)) ^ uint32_t(::getpid()));
    std::lock_guard<std::mutex> guard(lock);
    return uint32_t(generator());
}

WString Decimal(uint64_t n)
{
    return Utf8ToWide(std::to_string(n));
}

// Visits are stamped in seconds since 1970: a clock that starts with the
// process would say nothing about when a visit was.
WString NowStamp()
{
    return Decimal(uint64_t(std::time(nullptr)));
}

} // namespace

WString UsageBranding::GetAccountId()
{
    return Utf8ToWide(VARKEL_USAGE_ACCOUNT_ID);
}

WString UsageBranding::GetHostName()
{
    return Utf8ToWide(VARKEL_USAGE_SITE_HOST);
}

AbstractGoogleAnalyticsParameters::AbstractGoogleAnalyticsParameters(WString accountId,
                                                                     WString hostName)
    : m_strAccountId(std::move(accountId)), m_strHostName(std::move(hostName))
{
}

WString CApplicationUserAgent::GetLanguage()
{
    if (!m_strLanguage.empty())
        return m_strLanguage;
    std::string name;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(variable);
        if (value && *value)
        {
            name = value;
            break;
        }
    }
    // The encoding is cut before the comparison so that "C.UTF-8" counts as "C". Without a '.'
    // find answers npos and substr keeps the whole name.
    name = name.substr(0, name.find('.'));
    if (name.empty() || name == "C" || name == "POSIX")
        name = "zz-ZZ";
    const size_t underscore = name.find('_');
    if (underscore != std::string::npos)
        name[underscore] = '-';
    m_strLanguage = Utf8ToWide(name);
    return m_strLanguage;
}

WString CApplicationUserAgent::GetOSVersion()
{
    utsname names{};
    if (::uname(&names) != 0)
        return WString();
    return Utf8ToWide(names.release);
}

WString CApplicationUserAgent::GetUserAgent()
{
    // The text exists only for Windows; elsewhere its form is empty.
    return WString();
}

AbstractApplicationEnvironment::AbstractApplicationEnvironment(WString accountId, WString hostName,
                                                               IApplicationPreferences& preferences,
                                                               uint32_t screenWidth,
                                                               uint32_t screenHeight,
                                                               uint32_t colorDepth)
    : AbstractGoogleAnalyticsParameters(std::move(accountId), std::move(hostName)),
      m_preferences(preferences), m_userAgent(std::make_unique<CApplicationUserAgent>())
{
    m_strScreenResolution = Decimal(screenWidth) + u"x" + Decimal(screenHeight);
    m_strScreenColors = Decimal(colorDepth) + u"-bit";
    m_strCurrentVisit = NowStamp();
    m_strFirstVisit = m_preferences.GetString(u"first_visit", WString());
    if (m_strFirstVisit.empty())
    {
        m_strFirstVisit = m_strCurrentVisit;
        m_preferences.SetString(u"first_visit", m_strFirstVisit);
    }
    // On a first run nothing is stored under this key, so first, last and current visit share one
    // stamp and the count starts at 1.
    m_strLastVisit = m_preferences.GetString(u"last_visit", m_strCurrentVisit);
    m_nVisitCount = m_preferences.GetInt(u"visit_count", 1);
}

WString AbstractApplicationEnvironment::GetVisitorId()
{
    // The id is made on first need and stored, so later calls find the same one. Random 12345 at
    // stamp 1700000000 gives "123451700000000".
    WString id = m_preferences.GetString(u"application_instance_id", WString());
    if (id.empty())
    {
        id = Decimal(NextRandom()) + NowStamp();
        m_preferences.SetString(u"application_instance_id", id);
        m_preferences.Save();
    }
    return id;
}

void AbstractApplicationEnvironment::AdvanceVisit()
{
    m_strLastVisit = m_strCurrentVisit;
    m_preferences.SetString(u"last_visit", m_strLastVisit);
    m_strCurrentVisit = NowStamp();
    // Adding as unsigned lets the count wrap without signed overflow: 2147483647 becomes
    // -2147483648, is stored as "2147483648" and reads back as the same negative number.
    m_nVisitCount = int32_t(uint32_t(m_nVisitCount) + 1);
    m_preferences.SetInt(u"visit_count", uint32_t(m_nVisitCount));
    m_preferences.Save();
}

WString VarkelEnvironment::GetKeyword()
{
    WString keyword;
    for (const char16_t* name : {u"Varkel.exe"})
        keyword += WString(name) + u"-";
    return keyword;
}

IFocusPoint* FocusPoint::SetChild(IFocusPoint* child)
{
    // This node takes ownership: the child must come from new, have no other owner and not be the
    // child already held, which reset would delete. Null just removes the child.
    m_child.reset(child);
    return child;
}

WString FocusPoint::GetContentURI()
{
    WString uri = u"/" + m_strName;
    if (m_child)
        uri += m_child->GetContentURI();
    return uri;
}

WString FocusPoint::GetContentTitle()
{
    WString title = m_strName;
    if (m_child)
    {
        title += u'-';
        title += m_child->GetContentTitle();
    }
    return title;
}

std::string EncodeUsageValue(const WString& value)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : WideToUtf8(value))
    {
        // Plain char may be signed; as unsigned, the bytes of a UTF-8 sequence are 0x80 or more
        // and index the hex digits correctly. "é", bytes C3 A9, becomes "%C3%A9".
        const unsigned char b = static_cast<unsigned char>(c);
        // The values come from a file the user may edit and from the
        // environment: unescaped, "&" would add parameters and a line break
        // would split the request.
        if (b <= 0x20 || b >= 0x7F || c == '#' || c == '&' || c == '%')
        {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
        else
            out += c;
    }
    return out;
}

void GoogleAnalyticsCookie::AppendTo(WString& text) const
{
    if (m_strName.empty() || m_strValue.empty())
        return;
    text += m_strName + u"=" + m_strValue + m_strSeparators;
}

WString GoogleAnalyticsUrlStrategy::BuildURL(IFocusPoint& focusPoint)
{
    IGoogleAnalyticsParameters& p = m_parameters;
    WString cookie;
    const WString first = p.GetFirstVisit();
    // With visitor id 77, stamps 100, 200 and 300 and count 4 this appends
    // "__utma=999.77.100.200.300.4;+".
    GoogleAnalyticsCookie(u"__utma",
                          u"999." + p.GetVisitorId() + u"." + first + u"." + p.GetLastVisit() +
                              u"." + p.GetCurrentVisit() + u"." +
                              Decimal(uint32_t(p.GetVisitCount())) + u";",
                          u"+")
        .AppendTo(cookie);
    // The pieces run together, each ending with its own separators:
    // "__utmz=999.100.1.1.utmcsr=(direct)|utmccn=(direct)|" and so on. An empty keyword would drop
    // the utmctr piece altogether.
    GoogleAnalyticsCookie(u"__utmz", u"999." + first + u"." + u"1.1.", u"").AppendTo(cookie);
    GoogleAnalyticsCookie(u"utmcsr", u"(direct)", u"|").AppendTo(cookie);
    GoogleAnalyticsCookie(u"utmccn", u"(direct)", u"|").AppendTo(cookie);
    GoogleAnalyticsCookie(u"utmcmd", u"(none)", u"|").AppendTo(cookie);
    GoogleAnalyticsCookie(u"utmctr", p.GetKeyword(), u"|").AppendTo(cookie);
    GoogleAnalyticsCookie(u"__utmv", Decimal(NextRandom()) + u"." + p.GetCustomVariable(), u"")
        .AppendTo(cookie);
    cookie += u";";

    const std::pair<const char*, WString> parameters[] = {
        {"utmwv", u"4.7.2"},
        {"utmn", Decimal(NextRandom())},
        {"utmhn", p.GetHostName()},
        {"utmcs", u"UTF-8"},
        {"utmsr", p.GetScreenResolution()},
        {"utmsc", p.GetScreenColors()},
        {"utmul", p.GetLanguage()},
        {"utmdt", focusPoint.GetContentTitle()},
        {"utmfl", p.GetFlashVersion()},
        {"utmr", p.GetReferrer()},
        {"utmp", focusPoint.GetContentURI()},
        {"utmac", p.GetAccountId()},
        {"utmcc", cookie},
    };
    std::string url = "http://" + GetUsageReportEndpoint() + "/__utm.gif?";
    for (const auto& [name, value] : parameters)
        url += std::string(name) + "=" + EncodeUsageValue(value) + "&";
    url += "gaq=1";
    // The visit may advance only now, because the cookie has to carry the stamps and count from
    // before this step.
    p.AdvanceVisit();
    return Utf8ToWide(url);
}

void Tracker::Track(IFocusPoint& focusPoint)
{
    m_strLastAddress = m_strategy.BuildURL(focusPoint);
    if (!GetUsageReportEndpoint().empty())
        m_request->Get(m_strLastAddress);
}

// Members are initialised in the order the class declares them, so GetEnvironment runs before
// GetVarkelEnvironment, whose pointer is null until the environment exists. Declaring
// m_varkelEnvironment after the other two would dereference null on the first report. The root
// needs the version, so it is built in the body.
UsageReport::UsageReport(IApplicationPreferences& preferences)
    : m_varkelEnvironment(CUsageActivator::GetInstance().GetEnvironment(preferences)),
      m_applicationEnvironment(*CUsageActivator::GetInstance().GetVarkelEnvironment()),
      m_parameters(*CUsageActivator::GetInstance().GetVarkelEnvironment()),
      m_preferences(preferences)
{
    m_root =
        std::make_unique<SuffixFocusPoint>(u"Varkel", m_varkelEnvironment.GetApplicationVersion());
    // Each SetChild answers the node just added, so the next one hangs below it. The root's suffix
    // follows the whole chain: "/Varkel/usageanalytics/startup/1.5.0.160310/1.5" is the URI.
    m_root->SetChild(new FocusPoint(u"usageanalytics"))
        ->SetChild(new FocusPoint(u"startup"))
        ->SetChild(new FocusPoint(u"1.5.0.160310"));
}

WString UsageReport::Send()
{
    // The tracker keeps a reference to the strategy, so the strategy is declared first and is
    // destroyed last.
    GoogleAnalyticsUrlStrategy strategy(m_parameters);
    Tracker tracker(strategy, m_parameters.GetUserAgent());
    tracker.Track(*m_root);
    return tracker.GetLastAddress();
}

CUsageActivator& CUsageActivator::GetInstance()
{
    static CUsageActivator activator;
    return activator;
}

IVarkelEnvironment& CUsageActivator::GetEnvironment(IApplicationPreferences& preferences)
{
    if (!m_environment)
    {
        if (!m_branding)
            m_branding = std::make_unique<UsageBranding>();
        m_environment = std::make_unique<VarkelEnvironment>(
            m_branding->GetAccountId(), m_branding->GetHostName(), preferences, m_nScreenWidth,
            m_nScreenHeight, m_nColorDepth);
    }
    return *m_environment;
}

void CUsageActivator::SetScreen(uint32_t width, uint32_t height, uint32_t colorDepth)
{
    m_nScreenWidth = width;
    m_nScreenHeight = height;
    m_nColorDepth = colorDepth;
}

void CUsageActivator::Reset()
{
    // A UsageReport holds references into the environment, so an existing report must not be used
    // after this. The next GetEnvironment builds anew and reads the preferences again.
    m_environment.reset();
}

int SendStartupUsageReport()
{
    // Static because the environment keeps a reference to it beyond this call; a plain local would
    // leave that reference dangling.
    static UsageAnalyticsAppPreferences preferences;
    UsageReport report(preferences);
    report.Send();
    return 0;
}

void SetUsageReportScreen(uint32_t width, uint32_t height, uint32_t colorDepth)
{
    CUsageActivator::GetInstance().SetScreen(width, height, colorDepth);
}

void SetUsageReportEndpoint(const std::string& endpoint)
{
    std::lock_guard<std::mutex> guard(g_endpointLock);
    g_endpoint = endpoint;
}

std::string GetUsageReportEndpoint()
{
    std::lock_guard<std::mutex> guard(g_endpointLock);
    return g_endpoint;
}
