/*
 * Builds the text shown when the probe reports a device kind absent, with one line for each
 * attached device of that kind, joined by newlines, so the user learns what the host itself found
 * on the bus.
 */
#include "DeviceExplanation.h"

#include <QStringList>

namespace dornick::host {

QString ExplainAbsent(DeviceKind kind, const std::vector<AttachedDevice>& seen) {
    QStringList lines;
    for (const AttachedDevice& d : seen) {
        if (d.kind != kind) continue;
        const QString node = QString::fromLocal8Bit(d.node.c_str());
        // A device's own problem wins over the kind-specific wording, so a pod that cannot be used
        // is never told to check again.
        if (!d.problem.empty()) {
            lines << QStringLiteral("%1 is attached but cannot be used: %2.")
                         .arg(node, QString::fromLocal8Bit(d.problem.c_str()));
        } else if (kind == DeviceKind::Pod) {
            lines << QStringLiteral("%1 is attached and opens now: check the devices again.")
                         .arg(node);
        } else {
            // The probe reports neither once an automatic update could not start.
            lines << QStringLiteral(
                         "%1 is attached, but the library reports no Live Tuner since an "
                         "automatic firmware update could not start (its message said why); "
                         "start the host again once the firmware file is installed.")
                         .arg(node);
        }
    }
    // No matching device leaves the list empty, and joining it gives an empty string.
    return lines.join(QLatin1Char('\n'));
}

}  // namespace dornick::host
