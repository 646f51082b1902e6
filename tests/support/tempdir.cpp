/*
 * Gives each test a randomly named folder under the system temp folder, removed by the destructor,
 * and reads or writes whole files as raw bytes.
 */
#include "support/tempdir.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

namespace tamvero::test {

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TempDir::TempDir()
{
    std::random_device random;
    // A random suffix keeps tests from sharing a folder.
    m_path = std::filesystem::temp_directory_path() / ("tamvero-test-" + std::to_string(random()));
    std::filesystem::create_directories(m_path);
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The folder itself is made owner-accessible before removal, so a test that made it read-only
    // still gets it removed. Errors are swallowed so the destructor does not throw.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<std::string> TempDir::entries() const
{
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(m_path))
        names.push_back(e.path().filename().string());
    // Sorted so the result does not depend on directory order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tamvero::test
