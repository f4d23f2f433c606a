#include "updater/Install.h"

#include "updater/SafeFile.h"

#include <csignal>
#include <cstdlib>
#include <sstream>

namespace {

constexpr const char* kTargets[CInstaller::kItemCount] = {"Bramwold.exe", "Zarn.exe", "Bramwold.dat", "version"};
// Distinct from each other and from every installed name ("Bramwold.exe" and
// "Bramwold.dat" share their stem, so the whole name is kept).
constexpr const char* kTempSuffix = ".vtnew";
constexpr const char* kJournalName = "veltrop.journal";
constexpr const char* kJournalHeader = "veltrop journal 1";
constexpr const char* kJournalEnd = "end";

}  // namespace

void DieIfTestPoint(const std::string& point) {
    static const char* s_pszDieAt = std::getenv("VELTROP_TEST_DIE_AT");
    if (s_pszDieAt && point == s_pszDieAt) std::raise(SIGKILL);
}

CInstaller::CInstaller(std::string folder) : m_szFolder(std::move(folder)) {
    for (int i = 0; i < kItemCount; ++i) {
        m_aTarget[i] = m_szFolder + kTargets[i];
        m_aTemp[i] = m_aTarget[i] + kTempSuffix;
    }
    m_szJournal = m_szFolder + kJournalName;
    m_szJournalTemp = m_szJournal + kTempSuffix;
}

const char* CInstaller::TargetName(Item item) { return kTargets[item]; }

bool CInstaller::HasJournal() const { return FileExists(m_szJournal); }

void CInstaller::RemoveTemps() const {
    for (const std::string& temp : m_aTemp) RemoveFileIfPresent(temp);
    RemoveFileIfPresent(m_szJournalTemp);
}

// The journal names items only, never paths: a damaged or planted journal can
// move nothing but the updater's own temporary files onto their own targets.
bool CInstaller::ReadJournal(std::vector<Item>& items) const {
    std::string text;
    if (!ReadWholeFile(m_szJournal, text)) return false;
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kJournalHeader) return false;
    items.clear();
    while (std::getline(lines, line)) {
        if (line == kJournalEnd) return true;
        int found = -1;
        for (int i = 0; i < kItemCount; ++i)
            if (line == kTargets[i]) found = i;
        if (found < 0 || items.size() >= kItemCount) return false;
        items.push_back((Item)found);
    }
    return false;  // no end line: not a journal this program finished writing
}

bool CInstaller::RollForward(const std::vector<Item>& items) const {
    int index = 0;
    for (Item item : items) {
        DieIfTestPoint("rename:" + std::to_string(index++));
        // A temporary file that is gone was renamed before the interruption.
        if (FileExists(m_aTemp[item]) && !ReplaceFileAtomically(m_aTemp[item], m_aTarget[item])) return false;
    }
    DieIfTestPoint("rename:" + std::to_string(index));
    if (!FlushFolderToDisk(m_szFolder)) return false;
    if (!RemoveFileIfPresent(m_szJournal)) return false;
    FlushFolderToDisk(m_szFolder);
    return true;
}

bool CInstaller::Recover() {
    if (FileExists(m_szJournal)) {
        std::vector<Item> items;
        if (!ReadJournal(items)) {
            // Only a finished journal is ever renamed into place; anything else
            // there is not ours to act on.
            RemoveFileIfPresent(m_szJournal);
            RemoveTemps();
            return true;
        }
        if (!RollForward(items)) return false;
    }
    RemoveTemps();
    FlushFolderToDisk(m_szFolder);
    return true;
}

CInstaller::Result CInstaller::Commit(std::vector<Item> items, const std::string& versionText) {
    for (Item item : items)
        if (!FileExists(m_aTemp[item])) return Result::Untouched;
    if (!versionText.empty()) {
        RemoveFileIfPresent(m_aTemp[Version]);
        if (!WriteFileDurably(m_aTemp[Version], versionText)) return Result::Untouched;
        items.push_back(Version);
    }
    if (items.empty()) return Result::Installed;
    std::string journal = std::string(kJournalHeader) + "\n";
    for (Item item : items) journal += std::string(kTargets[item]) + "\n";
    journal += std::string(kJournalEnd) + "\n";
    RemoveFileIfPresent(m_szJournalTemp);
    if (!WriteFileDurably(m_szJournalTemp, journal) || !FlushFolderToDisk(m_szFolder)) return Result::Untouched;
    DieIfTestPoint("journal");
    if (!ReplaceFileAtomically(m_szJournalTemp, m_szJournal)) return Result::Untouched;
    // From here on the update has happened: what fails below the next start finishes.
    if (!FlushFolderToDisk(m_szFolder) || !RollForward(items)) return Result::Interrupted;
    return Result::Installed;
}
