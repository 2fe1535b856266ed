#pragma once

#include "library/script.h"
#include "scripts/jumppointmodel.h"
#include "store/localstore.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class QQuickTextDocument;

class QTextDocument;

namespace tellwave {

class ScriptHighlighter;
class ScriptLibrary;
class SpellChecking;
class WindowContext;

/// The script editor: the loaded record, the title and body as typed, saving 400 ms after the
/// last change and whenever the editor is left, and the counts, jump points and caret paragraph
/// recomputed on every change.
class ScriptEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("shell/windowcontext.h")
    Q_MOC_INCLUDE(<QQuickTextDocument>)
    Q_PROPERTY(tellwave::WindowContext* ctx READ ctx WRITE setCtx NOTIFY ctxChanged)
    Q_PROPERTY(QString scriptId READ scriptId WRITE setScriptId NOTIFY loadedChanged)
    Q_PROPERTY(bool found READ found NOTIFY loadedChanged)
    Q_PROPERTY(Focus initialFocus READ initialFocus NOTIFY loadedChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString displayTitle READ displayTitle NOTIFY titleChanged)
    Q_PROPERTY(QString documentTitle READ documentTitle NOTIFY titleChanged)
    Q_PROPERTY(QString body READ body NOTIFY bodyChanged)
    Q_PROPERTY(bool changed READ changed NOTIFY statusChanged)
    Q_PROPERTY(QString saveStatus READ saveStatus NOTIFY statusChanged)
    Q_PROPERTY(QString wordsText READ wordsText NOTIFY countsChanged)
    Q_PROPERTY(QString readTimeText READ readTimeText NOTIFY countsChanged)
    Q_PROPERTY(QString outlineText READ outlineText NOTIFY countsChanged)
    Q_PROPERTY(tellwave::JumpPointModel* jumpPoints READ jumpPoints CONSTANT)
    Q_PROPERTY(int paragraphCount READ paragraphCount NOTIFY countsChanged)
    Q_PROPERTY(int currentParagraph READ currentParagraph NOTIFY caretChanged)
    Q_PROPERTY(int wpm READ wpm NOTIFY wpmChanged)
    Q_PROPERTY(QString spellingWord READ spellingWord NOTIFY spellingOfferChanged)
    Q_PROPERTY(int spellingStart READ spellingStart NOTIFY spellingOfferChanged)
    Q_PROPERTY(int spellingEnd READ spellingEnd NOTIFY spellingOfferChanged)
    Q_PROPERTY(QStringList spellingSuggestions READ spellingSuggestions NOTIFY spellingOfferChanged)

public:
    /// The field that takes the keyboard when a script opens.
    enum class Focus { None, Title, Body };
    Q_ENUM(Focus)

    static constexpr int kAutosaveMs = 400;
    /// Past this many characters the counts and jump points follow a moment after typing stops,
    /// so that typing in a long script stays instant.
    static constexpr qsizetype kCountAtOnceChars = 65'536;
    static constexpr int kLateCountMs = 150;

    explicit ScriptEditorModel(QObject* parent = nullptr);
    /// Saves what is still unsaved: the editor is being left or its window closed.
    ~ScriptEditorModel() override;

    void attach(std::shared_ptr<ScriptLibrary> library);
    /// Checks the body's spelling with `spelling` (the window's, once there is a `ctx`).
    void attachSpelling(std::shared_ptr<SpellChecking> spelling);

    [[nodiscard]] WindowContext* ctx() const { return m_ctx; }
    void setCtx(WindowContext* ctx);
    [[nodiscard]] QString scriptId() const { return m_scriptId; }
    /// Loads the script; an unknown id shows the not-found view and saves nothing.
    void setScriptId(const QString& id);

    [[nodiscard]] bool found() const { return m_record.has_value(); }
    /// Where the focus goes once loaded: "title", "body" or "" (leave it).
    [[nodiscard]] Focus initialFocus() const { return m_initialFocus; }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString displayTitle() const;
    [[nodiscard]] QString documentTitle() const;
    [[nodiscard]] QString body() const { return m_body; }
    [[nodiscard]] bool changed() const { return m_changed; }
    [[nodiscard]] QString saveStatus() const;
    [[nodiscard]] QString wordsText() const { return m_wordsText; }
    [[nodiscard]] QString readTimeText() const;
    [[nodiscard]] QString outlineText() const { return m_outlineText; }
    [[nodiscard]] JumpPointModel* jumpPoints() const { return m_jumpPoints; }
    [[nodiscard]] int paragraphCount() const { return static_cast<int>(m_starts.size()); }
    [[nodiscard]] const std::vector<std::size_t>& paragraphStarts() const { return m_starts; }
    [[nodiscard]] int currentParagraph() const { return m_currentParagraph; }
    [[nodiscard]] int wpm() const;
    /// The misspelled word last offered (`offerSpelling`), where it is and what it could become.
    [[nodiscard]] QString spellingWord() const { return m_offer.word; }
    [[nodiscard]] int spellingStart() const { return m_offer.start; }
    [[nodiscard]] int spellingEnd() const { return m_offer.end; }
    [[nodiscard]] QStringList spellingSuggestions() const { return m_offer.suggestions; }

    /// The title field's text; returns it without line breaks, which the field then shows.
    Q_INVOKABLE QString setTitle(const QString& title);
    Q_INVOKABLE void setBody(const QString& body);
    Q_INVOKABLE void setCaret(int caret);
    /// What typing `typed` over [selStart, selEnd) should do: {start, end, text, caret}, or an
    /// empty map when the key types as usual.
    Q_INVOKABLE QVariantMap bracketEdit(const QString& typed, int selStart, int selEnd) const;
    /// Replaces [start, end) of the field's document with `text` as one step of its undo.
    Q_INVOKABLE void replaceText(QQuickTextDocument* document, int start, int end,
                                 const QString& text);
    /// Where jump point `n` puts the caret: its paragraph start, or 0 when there is none.
    Q_INVOKABLE int jumpOffset(int n) const;
    /// The paragraph that holds `position` of the body (0 when there is none).
    Q_INVOKABLE int paragraphAt(int position) const;
    Q_INVOKABLE void setWpm(int wpm);
    /// Saves, then opens a prompter window on this computer that follows this script's edits.
    Q_INVOKABLE void promptHere();
    /// Saves at once when anything changed since the last save.
    Q_INVOKABLE void saveNow();
    /// Follows the body field's document: its edits become the body, its directions are coloured
    /// and its misspelled words underlined.
    Q_INVOKABLE void attachDocument(QQuickTextDocument* document);
    /// The same with a document of one's own (tests).
    void attachTextDocument(QTextDocument* document);
    /// Offers the misspelled word at `position` of the body (its end counts, for a caret just
    /// after it) with its suggestions; false, offering nothing, when the word there is fine.
    Q_INVOKABLE bool offerSpelling(int position);
    /// Puts `replacement` in place of the offered word as one step of the field's undo; where the
    /// caret goes, after it.
    Q_INVOKABLE int acceptSuggestion(QQuickTextDocument* document, const QString& replacement);
    /// Takes the offered word as correctly spelled from now on, in every script and window.
    Q_INVOKABLE void addOfferedWord();

signals:
    void ctxChanged();
    void loadedChanged();
    void titleChanged();
    void bodyChanged();
    void statusChanged();
    void countsChanged();
    void caretChanged();
    void wpmChanged();
    void spellingOfferChanged();

private:
    void load();
    /// Saves when anything changed; true when it did.
    bool persist();
    void markChanged();
    void recount();
    void bodyEdited();
    /// Applies an edit of the field's document to the body.
    void followDocument(int from, int removed, int added);
    /// Takes the whole field's text when an edit could not be followed where it happened.
    void readDocument();
    /// The paragraph starts and the caret's paragraph: cheap, so always kept current.
    void findParagraphs();

    WindowContext* m_ctx = nullptr;
    std::shared_ptr<ScriptLibrary> m_library;
    LocalStore::Unsubscribe m_unsubscribeWpm;
    QString m_scriptId;
    std::optional<Script> m_record;
    Focus m_initialFocus = Focus::None;
    QString m_title;
    QString m_body;
    bool m_changed = false;
    QTimer m_autosave;
    QTimer m_lateCount;
    QTimer m_readDocument;
    bool m_documentStale = false;
    std::size_t m_words = 0;
    QString m_wordsText;
    QString m_outlineText;
    JumpPointModel* m_jumpPoints;
    std::vector<std::size_t> m_starts;
    int m_caret = 0;
    int m_currentParagraph = 0;
    struct SpellingOffer {
        QString word;
        int start = 0;
        int end = 0;
        QStringList suggestions;
    };

    ScriptHighlighter* m_highlighter = nullptr;
    std::shared_ptr<SpellChecking> m_spelling;
    SpellingOffer m_offer;
    QPointer<QTextDocument> m_document;
};

} // namespace tellwave
