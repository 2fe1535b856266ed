/*
 * Serves the script desk to QML as a list model. `setCtx` finds the window's library and attaches
 * to it, which reloads a `LibraryIndex` and the folder list. Each change of section, tag or search
 * refilters `m_rows`, positions into the index's entries that `data` turns into display text. The
 * desk view is kept in the library's store, and `viewChanged` follows the store's subscription.
 * Create, import, move, tag and delete actions go through `ScriptLibrary`, whose subscription
 * reloads the rows. Actions that open a script emit `openRequested` with an editor address.
 */
#include "scripts/desklibrarymodel.h"

#include "import/fileimport.h"
#include "import/importtext.h"
#include "import/markupconverter.h"
#include "library/demolibrary.h"
#include "library/libraryrules.h"
#include "scripts/scriptlibrary.h"
#include "scripts/scriptskeys.h"
#include "scripts/scriptsmodule.h"
#include "shell/screenmap.h"
#include "shell/windowcontext.h"
#include "system/inputfile.h"
#include "system/systemclock.h"
#include "text/readtime.h"
#include "util/format.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace tellwave {

namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

QString readTimeAtStandardPace(std::size_t words)
{
    return qs(formatReadTime(
        static_cast<double>(readSeconds(static_cast<std::int64_t>(words), kStandardWpm))));
}

QString wordsText(std::size_t words)
{
    return qs(formatCount(static_cast<std::int64_t>(words))) + QStringLiteral(" words");
}

} // namespace

DeskLibraryModel::DeskLibraryModel(QObject* parent)
    : QAbstractListModel(parent)
{}

// Both subscriptions are dropped so the library no longer calls into a destroyed model.
DeskLibraryModel::~DeskLibraryModel()
{
    if (m_unsubscribe) {
        m_unsubscribe();
    }
    if (m_unsubscribeView) {
        m_unsubscribeView();
    }
}

void DeskLibraryModel::attach(std::shared_ptr<ScriptLibrary> library)
{
    // The two subscriptions are always set together, so checking one covers both.
    if (m_unsubscribe) {
        m_unsubscribe();
        m_unsubscribeView();
    }
    m_library = std::move(library);
    m_unsubscribe = m_library->subscribe([this] { reload(); });
    m_unsubscribeView =
        m_library->store().subscribeStored(scriptskeys::kDeskView, [this] { emit viewChanged(); });
    reload();
    // A different library may hold a different stored view.
    emit viewChanged();
}

void DeskLibraryModel::setCtx(WindowContext* ctx)
{
    // A null context only clears `m_ctx`; the library attached before stays.
    if (ctx == m_ctx) {
        return;
    }
    m_ctx = ctx;
    if (m_ctx) {
        attach(windowLibrary(*m_ctx));
        // `/app?demo=1` loads the demo library, then the address becomes plain `/app`.
        const auto demo = m_ctx->route().location.query.find("demo");
        if (demo != m_ctx->route().location.query.end() && demo->second == "1") {
            loadDemo();
            // After the screen has finished loading: its host binds to the address.
            QMetaObject::invokeMethod(
                m_ctx, [ctx = m_ctx] { ctx->replace(QStringLiteral("/app")); },
                Qt::QueuedConnection);
        }
    }
    emit ctxChanged();
}

std::int64_t DeskLibraryModel::now() const
{
    // The library's clock when there is one, so ages and the recent section agree with it.
    return m_library ? m_library->now() : nowMs();
}

void DeskLibraryModel::reload()
{
    if (!m_library) {
        return;
    }
    // Rebuilding the index invalidates the row positions, which is why `refilter` must follow.
    m_index.rebuild(m_library->listScripts());
    m_folders = m_library->listFolders();
    emit libraryChanged();
    refilter();
}

void DeskLibraryModel::refilter()
{
    // A full reset, because every row is a position into the index's entries.
    beginResetModel();
    m_rows = m_index.filter({m_section, m_tag, m_search.toStdString(), now()});
    endResetModel();
    emit filterChanged();
}

int DeskLibraryModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: no row has children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant DeskLibraryModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    // `checkIndex` has already bounded the row, so the lookup stays in range.
    const LibraryIndex::Entry& entry =
        m_index.entries()[m_rows[static_cast<std::size_t>(index.row())]];
    const Script& script = entry.script;
    switch (role) {
    case ScriptIdRole:
        return qs(script.id);
    case Qt::DisplayRole:
    case TitleRole:
        return qs(displayTitle(script.title));
    case FolderLabelRole:
        // A script with an empty folder shows as "Unfiled", and as a dash in capitals.
        return script.folder.empty() ? QStringLiteral("Unfiled") : qs(script.folder);
    case FolderCapsRole:
        return script.folder.empty() ? QStringLiteral("—") : qs(script.folder).toUpper();
    case AgeRole:
        return qs(relativeTime(script.updatedAt, now(), localUtcOffsetMs));
    case PlainRole:
        return entry.preview.empty() ? QStringLiteral("Empty script") : qs(entry.preview);
    case WordsRole:
        return wordsText(entry.stats.words);
    case ReadTimeRole:
        return readTimeAtStandardPace(entry.stats.words) + QStringLiteral(" @150");
    case ParagraphsRole:
        return qs(formatCount(static_cast<std::int64_t>(entry.stats.paragraphs))) +
               QStringLiteral(" ¶");
    case TagsTextRole:
        return qs(joinTags(script.tags));
    default:
        return {};
    }
}

QHash<int, QByteArray> DeskLibraryModel::roleNames() const
{
    return {
        {ScriptIdRole, "scriptId"},
        {TitleRole, "title"},
        {FolderLabelRole, "folderLabel"},
        {FolderCapsRole, "folderCaps"},
        {AgeRole, "age"},
        {PlainRole, "plain"},
        {WordsRole, "words"},
        {ReadTimeRole, "readTime"},
        {ParagraphsRole, "paragraphs"},
        {TagsTextRole, "tagsText"},
    };
}

// Copies of the scripts that carry only their folder are enough for `folderCounts`, together with
// the library's own folder list.
QVariantList DeskLibraryModel::folders() const
{
    std::vector<Script> scripts;
    scripts.reserve(m_index.entries().size());
    for (const LibraryIndex::Entry& entry : m_index.entries()) {
        Script light;
        light.folder = entry.script.folder;
        scripts.push_back(std::move(light));
    }
    QVariantList list;
    for (const FolderCount& folder : folderCounts(scripts, m_folders)) {
        list.append(QVariantMap{{QStringLiteral("name"), qs(folder.name)},
                                {QStringLiteral("count"), static_cast<int>(folder.count)}});
    }
    return list;
}

QStringList DeskLibraryModel::tags() const
{
    // Likewise only the tags are copied for `allTags`.
    std::vector<Script> scripts;
    scripts.reserve(m_index.entries().size());
    for (const LibraryIndex::Entry& entry : m_index.entries()) {
        Script light;
        light.tags = entry.script.tags;
        scripts.push_back(std::move(light));
    }
    QStringList list;
    for (const std::string& tag : allTags(scripts)) {
        list.append(qs(tag));
    }
    return list;
}

DeskLibraryModel::Section DeskLibraryModel::section() const
{
    switch (m_section.kind) {
    case LibrarySection::Kind::Recent:
        return Section::Recent;
    case LibrarySection::Kind::Folder:
        return Section::Folder;
    case LibrarySection::Kind::All:
        break;
    }
    // `All` and any value outside the switch land here.
    return Section::All;
}

QString DeskLibraryModel::folder() const
{
    return qs(m_section.folder);
}

QString DeskLibraryModel::heading() const
{
    switch (m_section.kind) {
    case LibrarySection::Kind::Recent:
        return QStringLiteral("Recently edited");
    case LibrarySection::Kind::Folder:
        return qs(m_section.folder);
    case LibrarySection::Kind::All:
        break;
    }
    return QStringLiteral("All scripts");
}

QString DeskLibraryModel::noneShownText() const
{
    // A search of only spaces does not count as narrowing. Only an unnarrowed folder section gets
    // the folder hint.
    const bool narrowed = !m_tag.empty() || !trimmed(m_search.toStdString()).empty();
    if (m_section.kind == LibrarySection::Kind::Folder && !narrowed) {
        return QStringLiteral("Nothing in this folder yet. Move a script here from its ⋯ menu, "
                              "or drag its card onto the folder.");
    }
    return QStringLiteral("No scripts match. Try another search or filter.");
}

QString DeskLibraryModel::tag() const
{
    return qs(m_tag);
}

QString DeskLibraryModel::search() const
{
    return m_search;
}

DeskLibraryModel::View DeskLibraryModel::view() const
{
    if (!m_library) {
        return View::Grid;
    }
    // Stored as text, as every platform of the program keeps it.
    const LocalStore::Json stored = m_library->store().readStored(scriptskeys::kDeskView);
    // A missing or unknown stored value means grid.
    return stored == "list" ? View::List : View::Grid;
}

QString DeskLibraryModel::sampleTitle() const
{
    // The sample is built on each call, so the desk can describe it before one is created.
    return qs(sampleScript({}, 0).title);
}

QString DeskLibraryModel::sampleSummary() const
{
    return wordsText(scriptStats(sampleScript({}, 0).body).words) + QStringLiteral(" · ") +
           sampleReadTime();
}

QString DeskLibraryModel::sampleReadTime() const
{
    return readTimeAtStandardPace(scriptStats(sampleScript({}, 0).body).words);
}

void DeskLibraryModel::setSection(LibrarySection section)
{
    // Choosing a section always clears the tag filter.
    m_section = std::move(section);
    m_tag.clear();
    // Also resets the rows, because the tag filter changed too.
    refilter();
}

void DeskLibraryModel::showAll()
{
    setSection({});
}

void DeskLibraryModel::showRecent()
{
    setSection({LibrarySection::Kind::Recent, {}});
}

void DeskLibraryModel::showFolder(const QString& name)
{
    setSection({LibrarySection::Kind::Folder, name.toStdString()});
}

void DeskLibraryModel::toggleTag(const QString& tag)
{
    const std::string chosen = tag.toStdString();
    // Choosing the current tag again clears it; for example, toggling "news" twice leaves no tag
    // filter.
    m_tag = chosen == m_tag ? std::string() : chosen;
    refilter();
}

void DeskLibraryModel::clearTag()
{
    m_tag.clear();
    refilter();
}

void DeskLibraryModel::setSearch(const QString& search)
{
    // Equal text skips the model reset.
    if (search == m_search) {
        return;
    }
    m_search = search;
    refilter();
}

void DeskLibraryModel::setView(View view)
{
    // QML can pass any number for an enum.
    if (m_library && (view == View::Grid || view == View::List)) {
        // No signal here: `viewChanged` comes through the store subscription made in `attach`.
        m_library->store().writeStored(scriptskeys::kDeskView,
                                       view == View::List ? "list" : "grid");
    }
}

std::string DeskLibraryModel::newScriptFolder() const
{
    // New and imported scripts go into the folder being shown, and into no folder in any other
    // section.
    return m_section.kind == LibrarySection::Kind::Folder ? m_section.folder : std::string();
}

void DeskLibraryModel::newScript()
{
    if (!m_library) {
        return;
    }
    const Script script = m_library->createScript({.folder = newScriptFolder()});
    emit openRequested(editorAddress(qs(script.id)));
}

bool DeskLibraryModel::addFolder(const QString& name)
{
    // A blank name is refused and creates nothing.
    const std::string folder = trimmed(name.toStdString());
    if (!m_library || folder.empty()) {
        return false;
    }
    m_library->addFolder(folder);
    // The desk moves to the new folder at once.
    showFolder(qs(folder));
    return true;
}

void DeskLibraryModel::openSample()
{
    if (m_library) {
        emit openRequested(editorAddress(qs(m_library->createSampleScript().id)));
    }
}

void DeskLibraryModel::loadDemo()
{
    if (m_library) {
        m_library->loadDemoLibrary();
    }
}

void DeskLibraryModel::setImportError(const QString& error)
{
    // Emits only on a real change.
    if (error == m_importError) {
        return;
    }
    m_importError = error;
    emit importErrorChanged();
}

void DeskLibraryModel::importUrls(const QList<QUrl>& urls)
{
    std::vector<ImportSource> files;
    const QMimeDatabase mimes;
    // The file chooser opens where the user last took files from.
    if (m_library && !urls.isEmpty() && urls.front().isLocalFile()) {
        const QString folder = QFileInfo(urls.front().toLocalFile()).absolutePath();
        m_library->store().writeStored(scriptskeys::kImportFolder, folder.toStdString());
        emit importFolderChanged();
    }
    for (const QUrl& url : urls) {
        // A non-local URL is used as a path as it stands; if it cannot be read, the file is marked
        // unreadable.
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
        const QFileInfo info(path);
        ImportSource source;
        source.name = info.fileName();
        // The type is judged by extension only, so nothing is read to guess it.
        source.mediaType = mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension).name();
        // Refused before anything is read: a folder, a pipe or a device could block or never
        // end, and a file larger than any script would only fill the memory.
        const Result<std::string> bytes = readInputFile(path.toStdString());
        if (bytes) {
            source.content = QByteArray::fromStdString(bytes.value());
        } else {
            source.unreadable = true;
            source.problem = qs(bytes.error());
        }
        files.push_back(std::move(source));
    }
    importFiles(files);
}

QUrl DeskLibraryModel::importFolder() const
{
    if (m_library) {
        const LocalStore::Json stored = m_library->store().readStored(scriptskeys::kImportFolder);
        if (stored.is_string() && QFileInfo(qs(stored.get<std::string>())).isDir()) {
            return QUrl::fromLocalFile(qs(stored.get<std::string>()));
        }
    }
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

void DeskLibraryModel::importFiles(const std::vector<ImportSource>& files)
{
    if (!m_library) {
        return;
    }
    // Earlier errors are cleared first; each failure then overwrites the last, so only the final
    // one shows.
    setImportError({});
    QString lastId;
    for (const ImportSource& file : files) {
        if (file.unreadable) {
            setImportError(file.problem.isEmpty()
                               ? QStringLiteral("Couldn’t read %1.").arg(file.name)
                               : file.problem);
            continue;
        }
        // Failing files are skipped while the rest are still created. With three files and the
        // second unreadable, two scripts are made, the error names the second, and the editor
        // opens the third.
        const auto bytes = std::as_bytes(
            std::span(file.content.constData(), static_cast<std::size_t>(file.content.size())));
        const Result<ImportResult> result =
            importFile(file.name.toStdString(), file.mediaType.toStdString(), bytes);
        if (!result) {
            setImportError(qs(result.error()));
            continue;
        }
        const Script script = m_library->createScript({.title = result.value().title,
                                                       .folder = newScriptFolder(),
                                                       .body = result.value().body});
        lastId = qs(script.id);
    }
    // Only the last created script is opened, and nothing is opened if none was.
    if (!lastId.isEmpty()) {
        emit openRequested(editorAddress(lastId));
    }
}

bool DeskLibraryModel::importPaste(const QString& title, const QString& text)
{
    // Blank text is refused and returns false.
    if (!m_library || trimmed(text.toStdString()).empty()) {
        return false;
    }
    const std::string normalised = normaliseText(text.toStdString());
    const std::string givenTitle = trimmed(title.toStdString());
    // Without a title, `splitTitle` takes one from the text, falling back to `kUntitledScript`. A
    // given title keeps the whole text as body.
    const ImportResult result = givenTitle.empty() ? splitTitle(normalised, kUntitledScript)
                                                   : ImportResult{givenTitle, normalised};
    const Script script = m_library->createScript(
        {.title = result.title, .folder = newScriptFolder(), .body = result.body});
    emit openRequested(editorAddress(qs(script.id)));
    return true;
}

QString DeskLibraryModel::convertPastedHtml(const QString& html) const
{
    return qs(convertPastedMarkup(html.toStdString()));
}

QVariantMap DeskLibraryModel::clipboardPaste(bool allowMarkup) const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) {
        // Without clipboard data the answer is empty text with no markup.
        return {{QStringLiteral("markup"), false}, {QStringLiteral("text"), QString()}};
    }
    // HTML wins only when markup is allowed, and is converted before it is returned.
    if (allowMarkup && data->hasHtml()) {
        return {{QStringLiteral("markup"), true},
                {QStringLiteral("text"), convertPastedHtml(data->html())}};
    }
    return {{QStringLiteral("markup"), false}, {QStringLiteral("text"), data->text()}};
}

void DeskLibraryModel::openScript(const QString& id)
{
    emit openRequested(editorAddress(id));
}

void DeskLibraryModel::setTagsText(const QString& id, const QString& text)
{
    if (!m_library) {
        return;
    }
    // An unknown id is ignored; the whole script is saved with its new tags.
    if (std::optional<Script> script = m_library->findScript(id.toStdString())) {
        script->tags = parseTagText(text.toStdString());
        m_library->saveScript(*script);
    }
}

void DeskLibraryModel::promptHere(const QString& id)
{
    // Needs a window, a library and an existing script.
    if (m_ctx && m_library && m_library->findScript(id.toStdString())) {
        m_ctx->openPrompterWindowAt(
            QString::fromStdString(ScriptLibrary::promptHereAddress(id.toStdString())));
    }
}

void DeskLibraryModel::moveToFolder(const QString& id, const QString& folder)
{
    if (!m_library) {
        return;
    }
    // An unchanged folder saves nothing. A non-empty new name is added as a folder first, so
    // moving a script can create one. An empty name leaves the script unfiled.
    const std::string name = trimmed(folder.toStdString());
    std::optional<Script> script = m_library->findScript(id.toStdString());
    if (!script || script->folder == name) {
        return;
    }
    if (!name.empty()) {
        m_library->addFolder(name);
    }
    script->folder = name;
    m_library->saveScript(*script);
}

QString DeskLibraryModel::deleteQuestion(const QString& id) const
{
    const std::optional<Script> script =
        m_library ? m_library->findScript(id.toStdString()) : std::nullopt;
    // A missing script still gets a question, built from the display title of an empty string.
    const std::string title = displayTitle(script ? script->title : std::string());
    return QStringLiteral("Delete “") + qs(title) +
           QStringLiteral("”? It will also be removed from paired devices.");
}

void DeskLibraryModel::deleteScript(const QString& id)
{
    if (m_library) {
        m_library->deleteScript(id.toStdString());
    }
}

QString DeskLibraryModel::editorAddress(const QString& id)
{
    // The id goes through `encodePathSegment` before it is placed as the last segment of the
    // editor address.
    return QStringLiteral("/app/script/") + qs(encodePathSegment(id.toStdString()));
}

} // namespace tellwave
