/*
 * Binds two transfer entry points behind std::function members, taken from a shared library with
 * dlopen/dlsym or handed in by Bind. Each transfer call forwards to them and answers -1 while the
 * matching one is unbound. Load and Bind both begin with unload, so only one source is in use at a
 * time.
 */
#include "EASYUSB.h"

#include <dlfcn.h>

#include <cstdlib>
#include <vector>

#include "UDataCenter.h"

namespace {
using RawTransfer = int (*)(int, unsigned char*, int, int);
}

EASYUSB::~EASYUSB() { unload(); }

// Clears the functions before dlclose so none of them points into an unloaded library.
void EASYUSB::unload()
{
    m_write = nullptr;
    m_read = nullptr;
    if (m_library) dlclose(m_library);
    m_library = nullptr;
}

bool EASYUSB::Load(const std::string& path)
{
    unload();
    std::vector<std::string> candidates;
    if (!path.empty()) {
        candidates.push_back(path);
    } else {
        if (const char* env = std::getenv("VUD_USB_LIBRARY"); env && *env) candidates.emplace_back(env);
        candidates.push_back(executableDir() + kUsbLibraryName);
        candidates.emplace_back(kUsbLibraryName);
    }
    m_error.clear();
    for (const std::string& candidate : candidates) {
        // RTLD_NOW resolves every symbol here, so a missing dependency makes this candidate fail
        // instead of a later transfer.
        void* lib = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            if (const char* e = dlerror()) m_error = e;
            continue;
        }
        auto write = reinterpret_cast<RawTransfer>(dlsym(lib, "WriteData23xx"));
        auto read = reinterpret_cast<RawTransfer>(dlsym(lib, "ReadData23xx"));
        if (!write || !read) {
            m_error = candidate + ": WriteData23xx/ReadData23xx not exported";
            dlclose(lib);
            continue;
        }
        m_library = lib;
        m_write = write;
        m_read = read;
        m_error.clear();
        return true;
    }
    // Fallback text for when the loop ended without the loader giving a reason.
    if (m_error.empty()) m_error = std::string(kUsbLibraryName) + " not found";
    return false;
}

void EASYUSB::Bind(Transfer write, Transfer read)
{
    unload();
    m_write = std::move(write);
    m_read = std::move(read);
}

int EASYUSB::WriteData23xx(int pipe, unsigned char* buffer, int length, int timeoutMs) const
{
    return m_write ? m_write(pipe, buffer, length, timeoutMs) : -1;
}

int EASYUSB::ReadData23xx(int pipe, unsigned char* buffer, int length, int timeoutMs) const
{
    return m_read ? m_read(pipe, buffer, length, timeoutMs) : -1;
}
