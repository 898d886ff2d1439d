// A text file that replaces an existing one only once it is complete.
//
// Opened to be created (modeCreate without modeNoTruncate), the file is
// written as a mirror: a new hidden file beside the real one (beside a
// symlink's final file, so the link stays a link) that starts with the real
// file's permission bits, owner and access list (see SetPrivate). Close writes the mirror
// out, forces it onto the disk, renames it over the real file and flushes
// the folder. A write, sync or rename that fails, and a mirror destroyed
// without Close, remove the mirror and leave the real file exactly as it
// was (Close then leaves the reason in errno). Mirrors a save that died
// left behind are removed by the next save of the file. Other open modes
// work on the file itself.
//
//   CMirrorFileRedef file;
//   if (file.Open(path, CStdioFile::modeCreate | CStdioFile::modeWrite |
//                           CStdioFileEx::modeWriteUnicode))
//   {
//       file.WriteString(u"...");
//       saved = file.Close();
//   }
#pragma once

#include "base/StdioFileEx.h"
#include "platform/FileHandle.h"

#include <string>

class CMirrorFileRedef : public CStdioFileEx
{
public:
    CMirrorFileRedef() = default;
    ~CMirrorFileRedef() override;

    bool Open(const WString& fileName, uint32_t openFlags,
              CFileException* error = nullptr) override;
    // Opens the file itself, never a mirror.
    virtual bool OpenLong(const WString& fileName, uint32_t openFlags,
                          CFileException* error = nullptr);
    // Puts a mirror in place of the real file; false, with the real file
    // untouched and the mirror gone, when anything failed.
    bool Close() override;
    // Drops a mirror; the real file stays as it was.
    void Abort();

    // For a file that holds the user's data (the settings): a new file is
    // made readable by its owner alone (0600), and a replaced one keeps
    // only its owner's rights, without an access list. Set before Open.
    void SetPrivate(bool isPrivate) { m_bPrivate = isPrivate; }

    // The hidden name of the mirror in the real file's folder while one is
    // being written; empty otherwise.
    const std::string& GetMirrorName() const { return m_strMirrorName; }

protected:
    // Makes the new file written in place of `name` (in the open folder),
    // never taking an item that is already there (but removing stale mirrors
    // of its own); answers its descriptor and the name it was given, or -1
    // with errno. By default a fresh hidden name.
    virtual int CreateMirror(int folderFd, const std::string& name, std::string& mirrorName);
    int OpenHandle(StdioFileHandle& file, const WString& fileName, StdioFileHandle::Access access,
                   bool create, bool truncate) override;

private:
    void Forget();

    // Set between Open and the creation of the mirror.
    bool m_bCreating = false;
    bool m_bPrivate = false;
    FileHandle m_folder;
    std::string m_strName;
    std::string m_strMirrorName;
};
