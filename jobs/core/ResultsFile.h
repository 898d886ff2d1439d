// The ".rslt" file of a results document: one byte, the document's flat-mode
// flag (0 or 1), followed directly by the result block of
// ResultStructure::Save, and nothing after it.
//
// Reading is all or nothing: the file must open, start with 0 or 1, hold a
// block that loads completely and end right after it; anything else leaves
// the caller's result untouched. Writing goes to a fresh file beside the
// target that is renamed over it only once every byte is out, so a failed
// save keeps the old file.
//
//   ResultsFileError error;
//   if (!WriteResultsFile(u"/data/found.rslt", flat, result, error))
//       ShowApiErrorBox(error.m_strOperation, error.m_nCode, path, ...);
//   std::unique_ptr<ResultStructure> loaded;
//   bool loadedFlat = false;
//   if (ReadResultsFile(u"/data/found.rslt", loadedFlat, loaded)) ...
#pragma once

#include "base/Types.h"

#include <memory>

class ResultStructure;

struct ResultsFileError
{
    // The system call that failed ("CreateFile", "WriteFile") and its errno.
    WString m_strOperation;
    int m_nCode = 0;
};

// A null result writes the flag byte alone (read back as an empty result).
bool WriteResultsFile(const WString& path, bool flat, ResultStructure* result,
                      ResultsFileError& error);

// On success result holds a new structure and flat the file's flag; on
// failure both are left as they were.
bool ReadResultsFile(const WString& path, bool& flat, std::unique_ptr<ResultStructure>& result);
