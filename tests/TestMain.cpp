// The tests' entry point. ctest runs every test case as a process of its own, in
// parallel, so each process gets a private temporary folder: ::testing::TempDir()
// then never hands two running tests the same file names.
//
// Every test program runs in the same environment whatever the caller's: the
// Korean locale the game is made for (a test of an English text sets English
// itself) and a registry file of its own in that folder, never the user's. The
// programs a whole-program run starts inherit both.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "bramwold-test-XXXXXX").string();
    const char* dir = mkdtemp(pattern.data());
    if (dir)
        setenv("TEST_TMPDIR", (std::string(dir) + "/").c_str(), 1);
    const std::string home = dir ? std::string(dir) : std::filesystem::temp_directory_path().string();
    // The caller's own settings of the programs would change what a test sees; the
    // tests set those they are about themselves.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "ZARN_SERVER", "VELTROP_SERVER", "VELTROP_TRUST",
                             "VELTROP_TEST_DIE_AT", "BRAMWOLD_EVENTS", "BRAMWOLD_WINDOWED", "BRAMWOLD_TRACE",
                             "BRAMWOLD_SOUND_LOG", "BRAMWOLD_SEED", "BRAMWOLD_LAUNCH_WORD", "BRAMWOLD_IME",
                             "BRAMWOLD_SURFACE_PITCH", "BRAMWOLD_RASTER_THREADS"})
        unsetenv(name);
    setenv("LANG", "ko_KR.UTF-8", 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("BRAMWOLD_REGISTRY", (home + "/registry.txt").c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    if (dir) {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    return result;
}
