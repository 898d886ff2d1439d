/*
 * Builds the smallest set-up in which a file panel works without the real main window, and
 * supplies the enumerators that the panel's jobs walk the disk with. The two functions are
 * independent: OpenBenchPanel does not register the walk, so a benchmark whose jobs list folders
 * calls RegisterBenchDiskWalk as well.
 */
#include "bench/varkel-ui-bench/BenchPanel.h"

#include "filemanager/panel/ViewPicturesList.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "mainframe/config/KestrinFactories.h"
#include "platform/ui/FrameWnd.h"

#include <QCoreApplication>

void RegisterBenchDiskWalk()
{
    // The initialiser of a function-local static runs a single time, so repeated calls, even from
    // several threads, add no second set of factories.
    static const bool done = []
    {
        // Registered by address, so both factories are static and outlive this lambda.
        static ResourceEnumFolderFactory folders;
        static ResourceEnumFileFactory files;
        GetResourceEnumAbstractFactory()->RegisterFactory(u"*?folder", &folders);
        GetResourceEnumAbstractFactory()->RegisterFactory(u"*?file", &files);
        GetSpiderProcessorAbstractFactory().AddFactory(new SpiderProcessorFactory, true);
        return true;
    }();
    (void)done;
}

CViewPicturesList* OpenBenchPanel(ListingMainWindow& main, std::unique_ptr<CDocSearchResults>& doc,
                                  CFrameWnd*& frame)
{
    doc = std::make_unique<CDocSearchResults>();
    // The caller's unique_ptr owns the document; if it also deleted itself it would be freed
    // twice.
    doc->m_bAutoDelete = false;
    if (!doc->OnNewDocument())
        return nullptr;
    // A plain pointer, good only while the caller keeps doc alive.
    main.doc = doc.get();
    frame = new CFrameWnd;
    auto* panel = new CViewPicturesList;
    doc->AddView(panel);
    panel->Create(frame, 1);
    frame->setCentralWidget(panel);
    frame->resize(900, 700);
    frame->show();
    // Lets the queued show and layout events run, so the caller gets a panel already on screen.
    QCoreApplication::processEvents();
    return panel;
}
