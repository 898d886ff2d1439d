/*
 * Sends usage reports to a small Python HTTP server on a loopback port and checks the request
 * lines it logged. A run goes through SendRun, which works over a TextMap that the test keeps, so
 * the id, the time stamps and the visit count carry over from one run to the next. The request may
 * still be under way when Send returns, so tests call WaitForUsageReports before they judge what
 * arrived. Endpoint and activator are shared by the process, and the fixture's TearDown puts them
 * back. The last tests check the parts alone, without a server.
 */
#include "app/core/UsageReport.h"

#include "platform/Utf8.h"
#include "tests/support/FtpServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// A loopback HTTP server that writes each request line it gets to its log,
// and answers by scenario: "ok" (a small GIF), "stall" (nothing, ever),
// "loop" (a redirect to itself), "file" (a redirect to a local file),
// "endless" (a body without end), "500".
const char* const kServer = R"PY(
import http.server, socketserver, sys, time
mode, log = sys.argv[1], sys.argv[2]
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        with open(log, 'a') as f:
            f.write(self.requestline + '\n')
        if mode == 'stall':
            time.sleep(60); return
        if mode in ('loop', 'file'):
            self.send_response(302)
            self.send_header('Location', '/again' if mode == 'loop' else 'file:///etc/passwd')
            self.send_header('Content-Length', '0'); self.end_headers(); return
        if mode == '500':
            self.send_response(500); self.send_header('Content-Length', '0'); self.end_headers(); return
        self.send_response(200)
        self.send_header('Content-Type', 'image/gif')
        if mode == 'endless':
            self.end_headers()
            try:
                while True: self.wfile.write(b'x' * 65536)
            except Exception: return
        body = b'GIF89a\x01\x00\x01\x00\x00\x00\x00;'
        self.send_header('Content-Length', str(len(body))); self.end_headers(); self.wfile.write(body)
class S(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
s = S(('127.0.0.1', 0), H)
print('PORT', s.server_address[1], flush=True)
s.serve_forever()
)PY";

// Runs the script above through the launcher of the FTP test server. The script binds port 0,
// which lets the system pick a free port, and prints the number it got; Endpoint() is built from
// that.
class RecordingHttpServer : public FtpServerProcess
{
public:
    explicit RecordingHttpServer(const std::string& mode)
    {
        m_tmp.File("requests", "");
        m_started = Launch(kServer, {mode, m_tmp.Path("requests")}, m_tmp.Path("log"));
    }
    bool Started() const { return m_started; }
    std::string Endpoint() const { return "127.0.0.1:" + std::to_string(Port()); }
    // Reads the log afresh at each call, so a test can poll it while the server runs. The handler
    // closes the log before it answers or stalls, so a request is counted even when no reply ever
    // comes.
    std::vector<std::string> Requests() const
    {
        std::ifstream in(m_tmp.Path("requests"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    TempTree m_tmp;
    bool m_started = false;
};

// The parameters of a request line "GET /__utm.gif?a=1&b=2 HTTP/1.1", in order.
std::vector<std::pair<std::string, std::string>> Parameters(const std::string& requestLine)
{
    std::vector<std::pair<std::string, std::string>> out;
    const size_t q = requestLine.find('?');
    const size_t end = requestLine.rfind(' ');
    // The query lies between the first '?' and the last space, the one before HTTP/1.1. A line
    // that lacks either, or has them the other way round, gives an empty list.
    if (q == std::string::npos || end == std::string::npos || end < q)
        return out;
    std::stringstream query(requestLine.substr(q + 1, end - q - 1));
    for (std::string pair; std::getline(query, pair, '&');)
    {
        // Splits at the first '=' only, as values may hold more of them: "utmcc=__utma=999" gives
        // the name utmcc and the value "__utma=999". A piece without '=' becomes a name with an
        // empty value.
        const size_t eq = pair.find('=');
        out.emplace_back(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
    }
    return out;
}

// Returns the first match. An absent name gives "<missing>", which keeps it apart from a parameter
// that is there but empty.
std::string Value(const std::vector<std::pair<std::string, std::string>>& parameters,
                  const std::string& name)
{
    for (const auto& [n, v] : parameters)
        if (n == name)
            return v;
    return "<missing>";
}

std::string Stored(const TextMap& values, const char16_t* key)
{
    const auto it = values.find(key);
    return it == values.end() ? "<missing>" : WideToUtf8(it->second);
}

// One run of the program: a new environment over the stored values.
WString SendRun(TextMap& values)
{
    // The activator outlives the report, so it is reset here; otherwise a second call would go on
    // from the first one's state instead of standing for a fresh start.
    CUsageActivator::GetInstance().Reset();
    SetUsageReportScreen(1920, 1080, 24);
    UsageAnalyticsAppPreferences preferences(values);
    UsageReport report(preferences);
    return report.Send();
}

class UsageReportTest : public ::testing::Test
{
protected:
    // Reports still pending are stopped first, so that none runs on into the next test; only then
    // are the shared endpoint and activator cleared.
    void TearDown() override
    {
        StopUsageReports();
        SetUsageReportEndpoint(std::string());
        CUsageActivator::GetInstance().Reset();
    }
};

TEST_F(UsageReportTest, TwoRunsInOrderWithTheirStampsAndCount)
{
    RecordingHttpServer server("ok");
    ASSERT_TRUE(server.Started()) << server.Log();
    SetUsageReportEndpoint(server.Endpoint());
    // LC_ALL and LC_MESSAGES each win over LANG, so both are taken out of the environment to let
    // this value decide.
    ScopedEnv lang("LANG", "de_CH.UTF-8");
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv messages("LC_MESSAGES", nullptr);

    TextMap values;
    SendRun(values);
    ASSERT_TRUE(WaitForUsageReports(10000));
    const std::string run1Current = Stored(values, u"USAGEANALYTICS_LAST_VISIT");
    const std::string id = Stored(values, u"USAGEANALYTICS_APPLICATION_INSTANCE_ID");
    // The stored count is the one for the next run: the first request goes out with 1 and leaves 2
    // behind.
    EXPECT_EQ(Stored(values, u"USAGEANALYTICS_VISIT_COUNT"), "2");
    EXPECT_EQ(Stored(values, u"USAGEANALYTICS_FIRST_VISIT"), run1Current);

    SendRun(values);
    ASSERT_TRUE(WaitForUsageReports(10000));
    EXPECT_EQ(Stored(values, u"USAGEANALYTICS_VISIT_COUNT"), "3");
    EXPECT_EQ(Stored(values, u"USAGEANALYTICS_APPLICATION_INSTANCE_ID"), id);

    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The names are compared as a whole list, so a parameter that is added, dropped or moved fails
    // the test.
    const std::vector<std::string> names = {"utmwv", "utmn",  "utmhn", "utmcs", "utmsr",
                                            "utmsc", "utmul", "utmdt", "utmfl", "utmr",
                                            "utmp",  "utmac", "utmcc", "gaq"};
    for (size_t run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run + 1);
        const std::string& line = requests[run];
        EXPECT_EQ(line.rfind("GET /__utm.gif?utmwv=4.7.2&utmn=", 0), 0u) << line;
        EXPECT_NE(line.find("&gaq=1 HTTP/1.1"), std::string::npos) << line;
        const auto parameters = Parameters(line);
        std::vector<std::string> got;
        for (const auto& p : parameters)
            got.push_back(p.first);
        EXPECT_EQ(got, names);
        EXPECT_EQ(Value(parameters, "utmcs"), "UTF-8");
        EXPECT_EQ(Value(parameters, "utmsr"), "1920x1080");
        EXPECT_EQ(Value(parameters, "utmsc"), "24-bit");
        // From de_CH.UTF-8 the charset is cut and the underscore becomes a hyphen.
        EXPECT_EQ(Value(parameters, "utmul"), "de-CH");
        EXPECT_EQ(Value(parameters, "utmdt"), "Varkel-usageanalytics-startup-1.5.0.160310-1.5");
        EXPECT_EQ(Value(parameters, "utmp"), "/Varkel/usageanalytics/startup/1.5.0.160310/1.5");
        EXPECT_EQ(Value(parameters, "utmfl"), "0");
        EXPECT_EQ(Value(parameters, "utmr"), "0");
    }
    // The cookie keeps its separators as they are.
    const std::string cookie1 = Value(Parameters(requests[0]), "utmcc");
    const std::string f = Stored(values, u"USAGEANALYTICS_FIRST_VISIT");
    // In the first run the first, previous and current visit are one and the same stamp, so f
    // stands three times before the count 1.
    EXPECT_EQ(cookie1.rfind("__utma=999." + id + "." + f + "." + f + "." + f + ".1;+__utmz=999." +
                                f +
                                ".1.1.utmcsr=(direct)|utmccn=(direct)|utmcmd=(none)|"
                                "utmctr=Varkel.exe-|__utmv=",
                            0),
              0u)
        << cookie1;
    EXPECT_EQ(cookie1.substr(cookie1.size() - 3), ".0;");
    const std::string cookie2 = Value(Parameters(requests[1]), "utmcc");
    // The previous visit is now the stamp that run one stored. The current one depends on the
    // clock, so the prefix ends before it and the count 2 is looked for separately.
    EXPECT_EQ(cookie2.rfind("__utma=999." + id + "." + f + "." + run1Current + ".", 0), 0u)
        << cookie2;
    EXPECT_NE(cookie2.find(".2;+__utmz="), std::string::npos) << cookie2;
}

TEST_F(UsageReportTest, HandEditedValues)
{
    RecordingHttpServer server("ok");
    ASSERT_TRUE(server.Started()) << server.Log();
    SetUsageReportEndpoint(server.Endpoint());

    TextMap values;
    values[u"USAGEANALYTICS_VISIT_COUNT"] = u"abc";
    // The id holds characters that could end or split a request line: '&', a line break, a space,
    // '#' and '%', besides a letter outside ASCII.
    values[u"USAGEANALYTICS_APPLICATION_INSTANCE_ID"] = u"7&utmac=evil\r\nX: y #\u00e9%";
    values[u"USAGEANALYTICS_FIRST_VISIT"] = u"100";
    SendRun(values);
    ASSERT_TRUE(WaitForUsageReports(10000));
    // A count that is no number goes out as all bits set and comes back as 0.
    EXPECT_EQ(Stored(values, u"USAGEANALYTICS_VISIT_COUNT"), "0");
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto parameters = Parameters(requests[0]);
    // Had the '&' in the id gone out raw, "utmac=evil" would have counted as a fifteenth
    // parameter.
    EXPECT_EQ(parameters.size(), 14u) << requests[0];
    EXPECT_EQ(Value(parameters, "utmac"), "");
    const std::string cookie = Value(parameters, "utmcc");
    EXPECT_EQ(cookie.rfind("__utma=999.7%26utmac=evil%0D%0AX:%20y%20%23%C3%A9%25.100.", 0), 0u)
        << cookie;
    // 4294967295 is 32 set bits read as unsigned; adding one wraps it to the 0 stored above.
    EXPECT_NE(cookie.find(".4294967295;+"), std::string::npos) << cookie;
    // The id is kept as it was written.
    EXPECT_EQ(Stored(values, u"USAGEANALYTICS_APPLICATION_INSTANCE_ID"),
              "7&utmac=evil\r\nX: y #\xC3\xA9%");
}

TEST_F(UsageReportTest, BadServersNeitherHoldNorStopTheValues)
{
    struct Case
    {
        const char* mode;
        // An upper bound, not an exact count. The 6 for "loop" leaves room for the first request
        // and five redirects; "file" must not lead to a second request.
        size_t maxRequests;
    };
    const Case cases[] = {
        {"loop", 6}, {"file", 1}, {"endless", 1}, {"500", 1}, {"refused", 0}, {"huge", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        const std::string mode = c.mode;
        // "refused" and "huge" are no modes of the script. Both start an "ok" server: the first
        // then stops it so that nothing listens, the second sends it an id of 1048576 characters.
        RecordingHttpServer server(mode == "refused" || mode == "huge" ? "ok" : mode);
        ASSERT_TRUE(server.Started()) << server.Log();
        const std::string endpoint = server.Endpoint();
        if (mode == "refused")
            server.Stop();
        SetUsageReportEndpoint(endpoint);
        TextMap values;
        values[u"USAGEANALYTICS_VISIT_COUNT"] = u"5";
        if (mode == "huge")
            values[u"USAGEANALYTICS_APPLICATION_INSTANCE_ID"] = WString(1 << 20, u'a');
        SendRun(values);
        // Checked before the wait, because the new count has to be stored when Send returns,
        // whatever the server does.
        EXPECT_EQ(Stored(values, u"USAGEANALYTICS_VISIT_COUNT"), "6");
        EXPECT_TRUE(WaitForUsageReports(15000));
        EXPECT_LE(server.Requests().size(), c.maxRequests);
    }
}

TEST_F(UsageReportTest, AStalledServerHoldsNothingAndIsAbortedAtExit)
{
    RecordingHttpServer server("stall");
    ASSERT_TRUE(server.Started()) << server.Log();
    SetUsageReportEndpoint(server.Endpoint());
    TextMap values;
    SendRun(values);
    EXPECT_EQ(Stored(values, u"USAGEANALYTICS_VISIT_COUNT"), "2");
    // Polls for up to 500 times 10 ms, about five seconds, so that the stop below meets a request
    // the server has already received.
    for (int i = 0; i < 500 && server.Requests().empty(); ++i)
        ::usleep(10000);
    EXPECT_EQ(server.Requests().size(), 1u);
    // The server sleeps for 60 seconds, so a wait of 100 ms has to run out. Once the reports are
    // stopped nothing is pending, and even a wait of 0 succeeds.
    EXPECT_FALSE(WaitForUsageReports(100));
    StopUsageReports();
    EXPECT_TRUE(WaitForUsageReports(0));
}

TEST_F(UsageReportTest, WithoutAnEndpointTheReportIsComposedButNotSent)
{
    SetUsageReportEndpoint(std::string());
    TextMap values;
    const std::string address = WideToUtf8(SendRun(values));
    // The endpoint is the host part of the address, so an empty one leaves three slashes in a row.
    // The visit is counted all the same.
    EXPECT_EQ(address.rfind("http:///__utm.gif?utmwv=4.7.2&", 0), 0u) << address;
    EXPECT_EQ(Stored(values, u"USAGEANALYTICS_VISIT_COUNT"), "2");
    EXPECT_TRUE(WaitForUsageReports(0));
}

TEST(UsageReportPartsTest, CookiePairsPreferencesAndLanguage)
{
    struct CookieCase
    {
        WString name, value, separators, expect;
    };
    // An empty name or an empty value appends nothing, not even the separators. Otherwise the
    // separators follow the value, and the text already there, "x", is kept.
    const CookieCase cookies[] = {
        {u"a", u"1", u"|", u"a=1|"},
        {u"a", u"", u"|", u""},
        {u"", u"1", u"+", u""},
        {u"__utmz", u"999.5.1.1.", u"", u"__utmz=999.5.1.1."},
    };
    for (const CookieCase& c : cookies)
    {
        WString text = u"x";
        GoogleAnalyticsCookie(c.name, c.value, c.separators).AppendTo(text);
        EXPECT_EQ(text, u"x" + c.expect);
    }

    struct IntCase
    {
        const char16_t* stored; // null: absent
        int32_t expect;
    };
    // Leading blanks and a sign are accepted and reading stops at the first character that is no
    // digit, so "12abc" gives 12. Text without a number gives -1; the default 7 is only for an
    // absent key. 4294967295 comes back as -1, the same 32 bits read as signed.
    const IntCase ints[] = {
        {nullptr, 7},   {u"12", 12},  {u" -3", -3}, {u"4294967295", -1},
        {u"12abc", 12}, {u"abc", -1}, {u"", -1},    {u"+8", 8},
    };
    for (const IntCase& c : ints)
    {
        TextMap values;
        UsageAnalyticsAppPreferences preferences(values);
        if (c.stored)
            preferences.SetString(u"visit_count", c.stored);
        EXPECT_EQ(preferences.GetInt(u"visit_count", 7), c.expect)
            << (c.stored ? WideToUtf8(c.stored) : "absent");
    }
    TextMap values;
    UsageAnalyticsAppPreferences preferences(values);
    // Stored as an unsigned number, so not as "-1". The key "visit_count" is written in upper case
    // behind the USAGEANALYTICS_ prefix.
    preferences.SetInt(u"visit_count", 0xFFFFFFFFu);
    EXPECT_EQ(Stored(values, u"USAGEANALYTICS_VISIT_COUNT"), "4294967295");

    struct LanguageCase
    {
        const char* all;
        const char* messages;
        const char* lang;
        const char16_t* expect;
    };
    // An empty LC_ALL is passed over like an absent one. "C", with or without a charset, and no
    // setting at all give zz-ZZ, while a language without a country stays as it is.
    const LanguageCase languages[] = {
        {nullptr, nullptr, "en_GB.UTF-8", u"en-GB"},
        {"fr_FR", nullptr, "en_GB.UTF-8", u"fr-FR"},
        {"", "pt_BR.ISO-8859-1", "en_GB", u"pt-BR"},
        {nullptr, nullptr, "C", u"zz-ZZ"},
        {nullptr, nullptr, "C.UTF-8", u"zz-ZZ"},
        {nullptr, nullptr, nullptr, u"zz-ZZ"},
        {nullptr, nullptr, "de", u"de"},
    };
    for (const LanguageCase& c : languages)
    {
        ScopedEnv all("LC_ALL", c.all);
        ScopedEnv messages("LC_MESSAGES", c.messages);
        ScopedEnv lang("LANG", c.lang);
        CApplicationUserAgent agent;
        EXPECT_EQ(agent.GetLanguage(), c.expect);
    }
    CApplicationUserAgent agent;
    EXPECT_EQ(agent.GetUserAgent(), u"");
    EXPECT_FALSE(agent.GetOSVersion().empty());
}

TEST(UsageReportPartsTest, EncodedValuesStayOneParameter)
{
    // The characters ;+=()|/: pass through because the cookie is built with them. The accented
    // letter goes out as its two UTF-8 bytes, C3 and A9.
    EXPECT_EQ(EncodeUsageValue(u"a b&c#d%e\r\n\u00e9;+=()|/:"),
              "a%20b%26c%23d%25e%0D%0A%C3%A9;+=()|/:");
}

} // namespace
