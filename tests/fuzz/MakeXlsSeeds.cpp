// Writes the seed corpus of the workbook reader's fuzz target into the
// folder given as the first argument: BIFF8 and BIFF5 workbooks made with
// the test support's writer, each as a compound file and as the bare
// workbook stream (the target also wraps its input into a compound file),
// and copies of the files named after it (the LibreOffice fixture).
#include "tests/fuzz/FilterFuzzSupport.h"
#include "tests/support/XlsDocs.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: xls_fuzz_seeds FOLDER [FILE...]\n");
        return 2;
    }
    const std::string folder = argv[1];
    using namespace xls;
    const std::string globals =
        Date1904(0) + Format(14, u"m/d") + Xfs({14, 20, 164}) +
        Record(0x00FC, U32(3) + U32(3) + Str8(u"one") + Str8(u"Два") + U16(4) + '\0' + "ab") +
        Continue("\x01" + office::Utf16(u"вг"));
    const std::string sheet = LabelSst(0, 0, 0, 0) + LabelSst(0, 1, 0, 1) + LabelSst(0, 2, 0, 2) +
                              Number(1, 0, 16, 44197.5) + Rk(1, 1, 17, RkDouble(1.5, true)) +
                              MulRk(1, 2, {{0, RkInt(7)}, {18, RkInt(350, true)}}) +
                              MulBlank(2, 0, 3) + Blank(2, 4) + Integer(2, 5, 42) +
                              Label8(3, 0, 0, u"label") + Formula(3, 1, 0, ResultBool(true)) +
                              Formula(3, 2, 0, ResultError()) + Formula(3, 3, 0, ResultString()) +
                              StringRecord(u"str") + Formula(3, 4, 0, ResultNumber(2.5));
    const std::string biff8 = Workbook(globals, {sheet, Label8(0, 0, 0, u"second")});
    const std::string biff5 =
        Workbook5(Xfs({15}), {Label5(0, 0, 0, "biff five") + Number(0, 1, 16, 1000)});
    fuzz::WriteSeed(folder, "biff8.xls", XlsFile(biff8));
    fuzz::WriteSeed(folder, "biff8.stream", biff8);
    fuzz::WriteSeed(folder, "biff5.xls", XlsFile(biff5, "Book"));
    fuzz::WriteSeed(folder, "biff5.stream", biff5);
    fuzz::CopySeeds(folder, 2, argc, argv);
    return 0;
}
