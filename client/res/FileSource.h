// Whole-file access by path for the display side, and the file sources that
// textures and meshes are read through by name.
#pragma once

#include "platform/Windows.h"

#include <cstddef>
#include <memory>

class ZFile {
public:
    explicit ZFile(HWND owner) : m_hOwner(owner) {}
    virtual ~ZFile() = default;
    virtual bool Exists(const char* path);
    enum { kOpenDialog = 101, kSaveDialog = 102 };
    // Shows the open (101) or save (102) dialog over a buffer of 260 characters;
    // the dialog's answer. Any other mode shows nothing and gives false.
    virtual bool FileDialog(char* buffer, int mode, const char* filter);
    // 0 after a message box when the file cannot be opened or is empty.
    virtual size_t GetSize(const char* path);
    // Reads up to n bytes from the start into the buffer; returns the file's
    // size, or 0 after a message box.
    virtual size_t Read(const char* path, void* buffer, size_t n);
    // Replaces the file through a temporary file, so a failed write keeps the old one.
    virtual bool Write(const char* path, const void* buffer, size_t n);
    HWND GetOwner() const { return m_hOwner; }

private:
    HWND m_hOwner;
};

class CFileSource {
public:
    virtual bool Exists(const char* name) = 0;
    virtual size_t GetSize(const char* name) = 0;
    virtual size_t Read(const char* name, void* buffer, size_t n) = 0;

protected:
    ~CFileSource() = default;
};

// A file source over one folder: each name becomes a path in it, or none, and
// then the operation does nothing (false, or 0).
class CFolderSource : public CFileSource {
public:
    bool Exists(const char* name) final;
    size_t GetSize(const char* name) final;
    size_t Read(const char* name, void* buffer, size_t n) final;

protected:
    CFolderSource(HWND owner, const char* folder);
    ~CFolderSource() = default;
    // The path of the name, or null when none can be made.
    virtual const char* PathOf(const char* name) = 0;

    char m_szFolder[256] = {};

private:
    std::unique_ptr<ZFile> m_pFile;
};

// Keeps only the last part of a name: folder + "\name.ext".
class ZFileSorvel final : public CFolderSource {
public:
    ZFileSorvel(HWND owner, const char* folder) : CFolderSource(owner, folder) {}
    // False (after the message box) for a name without a backslash or a path
    // longer than 255 characters; the operation then does nothing.
    bool MakeFilePath(const char* name);
    const char* GetPath() const { return m_szPath; }

private:
    const char* PathOf(const char* name) override { return MakeFilePath(name) ? m_szPath : nullptr; }
    char m_szPath[256] = {};
};

// Appends the name unchanged: the name brings its own leading backslash.
class ZFileFolder final : public CFolderSource {
public:
    ZFileFolder(HWND owner, const char* folder) : CFolderSource(owner, folder) {}

private:
    const char* PathOf(const char* name) override { return Join(name, m_szPath) ? m_szPath : nullptr; }
    bool Join(const char* name, char (&path)[256]) const;
    char m_szPath[256] = {};
};

// The game's file source over the current directory (nothing reads it yet).
extern CFileSource* g_pFileSource;
