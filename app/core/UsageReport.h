// The usage report: once per run, one HTTP GET of a tracking pixel in a
// web-analytics service's page-view protocol (parameters "utm..."), telling
// the product and version, the screen, the locale, an anonymous
// installation id and the visit stamps and count kept in the settings.
//
// The address is composed and the stored values advanced on the calling
// thread; the request itself runs on a thread of its own, is never retried
// and its outcome is never shown. The endpoint, the account id and the site
// host are build settings, empty by default: the report is then composed
// and the values advanced, but nothing is sent.
//
//     SetUsageReportScreen(1920, 1080, 24);   // before the first report
//     SendStartupUsageReport();               // at the first idle
//     ...
//     StopUsageReports();                     // at exit: a request under way is aborted
#pragma once

#include "app/core/UsageAnalyticsPreferences.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class IUsageBranding
{
public:
    virtual ~IUsageBranding() = default;
    virtual WString GetAccountId() = 0;
    virtual WString GetHostName() = 0;
};

// The account id and the site host fixed in the build.
class UsageBranding : public IUsageBranding
{
public:
    WString GetAccountId() override;
    WString GetHostName() override;
};

class IGoogleAnalyticsParameters
{
public:
    virtual ~IGoogleAnalyticsParameters() = default;
    virtual WString GetAccountId() = 0;
    virtual WString GetReferrer() = 0;
    virtual WString GetScreenResolution() = 0;
    virtual WString GetScreenColors() = 0;
    virtual WString GetLanguage() = 0;
    virtual WString GetHostName() = 0;
    virtual WString GetUserAgent() = 0;
    virtual WString GetVisitorId() = 0;
    virtual WString GetKeyword() = 0;
    virtual WString GetFirstVisit() = 0;
    virtual WString GetLastVisit() = 0;
    virtual WString GetCurrentVisit() = 0;
    virtual int32_t GetVisitCount() = 0;
    virtual void AdvanceVisit() = 0;
    virtual WString GetFlashVersion() = 0;
    virtual WString GetCustomVariable() = 0;
};

class AbstractGoogleAnalyticsParameters : public IGoogleAnalyticsParameters
{
public:
    AbstractGoogleAnalyticsParameters(WString accountId, WString hostName);
    WString GetAccountId() override { return m_strAccountId; }
    WString GetReferrer() override { return m_strReferrer; }
    WString GetHostName() override { return m_strHostName; }
    WString GetCustomVariable() override { return m_strCustomVariable; }

private:
    WString m_strAccountId;
    WString m_strHostName;
    WString m_strReferrer = u"0";
    WString m_strCustomVariable;
};

class IApplicationUserAgent
{
public:
    virtual ~IApplicationUserAgent() = default;
    virtual WString GetLanguage() = 0;
    virtual WString GetOSName() = 0;
    virtual WString GetOSVersion() = 0;
    virtual WString GetApplicationName() = 0;
    virtual WString GetApplicationVersion() = 0;
    virtual WString GetUserAgent() = 0;
};

class CApplicationUserAgent : public IApplicationUserAgent
{
public:
    // The locale of LC_ALL, LC_MESSAGES or LANG (the first set) without its
    // encoding, "_" as "-": "de_CH.UTF-8" -> "de-CH"; "C", "POSIX" or none
    // -> "zz-ZZ".
    WString GetLanguage() override;
    WString GetOSName() override { return u"Linux"; }
    // The kernel release (uname).
    WString GetOSVersion() override;
    WString GetApplicationName() override { return u"Varkel"; }
    WString GetApplicationVersion() override { return u"1.5"; }
    // Only a Windows system has a user-agent text of this form: empty here.
    WString GetUserAgent() override;

private:
    WString m_strLanguage;
};

class IApplicationEnvironment
{
public:
    virtual ~IApplicationEnvironment() = default;
    virtual IApplicationUserAgent& GetApplicationUserAgent() = 0;
};

class AbstractApplicationEnvironment : public AbstractGoogleAnalyticsParameters,
                                       public IApplicationEnvironment
{
public:
    // Reads the visit stamps (seconds since 1970, UTC) and the count from
    // the preferences; a first run stores its stamp as the first visit.
    AbstractApplicationEnvironment(WString accountId, WString hostName,
                                   IApplicationPreferences& preferences, uint32_t screenWidth,
                                   uint32_t screenHeight, uint32_t colorDepth);

    WString GetScreenResolution() override { return m_strScreenResolution; }
    WString GetScreenColors() override { return m_strScreenColors; }
    WString GetLanguage() override { return m_userAgent->GetLanguage(); }
    WString GetUserAgent() override { return m_userAgent->GetUserAgent(); }
    WString GetVisitorId() override;
    WString GetFirstVisit() override { return m_strFirstVisit; }
    WString GetLastVisit() override { return m_strLastVisit; }
    WString GetCurrentVisit() override { return m_strCurrentVisit; }
    int32_t GetVisitCount() override { return m_nVisitCount; }
    void AdvanceVisit() override;
    WString GetFlashVersion() override { return u"0"; }
    IApplicationUserAgent& GetApplicationUserAgent() override { return *m_userAgent; }

private:
    WString m_strScreenResolution;
    WString m_strScreenColors;
    IApplicationPreferences& m_preferences;
    WString m_strFirstVisit;
    WString m_strLastVisit;
    WString m_strCurrentVisit;
    int32_t m_nVisitCount = 1;
    std::unique_ptr<CApplicationUserAgent> m_userAgent;
};

class IVarkelEnvironment
{
public:
    virtual ~IVarkelEnvironment() = default;
    virtual WString GetApplicationVersion() = 0;
};

class VarkelEnvironment : public AbstractApplicationEnvironment, public IVarkelEnvironment
{
public:
    using AbstractApplicationEnvironment::AbstractApplicationEnvironment;
    WString GetApplicationVersion() override { return u"1.5"; }
    WString GetKeyword() override;
    WString GetCustomVariable() override { return u"0"; }
};

class IFocusPoint
{
public:
    virtual ~IFocusPoint() = default;
    virtual WString GetName() = 0;
    // Deletes the previous child, keeps the new one and answers it.
    virtual IFocusPoint* SetChild(IFocusPoint* child) = 0;
    virtual IFocusPoint* GetChild() = 0;
    virtual WString GetContentURI() = 0;
    virtual WString GetContentTitle() = 0;
};

class FocusPoint : public IFocusPoint
{
public:
    explicit FocusPoint(WString name) : m_strName(std::move(name)) {}
    WString GetName() override { return m_strName; }
    IFocusPoint* SetChild(IFocusPoint* child) override;
    IFocusPoint* GetChild() override { return m_child.get(); }
    // "/" and each name from here down.
    WString GetContentURI() override;
    // The names from here down joined with "-".
    WString GetContentTitle() override;

private:
    WString m_strName;
    std::unique_ptr<IFocusPoint> m_child;
};

class SuffixFocusPoint : public FocusPoint
{
public:
    SuffixFocusPoint(WString name, WString suffix)
        : FocusPoint(std::move(name)), m_strSuffix(std::move(suffix))
    {
    }
    WString GetContentURI() override { return FocusPoint::GetContentURI() + u"/" + m_strSuffix; }
    WString GetContentTitle() override
    {
        return FocusPoint::GetContentTitle() + u"-" + m_strSuffix;
    }

private:
    WString m_strSuffix;
};

class IURLBuildingStrategy
{
public:
    virtual ~IURLBuildingStrategy() = default;
    virtual WString BuildURL(IFocusPoint& focusPoint) = 0;
};

// The page-view address; composing it advances the visit.
class GoogleAnalyticsUrlStrategy : public IURLBuildingStrategy
{
public:
    explicit GoogleAnalyticsUrlStrategy(IGoogleAnalyticsParameters& parameters)
        : m_parameters(parameters)
    {
    }
    WString BuildURL(IFocusPoint& focusPoint) override;

private:
    IGoogleAnalyticsParameters& m_parameters;
};

class GoogleAnalyticsCookie
{
public:
    GoogleAnalyticsCookie(WString name, WString value, WString separators)
        : m_strName(std::move(name)), m_strValue(std::move(value)),
          m_strSeparators(std::move(separators))
    {
    }
    // Name, "=", value and the separators; nothing when the name or the
    // value is empty.
    void AppendTo(WString& text) const;

private:
    WString m_strName;
    WString m_strValue;
    WString m_strSeparators;
};

class IHttpGetRequest
{
public:
    virtual ~IHttpGetRequest() = default;
    virtual bool Get(const WString& address) = 0;
};

// Hands the address to a request thread of its own: http and https only,
// at most 5 redirects, 64 KiB of body and 10 s; answers whether the
// request was started.
class HttpGetRequest : public IHttpGetRequest
{
public:
    explicit HttpGetRequest(WString userAgent) : m_strUserAgent(std::move(userAgent)) {}
    bool Get(const WString& address) override;

private:
    // Kept, not sent: the request carries no user-agent header.
    WString m_strUserAgent;
};

class ITracker
{
public:
    virtual ~ITracker() = default;
    virtual void Track(IFocusPoint& focusPoint) = 0;
};

class Tracker : public ITracker
{
public:
    Tracker(IURLBuildingStrategy& strategy, const WString& userAgent)
        : m_strategy(strategy), m_request(std::make_unique<HttpGetRequest>(userAgent))
    {
    }
    // Sent only when an endpoint is configured.
    void Track(IFocusPoint& focusPoint) override;
    const WString& GetLastAddress() const { return m_strLastAddress; }

private:
    IURLBuildingStrategy& m_strategy;
    std::unique_ptr<IHttpGetRequest> m_request;
    WString m_strLastAddress;
};

class UsageReport
{
public:
    explicit UsageReport(IApplicationPreferences& preferences);
    // Composes the address, advances the visit and sends it; answers the
    // address.
    WString Send();

private:
    std::unique_ptr<IFocusPoint> m_root;
    IVarkelEnvironment& m_varkelEnvironment;
    IApplicationEnvironment& m_applicationEnvironment;
    IGoogleAnalyticsParameters& m_parameters;
    IApplicationPreferences& m_preferences;
};

// Owns the environment and the branding of the process.
class CUsageActivator
{
public:
    static CUsageActivator& GetInstance();
    // The first call builds the environment over `preferences`; later calls
    // answer it and ignore the argument.
    IVarkelEnvironment& GetEnvironment(IApplicationPreferences& preferences);
    VarkelEnvironment* GetVarkelEnvironment() { return m_environment.get(); }
    // The screen the environment reports, taken when it is built.
    void SetScreen(uint32_t width, uint32_t height, uint32_t colorDepth);
    // Forgets the environment, as a new run of the program would start.
    void Reset();

private:
    CUsageActivator() = default;
    std::unique_ptr<UsageBranding> m_branding;
    std::unique_ptr<VarkelEnvironment> m_environment;
    uint32_t m_nScreenWidth = 0;
    uint32_t m_nScreenHeight = 0;
    uint32_t m_nColorDepth = 0;
};

// The report of the run over the settings' values; answers 0.
int SendStartupUsageReport();

void SetUsageReportScreen(uint32_t width, uint32_t height, uint32_t colorDepth);
// "host" or "host:port" of the service; the build's value until changed
// (tests point it at a server of their own). Empty: nothing is sent.
void SetUsageReportEndpoint(const std::string& endpoint);
std::string GetUsageReportEndpoint();

// Waits for the requests under way to end; false when the time ran out.
bool WaitForUsageReports(int timeoutMs);
// Aborts the requests under way and waits for their threads.
void StopUsageReports();

// A value as it may stand in the request line: controls, space, non-ASCII,
// "#", "&" and "%" percent-encoded, everything else as it is.
std::string EncodeUsageValue(const WString& value);
