// A shared library loaded at run time (dlopen), and the addresses of its
// exported symbols. The library stays loaded until the holder goes away.
#pragma once

#include <string>

class SharedLibrary
{
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads the file with every symbol bound at once; false (and the loader's
    // message in error) when it cannot.
    bool Load(const std::string& path, std::string& error);
    bool IsLoaded() const { return m_handle != nullptr; }
    // The address of an exported symbol, null when there is none.
    void* Symbol(const char* name) const;
    void Unload();

private:
    void* m_handle = nullptr;
};
