// Named shared memory between two processes of one user: the stand-in of a
// named file mapping on the paging file.
//
// The creator makes the object exclusively (a name that exists already,
// whoever made it, fails the creation) for its owner alone (0600). The
// opener checks, on the open object and before mapping it, that it belongs
// to the user this process runs as, that nobody else may read or write it,
// and that it has the size both sides agreed on; anything else is refused.
// Pages are reserved when made, so touching the mapping never faults on a
// full memory file system: a reservation that fails is reported as a
// failure instead.
//
//   SharedMemory memory;
//   if (memory.Create("Termlet2_params_1a2c", 48)) ... memory.Data() ...
#pragma once

#include <cstddef>
#include <string>

class SharedMemory
{
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Creates `name` (no '/') with `size` bytes of zeros and maps all of it.
    // With reserveAll false only the first `reserve` bytes get their pages
    // now; the rest are reserved by Reserve before they are written.
    bool Create(const std::string& name, size_t size, bool reserveAll = true, size_t reserve = 0);
    // Opens an existing object of exactly `size` bytes and maps it.
    bool Open(const std::string& name, size_t size);
    // Unmaps and closes; the name stays until Unlink.
    void Close();

    bool IsOpen() const { return m_data != nullptr; }
    void* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    // errno of the last failure.
    int Error() const { return m_error; }

    // Gives the range its pages (false when the memory file system is full).
    bool Reserve(size_t offset, size_t length);
    // Hands the whole pages inside the range back to the system; they read
    // as zeros afterwards, in every process that maps the object.
    void Discard(size_t offset, size_t length);

    // Removes the name; mappings stay valid until closed.
    static bool Unlink(const std::string& name);
    // Whether an object of that name exists now.
    static bool Exists(const std::string& name);

private:
    bool Map(int fd, size_t size);

    int m_fd = -1;
    void* m_data = nullptr;
    size_t m_size = 0;
    int m_error = 0;
};
