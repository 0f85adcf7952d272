#pragma once
// EASYUSB: the instrument's USB transfer library (libKM4710.so) bound at run time. A
// missing library does not stop the program: every transfer then reports -1, which the
// callers see as a failed command.

#include <functional>
#include <string>

class EASYUSB {
public:
    // pipe, buffer, length, timeout in ms -> bytes transferred (negative on failure).
    using Transfer = std::function<int(int pipe, unsigned char* buffer, int length, int timeoutMs)>;

    EASYUSB() = default;
    ~EASYUSB();
    EASYUSB(const EASYUSB&) = delete;
    EASYUSB& operator=(const EASYUSB&) = delete;

    // Loads the library and binds WriteData23xx / ReadData23xx. With an empty path it looks
    // at $VUD_USB_LIBRARY, then beside the executable, then on the loader's search path.
    bool Load(const std::string& path = {});
    // Binds other functions in place of the library (tests).
    void Bind(Transfer write, Transfer read);
    bool Loaded() const { return static_cast<bool>(m_write) && static_cast<bool>(m_read); }
    // Why the last Load failed (empty after a successful one).
    const std::string& LoadError() const { return m_error; }

    int WriteData23xx(int pipe, unsigned char* buffer, int length, int timeoutMs) const;
    int ReadData23xx(int pipe, unsigned char* buffer, int length, int timeoutMs) const;

private:
    void unload();

    void* m_library = nullptr;
    Transfer m_write;
    Transfer m_read;
    std::string m_error;
};

inline constexpr const char* kUsbLibraryName = "libKM4710.so";
