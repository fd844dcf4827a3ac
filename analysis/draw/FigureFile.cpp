/*
 * Writes a figure to a .png or .svg file from a program that may have no Qt application and no
 * display. It starts an offscreen QGuiApplication on first use, paints into an in-memory image or
 * SVG generator, and only then writes the bytes through a ReplacementFile. CompareTimeRange gives
 * a comparison's common time axis from its traces and their offsets.
 */
#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QSvgGenerator>
#include <cctype>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <memory>

#include "analysis/draw/FigurePainter.h"
#include "analysis/draw/Figures.h"
#include "platform/posix/FileIo.h"

namespace dornick::analysis {
namespace {

// Only s is folded to lower case, so tail must be given in lower case: "PIC.PNG" matches ".png".
bool EndsWith(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i])
            return false;
    return true;
}

// The message handler that was installed before ours; messages that are not filtered out are
// passed on to it.
QtMessageHandler g_qtMessages = nullptr;

// Qt's word on where it keeps runtime files (a session without XDG_RUNTIME_DIR) is not for the
// person who asked for a picture; everything else Qt says is passed on.
void QuietAboutPaths(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QLatin1String("QStandardPaths:"))) return;
    if (g_qtMessages)
        g_qtMessages(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

// Text needs Qt's fonts, and they need an application object: the command line has none, and
// no display either.
void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    g_qtMessages = qInstallMessageHandler(QuietAboutPaths);
    // Qt keeps referring to argc and argv while the application exists, so they are static, and so
    // is the application itself, which then lives until the program exits.
    static int argc = 3;
    static char name[] = "dornick", platform[] = "-platform", offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

Range CompareTimeRange(const CompareFigure& figure) {
    Range r{0, 1};
    bool any = false;
    for (const ComparePanel& panel : figure.panels) {
        for (const CompareTrace& t : panel.traces) {
            if (!t.time || t.time->empty()) continue;
            // Each trace is shifted back by its offset. A run aligned at 12 s with samples from 10
            // s to 40 s spans -2 to 28.
            const double lo = t.time->front() - t.offset, hi = t.time->back() - t.offset;
            r = any ? Range{std::min(r.low, lo), std::max(r.high, hi)} : Range{lo, hi};
            any = true;
        }
    }
    // With no traces, or a single instant, the axis becomes one second wide, so scaling never
    // divides by zero.
    if (!(r.span() > 0)) r.high = r.low + 1;
    return r;
}

bool SaveFigure(const Figure& figure, const std::string& path, int width, int height,
                std::string& error) {
    const bool png = EndsWith(path, ".png"), svg = EndsWith(path, ".svg");
    if (!png && !svg) {
        error = path + ": the picture is written as .png or .svg";
        return false;
    }
    if (width < 100 || height < 100 || width > 20000 || height > 20000) {
        error = "a picture is 100 to 20000 pixels wide and high";
        return false;
    }
    EnsureGuiApplication();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QRectF area(0, 0, width, height);
    if (png) {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            PaintFigure(painter, area, figure);
        }
        if (!image.save(&buffer, "PNG")) {
            error = path + ": the picture could not be encoded";
            return false;
        }
    } else {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(QSize(width, height));
        generator.setViewBox(area);
        generator.setTitle(QStringLiteral("Dornick log analysis"));
        QPainter painter(&generator);
        PaintFigure(painter, area, figure);
        painter.end();
    }
    // The file at path is opened only once the whole picture has been encoded in memory.
    ReplacementFile file;
    if (!file.open(path) || !file.write(bytes.constData(), static_cast<std::size_t>(bytes.size())) ||
        !file.commit()) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace dornick::analysis
