// Workbooks written by xlwt (python3-xlwt) when the test runs, read through
// the Xls Filter as a walk reads them: strings in ASCII and Cyrillic from
// the shared-string table, numbers, every built-in date format, Booleans
// and formulas without cached results (which show nothing), two sheets,
// and the same workbook in the 1904 date system.
#include "sources/filters/FilterXls.h"
#include "tests/sources/filters/DocTestSupport.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
const char kScript[] = R"PY(
import datetime, sys, xlwt

def book(dates_1904):
    wb = xlwt.Workbook(encoding='utf-8')
    wb.dates_1904 = dates_1904
    text = wb.add_sheet('Text')
    text.write(0, 0, 'hello')
    text.write(0, 1, 'привет мир')
    text.write(0, 2, 'hello')
    text.write(1, 0, 3.5)
    text.write(1, 1, 1234567)
    text.write(1, 2, -0.015)
    text.write(1, 3, True)
    text.write(1, 4, xlwt.Formula('1+1'))
    text.write(2, 1, 'Съешь же ещё этих мягких французских булок')
    dates = wb.add_sheet('Dates')
    when = datetime.datetime(2021, 1, 1, 15, 5, 9)
    formats = ['M/D/YY', 'D-MMM-YY', 'D-MMM', 'MMM-YY', 'h:mm AM/PM', 'h:mm:ss AM/PM',
               'h:mm', 'h:mm:ss', 'M/D/YY h:mm', 'mm:ss', '[h]:mm:ss', 'mm:ss.0']
    for column, code in enumerate(formats):
        dates.write(0, column, when, xlwt.easyxf(num_format_str=code))
    dates.write(1, 0, datetime.date(1969, 7, 20), xlwt.easyxf(num_format_str='M/D/YY'))
    dates.write(2, 0, 'sheet two')
    return wb

book(False).save(sys.argv[1] + '/book1900.xls')
book(True).save(sys.argv[1] + '/book1904.xls')

# Latin letters beyond ASCII: xlwt keeps them as 8-bit (compressed) strings.
latin = xlwt.Workbook(encoding='utf-8')
latin.add_sheet('Latin').write(0, 0, 'café naïve über')
latin.save(sys.argv[1] + '/latin.xls')
)PY";

// Runs the script with /usr/bin/python3 (where Debian's xlwt lives); true
// when it succeeded.
bool RunPython(const std::string& script, const std::string& argument)
{
    const char* argv[] = {"python3", "-c", script.c_str(), argument.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/usr/bin/python3", nullptr, nullptr, const_cast<char**>(argv),
                    environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

TEST(XlwtWorkbooks, TextOfEveryKindOfCellInBothDateSystems)
{
    TempTree tmp;
    ASSERT_TRUE(RunPython(kScript, tmp.Root())) << "needs /usr/bin/python3 with python3-xlwt";
    const std::string text =
        "hello " + Cp1251(u"привет мир") + " hello 3.5 1234567 -0.015 " +
        Cp1251(u"Съешь же ещё этих мягких французских булок") + " " +
        "01-01-21 01-Jan-21 01-Jan Jan-01  3:05 PM  3:05:09 PM 15:05 15:05:09 01-01-21 15:05 "
        "05:09 15:05:09 05:09 07-20-69 sheet two ";
    for (const char* name : {"book1900.xls", "book1904.xls"})
    {
        FilterXls filter;
        RecordingProcessor processor;
        EXPECT_EQ(ProcessFile(filter, tmp.Path(name), &processor), text) << name;
        EXPECT_EQ(processor.m_charsets, (std::vector<WString>{u"windows-1251"})) << name;
    }
}

TEST(XlwtWorkbooks, EightBitStringsKeepTheirLettersInWindows1251)
{
    TempTree tmp;
    ASSERT_TRUE(RunPython(kScript, tmp.Root())) << "needs /usr/bin/python3 with python3-xlwt";
    // The letters Windows-1251 lacks are spelled out, as for every filter;
    // read as Windows-1251 bytes they became Cyrillic ("caf\u0439").
    FilterXls filter;
    EXPECT_EQ(ProcessFile(filter, tmp.Path("latin.xls")), "cafe naive ueber ");
}

