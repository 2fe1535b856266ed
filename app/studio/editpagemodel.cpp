/*
 * Loads an edit and the takes its clips use on the studio storage thread, then keeps the page's
 * copy of the edit, its plan, its undo history and its stage frame in step. Every setter goes
 * through change, which copies the edit, applies the change and, only if the copy differs, records
 * the old edit in the history and hands the new one to replaceEdit. replaceEdit marks the edit
 * unsaved, restarts the save timer and rebuilds the plan, the first-frame pictures and the frame.
 * Storage replies are delivered through a QPointer, so a reply that arrives after the model is
 * gone is dropped.
 */
#include "studio/editpagemodel.h"

#include "audio/voicechain.h"
#include "shell/windowcontext.h"
#include "studio/cutrules.h"
#include "studio/edittexts.h"
#include "studio/exportfolder.h"
#include "studio/framepicker.h"
#include "studio/framerules.h"
#include "studio/studiorules.h"
#include "studio/studiostorageclient.h"

#include <QVariantMap>

#include <algorithm>
#include <chrono>

namespace tellwave {

namespace {

// setTitle keeps at most this many UTF-16 code units, so a 130-unit title is stored as its first
// 120.
constexpr int kTitleLength = 120;
// The quality handed to frameSize for the stage preview; the stage's width and height follow from
// it together with the edit's aspect.
constexpr int kStageQuality = 720;

} // namespace

// What the storage thread hands back: the edit, if one was found, with the lookup's error when it
// failed, plus the takes that could be read, keyed by id.
struct EditPageModel::Loaded {
    std::optional<Project> edit;
    TakesById takes;
    std::string error;
};

EditPageModel::EditPageModel(QObject* parent)
    : QObject(parent)
{
    // Single-shot with a fixed interval, so save runs once, kSaveDelayMs after the latest start().
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &EditPageModel::save);
}

EditPageModel::~EditPageModel()
{
    // storeNow does nothing while the edit is still loading or is missing, so only a found edit is
    // written here.
    storeNow();
}

WindowContext* EditPageModel::ctx() const
{
    return m_ctx;
}

void EditPageModel::setCtx(WindowContext* ctx)
{
    // Setting the same context again neither reloads nor emits.
    if (ctx == m_ctx) {
        return;
    }
    m_ctx = ctx;
    if (ctx != nullptr) {
        // The edit to open is the one named by the window's route, read from that window's studio
        // storage.
        load(windowStudio(*ctx), ctx->routeId());
    }
    emit ctxChanged();
}

void EditPageModel::load(StudioStorageClient& studio, const QString& editId)
{
    m_studio = &studio;
    // The reply runs later on the model's thread and checks this guard before touching the model.
    QPointer<EditPageModel> self = this;
    const std::string id = editId.toStdString();
    studio.call(
        [id](StudioDatabase& database) {
            // Files of an export cut short by a crash: nobody can reach them any more.
            removeStaleExports(exportsFolder(database.folder()), std::chrono::system_clock::now());
            Loaded loaded;
            // A failed lookup carries an error, which becomes the page's message; a lookup that
            // succeeds with no edit leaves both edit and error empty.
            auto edit = database.getProject(id);
            if (!edit) {
                loaded.error = edit.error();
                return loaded;
            }
            loaded.edit = edit.value();
            // No edit and no error: finishLoad falls back to its own "not on this device" message.
            if (!loaded.edit) {
                return loaded;
            }
            for (const Clip& clip : loaded.edit->clips) {
                // Clips that share a take read it from the database only once.
                if (loaded.takes.contains(clip.takeId)) {
                    continue;
                }
                // A take that is missing or can't be read is left out of the plan.
                if (auto take = database.getTake(clip.takeId); take && take.value()) {
                    loaded.takes.emplace(clip.takeId, std::make_shared<const Take>(*take.value()));
                }
            }
            return loaded;
        },
        [self](Loaded loaded) {
            // The page may be destroyed before the storage replies, and then the result is simply
            // dropped.
            if (!self.isNull()) {
                self->finishLoad(std::move(loaded));
            }
        });
}

void EditPageModel::finishLoad(Loaded loaded)
{
    if (!loaded.edit) {
        m_state = State::Missing;
        m_message = loaded.error.empty() ? QStringLiteral("That edit isn’t on this device.")
                                         : QString::fromStdString(loaded.error);
        emit loadedChanged();
        return;
    }
    // The state is set to Found before rebuild, and the signals come after it, so listeners read a
    // plan and a frame that are already built.
    m_edit = std::move(*loaded.edit);
    m_takes = std::move(loaded.takes);
    m_state = State::Found;
    rebuild();
    emit loadedChanged();
    emit changed();
}

template <typename Change> void EditPageModel::change(Change apply, std::string_view what)
{
    // Changes made while loading, or on a missing edit, are ignored.
    if (m_state != State::Found) {
        return;
    }
    // Working on a copy allows the comparison below: a change that leaves the edit equal, such as
    // switching on a switch that is already on, records no step and schedules no save.
    Project next = m_edit;
    apply(next);
    if (next == m_edit) {
        return;
    }
    // The edit as it was before the change is what undo returns to.
    m_history.record(m_edit, what);
    replaceEdit(std::move(next));
}

void EditPageModel::replaceEdit(Project edit)
{
    m_edit = std::move(edit);
    m_unsaved = true;
    // A further change restarts the wait, so a burst of changes is stored once.
    m_saveTimer.start();
    rebuild();
    emit changed();
}

void EditPageModel::rebuild()
{
    // The cache is narrowed to the current takes before the plan is built from the edit, the takes
    // and that cache.
    m_cache.keepOnly(m_takes);
    m_plan = buildEditPlan(m_edit, m_takes, m_cache);
    // The pictures are chosen before redraw, which draws with whatever pictures are present at
    // that moment, possibly none yet.
    pickPictures();
    redraw();
}

void EditPageModel::pickPictures()
{
    // The stage shows time 0, so the pictures come from whichever take and source position the
    // plan places there.
    const auto moment = locateInPlan(m_plan, 0);
    const Take* take = moment && moment->entry != nullptr ? moment->entry->take.get() : nullptr;
    // The key is the take id and source position joined by "@"; it stays empty when nothing plays
    // at time 0.
    const std::string wanted =
        take != nullptr ? take->id + "@" + std::to_string(moment->source) : std::string();
    // When the first moment is unchanged, for instance after a caption change, the current
    // pictures and pickers are kept and nothing is fetched again.
    if (wanted == m_picturesOf) {
        return;
    }
    m_picturesOf = wanted;
    m_pictures = {};
    m_cameraPicker.reset();
    m_screenPicker.reset();
    // The pictures have already been cleared, so with no take at time 0, or no storage, the stage
    // is drawn without pictures.
    if (take == nullptr || m_studio.isNull()) {
        return;
    }
    QPointer<EditPageModel> self = this;
    // Builds a callback for one StagePictures member, given as a pointer-to-member; it stores the
    // picture there and redraws. A null image leaves that slot empty.
    const auto keep = [self](QImage StagePictures::*slot) {
        return [self, slot](QImage picture) {
            if (!self.isNull() && !picture.isNull()) {
                self->m_pictures.*slot = std::move(picture);
                self->redraw();
            }
        };
    };
    // A screen take without camera holds only the voice in its main recording.
    if (!take->screen || take->camera.value_or(true)) {
        m_cameraPicker = std::make_unique<FramePicker>();
        m_cameraPicker->pick(*m_studio, take->id, moment->source, keep(&StagePictures::camera));
    }
    if (take->screen) {
        m_screenPicker = std::make_unique<FramePicker>();
        // The screen picture is read from the take's separate screen file id.
        m_screenPicker->pick(*m_studio, screenFileId(take->id), moment->source,
                             keep(&StagePictures::screen));
    }
}

void EditPageModel::redraw()
{
    m_frame = drawStageFrame(m_edit, m_plan, 0, m_pictures, stageWidth(), stageHeight());
    emit frameChanged();
}

void EditPageModel::save()
{
    // Without storage, or with nothing changed since the last write, there is nothing to store.
    if (m_studio.isNull() || !m_unsaved) {
        return;
    }
    // The flag is cleared before the write, so a change made during the write sets it again and
    // arms the timer for another save; a failed write is only reported through saved and does not
    // set the flag back.
    m_unsaved = false;
    QPointer<EditPageModel> self = this;
    // The lambda captures a copy of the edit, so later changes don't alter what this write stores.
    m_studio->call([edit = m_edit](StudioDatabase& database) { return database.putProject(edit); },
                   [self](const Result<Project>& stored) {
                       if (!self.isNull()) {
                           emit self->saved(stored ? QString()
                                                   : QString::fromStdString(stored.error()));
                       }
                   });
}

void EditPageModel::storeNow()
{
    // Stopping the timer keeps a pending save from running after this final store.
    m_saveTimer.stop();
    if (m_state != State::Found || m_studio.isNull()) {
        return;
    }
    // Leaving stores the edit as it is, changed or not, and waits for nobody.
    m_studio->storage().post(
        [edit = m_edit](StudioDatabase& database) { (void)database.putProject(edit); });
    m_unsaved = false;
}

QString EditPageModel::title() const
{
    return QString::fromStdString(m_edit.title);
}

QString EditPageModel::aspect() const
{
    return QString::fromStdString(m_edit.aspect);
}

bool EditPageModel::anyScreen() const
{
    // True if any planned clip has a take with a screen value; a clip without a take counts as
    // false.
    return std::any_of(m_plan.clips.begin(), m_plan.clips.end(), [](const PlanClip& clip) {
        return clip.take && clip.take->screen.has_value();
    });
}

QString EditPageModel::timeText() const
{
    // The stage always sits at time 0, so the text reads 0 against the plan's total length.
    return edittexts::clock(0) + QStringLiteral(" / ") + edittexts::clock(m_plan.duration);
}

QString EditPageModel::captionStyle() const
{
    return QString::fromStdString(m_edit.captions.style);
}

int EditPageModel::fillerCount() const
{
    return edittexts::foundCount(m_plan, cutkind::kFiller);
}

int EditPageModel::pauseCount() const
{
    return edittexts::foundCount(m_plan, cutkind::kPause);
}

int EditPageModel::retakeCount() const
{
    return edittexts::foundCount(m_plan, cutkind::kRetake);
}

QString EditPageModel::trimmedLine() const
{
    return edittexts::trimmedLine(m_plan);
}

QVariantList EditPageModel::presets()
{
    QVariantList list;
    for (const PresetLabel& label : presetLabels()) {
        list.append(QVariantMap{{QStringLiteral("value"), QString::fromStdString(label.preset)},
                                {QStringLiteral("label"), QString::fromStdString(label.label)},
                                {QStringLiteral("tip"), QString::fromStdString(label.hint)}});
    }
    return list;
}

QString EditPageModel::preset() const
{
    return QString::fromStdString(m_edit.audio.preset);
}

QString EditPageModel::presetHint() const
{
    // A preset that is not in the list gives an empty hint.
    for (const PresetLabel& label : presetLabels()) {
        if (label.preset == m_edit.audio.preset) {
            return QString::fromStdString(label.hint);
        }
    }
    return {};
}

int EditPageModel::stageWidth() const
{
    return frameSize(m_edit.aspect, kStageQuality).width;
}

int EditPageModel::stageHeight() const
{
    return frameSize(m_edit.aspect, kStageQuality).height;
}

void EditPageModel::setTitle(const QString& title)
{
    const std::string kept = title.left(kTitleLength).toStdString();
    change([&kept](Project& edit) { edit.title = kept; }, "title");
}

void EditPageModel::setAspect(const QString& aspect)
{
    // Any other shape is ignored, so it adds no history step.
    if (aspect != QLatin1String("16:9") && aspect != QLatin1String("9:16") &&
        aspect != QLatin1String("1:1")) {
        return;
    }
    change([value = aspect.toStdString()](Project& edit) { edit.aspect = value; });
}

void EditPageModel::setCaptionsOn(bool on)
{
    change([on](Project& edit) { edit.captions.on = on; });
}

void EditPageModel::setCaptionStyle(const QString& style)
{
    if (style != QLatin1String("bar") && style != QLatin1String("bold")) {
        return;
    }
    change([value = style.toStdString()](Project& edit) { edit.captions.style = value; });
}

void EditPageModel::setCleanup(const QString& kind, bool on)
{
    // An unknown kind leaves the copy equal, so change records nothing.
    change([&kind, on](Project& edit) {
        if (kind == QLatin1String("fillers")) {
            edit.cleanup.fillers = on;
        } else if (kind == QLatin1String("pauses")) {
            edit.cleanup.pauses = on;
        } else if (kind == QLatin1String("retakes")) {
            edit.cleanup.retakes = on;
        }
    });
}

void EditPageModel::setPreset(const QString& preset)
{
    const std::string value = preset.toStdString();
    const auto& labels = presetLabels();
    // A preset that is not among presetLabels is rejected before change runs.
    if (std::none_of(labels.begin(), labels.end(),
                     [&value](const PresetLabel& label) { return label.preset == value; })) {
        return;
    }
    change([&value](Project& edit) { edit.audio.preset = value; });
}

void EditPageModel::setDenoise(bool on)
{
    change([on](Project& edit) { edit.audio.denoise = on; });
}

void EditPageModel::setNormalize(bool on)
{
    change([on](Project& edit) { edit.audio.normalize = on; });
}

void EditPageModel::undo()
{
    // The history receives the current edit so that redo can come back to it; replaceEdit stores
    // and redraws but records no new step.
    if (auto back = m_history.undo(m_edit)) {
        replaceEdit(std::move(*back));
    }
}

void EditPageModel::redo()
{
    if (auto forward = m_history.redo(m_edit)) {
        replaceEdit(std::move(*forward));
    }
}

} // namespace tellwave
