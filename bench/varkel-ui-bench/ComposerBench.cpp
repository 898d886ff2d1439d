// composer [--rounds R] [WORK_DIR]: a 30 MB .eml (HTML body, three 10 MB
// attachments, made with Python's generator) opened in a new composer window
// until its fields are painted, then written back with Save As; against
// Python's e-mail package reading it (message_from_binary_file and every
// get_payload(decode=True)) and writing it (BytesGenerator) in the same run.
// Prints the best and median seconds of each side and the ratios.
#include "app/core/ProgramOptions.h"
#include "bench/varkel-bench/BenchStats.h"
#include "bench/varkel-ui-bench/Commands.h"
#include "email/ui/EmailsSend2Dlg.h"
#include "platform/Utf8.h"
#include "tests/support/Command.h"
#include "tests/support/TempTree.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <string>

namespace
{
// Times the composer window and Python's e-mail package on one and the same message file. A Python
// child makes the message once; each round then opens it in a fresh window, saves it, and runs the
// second script over it. That script times itself and hands its figures back as text on standard
// output, so the start of the interpreter is not part of them. Each round adds one value to four
// vectors, and the figures are printed after the last round, so a step that fails ends the command
// with none shown. The fixed seed gives the attachments the same bytes on every run.
const char* const kMake = R"(import os, sys, random
from email.message import EmailMessage
from email.generator import BytesGenerator
random.seed(7)
m = EmailMessage()
m['From'] = 'Bench <bench@example.org>'
m['To'] = 'ann@example.org, bob@example.org'
m['Subject'] = 'composer bench'
m.set_content('<html><body>' + '<p>line of the body text</p>\n' * 2000 + '</body></html>', subtype='html')
for i in range(3):
    m.add_attachment(random.randbytes(10 << 20), maintype='application', subtype='octet-stream', filename='part%d.bin' % i)
with open(sys.argv[1], 'wb') as f:
    BytesGenerator(f).flatten(m)
)";

// Both clocks start after the imports, so they cover the package's work alone. The walk also meets
// the multipart container, which has no payload of its own to decode and is passed over. The byte
// total forces nothing further: it is printed third, and RunComposer reads the first two numbers.
const char* const kPeer = R"(import sys, time, email
from email.generator import BytesGenerator
start = time.perf_counter()
with open(sys.argv[1], 'rb') as f:
    m = email.message_from_binary_file(f)
n = 0
for p in m.walk():
    if not p.is_multipart():
        n += len(p.get_payload(decode=True) or b'')
read = time.perf_counter() - start
start = time.perf_counter()
with open(sys.argv[2], 'wb') as f:
    BytesGenerator(f).flatten(m)
print('%.6f %.6f %d' % (read, time.perf_counter() - start, n))
)";
} // namespace

// Needs python3 on the path, for the message as well as for the peer. In a WORK_DIR given by the
// user the message and both saved copies stay behind, since nothing here deletes them.
int RunComposer(const std::vector<std::string>& args)
{
    int rounds = 3;
    std::string dir;
    for (size_t i = 0; i < args.size(); ++i)
    {
        // atoi gives 0 for text that is no number, so the lower bound of 1 keeps the sample
        // vectors from staying empty.
        if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = std::max(1, std::atoi(args[++i].c_str()));
        else
            dir = args[i];
    }
    TempTree tmp;
    const std::string work = dir.empty() ? tmp.Root() : dir;
    const std::string eml = work + "/composer-bench.eml";
    if (RunCommand({"python3", "-c", kMake, eml}) != 0)
    {
        std::fprintf(stderr, "composer: python3 could not make the message\n");
        return 1;
    }
    CProgramOptions options;
    std::vector<double> open, save, peerRead, peerWrite;
    for (int r = 0; r < rounds; ++r)
    {
        auto start = std::chrono::steady_clock::now();
        {
            // The window lives in this inner block, so it is gone before the Python peer starts,
            // and taking it down counts in neither timing.
            CEmailsSend2Dlg view(&options);
            view.resize(900, 700);
            view.show();
            view.LoadEml(Utf8ToWide(eml));
            // qobject_cast gives null for a null pointer as well as for another widget class, so
            // one test covers both. An empty body stops the run too, because the made message has
            // body text and timing an unloaded window would mean nothing.
            auto* body = qobject_cast<QPlainTextEdit*>(view.GetControl(1213));
            if (!body || body->toPlainText().isEmpty())
            {
                std::fprintf(stderr, "composer: the message was not loaded\n");
                return 1;
            }
            // repaint() draws at once where update() would only queue it, so the drawing falls
            // inside the open time. A text edit draws its text on its viewport, a widget of its
            // own, hence the second call.
            view.repaint();
            body->viewport()->repaint();
            QCoreApplication::processEvents();
            open.push_back(SecondsSince(start));
            start = std::chrono::steady_clock::now();
            if (!view.SaveEml(Utf8ToWide(work + "/composer-bench-saved.eml")))
            {
                std::fprintf(stderr, "composer: Save As failed\n");
                return 1;
            }
            save.push_back(SecondsSince(start));
        }
        std::string out;
        if (RunCommand({"python3", "-c", kPeer, eml, work + "/composer-bench-python.eml"}, &out) != 0)
        {
            std::fprintf(stderr, "composer: the Python peer failed\n");
            return 1;
        }
        double read = 0, write = 0;
        if (std::sscanf(out.c_str(), "%lf %lf", &read, &write) != 2)
            return 1;
        peerRead.push_back(read);
        peerWrite.push_back(write);
    }
    // The index is shared by both arrays: 0 open, 1 save, 2 Python read, 3 Python write. The
    // ratios therefore pair 0 with 2 and 1 with 3; medians of 0.3 s and 0.6 s print as 0.50.
    double best[4], median[4];
    BestAndMedian(open, best[0], median[0]);
    BestAndMedian(save, best[1], median[1]);
    BestAndMedian(peerRead, best[2], median[2]);
    BestAndMedian(peerWrite, best[3], median[3]);
    std::printf("open to painted fields: best %.3f s, median %.3f s\n", best[0], median[0]);
    std::printf("python read + decode:   best %.3f s, median %.3f s\n", best[2], median[2]);
    std::printf("save as:                best %.3f s, median %.3f s\n", best[1], median[1]);
    std::printf("python write:           best %.3f s, median %.3f s\n", best[3], median[3]);
    std::printf("ratio open/python read %.2f, save/python write %.2f (below 1: faster)\n",
                median[0] / median[2], median[1] / median[3]);
    return 0;
}
