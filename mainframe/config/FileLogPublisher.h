// The log file: the publisher "File" that writes every line of the
// process-wide log into "Varkel.log".
//
// The file is emptied when it is opened, is readable by its owner alone
// (0600) and starts with the mark FF FE; each
// line is written in UTF-16LE with CR LF in one write at the end of the file,
// whoever else writes it: a second instance of the program that empties and
// reopens the file leaves no hole in front of this one's next line. Lines
// are not forced onto the disk one by one.
#pragma once

#include "base/LogManager.h"
#include "platform/FileHandle.h"

#include <mutex>

class CFileLogPublisher : public ILogPublisher
{
public:
    CFileLogPublisher() = default;
    virtual ~CFileLogPublisher() = default;

    // Empties or makes the file and writes the mark; false (nothing changes)
    // when it cannot be opened.
    bool Open(const WString& path);
    void Close();
    bool IsOpen() const;
    // The level is not written; every level goes to the file.
    void Publish(const WString& line, int level) override;

private:
    mutable std::mutex m_lock;
    FileHandle m_file;
};

// The process-wide publisher.
CFileLogPublisher& GetFileLogPublisher();

// Opens the log file and registers the publisher under "File"; when the
// file cannot be opened nothing is registered and the log goes to the other
// publishers only.
bool OpenFileLog(const WString& path);
