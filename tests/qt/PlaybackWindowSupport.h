#pragma once
// What the tests of the playback window with real widgets share: steps run in order while the
// window runs modally, its controls by id, the user's clicks and choices, and what the chart
// shows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "QtTestSupport.h"
#include "platform/ui/qt/QtControls.h"
#include "playback/LivePlaybackDataDlg.h"
#include "resources/ControlIds.h"

namespace dornick::qttest {

// Steps run in order from the driver's ticks; a step returns true when it is done.
class Script {
public:
    void then(std::function<bool()> step) { steps_.push_back(std::move(step)); }
    void wait(int ms) {
        auto timer = std::make_shared<QElapsedTimer>();
        then([timer, ms] {
            if (!timer->isValid()) timer->start();
            return timer->elapsed() >= ms;
        });
    }
    bool operator()() {
        while (next_ < steps_.size() && steps_[next_]()) ++next_;
        return next_ == steps_.size();
    }
    size_t reached() const { return next_; }

private:
    std::vector<std::function<bool()>> steps_;
    size_t next_ = 0;
};

inline QDialog* window(int templateId) {
    return qobject_cast<QDialog*>(findTopLevel(QString::number(templateId)));
}
template <class W>
W* control(int templateId, int id) {
    QDialog* d = window(templateId);
    return d ? d->findChild<W*>(QString::number(id)) : nullptr;
}
// A click as the user makes it, from the event loop (a modal window may open in it).
inline void queueClick(QAbstractButton* b) {
    ASSERT_NE(nullptr, b);
    QMetaObject::invokeMethod(
        b, [b] { b->click(); }, Qt::QueuedConnection);
}
// A choice in a list as the user makes it.
inline void choose(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}
// Answers the open file dialog with `path`, typed into its name field; false while none is open.
inline bool answerFileDialog(const QString& path) {
    auto* files = qobject_cast<QFileDialog*>(findTopLevel(QStringLiteral("filedialog")));
    if (!files) return false;
    QMetaObject::invokeMethod(
        files,
        [files, path] {
            // The name as typed: the file list fills in only later.
            if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(path);
            static_cast<QDialog*>(files)->accept();
        },
        Qt::QueuedConnection);
    return true;
}
inline void save(QWidget* w, const QString& name) {
    const QString path = pictureDir() + QLatin1Char('/') + name;
    EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
    std::printf("picture: %s\n", qPrintable(path));
}
inline QString samplePath() {
    return QStringLiteral(DORNICK_TEST_DATA_DIR "/sample.ltl");
}

// How many of the six plot colours the chart shows.
inline int PlotColoursShown(const CLivePlaybackDataDlg& dlg) {
    const ui::Picture p = ui::CopyPicture(dlg.chart().Picture());
    int found = 0;
    for (int k = 1; k <= kPlotCount; ++k) {
        const uint32_t c = ChartArgb(PlotColour(k));
        found += std::find(p.pixels.begin(), p.pixels.end(), c) != p.pixels.end();
    }
    return found;
}

}  // namespace dornick::qttest
