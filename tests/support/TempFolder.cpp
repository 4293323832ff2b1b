/*
 * Makes a uniquely named folder under the system temporary directory, which is removed with
 * everything in it when the object goes. It also offers helpers that read or write a whole file as
 * bytes, or read one as floats.
 */
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "larkspindle-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern holds the created path afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // Errors are ignored, so the destructor never throws.
    std::filesystem::remove_all(path_, ignored);
}

void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes)
{
    // Truncating means each call replaces the file's whole content.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ReadFileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<float> ReadFloatFile(const std::filesystem::path& file)
{
    const std::string bytes = ReadFileBytes(file);
    // Trailing bytes short of a whole float are dropped: 10 bytes give 2 samples.
    std::vector<float> samples(bytes.size() / sizeof(float));
    // An empty vector's data() may be null, which memcpy must never get, even for no bytes.
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}
