// dornick-host: loads libdornick.so by path and offers its operations, as the tuning
// application does.
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DornickLibrary.h"
#include "HostWindow.h"

namespace {

// A variable set to an empty string counts as unset, the same as a missing one.
bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

void usage(const char* argv0) {
    std::printf(
        "Usage: %s [--demo] [--library PATH] [--screenshot PNG] [FILE]\n"
        "  --demo            use the simulated devices inside the library (sets "
        "DORNICK_SIMULATOR=1)\n"
        "  --library PATH    the library to load (default: $DORNICK_LIBRARY, else %s)\n"
        "  --screenshot PNG  save a picture of the window once it is shown, then quit\n"
        "  FILE              a .ltl log file opens in the log analysis; a .dud firmware file\n"
        "                    is named with the operations that take it\n",
        argv0, DORNICK_DEFAULT_LIBRARY);
}

}  // namespace

int main(int argc, char** argv) {
    bool demo = false;
    std::string library =
        envSet("DORNICK_LIBRARY") ? std::getenv("DORNICK_LIBRARY") : DORNICK_DEFAULT_LIBRARY;
    std::string screenshot;
    std::string given;  // a file to open, as a file manager passes it
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--demo") {
            demo = true;
        } else if (arg == "--library" && i + 1 < argc) {
            library = argv[++i];
        } else if (arg == "--screenshot" && i + 1 < argc) {
            screenshot = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            usage(argv[0]);
            return 0;
        } else if (given.empty() && !arg.empty() && arg[0] != '-') {
            given = arg;
        } else {
            std::fprintf(stderr, "%s: unknown argument \"%s\"\n", argv[0], arg.c_str());
            usage(argv[0]);
            return 2;
        }
    }

    // Qt ends the process when it cannot open a display; say what to do instead.
    if (!envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY") && !envSet("QT_QPA_PLATFORM")) {
        std::fprintf(stderr,
                     "%s: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                     "Run it on a desktop, or under a virtual X server:\n"
                     "  xvfb-run -a %s --demo\n"
                     "or without any display, to save a picture of the window:\n"
                     "  QT_QPA_PLATFORM=offscreen %s --demo --screenshot host.png\n",
                     argv[0], argv[0], argv[0]);
        // Returning here happens before QApplication is built, so Qt never tries to open the
        // missing display.
        return 2;
    }

    // The library reads this when it is first called.
    if (demo) setenv("DORNICK_SIMULATOR", "1", 1);
    const char* sim = std::getenv("DORNICK_SIMULATOR");
    // Any non-empty value other than "0" counts as simulated, so an inherited DORNICK_SIMULATOR
    // turns on the demo banner even without --demo.
    const bool simulated = sim && *sim && std::strcmp(sim, "0") != 0;

    QApplication app(argc, argv);
    dornick::host::DornickLibrary lib;
    std::string error;
    // A failed load does not end the program: the window still opens, shows the error, and has
    // every operation button disabled.
    if (!lib.load(library, error))
        std::fprintf(stderr, "%s: cannot load %s: %s\n", argv[0], library.c_str(), error.c_str());

    dornick::host::HostWindow window(lib, QString::fromLocal8Bit(error.c_str()), simulated);
    // The width is fixed at 560 and the height is what the layout asks for.
    window.resize(560, window.sizeHint().height());
    window.show();
    if (!given.empty()) window.openGivenFile(QString::fromLocal8Bit(given.c_str()));

    if (!screenshot.empty()) {
        int status = 1;
        // The grab runs 300 ms after show, from inside the event loop. Capturing status and window
        // by reference is sound because exec below returns only after quit.
        QTimer::singleShot(300, &window, [&] {
            if (window.grab().save(QString::fromLocal8Bit(screenshot.c_str())))
                status = 0;
            else
                std::fprintf(stderr, "%s: cannot write %s\n", argv[0], screenshot.c_str());
            app.quit();
        });
        app.exec();
        // Exit status is 0 only when the picture was saved, and 1 otherwise.
        return status;
    }
    return app.exec();
}
