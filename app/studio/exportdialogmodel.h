#pragma once

#include "studio/exportrunner.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace tellwave {

class EditPageModel;
class WindowContext;

/// The export dialog: what to export and at which quality, the export under way on a worker
/// thread, its result (kept in the studio's exports folder until it is downloaded or the dialog
/// goes) or why it failed.
class ExportDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("shell/windowcontext.h")
    Q_MOC_INCLUDE("studio/editpagemodel.h")
    Q_PROPERTY(tellwave::WindowContext* ctx READ ctx WRITE setCtx NOTIFY ctxChanged)
    Q_PROPERTY(Phase phase READ phase NOTIFY changed)
    Q_PROPERTY(bool video READ video WRITE setVideo NOTIFY changed)
    Q_PROPERTY(int quality READ quality WRITE setQuality NOTIFY changed)
    Q_PROPERTY(QVariantList qualities READ qualities NOTIFY changed)
    Q_PROPERTY(QString line READ line NOTIFY changed)
    Q_PROPERTY(QString cantMake READ cantMake NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QUrl resultUrl READ resultUrl NOTIFY changed)
    Q_PROPERTY(bool resultIsVideo READ resultIsVideo NOTIFY changed)
    Q_PROPERTY(QString downloadLabel READ downloadLabel NOTIFY changed)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)
    Q_PROPERTY(bool closable READ closable NOTIFY changed)
    Q_PROPERTY(QString toast READ toast NOTIFY toastChanged)
    Q_PROPERTY(bool toastShowsFolder READ toastShowsFolder NOTIFY toastChanged)
    Q_DISABLE_COPY_MOVE(ExportDialogModel)

public:
    enum class Phase { Choose, Working, Done, Failed };
    Q_ENUM(Phase)

    /// What the dialog needs to know of the edit.
    struct Facts {
        bool voiceOnly = false;
        bool anyScreen = false;
        QString aspect = QStringLiteral("16:9");
        double duration = 0;
        bool captions = true;
        bool music = false;
    };

    struct Setup {
        /// Makes the file; runs on a worker thread.
        ExportRunner runner;
        /// Whether this computer can make a video (true) or sound (false) file.
        std::function<bool(bool video)> canMake;
        std::function<QString()> downloadsFolder;
        std::function<void(const QString&)> showFolder;
    };

    explicit ExportDialogModel(QObject* parent = nullptr);
    /// Cancels an export under way and removes a result nobody downloaded.
    ~ExportDialogModel() override;

    [[nodiscard]] WindowContext* ctx() const;
    void setCtx(WindowContext* ctx);
    void attach(Setup setup);
    /// Back to the first state for this edit.
    void open(const Facts& facts);
    /// The same, with the facts of the page's edit.
    Q_INVOKABLE void openFor(tellwave::EditPageModel* page);

    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] bool video() const { return m_choice.video; }
    void setVideo(bool video);
    [[nodiscard]] int quality() const { return m_choice.quality; }
    void setQuality(int quality);
    /// {value "1080", label "1080p", small "1920×1080"} for each quality offered.
    [[nodiscard]] QVariantList qualities() const;
    [[nodiscard]] QString line() const;
    [[nodiscard]] QString cantMake() const;
    [[nodiscard]] double progress() const { return m_progress; }
    [[nodiscard]] QString progressText() const;
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QUrl resultUrl() const;
    [[nodiscard]] bool resultIsVideo() const;
    [[nodiscard]] QString downloadLabel() const;
    [[nodiscard]] QString sizeText() const;
    [[nodiscard]] bool closable() const { return m_phase != Phase::Working; }
    [[nodiscard]] QString toast() const { return m_toast; }
    [[nodiscard]] bool toastShowsFolder() const { return !m_toastFolder.isEmpty(); }

    /// Starts the export of the chosen kind ("Export video", "Export sound", "Try again").
    Q_INVOKABLE void start();
    Q_INVOKABLE void cancel();
    /// Moves the result into the Downloads folder, then says where.
    Q_INVOKABLE void download();
    /// Whether the dialog may go; when it may, its result is let go.
    Q_INVOKABLE bool close();
    Q_INVOKABLE void showDownloads();
    Q_INVOKABLE void dismissToast();

signals:
    void ctxChanged();
    void changed();
    void progressChanged();
    void toastChanged();

private:
    struct Job;
    void onProgress(const std::shared_ptr<Job>& job, double fraction);
    void onFinished(const std::shared_ptr<Job>& job, ExportOutcome outcome);
    void dropResult();
    void showToast(const QString& text, const QString& folder = {});

    QPointer<WindowContext> m_ctx;
    Setup m_setup;
    Facts m_facts;
    ExportChoice m_choice;
    Phase m_phase = Phase::Choose;
    double m_progress = 0;
    QString m_error;
    ExportOutcome m_result;
    bool m_downloaded = false;
    std::shared_ptr<Job> m_job;
    QString m_toast;
    QString m_toastFolder;
};

} // namespace tellwave
