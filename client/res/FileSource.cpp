/*
 * Reads, sizes and writes whole files through C stdio, reporting read failures in message boxes,
 * and lets folder sources do the same by name. A CFolderSource call first has PathOf build a path
 * in the derived object's own buffer, then passes it to its ZFile. That buffer is overwritten by
 * the next name, so a path is good only until then.
 */
#include "client/res/FileSource.h"

#include "platform/CommDlg.h"
#include "platform/Text.h"
#include "client/res/MemWriter.h"

#include <cstdio>
#include <cstring>

CFileSource* g_pFileSource = nullptr;

namespace {

// The size of an open file, or -1.
long SizeOf(FILE* f)
{
    // Ends with the position back at the start, so the caller can read straight away. A failed
    // ftell gives -1, which is passed on as the result.
    if (std::fseek(f, 0, SEEK_END) != 0)
        return -1;
    long size = std::ftell(f);
    if (std::fseek(f, 0, SEEK_SET) != 0)
        return -1;
    return size;
}

FILE* OpenRead(const char* path) { return path ? std::fopen(platform::ToHostPath(path).c_str(), "rb") : nullptr; }

// Takes at most 255 characters plus the terminator. A longer text leaves the destination
// unchanged, and a null one gives an empty string.
bool CopyText(char (&out)[256], const char* in)
{
    size_t n = in ? std::strlen(in) : 0;
    if (n > 255)
        return false;
    std::memcpy(out, in ? in : "", n);
    out[n] = 0;
    return true;
}

}  // namespace

bool ZFile::Exists(const char* path)
{
    FILE* f = OpenRead(path);
    if (!f)
        return false;
    bool ok = SizeOf(f) >= 0;
    std::fclose(f);
    return ok;
}

namespace {

// The open and save dialogs share one record.
OPENFILENAME g_FileDialogRecord;

}  // namespace

bool ZFile::FileDialog(char* buffer, int mode, const char* filter)
{
    if (mode != kOpenDialog && mode != kSaveDialog)
        return false;
    OPENFILENAME& ofn = g_FileDialogRecord;
    // Reset on each call, so no field of the previous dialog carries over into this one.
    ofn = OPENFILENAME{};
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400;
    ofn.hwndOwner = m_hOwner;
    ofn.lpstrFilter = filter;
    // The buffer is both input and output: its text on entry is the name first proposed, so it
    // must be terminated before the call.
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = MAX_PATH;
    ofn.nMaxFileTitle = 512;
    if (mode == kOpenDialog) {
        // With OFN_CREATEPROMPT the player may agree to a name that does not exist yet, so a true
        // answer does not promise a file.
        ofn.Flags = OFN_CREATEPROMPT | OFN_HIDEREADONLY;
        return GetOpenFileNameA(&ofn) != FALSE;
    }
    ofn.Flags = OFN_OVERWRITEPROMPT;
    return GetSaveFileNameA(&ofn) != FALSE;
}

size_t ZFile::GetSize(const char* path)
{
    FILE* f = OpenRead(path);
    long size = f ? SizeOf(f) : -1;
    if (f)
        std::fclose(f);
    if (size < 0) {
        MessageBox(m_hOwner, path ? path : "", "not oepn", MB_OK);
        return 0;
    }
    if (size == 0) {
        MessageBox(m_hOwner, path, "File is Zero.", MB_OK);
        return 0;
    }
    return static_cast<size_t>(size);
}

size_t ZFile::Read(const char* path, void* buffer, size_t n)
{
    FILE* f = OpenRead(path);
    long size = f ? SizeOf(f) : -1;
    if (size < 0) {
        if (f)
            std::fclose(f);
        MessageBox(m_hOwner, path ? path : "", "not oepn", MB_OK);
        return 0;
    }
    // With n = 100 and a file of 250 bytes, 100 are read but 250 is returned. An empty file gives
    // 0 without a message box, unlike in GetSize.
    size_t want = n < static_cast<size_t>(size) ? n : static_cast<size_t>(size);
    bool ok = want == 0 || (buffer && std::fread(buffer, 1, want, f) == want);
    std::fclose(f);
    if (!ok) {
        MessageBox(m_hOwner, path, "reading error", MB_OK);
        return 0;
    }
    return static_cast<size_t>(size);
}

bool ZFile::Write(const char* path, const void* buffer, size_t n) { return WriteFileReplacing(path, buffer, n); }

CFolderSource::CFolderSource(HWND owner, const char* folder) : m_pFile(std::make_unique<ZFile>(owner))
{
    CopyText(m_szFolder, folder);
}

bool CFolderSource::Exists(const char* name)
{
    const char* path = PathOf(name);
    return path && m_pFile->Exists(path);
}

size_t CFolderSource::GetSize(const char* name)
{
    const char* path = PathOf(name);
    return path ? m_pFile->GetSize(path) : 0;
}

size_t CFolderSource::Read(const char* name, void* buffer, size_t n)
{
    const char* path = PathOf(name);
    return path ? m_pFile->Read(path, buffer, n) : 0;
}

// Joins the folder with the name from its last backslash on: folder "C:\g" and name "tex\a\b.bmp"
// give "C:\g\b.bmp".
bool ZFileSorvel::MakeFilePath(const char* name)
{
    size_t n = name ? std::strlen(name) : 0;
    size_t slash = 0;
    // Index 0 is not looked at, since a slash of 0 means none was found; a name whose only
    // backslash is its first character is therefore refused.
    for (size_t i = n; i-- > 1;) {
        if (name[i] == '\\') {
            slash = i;
            break;
        }
    }
    char path[256];
    size_t folder = std::strlen(m_szFolder);
    if (!slash || folder + (n - slash) > 255) {
        MessageBox(nullptr, "in ZFileSorvel::MakeFilePath()", "ERROR", MB_OK);
        return false;
    }
    std::memcpy(path, m_szFolder, folder);
    std::memcpy(path + folder, name + slash, n - slash);
    path[folder + (n - slash)] = 0;
    // The path is built aside and copied only once complete, so a refused name leaves the previous
    // path in place.
    std::memcpy(m_szPath, path, sizeof(path));
    return true;
}

// Adds no separator: folder "data" with "\x.tga" gives "data\x.tga", but with "x.tga" it gives
// "datax.tga". A null name gives the folder alone.
bool ZFileFolder::Join(const char* name, char (&path)[256]) const
{
    size_t a = std::strlen(m_szFolder), b = name ? std::strlen(name) : 0;
    if (a + b > 255)
        return false;
    std::memcpy(path, m_szFolder, a);
    std::memcpy(path + a, name ? name : "", b);
    path[a + b] = 0;
    return true;
}
