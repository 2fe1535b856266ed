#pragma once

#include "studio/edithistory.h"
#include "studio/editplan.h"
#include "studio/stageframe.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <memory>
#include <string_view>

namespace tellwave {

class FramePicker;
class StudioStorageClient;
class WindowContext;

/// The first page of `/studio/:id`: the edit with its takes and plan, the header's title and
/// shape, the stage's first frame, and the clean-up and voice switches. Every change is one
/// undoable step, kept in memory and stored a moment after the last one, and at once when the
/// page goes.
class EditPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("shell/windowcontext.h")
    Q_PROPERTY(tellwave::WindowContext* ctx READ ctx WRITE setCtx NOTIFY ctxChanged)
    Q_PROPERTY(State state READ state NOTIFY loadedChanged)
    Q_PROPERTY(QString message READ message NOTIFY loadedChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString aspect READ aspect NOTIFY changed)
    Q_PROPERTY(bool hasClips READ hasClips NOTIFY changed)
    Q_PROPERTY(bool voiceOnly READ voiceOnly NOTIFY changed)
    Q_PROPERTY(bool anyScreen READ anyScreen NOTIFY changed)
    Q_PROPERTY(bool hasMusic READ hasMusic NOTIFY changed)
    Q_PROPERTY(double duration READ duration NOTIFY changed)
    Q_PROPERTY(bool canExport READ canExport NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(bool captionsOn READ captionsOn NOTIFY changed)
    Q_PROPERTY(QString captionStyle READ captionStyle NOTIFY changed)
    Q_PROPERTY(bool fillers READ fillers NOTIFY changed)
    Q_PROPERTY(bool pauses READ pauses NOTIFY changed)
    Q_PROPERTY(bool retakes READ retakes NOTIFY changed)
    Q_PROPERTY(int fillerCount READ fillerCount NOTIFY changed)
    Q_PROPERTY(int pauseCount READ pauseCount NOTIFY changed)
    Q_PROPERTY(int retakeCount READ retakeCount NOTIFY changed)
    Q_PROPERTY(QString trimmedLine READ trimmedLine NOTIFY changed)
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)
    Q_PROPERTY(QString preset READ preset NOTIFY changed)
    Q_PROPERTY(QString presetHint READ presetHint NOTIFY changed)
    Q_PROPERTY(bool denoise READ denoise NOTIFY changed)
    Q_PROPERTY(bool normalize READ normalize NOTIFY changed)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY changed)
    Q_PROPERTY(int stageWidth READ stageWidth NOTIFY changed)
    Q_PROPERTY(int stageHeight READ stageHeight NOTIFY changed)
    Q_DISABLE_COPY_MOVE(EditPageModel)

public:
    enum class State { Loading, Found, Missing };
    Q_ENUM(State)

    /// How long the page waits after the last change before storing the edit.
    static constexpr int kSaveDelayMs = 400;

    explicit EditPageModel(QObject* parent = nullptr);
    ~EditPageModel() override;

    void load(StudioStorageClient& studio, const QString& editId);
    [[nodiscard]] WindowContext* ctx() const;
    void setCtx(WindowContext* ctx);

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] const Project& edit() const { return m_edit; }
    [[nodiscard]] const EditPlan& plan() const { return m_plan; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString aspect() const;
    [[nodiscard]] bool hasClips() const { return !m_plan.clips.empty(); }
    [[nodiscard]] bool voiceOnly() const { return m_edit.clips.empty(); }
    [[nodiscard]] bool anyScreen() const;
    [[nodiscard]] bool hasMusic() const { return m_edit.music.has_value(); }
    [[nodiscard]] double duration() const { return m_plan.duration; }
    [[nodiscard]] bool canExport() const { return m_plan.duration > 0; }
    [[nodiscard]] QString timeText() const;
    [[nodiscard]] bool captionsOn() const { return m_edit.captions.on; }
    [[nodiscard]] QString captionStyle() const;
    [[nodiscard]] bool fillers() const { return m_edit.cleanup.fillers; }
    [[nodiscard]] bool pauses() const { return m_edit.cleanup.pauses; }
    [[nodiscard]] bool retakes() const { return m_edit.cleanup.retakes; }
    [[nodiscard]] int fillerCount() const;
    [[nodiscard]] int pauseCount() const;
    [[nodiscard]] int retakeCount() const;
    [[nodiscard]] QString trimmedLine() const;
    /// {value, label, tip} for each preset, in order.
    [[nodiscard]] static QVariantList presets();
    [[nodiscard]] QString preset() const;
    [[nodiscard]] QString presetHint() const;
    [[nodiscard]] bool denoise() const { return m_edit.audio.denoise; }
    [[nodiscard]] bool normalize() const { return m_edit.audio.normalize; }
    [[nodiscard]] bool canUndo() const { return m_history.canUndo(); }
    [[nodiscard]] bool canRedo() const { return m_history.canRedo(); }
    [[nodiscard]] int stageWidth() const;
    [[nodiscard]] int stageHeight() const;
    /// The stage's frame at the start of the edit, at the stage's size.
    [[nodiscard]] const QImage& frame() const { return m_frame; }
    /// Whether a change waits to be stored.
    [[nodiscard]] bool unsaved() const { return m_unsaved; }

    /// At most 120 characters are kept.
    Q_INVOKABLE void setTitle(const QString& title);
    Q_INVOKABLE void setAspect(const QString& aspect);
    Q_INVOKABLE void setCaptionsOn(bool on);
    Q_INVOKABLE void setCaptionStyle(const QString& style);
    /// `kind` is "fillers", "pauses" or "retakes".
    Q_INVOKABLE void setCleanup(const QString& kind, bool on);
    Q_INVOKABLE void setPreset(const QString& preset);
    Q_INVOKABLE void setDenoise(bool on);
    Q_INVOKABLE void setNormalize(bool on);
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();

signals:
    void ctxChanged();
    void loadedChanged();
    void changed();
    void frameChanged();
    /// The edit reached the storage (or failed to: the message says why).
    void saved(const QString& failure);

private:
    struct Loaded;
    void finishLoad(Loaded loaded);
    /// Applies a change as one step of the history; `what` joins steps of typing.
    template <typename Change> void change(Change apply, std::string_view what = {});
    void replaceEdit(Project edit);
    void rebuild();
    void pickPictures();
    void redraw();
    void save();
    void storeNow();

    QPointer<WindowContext> m_ctx;
    QPointer<StudioStorageClient> m_studio;
    State m_state = State::Loading;
    QString m_message;
    Project m_edit;
    TakesById m_takes;
    TakeAnalysisCache m_cache;
    EditPlan m_plan;
    EditHistory m_history;
    QTimer m_saveTimer;
    bool m_unsaved = false;
    StagePictures m_pictures;
    std::unique_ptr<FramePicker> m_cameraPicker;
    std::unique_ptr<FramePicker> m_screenPicker;
    std::string m_picturesOf;
    QImage m_frame;
};

} // namespace tellwave
