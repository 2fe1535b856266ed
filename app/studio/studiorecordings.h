#pragma once

#include <QObject>
#include <QSet>
#include <QString>

namespace tellwave {

/// The takes this program is recording now, in any of its windows. A take in "recording" that
/// is not among them was left by a recording that ended without finishing it, and may be
/// recovered; recovering one still being written would join its pieces under the recorder.
/// Used on the GUI thread only.
class StudioRecordings : public QObject {
    Q_OBJECT

public:
    /// The program's one list.
    [[nodiscard]] static StudioRecordings& instance();

    /// The recorder calls these as a take starts and once it is stored "ready" (or abandoned).
    void begin(const QString& takeId);
    void end(const QString& takeId);
    [[nodiscard]] bool isRecording(const QString& takeId) const;

signals:
    void changed();

private:
    QSet<QString> m_takes;
};

} // namespace tellwave
