// ClassesInfo: the document classes a classifier knows — for each class its
// name, the kind of its n-gram statistics (1 to 5, as CreateResourceIdxInfo
// takes it) and the statistics themselves, an owned counter object.
//
// Classes come from class statistics files (".cls": one kind byte, then the
// counter object's own serialized form), one class per file, or from the
// class table, which holds a whole set in one stream:
//   u32 N; N x (u32 length, UTF-16LE name, u8 kind);
//   N x (u32 length, UTF-16LE name, u32 class id) in ascending name order;
//   N x the counter object's serialized form, in class order.
// A file or table that is damaged (a kind outside 1..5, counts past its end,
// broken varints) is refused whole: a class file is skipped with a message,
// a table leaves the set empty.
//
// The map gives a class id per name. LoadClassFiles records each file under
// its position in the list (an unreadable file leaves a gap); AddClassFile
// under the class's position. The vectors always have equal length.
#pragma once

#include "base/Types.h"

#include <map>
#include <vector>

class ByteInStream;
class ByteOutStream;
class ResourceIdxInfoI;

class ClassesInfo
{
public:
    ClassesInfo() = default;
    virtual ~ClassesInfo();
    ClassesInfo(const ClassesInfo&) = delete;
    ClassesInfo& operator=(const ClassesInfo&) = delete;

    virtual void Clear();
    virtual bool Save(ByteOutStream& out);
    // False, with the set left empty, when the stream is not a valid table.
    virtual bool Load(ByteInStream& in);
    // Replaces the set by one class per readable file, named by its path.
    virtual void LoadClassFiles(const std::vector<WString>& paths);
    // Appends the file's class, named by the file's title; false when the
    // file does not open or is damaged.
    bool AddClassFile(const WString& path);

    size_t GetClassCount() const { return m_vecClass.size(); }

    std::map<WString, uint32_t> m_mapClass;
    std::vector<WString> m_vecClass;
    std::vector<ResourceIdxInfoI*> m_vecClassInfo;
    std::vector<uint8_t> m_vecClassType;

private:
    // Reads a class file: the kind and a counter filled from it. Null when
    // the file does not open (notOpened set) or is damaged (reported).
    static ResourceIdxInfoI* ReadClassFile(const WString& path, uint8_t& kind, bool& notOpened);
    void CheckSizes() const;
    // Clear without the consistency report (a refused load is half built).
    void Reset();
};

// A new counter object of the kind, initialised and empty, ready to load.
ResourceIdxInfoI* CreateEmptyClassCounter(uint8_t kind);
