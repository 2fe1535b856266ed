/*
 * Drives the script editor screen. It loads one script from the window's library by id, keeps its
 * title and body in step with the QML text field, and recounts words, paragraphs and jump points.
 * It saves back on a single-shot autosave timer, when switching scripts, before prompting and on
 * destruction. The field's document reports each edit through followDocument, which patches small
 * typed edits into the body in place; any other edit marks the body stale for readDocument to
 * reread on the next event-loop turn. A ScriptHighlighter, made when the first document is
 * attached, colours the text and works with the spelling service behind the spelling offer.
 */
#include "scripts/scripteditormodel.h"

#include "library/editorrules.h"
#include "library/libraryrules.h"
#include "library/spellwords.h"
#include "scripts/scripthighlighter.h"
#include "scripts/scriptlibrary.h"
#include "scripts/scriptskeys.h"
#include "scripts/scriptsmodule.h"
#include "scripts/spellchecking.h"
#include "shell/windowcontext.h"
#include "text/readtime.h"
#include "text/scripttext.h"
#include "util/format.h"

#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <string_view>

namespace tellwave {

namespace {

// A view over the QString's UTF-16 units; it is valid only while that string lives unchanged.
std::u16string_view utf16(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// Each timer is single-shot, so restarting it pushes the deadline back; the zero-interval reread
// waits until control returns to the event loop. The first recount fills the count texts for an
// empty body.
ScriptEditorModel::ScriptEditorModel(QObject* parent)
    : QObject(parent)
    , m_jumpPoints(new JumpPointModel(this))
{
    m_autosave.setSingleShot(true);
    m_autosave.setInterval(kAutosaveMs);
    connect(&m_autosave, &QTimer::timeout, this, &ScriptEditorModel::saveNow);
    m_readDocument.setSingleShot(true);
    m_readDocument.setInterval(0);
    connect(&m_readDocument, &QTimer::timeout, this, &ScriptEditorModel::readDocument);
    m_lateCount.setSingleShot(true);
    m_lateCount.setInterval(kLateCountMs);
    connect(&m_lateCount, &QTimer::timeout, this, &ScriptEditorModel::recount);
    recount();
}

ScriptEditorModel::~ScriptEditorModel()
{
    // No signals from here: the screen's bindings may already be gone.
    persist();
    // Drops the pace subscription so that the store no longer calls back into this model.
    if (m_unsubscribeWpm) {
        m_unsubscribeWpm();
    }
}

// The library must not be null: its store is subscribed at once. The previous subscription is
// dropped first, and a later stored pace change re-emits both the pace and the counts signals.
void ScriptEditorModel::attach(std::shared_ptr<ScriptLibrary> library)
{
    if (m_unsubscribeWpm) {
        m_unsubscribeWpm();
    }
    m_library = std::move(library);
    m_unsubscribeWpm = m_library->store().subscribeStored(scriptskeys::kDeskWpm, [this] {
        emit wpmChanged();
        emit countsChanged();
    });
    load();
    // The pace read before there was a library was the default one.
    emit wpmChanged();
}

// Attaching the library reloads the current id from it; spelling reaches the highlighter now only
// if one already exists.
void ScriptEditorModel::setCtx(WindowContext* ctx)
{
    if (ctx == m_ctx) {
        return;
    }
    m_ctx = ctx;
    if (m_ctx) {
        attach(windowLibrary(*m_ctx));
        attachSpelling(windowSpelling(*m_ctx));
    }
    emit ctxChanged();
}

void ScriptEditorModel::setScriptId(const QString& id)
{
    if (id == m_scriptId) {
        return;
    }
    // Saves the old script first, because load discards unsaved edits and clears the changed flag.
    saveNow();
    m_scriptId = id;
    load();
}

void ScriptEditorModel::load()
{
    // A pending autosave or reread belongs to the previous script, so both are stopped before the
    // record is swapped.
    m_autosave.stop();
    m_readDocument.stop();
    m_documentStale = false;
    m_changed = false;
    // No library or an empty id leaves no record: the fields show blank, and markChanged never
    // schedules a save.
    m_record = m_library && !m_scriptId.isEmpty() ? m_library->findScript(m_scriptId.toStdString())
                                                  : std::nullopt;
    m_title.clear();
    m_body.clear();
    m_initialFocus = Focus::None;
    if (m_record) {
        const bool untitled = m_record->title == kUntitledScript;
        // A fresh untitled script with an empty body shows an empty title field instead of the
        // placeholder name and focuses the title; an empty body under any other title focuses the
        // body.
        m_title = untitled && m_record->body.empty() ? QString() : qs(m_record->title);
        m_body = qs(m_record->body);
        if (m_record->body.empty()) {
            m_initialFocus = untitled ? Focus::Title : Focus::Body;
        }
    }
    // The caret goes back to the start before recount, so the current paragraph is worked out for
    // position 0.
    m_caret = 0;
    recount();
    emit loadedChanged();
    emit titleChanged();
    emit bodyChanged();
    emit statusChanged();
}

QString ScriptEditorModel::displayTitle() const
{
    return m_title.isEmpty() ? qs(std::string(kUntitledScript)) : m_title;
}

QString ScriptEditorModel::documentTitle() const
{
    return displayTitle() + QStringLiteral(" · Tellwave");
}

QString ScriptEditorModel::saveStatus() const
{
    // Sign-in, sync and pairing arrive with their own issues; until then a save stays here.
    SaveState state;
    state.changed = m_changed;
    return qs(tellwave::saveStatus(state));
}

int ScriptEditorModel::wpm() const
{
    if (!m_library) {
        return scriptskeys::kDefaultWpm;
    }
    const LocalStore::Json stored = m_library->store().readStored(scriptskeys::kDeskWpm);
    // Only the three offered paces are honoured; any other stored value, a missing one or a
    // non-number gives the default.
    if (stored == 130 || stored == 150 || stored == 170) {
        return stored.get<int>();
    }
    return scriptskeys::kDefaultWpm;
}

QString ScriptEditorModel::readTimeText() const
{
    // Uses the word count from the last recount, so for a long body the old figure shows until the
    // late count runs.
    const auto seconds = readSeconds(static_cast<std::int64_t>(m_words), wpm());
    return qs(formatReadTime(static_cast<double>(seconds))) + QStringLiteral(" read time");
}

QString ScriptEditorModel::setTitle(const QString& title)
{
    // The title is reduced to one line before comparing, and the cleaned text is returned so the
    // caller can show what was kept.
    const std::u16string line = singleLine(utf16(title));
    const QString cleaned = QString::fromUtf16(line.data(), static_cast<qsizetype>(line.size()));
    if (cleaned != m_title) {
        m_title = cleaned;
        emit titleChanged();
        markChanged();
    }
    return cleaned;
}

void ScriptEditorModel::setBody(const QString& body)
{
    if (body == m_body) {
        return;
    }
    m_body = body;
    bodyEdited();
}

void ScriptEditorModel::bodyEdited()
{
    emit bodyChanged();
    // Short bodies recount at once; from kCountAtOnceChars up, only the paragraph starts are
    // refreshed now, and the full count waits for the late-count timer, which each edit restarts.
    if (m_body.size() < kCountAtOnceChars) {
        recount();
    } else {
        findParagraphs();
        m_lateCount.start();
    }
    markChanged();
}

void ScriptEditorModel::followDocument(int from, int removed, int added)
{
    // Reading the whole field on every keystroke costs more than the keystroke in a long
    // script, so a typed edit is applied where it happened. A plain-text field's positions
    // are the body's: its paragraph separators stand for the body's line breaks one for one.
    constexpr int kLargestEdit = 4096;
    const QTextDocument& document = *m_document;
    // characterCount includes the document's final paragraph separator, hence the minus one.
    const qsizetype length = document.characterCount() - 1;
    // Any report that does not fit the body falls back to a full reread: e.g. body 10, removed 2,
    // added 3 must leave a field of length 11.
    if (m_documentStale || added > kLargestEdit || from < 0 || removed < 0 ||
        from + removed > m_body.size() || m_body.size() - removed + added != length) {
        // Setting the field's text passes through an empty document: read it once it settles.
        m_documentStale = true;
        m_readDocument.start();
        return;
    }
    QString inserted;
    inserted.reserve(added);
    for (int i = 0; i < added; ++i) {
        const QChar c = document.characterAt(from + i);
        inserted += c == QChar::ParagraphSeparator ? QChar(u'\n') : c;
    }
    // Colouring a direction reports its characters as replaced by themselves.
    if (QStringView(m_body).sliced(from, removed) == inserted) {
        // A report like that leaves the body as it is and does not mark the script changed.
        return;
    }
    m_body.replace(from, removed, inserted);
    if (m_highlighter != nullptr) {
        // Runs before the highlighter hears of the edit: it was connected first.
        m_highlighter->setTypingAt(from + added);
    }
    bodyEdited();
}

void ScriptEditorModel::setCaret(int caret)
{
    // Negative positions clamp to 0, and caretChanged fires only when the caret moves into another
    // paragraph.
    m_caret = std::max(caret, 0);
    if (m_highlighter != nullptr) {
        m_highlighter->caretMoved(m_caret);
    }
    const int paragraph =
        static_cast<int>(tellwave::currentParagraph(m_starts, static_cast<std::size_t>(m_caret)));
    if (paragraph != m_currentParagraph) {
        m_currentParagraph = paragraph;
        emit caretChanged();
    }
}

// Returns an empty map when the typed text is not one character or typeBracket has no edit for it;
// otherwise the range to replace, its text and the new caret. The selection may come in either
// order, and negatives clamp to 0.
QVariantMap ScriptEditorModel::bracketEdit(const QString& typed, int selStart, int selEnd) const
{
    if (typed.size() != 1) {
        return {};
    }
    const auto start = static_cast<std::size_t>(std::max(std::min(selStart, selEnd), 0));
    const auto end = static_cast<std::size_t>(std::max(std::max(selStart, selEnd), 0));
    const std::optional<TextEdit> edit =
        typeBracket(utf16(m_body), static_cast<char16_t>(typed.at(0).unicode()), start, end);
    if (!edit) {
        return {};
    }
    return {{QStringLiteral("start"), static_cast<int>(edit->start)},
            {QStringLiteral("end"), static_cast<int>(edit->end)},
            {QStringLiteral("text"),
             QString::fromUtf16(edit->text.data(), static_cast<qsizetype>(edit->text.size()))},
            {QStringLiteral("caret"), static_cast<int>(edit->caret)}};
}

void ScriptEditorModel::replaceText(QQuickTextDocument* document, int start, int end,
                                    const QString& text)
{
    if (!document || !document->textDocument()) {
        return;
    }
    QTextCursor cursor(document->textDocument());
    // Positions are clamped to the last one before the final separator, so out-of-range offsets
    // edit at the end of the text.
    const int last = document->textDocument()->characterCount() - 1;
    cursor.setPosition(std::clamp(start, 0, last));
    cursor.setPosition(std::clamp(end, 0, last), QTextCursor::KeepAnchor);
    // One block, so that one undo takes the whole edit back (a removal and an insertion
    // would be two, and the first would leave a gap where the words were).
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
}

int ScriptEditorModel::jumpOffset(int n) const
{
    // Out-of-range jump numbers go to the top of the script.
    if (n < 0 || static_cast<std::size_t>(n) >= m_starts.size()) {
        return 0;
    }
    return static_cast<int>(m_starts[static_cast<std::size_t>(n)]);
}

int ScriptEditorModel::paragraphAt(int position) const
{
    return static_cast<int>(
        tellwave::currentParagraph(m_starts, static_cast<std::size_t>(std::max(position, 0))));
}

void ScriptEditorModel::setWpm(int wpm)
{
    // Writes only one of the three offered paces; the store's subscription then emits the change.
    if (m_library && (wpm == 130 || wpm == 150 || wpm == 170)) {
        m_library->store().writeStored(scriptskeys::kDeskWpm, wpm);
    }
}

void ScriptEditorModel::promptHere()
{
    if (!m_ctx || !m_record) {
        return;
    }
    // Saves first, so the prompter window opens on the text as edited so far.
    saveNow();
    m_ctx->openPrompterWindowAt(
        QString::fromStdString(ScriptLibrary::promptHereAddress(m_record->id)));
}

void ScriptEditorModel::saveNow()
{
    if (persist()) {
        emit statusChanged();
    }
}

bool ScriptEditorModel::persist()
{
    // An edit not read yet is saved too; quietly, as this also runs while being destroyed.
    m_readDocument.stop();
    // The field's text goes straight into the body without a recount; it counts as a change only
    // when there is a record to save it into.
    if (m_documentStale && m_document) {
        QString text = m_document->toPlainText();
        if (text != m_body) {
            m_body = std::move(text);
            m_changed = m_record.has_value();
        }
    }
    m_documentStale = false;
    m_autosave.stop();
    if (!m_changed || !m_record || !m_library) {
        return false;
    }
    Script record = *m_record;
    const std::string title = trimmed(m_title.toStdString());
    // A blank or space-only title is stored under the untitled name, and the record the library
    // returns is held for later saves.
    record.title = title.empty() ? std::string(kUntitledScript) : title;
    record.body = m_body.toStdString();
    m_record = m_library->saveScript(record);
    m_changed = false;
    return true;
}

void ScriptEditorModel::readDocument()
{
    m_readDocument.stop();
    if (m_documentStale && m_document) {
        m_documentStale = false;
        // Goes through setBody, so the body is recounted and the script marked changed only when
        // the reread text differs.
        setBody(m_document->toPlainText());
    }
    m_documentStale = false;
}

void ScriptEditorModel::attachDocument(QQuickTextDocument* document)
{
    attachTextDocument(document != nullptr ? document->textDocument() : nullptr);
}

void ScriptEditorModel::attachTextDocument(QTextDocument* document)
{
    if (!m_document.isNull()) {
        // The previous document's signals are cut first, so that two fields never patch the same
        // body.
        disconnect(m_document, nullptr, this, nullptr);
    }
    m_document = document;
    if (m_document.isNull()) {
        return;
    }
    connect(m_document, &QTextDocument::contentsChange, this, &ScriptEditorModel::followDocument);
    // One highlighter serves the model's whole life and moves to each newly attached document.
    if (m_highlighter == nullptr) {
        m_highlighter = new ScriptHighlighter(this);
        m_highlighter->setSpelling(m_spelling.get());
    }
    m_highlighter->setDocument(m_document);
}

void ScriptEditorModel::attachSpelling(std::shared_ptr<SpellChecking> spelling)
{
    m_spelling = std::move(spelling);
    if (m_highlighter != nullptr) {
        m_highlighter->setSpelling(m_spelling.get());
    }
}

// Takes the first word in the position's block whose span contains it, ends included, so a caret
// just after a word still offers it; if that word is spelled right, the search stops with no
// offer.
bool ScriptEditorModel::offerSpelling(int position)
{
    SpellingOffer offer;
    if (m_highlighter != nullptr) {
        m_highlighter->releaseTyping();
    }
    if (!m_document.isNull() && m_spelling != nullptr && m_spelling->available() && position >= 0) {
        const QTextBlock block = m_document->findBlock(position);
        const QString text = block.text();
        const auto at = static_cast<std::size_t>(position - block.position());
        for (const SpellWord& word : spellWords(utf16(text))) {
            if (!block.isValid() || at < word.start || at > word.end) {
                continue;
            }
            const QString spelled = text.sliced(static_cast<qsizetype>(word.start),
                                                static_cast<qsizetype>(word.end - word.start));
            if (m_spelling->isMisspelled(spelled)) {
                offer.start = block.position() + static_cast<int>(word.start);
                offer.end = offer.start + static_cast<int>(spelled.size());
                offer.suggestions = m_spelling->suggestions(spelled);
                offer.word = spelled;
            }
            break;
        }
    }
    // The offer is replaced on every call, so an empty one clears the last; the result is true
    // only when a misspelled word was found.
    m_offer = std::move(offer);
    emit spellingOfferChanged();
    return !m_offer.word.isEmpty();
}

int ScriptEditorModel::acceptSuggestion(QQuickTextDocument* document, const QString& replacement)
{
    if (m_offer.word.isEmpty()) {
        return m_caret;
    }
    replaceText(document, m_offer.start, m_offer.end, replacement);
    // The caret goes after the replacement: e.g. an offer spanning 10 to 14 replaced by "their"
    // puts it at 15.
    return m_offer.start + static_cast<int>(replacement.size());
}

void ScriptEditorModel::addOfferedWord()
{
    if (m_spelling != nullptr && !m_offer.word.isEmpty()) {
        m_spelling->addToDictionary(m_offer.word);
    }
}

void ScriptEditorModel::markChanged()
{
    // Edits with no record are ignored. Each edit restarts the autosave countdown, and
    // statusChanged fires only on the first unsaved edit.
    if (!m_record) {
        return;
    }
    const bool wasChanged = m_changed;
    m_changed = true;
    m_autosave.start();
    if (!wasChanged) {
        emit statusChanged();
    }
}

void ScriptEditorModel::recount()
{
    m_lateCount.stop();
    const std::string body = m_body.toStdString();
    const ScriptStats stats = scriptStats(body);
    m_words = stats.words;
    m_wordsText =
        qs(formatCount(static_cast<std::int64_t>(stats.words))) + QStringLiteral(" words");
    m_outlineText = qs(countedNoun(stats.paragraphs, "jump point") + " · " +
                       countedNoun(stats.directions, "direction") + " (not counted)");
    std::vector<QString> excerpts;
    excerpts.reserve(stats.paragraphs);
    // One excerpt per paragraph, in order, so row n of the jump points is paragraph n.
    for (const std::string& paragraph : splitParagraphs(body)) {
        excerpts.push_back(qs(excerpt(paragraph, 4)));
    }
    m_jumpPoints->setExcerpts(std::move(excerpts));
    findParagraphs();
}

void ScriptEditorModel::findParagraphs()
{
    // The offsets are UTF-16 positions, the same units as the caret and the text field.
    m_starts = tellwave::paragraphStarts(utf16(m_body));
    const int paragraph =
        static_cast<int>(tellwave::currentParagraph(m_starts, static_cast<std::size_t>(m_caret)));
    // Emitted on every call, because both the immediate count and the late count end here.
    emit countsChanged();
    if (paragraph != m_currentParagraph) {
        m_currentParagraph = paragraph;
        emit caretChanged();
    }
}

} // namespace tellwave
