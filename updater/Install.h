// Putting finished downloads in place so that a crash at any moment leaves an
// installation that the next start finishes or leaves as it was.
//
// Every new file is first written completely beside the one it replaces, under
// a name of its own, and flushed to the disk. Then a journal naming the
// finished files is written and flushed; its rename into place is the moment
// the update happens. The files are then renamed over the installed ones,
// "version" last, and the journal is removed. At the next start a journal that
// is present is carried out again (renames of files already renamed are
// skipped), and without one every leftover temporary file is removed.
#pragma once

#include <string>
#include <vector>

class CInstaller {
public:
    // The files the updater replaces, in the order they are put in place.
    enum Item { BramwoldExe, ZarnExe, Archive, Version, kItemCount };

    // `folder` ends with a separator (or is empty for the current folder).
    explicit CInstaller(std::string folder);

    static const char* TargetName(Item item);
    const std::string& TargetPath(Item item) const { return m_aTarget[item]; }
    const std::string& TempPath(Item item) const { return m_aTemp[item]; }

    // Finishes an install a crash interrupted, or removes what a run that never
    // reached its install left behind. False when a journal cannot be carried out
    // (it is kept for the next start).
    bool Recover();
    enum class Result {
        Installed,
        Untouched,    // failed before the journal: the installed files are as they were
        Interrupted,  // failed after the journal: the next start finishes the install
    };
    // Renames the finished temporary files of `items` over their targets through
    // the journal. `versionText`, when not empty, becomes "version" last.
    Result Commit(std::vector<Item> items, const std::string& versionText);
    // Removes every temporary file (a failed or cancelled update).
    void RemoveTemps() const;
    bool HasJournal() const;

private:
    bool ReadJournal(std::vector<Item>& items) const;
    bool RollForward(const std::vector<Item>& items) const;

    std::string m_szFolder;
    std::string m_aTarget[kItemCount];
    std::string m_aTemp[kItemCount];
    std::string m_szJournal;
    std::string m_szJournalTemp;
};

// Test hook: with VELTROP_TEST_DIE_AT set to `point` ("state:4", "journal",
// "rename:2", ...) the process kills itself there, as a crash would. Without the
// variable it does nothing.
void DieIfTestPoint(const std::string& point);
