#pragma once

#include "library/libraryindex.h"
#include "store/localstore.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace tellwave {

class ScriptLibrary;
class WindowContext;

/// The desk library: the scripts the section, tag and search leave, newest first, with the side
/// bar's folders and tags, the view switch, import and the card actions. One row per script.
class DeskLibraryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("shell/windowcontext.h")
    Q_PROPERTY(tellwave::WindowContext* ctx READ ctx WRITE setCtx NOTIFY ctxChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY libraryChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY libraryChanged)
    Q_PROPERTY(QVariantList folders READ folders NOTIFY libraryChanged)
    Q_PROPERTY(QStringList tags READ tags NOTIFY libraryChanged)
    Q_PROPERTY(Section section READ section NOTIFY filterChanged)
    Q_PROPERTY(QString folder READ folder NOTIFY filterChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY filterChanged)
    Q_PROPERTY(QString tag READ tag NOTIFY filterChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY filterChanged)
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY filterChanged)
    Q_PROPERTY(QString noneShownText READ noneShownText NOTIFY filterChanged)
    Q_PROPERTY(View view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString importError READ importError NOTIFY importErrorChanged)
    /// Where the file chooser opens: the folder files were last imported from, else Documents.
    Q_PROPERTY(QUrl importFolder READ importFolder NOTIFY importFolderChanged)
    Q_PROPERTY(QString sampleTitle READ sampleTitle CONSTANT)
    Q_PROPERTY(QString sampleSummary READ sampleSummary CONSTANT)
    Q_PROPERTY(QString sampleReadTime READ sampleReadTime CONSTANT)

public:
    /// The side bar's choice and the cards-or-rows switch, as QML compares them.
    enum class Section { All, Recent, Folder };
    Q_ENUM(Section)
    enum class View { Grid, List };
    Q_ENUM(View)

    enum Role {
        ScriptIdRole = Qt::UserRole + 1,
        TitleRole,
        FolderLabelRole,
        FolderCapsRole,
        AgeRole,
        PlainRole,
        WordsRole,
        ReadTimeRole,
        ParagraphsRole,
        TagsTextRole,
    };

    /// A file to import: its name, media type and bytes.
    struct ImportSource {
        QString name;
        QString mediaType;
        QByteArray content;
        /// The file could not be read; it fails in its turn.
        bool unreadable = false;
        /// Why, in the user's words, when it is known (a folder, a pipe, too large).
        QString problem;
    };

    explicit DeskLibraryModel(QObject* parent = nullptr);
    ~DeskLibraryModel() override;

    /// Works on `library` (the window's, or a test's).
    void attach(std::shared_ptr<ScriptLibrary> library);

    [[nodiscard]] WindowContext* ctx() const { return m_ctx; }
    void setCtx(WindowContext* ctx);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] bool empty() const { return m_index.entries().empty(); }
    [[nodiscard]] int totalCount() const { return static_cast<int>(m_index.entries().size()); }
    [[nodiscard]] QVariantList folders() const;
    [[nodiscard]] QStringList tags() const;
    [[nodiscard]] Section section() const;
    [[nodiscard]] QString folder() const;
    [[nodiscard]] QString heading() const;
    /// What the list says when it shows nothing: an empty folder is not a search gone wrong.
    [[nodiscard]] QString noneShownText() const;
    [[nodiscard]] QString tag() const;
    [[nodiscard]] QString search() const;
    [[nodiscard]] int visibleCount() const { return static_cast<int>(m_rows.size()); }
    [[nodiscard]] View view() const;
    [[nodiscard]] QString importError() const { return m_importError; }
    [[nodiscard]] QString sampleTitle() const;
    [[nodiscard]] QString sampleSummary() const;
    [[nodiscard]] QString sampleReadTime() const;

    Q_INVOKABLE void showAll();
    Q_INVOKABLE void showRecent();
    Q_INVOKABLE void showFolder(const QString& name);
    /// Pressing the active tag clears it.
    Q_INVOKABLE void toggleTag(const QString& tag);
    Q_INVOKABLE void clearTag();
    void setSearch(const QString& search);
    Q_INVOKABLE void setView(tellwave::DeskLibraryModel::View view);

    /// A new script in the selected folder, opened in the editor.
    Q_INVOKABLE void newScript();
    /// Adds the trimmed name and selects it; false for a blank name.
    Q_INVOKABLE bool addFolder(const QString& name);
    Q_INVOKABLE void openSample();
    Q_INVOKABLE void loadDemo();

    /// Imports local files (chosen or dropped) in order.
    Q_INVOKABLE void importUrls(const QList<QUrl>& urls);
    [[nodiscard]] QUrl importFolder() const;
    void importFiles(const std::vector<ImportSource>& files);
    /// The paste dialogs' "Import script": false (and nothing made) for a blank text.
    Q_INVOKABLE bool importPaste(const QString& title, const QString& text);
    /// Word-processor markup as script text.
    Q_INVOKABLE QString convertPastedHtml(const QString& html) const;
    /// What a paste into a paste dialog brings: {markup, text}. With `allowMarkup` and HTML on
    /// the clipboard, `markup` is true and `text` the converted document, which replaces the
    /// field's content; otherwise `text` is the clipboard's plain text, typed at the caret.
    Q_INVOKABLE QVariantMap clipboardPaste(bool allowMarkup) const;
    /// Opens a script in the editor.
    Q_INVOKABLE void openScript(const QString& id);

    Q_INVOKABLE void setTagsText(const QString& id, const QString& text);
    /// Opens a prompter window on this computer with the script, following its edits.
    Q_INVOKABLE void promptHere(const QString& id);
    /// Puts the script in `folder` ("" for none), adding the folder when it is new.
    Q_INVOKABLE void moveToFolder(const QString& id, const QString& folder);
    Q_INVOKABLE QString deleteQuestion(const QString& id) const;
    Q_INVOKABLE void deleteScript(const QString& id);

    /// The address of a script's editor.
    [[nodiscard]] static QString editorAddress(const QString& id);

signals:
    void ctxChanged();
    void libraryChanged();
    void filterChanged();
    void viewChanged();
    void importFolderChanged();
    void importErrorChanged();
    /// The screen should go to this address (the editor of a new or imported script).
    void openRequested(const QString& address);

private:
    void reload();
    void refilter();
    void setSection(LibrarySection section);
    void setImportError(const QString& error);
    [[nodiscard]] std::string newScriptFolder() const;
    [[nodiscard]] std::int64_t now() const;

    WindowContext* m_ctx = nullptr;
    std::shared_ptr<ScriptLibrary> m_library;
    LocalStore::Unsubscribe m_unsubscribe;
    LocalStore::Unsubscribe m_unsubscribeView;
    LibraryIndex m_index;
    std::vector<std::string> m_folders;
    std::vector<std::size_t> m_rows;
    LibrarySection m_section;
    std::string m_tag;
    QString m_search;
    QString m_importError;
};

} // namespace tellwave
