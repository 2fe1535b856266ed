#include "prompter/prompterhomemodel.h"

#include "devices/devicelinks.h"
#include "link/linkkeys.h"
#include "link/trustlists.h"
#include "link/windowlink.h"
#include "prompter/prompterkeys.h"
#include "prompter/promptertexts.h"
#include "prompter/resumepoint.h"
#include "shell/windowcontext.h"
#include "store/localstore.h"
#include "system/systemclock.h"
#include "text/readtime.h"
#include "text/scripttext.h"

#include <algorithm>

namespace tellwave {

namespace {

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::int64_t wordsOf(const Script& script)
{
    return static_cast<std::int64_t>(scriptStats(script.body).words);
}

} // namespace

PrompterHomeModel::PrompterHomeModel(QObject* parent)
    : QAbstractListModel(parent)
{}

PrompterHomeModel::~PrompterHomeModel()
{
    for (auto& unsubscribe : m_unsubscribe) {
        unsubscribe();
    }
}

void PrompterHomeModel::attach(std::shared_ptr<LocalStore> store, std::function<std::int64_t()> now,
                               UtcOffsetAt offsetAt)
{
    m_store = std::move(store);
    m_now = std::move(now);
    m_offsetAt = std::move(offsetAt);
    for (const StoreKey* key : {&prompterkeys::kScripts, &prompterkeys::kTake}) {
        m_unsubscribe.push_back(m_store->subscribeStored(*key, [this] { reload(); }));
    }
    reload();
}

void PrompterHomeModel::setCtx(WindowContext* ctx)
{
    if (ctx == m_ctx || !ctx) {
        return;
    }
    m_ctx = ctx;
    emit ctxChanged();
    // The window outlives its screens; the store is borrowed.
    attach(std::shared_ptr<LocalStore>(std::shared_ptr<LocalStore>(), &ctx->store()), &nowMs,
           &localUtcOffsetMs);
    // Whether the desk is there decides the offline view and the preview's note.
    m_linkConnection = connect(&windowLinks(*ctx).prompterLink(), &WindowLink::snapshotChanged,
                               this, &PrompterHomeModel::changed);
    m_unsubscribe.push_back(
        m_store->subscribeStored(linkkeys::kTabPairing, [this] { emit changed(); }));
}

void PrompterHomeModel::setSearch(const QString& search)
{
    if (search == m_search) {
        return;
    }
    m_search = search;
    filter();
}

void PrompterHomeModel::setSelected(int row)
{
    if (row == m_selected) {
        return;
    }
    m_selected = row;
    emit changed();
}

void PrompterHomeModel::reload()
{
    m_all = scriptsFromJson(m_store->readStored(prompterkeys::kScripts));
    std::stable_sort(m_all.begin(), m_all.end(),
                     [](const Script& a, const Script& b) { return a.updatedAt > b.updatedAt; });
    m_unfinished.reset();
    const auto point = resumePointFromJson(m_store->readStored(prompterkeys::kTake));
    if (point && point->validAt(m_now())) {
        const auto found = std::find_if(m_all.begin(), m_all.end(), [&](const Script& script) {
            return script.id == point->scriptId;
        });
        if (found != m_all.end()) {
            m_unfinished = Unfinished{found->id, point->title, point->elapsedMs};
        }
    }
    filter();
}

void PrompterHomeModel::filter()
{
    beginResetModel();
    m_shown.clear();
    const std::string search = m_search.toStdString();
    for (const Script& script : m_all) {
        if (search.empty() || matchesSearch(script.title, script.body, search)) {
            m_shown.push_back(script);
        }
    }
    m_selected = std::min(m_selected, static_cast<int>(m_shown.size()) - 1);
    endResetModel();
    emit changed();
}

int PrompterHomeModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

QVariant PrompterHomeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Script& script = m_shown[static_cast<std::size_t>(index.row())];
    switch (role) {
    case IdRole:
        return q(script.id);
    case TitleRole:
    case Qt::DisplayRole:
        return q(script.title);
    case FolderRole:
        return script.folder.empty() ? QStringLiteral("Script") : q(script.folder);
    case WhenRole:
        return q(relativeTime(script.updatedAt, m_now(), m_offsetAt));
    case SizeRole:
        return q(scriptSizeLine(wordsOf(script)));
    default:
        break;
    }
    return {};
}

QHash<int, QByteArray> PrompterHomeModel::roleNames() const
{
    return {{IdRole, "scriptId"},
            {TitleRole, "title"},
            {FolderRole, "folder"},
            {WhenRole, "when"},
            {SizeRole, "sizeLine"}};
}

QString PrompterHomeModel::emptyText() const
{
    if (m_all.empty()) {
        return QStringLiteral("No scripts on this device yet. Tap + New to paste one, or write on "
                              "your desktop and it arrives here.");
    }
    return m_shown.empty() ? QStringLiteral("No scripts match.") : QString();
}

QString PrompterHomeModel::offlineLine() const
{
    return q(tellwave::offlineLine(m_all.size()));
}

const Script* PrompterHomeModel::previewed() const
{
    if (m_shown.empty()) {
        return nullptr;
    }
    return &m_shown[static_cast<std::size_t>(std::max(m_selected, 0))];
}

QString PrompterHomeModel::previewLine() const
{
    const Script* script = previewed();
    if (!script) {
        return {};
    }
    return q(tellwave::previewLine(script->folder, wordsOf(*script),
                                   scriptStats(script->body).paragraphs));
}

QString PrompterHomeModel::previewTitle() const
{
    const Script* script = previewed();
    return script ? q(script->title) : QStringLiteral("Pick a script to preview it.");
}

QString PrompterHomeModel::previewId() const
{
    const Script* script = previewed();
    return script ? q(script->id) : QString();
}

QVariantList PrompterHomeModel::previewParagraphs() const
{
    QVariantList paragraphs;
    const Script* script = previewed();
    if (!script) {
        return paragraphs;
    }
    const TokenizedScript tokens = tokenizeScript(script->body);
    for (std::size_t p = 0; p < std::min<std::size_t>(4, tokens.paragraphs.size()); ++p) {
        QString rich;
        for (const ScriptToken& token : tokens.paragraph(p)) {
            const QString text = q(token.text).toHtmlEscaped();
            rich += token.isDir
                        ? QStringLiteral("<i><font color=\"#f5b544\">%1</font></i> ").arg(text)
                        : text + QLatin1Char(' ');
        }
        paragraphs.append(rich.trimmed());
    }
    return paragraphs;
}

QString PrompterHomeModel::previewNote() const
{
    return paired() ? QStringLiteral("Editing happens on your desktop. Changes arrive here "
                                     "instantly.")
                    : QStringLiteral("Write and edit scripts in the desktop web app, then pair "
                                     "to sync them here.");
}

bool PrompterHomeModel::paired() const
{
    return m_store && readPairing(m_store->readStored(linkkeys::kTabPairing)).has_value();
}

bool PrompterHomeModel::offline() const
{
    if (!m_ctx || !m_store) {
        return false;
    }
    const auto pairing = readPairing(m_store->readStored(linkkeys::kTabPairing));
    if (!pairing) {
        return false;
    }
    const PeerMap& peers = windowLinks(*m_ctx).prompterLink().snapshot()->peers;
    const auto desk = peers.find(pairing->deskId);
    return desk == peers.end() || desk->second.state != PeerState::connected;
}

QString PrompterHomeModel::unfinishedLabel() const
{
    return m_unfinished
               ? QStringLiteral("UNFINISHED TAKE · ") + q(formatClock(m_unfinished->elapsedMs))
               : QString();
}

QString PrompterHomeModel::unfinishedTitle() const
{
    return m_unfinished ? QStringLiteral("Resume “") + q(m_unfinished->title) + QStringLiteral("”")
                        : QString();
}

QString PrompterHomeModel::unfinishedId() const
{
    return m_unfinished ? q(m_unfinished->id) : QString();
}

} // namespace tellwave
