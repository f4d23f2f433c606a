// The tests' entry point. ctest runs every test case as a process of its own, in
// parallel, so each process gets a private temporary folder: ::testing::TempDir()
// then never hands two running tests the same file names.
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
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    if (dir) {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    return result;
}
