#pragma once
// A temporary folder for files a test writes, and XDG_DATA_HOME pointed into it so that the
// library's remembered folders stay out of the user's home.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dornick::test {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "dornick-XXXXXX").string();
        path_ = mkdtemp(tmpl.data()) ? tmpl : std::string();
        const char* old = std::getenv("XDG_DATA_HOME");
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        setenv("XDG_DATA_HOME", (path_ + "/data").c_str(), 1);
    }
    ~TempDir() {
        if (hadOld_)
            setenv("XDG_DATA_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    const std::string& root() const { return path_; }
    // The library's own folder of remembered folders and settings.
    std::string store() const { return path_ + "/data/Quorvane"; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes `content` into a file below the folder (making its folders) and returns its path.
    std::string file(const std::string& name, const std::string& content) const {
        const std::string p = file(name);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

    static std::vector<unsigned char> read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static bool exists(const std::string& path) { return std::filesystem::exists(path); }

private:
    std::string path_;
    std::string old_;
    bool hadOld_ = false;
};

}  // namespace dornick::test
