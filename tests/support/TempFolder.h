#pragma once
// A private folder for one test, removed with everything in it when the object goes.
#include <filesystem>
#include <string>
#include <vector>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes bytes to a file, replacing it.
void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes);
std::string ReadFileBytes(const std::filesystem::path& file);
// The file as native floats, a partial float at its end left out; empty when the file is empty or
// missing (as SDL's disk output is until its first block).
std::vector<float> ReadFloatFile(const std::filesystem::path& file);
