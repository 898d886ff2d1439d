// ClassProcessor ("ClassProcessor"): learns one document class. A
// classifier job walks the class's sample folders with it; the n-gram
// statistics of every file are summed into one counter object (it is not
// cleared between resources), and EndWalk writes them as a class statistics
// file: the kind byte, then the counter object's serialized form.
#pragma once

#include "kestrin/core/ResourceProcessorImpl.h"

class ClassProcessor : public ResourceProcessorImpl
{
public:
    ClassProcessor() = default;

    // 2 (pairs) for the small classificator, 3 (triples) otherwise.
    void SetIndexKind(uint32_t kind);
    uint32_t GetIndexKind() const { return m_nKind; }
    void SetFolder(const WString& folder) { m_strFolder = folder; }
    void SetFileName(const WString& name) { m_strFileName = name; }
    // The folder and file name joined.
    WString GetFilePath() const;

    void BeginResource() override { m_pCurrentMapper = nullptr; }
    void EndResource() override { m_pCurrentMapper = nullptr; }
    void DetachDataStream() override { m_pCurrentMapper = nullptr; }
    bool ModifiesData() override { return true; }
    bool NeedsContent() override { return true; }
    bool ResourceDone(uint32_t, uint32_t, bool) override { return true; }
    // Writes the class file; IsWritten tells whether it was.
    void EndWalk() override;
    void GetName(WString& name) override { name = u"ClassProcessor"; }
    uint32_t GetBlockSize() override { return 1; }

    bool IsWritten() const { return m_bWritten; }

private:
    uint32_t m_nKind = 0;
    WString m_strFileName;
    WString m_strFolder;
    bool m_bWritten = false;
};
