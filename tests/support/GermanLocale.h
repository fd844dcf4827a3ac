#pragma once
// The process switched to a German locale (a decimal comma), as a Qt application under a German
// desktop sets it; the locale it had comes back when the guard goes. Where the system has none
// installed, one is compiled into a temporary folder (needs localedef and its sources).
#include <clocale>
#include <cstdlib>
#include <string>

#include "support/TempDir.h"

namespace dornick::test {

class GermanLocale {
public:
    GermanLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
        if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
            active_ = true;
            return;
        }
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + dir_.path() + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return;
        setenv("LOCPATH", dir_.path().c_str(), 1);
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        unsetenv("LOCPATH");
    }
    ~GermanLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;

    // False when no German locale could be had.
    bool active() const { return active_; }

private:
    TempDir dir_;
    std::string previous_;
    bool active_ = false;
};

}  // namespace dornick::test
