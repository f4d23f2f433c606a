// Text conversion, the string table, the registry file, files, drives and
// starting programs.
#include "Fixture.h"

#include "platform/Text.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Gives each test a registry file of its own by pointing BRAMWOLD_REGISTRY at it. The platform
// layer caches what it read, so a test that changes the file by hand, or wants to see what was
// really saved, calls platform::ResetForTest before it opens a key again.
class SystemTest : public PlatformTest {
protected:
    // The running test's name is part of the path, so two tests that both ask for "a.txt" don't
    // share a file.
    std::string Temp(const std::string& name) {
        return ::testing::TempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
    }
    void SetUp() override {
        PlatformTest::SetUp();
        registry = Temp("registry.txt");
        // A file left by an earlier run would bring its keys along; a key that should be new would
        // then be found.
        remove(registry.c_str());
        const char* before = getenv("BRAMWOLD_REGISTRY");
        previous = before ? before : "";
        setenv("BRAMWOLD_REGISTRY", registry.c_str(), 1);
        // Comes after the old file is gone and the variable is set, so the next registry call
        // starts from the new, absent file.
        platform::ResetForTest();
    }
    void TearDown() override {
        // Back to the test program's own file, never the user's.
        previous.empty() ? unsetenv("BRAMWOLD_REGISTRY") : setenv("BRAMWOLD_REGISTRY", previous.c_str(), 1);
        PlatformTest::TearDown();
    }
    std::string registry;
    // The value of BRAMWOLD_REGISTRY before the test; empty stands for a variable that was not
    // set.
    std::string previous;
};

// A file that is absent gives an empty string, which lets a test poll for output that a started
// program has yet to write.
std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(SystemTest, KoreanTextRoundTripsThroughCp949) {
    std::string cp = Utf8ToCp949("한글 abc");
    // Two bytes for each Korean syllable, one for each ASCII character. The blank after \xDB also
    // ends the escape: an "a" there would be read as another hex digit.
    EXPECT_EQ(cp, std::string("\xC7\xD1\xB1\xDB abc"));
    EXPECT_EQ(Cp949ToUtf8(cp), "한글 abc");
    // The three bytes expected at the end are U+FFFD, the replacement character, in UTF-8.
    EXPECT_EQ(Cp949ToUtf8("ok\x81"), "ok\xEF\xBF\xBD");  // a lead byte cut off at the end
    EXPECT_EQ(Utf8ToCp949("a😀b"), "a?b");                 // no CP949 form
    EXPECT_STREQ(K("예"), "\xBF\xB9");
    // EXPECT_EQ on two char pointers compares the addresses, not the text; EXPECT_STREQ above
    // compares the text.
    EXPECT_EQ(K("아니오"), K("아니오"));  // converted once, same pointer
    EXPECT_EQ(platform::ToHostPath("data\\login.slr"), "data/login.slr");
}

TEST_F(SystemTest, LoadStringCopiesCp949AndCutsToTheBuffer) {
    char buf[128];
    int n = LoadString(nullptr, 9, buf, sizeof buf);
    EXPECT_EQ(Cp949ToUtf8(buf), "접속이 끊어졌습니다. 다시 접속하십시오.");
    // The result counts bytes without the ending zero, not characters.
    EXPECT_EQ(n, static_cast<int>(strlen(buf)));
    // Room for 4 bytes: two whole characters, never half of one.
    EXPECT_EQ(LoadString(nullptr, 9, buf, 5), 4);
    EXPECT_EQ(Cp949ToUtf8(buf), "접속");
    // Three bytes of room beside the ending zero hold one character of two bytes; the odd byte
    // stays unused.
    EXPECT_EQ(LoadString(nullptr, 9, buf, 4), 2);
    // Puts text in the buffer first, to show that a missing id empties it and doesn't just return
    // 0.
    strcpy(buf, "old");
    EXPECT_EQ(LoadString(nullptr, 73, buf, sizeof buf), 0);  // an id without text
    EXPECT_STREQ(buf, "");
    n = LoadString(nullptr, 216, buf, sizeof buf);
    EXPECT_EQ(n, static_cast<int>(strlen(buf)));
    EXPECT_EQ(buf[strlen(buf) - 1], ' ');  // the text keeps its trailing blank
}

TEST_F(SystemTest, FormatString1ReplacesThePlaceholder) {
    std::string s;
    AfxFormatString1(s, 40, "17");
    EXPECT_EQ(Cp949ToUtf8(s), "회선 상태가 원활하지 않습니다. 다시 접속하십시요.");
    char buf[64];
    LoadString(nullptr, 38, buf, sizeof buf);
    // LoadString does no formatting, so the %s comes back as it stands.
    EXPECT_EQ(Cp949ToUtf8(buf), "%s파일을 읽을 수가 없습니다.");
}

TEST_F(SystemTest, RegistryValuesSurviveARestartOfTheProgram) {
    HKEY key;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Pelmora\\Zarn", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             &disposition),
              ERROR_SUCCESS);
    // 1 is REG_CREATED_NEW_KEY: the key did not exist before.
    EXPECT_EQ(disposition, 1u);
    DWORD one = 1;
    ASSERT_EQ(RegSetValueEx(key, "Window_Position_FS", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
    // The tab matters because tabs separate the fields of a line in the registry file, so one
    // inside a value must not split it.
    const char* name = K("이름\t탭");
    ASSERT_EQ(RegSetValueEx(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), strlen(name) + 1), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(access((registry + ".tmp").c_str(), F_OK), -1);  // written through a temporary file

    platform::ResetForTest();  // forget the cache: read the file again
    // Key and value names are looked up here in another case than they were written in, as Windows
    // allows. The file keeps the spelling of the first use, which the search for the section line
    // below relies on.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software\\pelmora\\zarn", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0, value = 0, size = 4;
    ASSERT_EQ(RegQueryValueEx(key, "window_position_fs", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value, 1u);
    char text[32];
    // Too small on purpose: the call must fail and put the full size in `size`, counting the
    // ending zero. The name has 7 bytes in CP949, so that is 8.
    size = 2;
    EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, strlen(name) + 1);
    size = sizeof text;
    ASSERT_EQ(RegQueryValueEx(key, "Name", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, name);
    EXPECT_EQ(RegQueryValueEx(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    EXPECT_NE(Read(registry).find("[HKEY_CURRENT_USER\\Software\\Pelmora\\Zarn]"), std::string::npos);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Other", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

// The registry file holds one value to a line with tabs between the fields, so line ends, tabs and
// backslashes inside a text must be told apart from the file's own. The row "a\\r" is a backslash
// and the letter r, and must not come back as a carriage return.
TEST_F(SystemTest, StringValuesKeepEveryCharacterAcrossARestart) {
    struct Row {
        const char* what;
        const char* text;
    } rows[] = {
        {"carriage return at the end", "abc\r"},
        {"CR LF at the end", "abc\r\n"},
        {"carriage return inside", "a\rb"},
        {"tab and newline", "\ta\nb\t"},
        {"backslash before r", "a\\r"},
        {"backslash at the end", "a\\"},
        {"empty", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        remove(registry.c_str());
        // Without this the key and value of the row before would still be in the cache although
        // their file is gone.
        platform::ResetForTest();
        HKEY key;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Pelmora\\Zarn", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueEx(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(row.text), strlen(row.text) + 1),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        platform::ResetForTest();  // read the file again
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Pelmora\\Zarn", 0, KEY_READ, &key), ERROR_SUCCESS);
        // Filled beforehand so that the "empty" row proves something: a query that copied nothing
        // would leave "unread" here.
        char text[16] = "unread";
        DWORD type = 0, size = sizeof text;
        ASSERT_EQ(RegQueryValueEx(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(std::string(text), row.text);
        // The size includes the ending zero, so the empty text has size 1.
        EXPECT_EQ(size, strlen(row.text) + 1);
    }
}

TEST_F(SystemTest, AnEmptyBinaryValueReadsAsZeroBytesWhereverItCameFrom) {
    struct Row {
        const char* what;
        bool fromFile;  // else written by the program
    } rows[] = {{"written by the program", false}, {"read from the file", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        remove(registry.c_str());
        platform::ResetForTest();
        HKEY key;
        if (row.fromFile) {
            // The line ends in a tab with nothing behind it: the data field is there but empty.
            // The check at the end of the loop wants the same form from a value the program wrote.
            std::ofstream(registry) << "[HKEY_CURRENT_USER\\Software\\Pelmora\\Zarn]\nEmpty\tREG_BINARY\t\n";
            platform::ResetForTest();
            ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Pelmora\\Zarn", 0, KEY_READ, &key), ERROR_SUCCESS);
        } else {
            ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Pelmora\\Zarn", 0, nullptr, 0, KEY_ALL_ACCESS,
                                     nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            ASSERT_EQ(RegSetValueEx(key, "Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
        }
        BYTE buf[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        DWORD type = 0, size = sizeof buf;
        ASSERT_EQ(RegQueryValueEx(key, "Empty", nullptr, &type, buf, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(buf[0], 0xAA) << "nothing is copied";
        // A query without a buffer asks for the size alone. Starting from 7 shows that the 0 was
        // really stored.
        size = 7;
        ASSERT_EQ(RegQueryValueEx(key, "Empty", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(size, 0u);
        RegCloseKey(key);
        EXPECT_NE(Read(registry).find("Empty\tREG_BINARY\t\n"), std::string::npos) << Read(registry);
    }
}

// Failures come back as words that match no locale, so a failed comparison tells whether the key
// or the value was the trouble.
std::string QueryLocale() {
    HKEY key;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Control Panel\\International", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return "no key";
    // Eight hex digits and the ending zero, as in "00000412".
    char buf[9] = "";
    DWORD size = sizeof buf, type = 0;
    LONG r = RegQueryValueEx(key, "Locale", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? std::string(buf) : "error";
}

// 0412 is the Windows id for Korean and 0409 the one for US English. No reset stands between the
// rows, so the answer has to follow the environment at each query and not the first one seen.
TEST_F(SystemTest, TheWindowsLocaleComesFromTheEnvironmentUnlessTheFileSetsIt) {
    struct Row {
        const char* what;
        const char* lcAll;
        const char* lang;
        const char* locale;
    } rows[] = {
        {"Korean LANG", nullptr, "ko_KR.UTF-8", "00000412"},
        {"English LANG", nullptr, "en_US.UTF-8", "00000409"},
        {"LC_ALL wins", "ko_KR.EUC-KR", "en_US.UTF-8", "00000412"},
        {"nothing set", nullptr, nullptr, "00000409"},
    };
    const char* saved[3];
    std::string keep[3];
    const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 3; ++i) {
        saved[i] = getenv(names[i]);
        // setenv may make the pointer from getenv useless, so the text is copied. Afterwards
        // saved[i] only tells whether the variable was set.
        if (saved[i]) keep[i] = saved[i];
    }
    // Kept out of every row, so that a value from the tester's own shell can't change the result.
    unsetenv("LC_MESSAGES");
    for (const Row& row : rows) {
        row.lcAll ? setenv("LC_ALL", row.lcAll, 1) : unsetenv("LC_ALL");
        row.lang ? setenv("LANG", row.lang, 1) : unsetenv("LANG");
        EXPECT_EQ(QueryLocale(), row.locale) << row.what;
    }
    // The last row left LC_ALL unset, so with LANG set to English the environment alone would give
    // 00000409. Only the file can bring 00000412.
    std::ofstream(registry) << "[HKEY_CURRENT_USER\\Control Panel\\International]\nLocale\tREG_SZ\t00000412\n";
    platform::ResetForTest();
    setenv("LANG", "en_US.UTF-8", 1);
    EXPECT_EQ(QueryLocale(), "00000412");
    // Reached after a mismatch too, since the checks above are EXPECT and not ASSERT.
    for (int i = 0; i < 3; ++i) saved[i] ? setenv(names[i], keep[i].c_str(), 1) : unsetenv(names[i]);
}

TEST_F(SystemTest, FilesKeepWindowsMeanings) {
    std::string a = Temp("a.txt"), b = Temp("b.txt");
    std::ofstream(a) << "x";
    std::ofstream(b) << "y";
    EXPECT_FALSE(MoveFile(a.c_str(), b.c_str()));  // never replaces
    EXPECT_TRUE(SetFileAttributes(b.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributes(b.c_str()) & FILE_ATTRIBUTE_READONLY, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    // Windows won't delete a read-only file, so the attribute is taken off before DeleteFile.
    // FILE_ATTRIBUTE_NORMAL is reported only when no other attribute is set.
    EXPECT_TRUE(SetFileAttributes(b.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributes(b.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFile(b.c_str()));
    // The same move that failed above works once the target is gone; "x" in b shows it was a's
    // content that arrived.
    EXPECT_TRUE(MoveFile(a.c_str(), b.c_str()));
    EXPECT_EQ(GetFileAttributes(a.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Read(b), "x");
    EXPECT_EQ(GetDriveType(::testing::TempDir().c_str()), static_cast<UINT>(DRIVE_FIXED));
    EXPECT_EQ(GetDriveType("/no/such/folder"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    ULONGLONG free = 0, total = 0, totalFree = 0;
    ASSERT_TRUE(GetDiskFreeSpaceEx(::testing::TempDir().c_str(), &free, &total, &totalFree));
    EXPECT_GT(total, 0u);
    // The first figure is what the caller may use, which quotas or reserved blocks can make
    // smaller than all that is free.
    EXPECT_LE(free, totalFree);
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileName(nullptr, path, sizeof path), 0u);
    // Ties the test to the program's file name: building it under another name fails here.
    EXPECT_NE(strstr(path, "test_platform"), nullptr);
    char cwd[MAX_PATH];
    EXPECT_GT(GetCurrentDirectory(sizeof cwd, cwd), 0u);
    EXPECT_GT(GetCurrentDirectory(1, cwd), 1u);  // too small: the size needed
    OSVERSIONINFO v{};
    EXPECT_TRUE(GetVersionEx(&v));
    EXPECT_EQ(v.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
}

// Children of this process that have ended but were not reaped.
int Zombies() {
    int count = 0;
    DIR* d = opendir("/proc");
    if (!d) return 0;
    std::string me = std::to_string(getpid());
    while (dirent* e = readdir(d)) {
        std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        // Entries of /proc that are no process, and processes that end during the walk, give no
        // line and are passed over.
        if (!std::getline(in, line)) continue;
        // The command name stands in brackets and may itself hold blanks and brackets, so the
        // fields are counted from the last one. From "42 (a) b) Z 7" this leaves "Z 7": the state,
        // then the parent's id.
        size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid == me && state == "Z") ++count;
    }
    closedir(d);
    return count;
}

// Waits for a condition a started program brings about (not a timing check).
bool WaitFor(const std::function<bool()>& done) {
    // Up to 1000 tries 10 ms apart, about ten seconds, and one last look after the final sleep.
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

TEST_F(SystemTest, ShellExecuteStartsTheProgramWithSplitArgumentsAndLeavesNoZombie) {
    std::string script = Temp("script.sh"), out = Temp("out.txt");
    // The script writes its first two arguments and the inherited variable, with bars between, to
    // the file named by the third.
    std::ofstream(script) << "printf '%s|%s|%s' \"$1\" \"$2\" \"$BRAMWOLD_SHELL_TEST\" > \"$3\"\n";
    setenv("BRAMWOLD_SHELL_TEST", "inherited", 1);
    // Double blanks must not yield empty arguments, and the semicolon must stay plain text: no
    // shell may read this line, or "rm" would run as a command. The script gets "first;rm",
    // "second" and the output path.
    std::string params = script + "  first;rm  second " + out;
    HINSTANCE r = ShellExecute(nullptr, "open", "/bin/sh", params.c_str(), nullptr, SW_SHOWNORMAL);
    // ShellExecute reports success by a value above 32; the handle is not a real one.
    EXPECT_GT(reinterpret_cast<uintptr_t>(r), 32u);
    ASSERT_TRUE(WaitFor([&] { return Read(out) == "first;rm|second|inherited"; }));
    EXPECT_EQ(Read(out), "first;rm|second|inherited");
    // The output can appear before the program has ended and been reaped, so this waits as well.
    // Zombies counts all children of the test process, including any an earlier test left.
    EXPECT_TRUE(WaitFor([] { return Zombies() == 0; }));
    unsetenv("BRAMWOLD_SHELL_TEST");
}

TEST_F(SystemTest, ShellExecuteOfAMissingProgramFails) {
    EXPECT_LE(reinterpret_cast<uintptr_t>(ShellExecute(nullptr, "open", "/no/such/Zarn.exe", "", nullptr, 1)), 32u);
    // A file that exists but has no execute permission, as opposed to the missing one above. Its
    // result is 5, access denied.
    std::string plain = Temp("plain.txt");
    std::ofstream(plain) << "x";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ShellExecute(nullptr, "open", plain.c_str(), "", nullptr, 1)), 5u);
}

}  // namespace
