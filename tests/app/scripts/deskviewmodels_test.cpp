#include "../../support/docxbuilder.h"
#include "fakelibrarydeps.h"
#include "scripts/desklibrarymodel.h"
#include "scripts/prompternewmodel.h"
#include "scripts/scripteditormodel.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using tellwave::DeskLibraryModel;
using tellwave::LibraryFixture;
using tellwave::PrompterNewModel;
using tellwave::Script;
using tellwave::ScriptEditorModel;

namespace {

constexpr std::int64_t kDay = 86'400'000;

QStringList column(const DeskLibraryModel& model, int role)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row) {
        values.append(model.data(model.index(row), role).toString());
    }
    return values;
}

QString idFromAddress(const QString& address)
{
    return address.section(QLatin1Char('/'), -1);
}

} // namespace

// The desk library, the editor and the prompter's new script, driven as their screens drive them.
class DeskViewModels : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LibraryFixture> m_f;
    std::unique_ptr<DeskLibraryModel> m_library;
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    Script addScript(const std::string& title, const std::string& body, std::int64_t age,
                     const std::string& folder = "")
    {
        const std::int64_t now = m_f->clock;
        m_f->clock = now - age;
        Script script =
            m_f->library->createScript({.title = title, .folder = folder, .body = body});
        m_f->clock = now;
        return script;
    }

    std::unique_ptr<ScriptEditorModel> openEditor(const QString& id)
    {
        auto editor = std::make_unique<ScriptEditorModel>();
        editor->attach(m_f->library);
        editor->setScriptId(id);
        return editor;
    }

private slots:
    void init()
    {
        m_f = std::make_unique<LibraryFixture>();
        m_library = std::make_unique<DeskLibraryModel>();
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_library.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_library->attach(m_f->library);
    }

    void cleanup()
    {
        m_tester.reset();
        m_library.reset();
        m_f.reset();
    }

    void emptyLibraryOffersTheSample()
    {
        QVERIFY(m_library->empty());
        QCOMPARE(m_library->sampleTitle(),
                 QStringLiteral("Three cheap upgrades that fixed my 3D printer"));
        QCOMPARE(m_library->sampleSummary(), QStringLiteral("122 words · 0:49"));
        QSignalSpy open(m_library.get(), &DeskLibraryModel::openRequested);
        m_library->openSample();
        QCOMPARE(open.count(), 1);
        QVERIFY(!m_library->empty());
        QCOMPARE(m_library->folders().size(), 1);
    }

    void movingScriptsBetweenFolders()
    {
        m_f->library->addFolder("Course");
        m_f->library->addFolder("Shop");
        const Script intro = addScript("Intro", "Welcome back.", kDay, "Course");
        const auto folderOf = [&] { return m_f->library->findScript(intro.id)->folder; };
        const auto folderNames = [&] {
            QStringList names;
            for (const QVariant& folder : m_library->folders()) {
                names << folder.toMap()[QStringLiteral("name")].toString();
            }
            return names;
        };
        const QString id = QString::fromStdString(intro.id);

        m_library->moveToFolder(id, QStringLiteral("Shop"));
        QCOMPARE(folderOf(), std::string("Shop"));
        // A new name becomes a folder of the side bar, trimmed.
        m_library->moveToFolder(id, QStringLiteral("  Drafts "));
        QCOMPARE(folderOf(), std::string("Drafts"));
        QCOMPARE(folderNames().count(QStringLiteral("Drafts")), 1);
        m_library->moveToFolder(id, QString());
        QCOMPARE(folderOf(), std::string());
        // An unknown script changes nothing.
        m_library->moveToFolder(QStringLiteral("nope"), QStringLiteral("Course"));
        QCOMPARE(m_f->library->listScripts().size(), std::size_t{1});

        // The folder left empty says so; a search that finds nothing says that instead.
        m_library->showFolder(QStringLiteral("Course"));
        QCOMPARE(m_library->visibleCount(), 0);
        QVERIFY(m_library->noneShownText().startsWith(QStringLiteral("Nothing in this folder")));
        m_library->setSearch(QStringLiteral("zebra"));
        QCOMPARE(m_library->noneShownText(),
                 QStringLiteral("No scripts match. Try another search or filter."));
    }

    void newScriptGoesIntoTheSelectedFolder()
    {
        m_f->library->addFolder("Course");
        m_f->library->addFolder("Shop");
        addScript("Intro", "Welcome back.", kDay, "Course");
        const QVariantList folders = m_library->folders();
        QCOMPARE(folders.size(), 2);
        QCOMPARE(folders[0].toMap()[QStringLiteral("count")].toInt(), 1);
        QCOMPARE(folders[1].toMap()[QStringLiteral("name")].toString(), QStringLiteral("Shop"));
        QCOMPARE(folders[1].toMap()[QStringLiteral("count")].toInt(), 0);

        m_library->showFolder(QStringLiteral("Course"));
        QCOMPARE(m_library->heading(), QStringLiteral("Course"));
        QSignalSpy open(m_library.get(), &DeskLibraryModel::openRequested);
        m_library->newScript();
        QCOMPARE(open.count(), 1);
        const auto created =
            m_f->library->findScript(idFromAddress(open[0][0].toString()).toStdString());
        QVERIFY(created.has_value());
        QCOMPARE(created->folder, std::string("Course"));
        QCOMPARE(open[0][0].toString(),
                 QStringLiteral("/app/script/") + QString::fromStdString(created->id));

        m_library->showAll();
        m_library->newScript();
        QCOMPARE(m_f->library->listScripts().front().folder, std::string());
    }

    void searchesTitlesAndBodies()
    {
        m_f->library->loadDemoLibrary();
        m_library->setSearch(QStringLiteral("glass"));
        QCOMPARE(column(*m_library, DeskLibraryModel::TitleRole),
                 QStringList{QStringLiteral("Three cheap upgrades that fixed my 3D printer")});
        m_library->setSearch(QStringLiteral("   "));
        QCOMPARE(m_library->visibleCount(), 6);
        m_library->setSearch(QStringLiteral("WEEKLY"));
        QCOMPARE(m_library->visibleCount(), 1);
        m_library->setSearch(QStringLiteral("no such words"));
        QCOMPARE(m_library->visibleCount(), 0);
    }

    void recentlyEditedLeavesOutOldScripts()
    {
        addScript("Eight days", "Old", 8 * kDay);
        addScript("Today", "New", 0);
        m_library->showRecent();
        QCOMPARE(m_library->heading(), QStringLiteral("Recently edited"));
        QCOMPARE(column(*m_library, DeskLibraryModel::TitleRole),
                 QStringList{QStringLiteral("Today")});
    }

    void tagsFilterAndSectionsClearThem()
    {
        m_f->library->loadDemoLibrary();
        QCOMPARE(m_library->tags(), (QStringList{QStringLiteral("review"), QStringLiteral("short"),
                                                 QStringLiteral("sponsor")}));
        m_library->toggleTag(QStringLiteral("short"));
        QCOMPARE(m_library->visibleCount(), 3);
        m_library->toggleTag(QStringLiteral("short"));
        QCOMPARE(m_library->visibleCount(), 6);
        m_library->toggleTag(QStringLiteral("review"));
        m_library->showFolder(QStringLiteral("Shop"));
        QCOMPARE(m_library->tag(), QString());
        QCOMPARE(m_library->visibleCount(), 1);
    }

    void cardsAndRowsShowTheirTexts()
    {
        addScript("", "", kDay);
        m_f->library->loadDemoLibrary();
        addScript("", "", 0);
        QCOMPARE(m_library->data(m_library->index(0), DeskLibraryModel::TitleRole).toString(),
                 QStringLiteral("Untitled script"));
        QCOMPARE(m_library->data(m_library->index(0), DeskLibraryModel::PlainRole).toString(),
                 QStringLiteral("Empty script"));
        QCOMPARE(m_library->data(m_library->index(0), DeskLibraryModel::FolderLabelRole).toString(),
                 QStringLiteral("Unfiled"));
        QCOMPARE(m_library->data(m_library->index(0), DeskLibraryModel::FolderCapsRole).toString(),
                 QStringLiteral("—"));
        QCOMPARE(m_library->data(m_library->index(0), DeskLibraryModel::AgeRole).toString(),
                 QStringLiteral("Just now"));
        const QModelIndex sample = m_library->index(1);
        QCOMPARE(m_library->data(sample, DeskLibraryModel::WordsRole).toString(),
                 QStringLiteral("122 words"));
        QCOMPARE(m_library->data(sample, DeskLibraryModel::ReadTimeRole).toString(),
                 QStringLiteral("0:49 @150"));
        QCOMPARE(m_library->data(sample, DeskLibraryModel::ParagraphsRole).toString(),
                 QStringLiteral("5 ¶"));
        QCOMPARE(m_library->data(sample, DeskLibraryModel::FolderCapsRole).toString(),
                 QStringLiteral("3D PRINTING"));
        QCOMPARE(m_library->data(sample, DeskLibraryModel::AgeRole).toString(),
                 QStringLiteral("2h ago"));
    }

    void viewIsStored()
    {
        QCOMPARE(m_library->view(), DeskLibraryModel::View::Grid);
        QSignalSpy changed(m_library.get(), &DeskLibraryModel::viewChanged);
        m_library->setView(DeskLibraryModel::View::List);
        QCOMPARE(changed.count(), 1);
        QVERIFY(m_f->store->readStored("tellwave.desk.view", "grid") == "list");
        m_library->setView(static_cast<DeskLibraryModel::View>(7));
        QCOMPARE(m_library->view(), DeskLibraryModel::View::List);
    }

    void threeImportsOfWhichTheSecondFails()
    {
        m_library->showFolder(QStringLiteral("Course"));
        QSignalSpy open(m_library.get(), &DeskLibraryModel::openRequested);
        using tellwave::testing::paragraphXml;
        const std::vector<std::byte> docx = tellwave::testing::docxWithBody(
            paragraphXml({"Heading"}) + paragraphXml({"First."}) + paragraphXml({"Second."}));
        m_library->importFiles({
            {QStringLiteral("notes.v2.txt"), QString(), QByteArray("Word"), false, {}},
            {QStringLiteral("old.doc"),
             QStringLiteral("application/msword"),
             QByteArray("x"),
             false,
             {}},
            {QStringLiteral("doc.docx"),
             QString(),
             QByteArray(reinterpret_cast<const char*>(docx.data()),
                        static_cast<qsizetype>(docx.size())),
             false,
             {}},
        });
        const std::vector<Script> scripts = m_f->library->listScripts();
        QCOMPARE(scripts.size(), std::size_t{2});
        QCOMPARE(m_library->importError(),
                 QStringLiteral("Tellwave can import .txt and .docx files."));
        QCOMPARE(open.count(), 1);
        QCOMPARE(idFromAddress(open[0][0].toString()).toStdString(), scripts.front().id);
        QCOMPARE(scripts.front().title, std::string("Heading"));
        QCOMPARE(scripts.front().body, std::string("First.\n\nSecond."));
        QCOMPARE(scripts.front().folder, std::string("Course"));
        QCOMPARE(scripts.back().title, std::string("notes.v2"));

        // The next import starts with the error cleared.
        m_library->importFiles({{QStringLiteral("a.txt"), QString(), QByteArray("A"), false, {}}});
        QCOMPARE(m_library->importError(), QString());
        m_library->importFiles({{QStringLiteral("gone.txt"), QString(), QByteArray(), true, {}}});
        QCOMPARE(m_library->importError(), QStringLiteral("Couldn’t read gone.txt."));
    }

    // Files chosen on disk: only regular files are read, and the chooser opens next time where
    // they came from (Documents before that).
    void filesFromDiskAreCheckedAndTheirFolderRemembered()
    {
        QCOMPARE(m_library->importFolder(), QUrl::fromLocalFile(QStandardPaths::writableLocation(
                                                QStandardPaths::DocumentsLocation)));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.txt")));
        {
            QFile file(dir.filePath(QStringLiteral("notes.txt")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("From disk");
        }
        QSignalSpy folder(m_library.get(), &DeskLibraryModel::importFolderChanged);
        m_library->importUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("folder.txt")))});
        QVERIFY2(m_library->importError().endsWith(QStringLiteral("it’s a folder, not a file.")),
                 qPrintable(m_library->importError()));
        QVERIFY(m_f->library->listScripts().empty());

        m_library->importUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("notes.txt")))});
        QCOMPARE(m_library->importError(), QString());
        QCOMPARE(m_f->library->listScripts().front().body, std::string("From disk"));
        QCOMPARE(m_library->importFolder(), QUrl::fromLocalFile(dir.path()));
        QCOMPARE(folder.count(), 2);
    }

    void pastesBecomeScripts()
    {
        QVERIFY(!m_library->importPaste(QStringLiteral("Title"), QStringLiteral(" \n\t ")));
        QVERIFY(m_f->library->listScripts().empty());

        QVERIFY(m_library->importPaste(QString(),
                                       QStringLiteral("Heading\r\n\r\n\r\nBody line  \nmore")));
        Script made = m_f->library->listScripts().front();
        QCOMPARE(made.title, std::string("Heading"));
        QCOMPARE(made.body, std::string("Body line\nmore"));

        QVERIFY(
            m_library->importPaste(QStringLiteral("  Mine "), QStringLiteral("Heading\n\nBody")));
        made = m_f->library->listScripts().front();
        QCOMPARE(made.title, std::string("Mine"));
        QCOMPARE(made.body, std::string("Heading\n\nBody"));

        QVERIFY(m_library->importPaste(QString(), QStringLiteral("[beat] one\n\ntwo")));
        QCOMPARE(m_f->library->listScripts().front().title, std::string("Untitled script"));

        QCOMPARE(m_library->convertPastedHtml(QStringLiteral("<ul><li>One</li><li>Two</li></ul>")),
                 QStringLiteral("One\n\nTwo"));
    }

    void pasteTakesMarkupOnlyInTheWordProcessorDialog()
    {
        auto* data = new QMimeData;
        data->setHtml(QStringLiteral("<h1>Title</h1><ul><li>One [beat]</li><li>Two</li></ul>"));
        data->setText(QStringLiteral("Title One [beat] Two"));
        QGuiApplication::clipboard()->setMimeData(data);
        const QVariantMap markup = m_library->clipboardPaste(true);
        QVERIFY(markup[QStringLiteral("markup")].toBool());
        QCOMPARE(markup[QStringLiteral("text")].toString(),
                 QStringLiteral("Title\n\nOne [beat]\n\nTwo"));
        const QVariantMap plain = m_library->clipboardPaste(false);
        QVERIFY(!plain[QStringLiteral("markup")].toBool());
        QCOMPARE(plain[QStringLiteral("text")].toString(), QStringLiteral("Title One [beat] Two"));
    }

    void editsTagsAndDeletesWithTheQuestion()
    {
        const Script script = addScript("", "Body", 0);
        const QString id = QString::fromStdString(script.id);
        m_library->setTagsText(id, QStringLiteral("#Short, review ,"));
        QCOMPARE(m_f->library->findScript(script.id)->tags,
                 (std::vector<std::string>{"short", "review"}));
        QCOMPARE(m_library->data(m_library->index(0), DeskLibraryModel::TagsTextRole).toString(),
                 QStringLiteral("short, review"));
        QCOMPARE(m_library->deleteQuestion(id),
                 QStringLiteral(
                     "Delete “Untitled script”? It will also be removed from paired devices."));
        m_library->deleteScript(id);
        QVERIFY(m_library->empty());
        QCOMPARE(m_f->library->listDeleted(), std::vector<std::string>{script.id});
    }

    void addingAFolderSelectsIt()
    {
        QVERIFY(!m_library->addFolder(QStringLiteral("   ")));
        QVERIFY(m_library->addFolder(QStringLiteral("  Shop ")));
        QCOMPARE(m_library->section(), DeskLibraryModel::Section::Folder);
        QCOMPARE(m_library->folder(), QStringLiteral("Shop"));
        QCOMPARE(m_f->library->listFolders(), std::vector<std::string>{"Shop"});
    }

    void newScriptOpensWithAnEmptyTitleAndStaysUntitled()
    {
        const Script script = m_f->library->createScript();
        auto editor = openEditor(QString::fromStdString(script.id));
        QVERIFY(editor->found());
        QCOMPARE(editor->title(), QString());
        QCOMPARE(editor->initialFocus(), ScriptEditorModel::Focus::Title);
        QCOMPARE(editor->documentTitle(), QStringLiteral("Untitled script · Tellwave"));
        QCOMPARE(editor->saveStatus(), QStringLiteral("Saved on this computer"));
        editor.reset(); // leaving without typing
        QCOMPARE(m_f->library->findScript(script.id)->title, std::string("Untitled script"));
        QCOMPARE(m_f->sync.changed.size(), std::size_t{1});

        const Script titled = m_f->library->createScript({.title = "Named"});
        QCOMPARE(openEditor(QString::fromStdString(titled.id))->initialFocus(),
                 ScriptEditorModel::Focus::Body);
        const Script written = m_f->library->createScript({.body = "Words"});
        QCOMPARE(openEditor(QString::fromStdString(written.id))->initialFocus(),
                 ScriptEditorModel::Focus::None);
        QCOMPARE(openEditor(QString::fromStdString(written.id))->title(),
                 QStringLiteral("Untitled script"));
    }

    void titlesStayOnOneLine()
    {
        const Script script = m_f->library->createScript();
        auto editor = openEditor(QString::fromStdString(script.id));
        QCOMPARE(editor->setTitle(QStringLiteral("Pasted\ntitle\r\n")),
                 QStringLiteral("Pastedtitle"));
        editor->saveNow();
        QCOMPARE(m_f->library->findScript(script.id)->title, std::string("Pastedtitle"));
        editor->setTitle(QStringLiteral("   "));
        editor->saveNow();
        QCOMPARE(m_f->library->findScript(script.id)->title, std::string("Untitled script"));
    }

    void savesFourHundredMillisecondsAfterTheLastChange()
    {
        const Script script = m_f->library->createScript();
        auto editor = openEditor(QString::fromStdString(script.id));
        QSignalSpy status(editor.get(), &ScriptEditorModel::statusChanged);
        editor->setBody(QStringLiteral("One"));
        QCOMPARE(editor->saveStatus(), QStringLiteral("Saving…"));
        QTest::qWait(250);
        editor->setBody(QStringLiteral("One two")); // starts the wait again
        QTest::qWait(250);
        QCOMPARE(m_f->library->findScript(script.id)->body, std::string());
        QTRY_COMPARE_WITH_TIMEOUT(m_f->library->findScript(script.id)->body, std::string("One two"),
                                  1000);
        QCOMPARE(editor->saveStatus(), QStringLiteral("Saved on this computer"));
        QCOMPARE(status.count(), 2);
        QCOMPARE(m_f->sync.changed.size(), std::size_t{2});
    }

    void leavingSavesWhatIsUnsaved()
    {
        const Script script = m_f->library->createScript();
        auto editor = openEditor(QString::fromStdString(script.id));
        editor->setBody(QStringLiteral("Typed just before closing"));
        editor.reset();
        QCOMPARE(m_f->library->findScript(script.id)->body,
                 std::string("Typed just before closing"));
    }

    void unknownIdShowsNotFoundAndSavesNothing()
    {
        auto editor = openEditor(QStringLiteral("missing"));
        QVERIFY(!editor->found());
        editor->setBody(QStringLiteral("text"));
        editor->setTitle(QStringLiteral("title"));
        editor->saveNow();
        editor.reset();
        QVERIFY(m_f->library->listScripts().empty());
        QVERIFY(m_f->sync.changed.empty());
    }

    void typesBrackets()
    {
        const Script script = m_f->library->createScript({.body = "say two words"});
        auto editor = openEditor(QString::fromStdString(script.id));
        const QVariantMap wrap = editor->bracketEdit(QStringLiteral("["), 4, 13);
        QCOMPARE(wrap[QStringLiteral("text")].toString(), QStringLiteral("[two words]"));
        QCOMPARE(wrap[QStringLiteral("caret")].toInt(), 15);
        editor->setBody(QStringLiteral("say [two words]"));
        const QVariantMap step = editor->bracketEdit(QStringLiteral("]"), 14, 14);
        QCOMPARE(step[QStringLiteral("text")].toString(), QString());
        QCOMPARE(step[QStringLiteral("caret")].toInt(), 15);
        QVERIFY(editor->bracketEdit(QStringLiteral("]"), 15, 15).isEmpty());
        QVERIFY(editor->bracketEdit(QStringLiteral("a"), 0, 0).isEmpty());
    }

    void countsJumpPointsAndCaret()
    {
        const Script script = m_f->library->createScript();
        auto editor = openEditor(QString::fromStdString(script.id));
        QCOMPARE(editor->jumpPoints()->count(), 0);
        QCOMPARE(editor->outlineText(),
                 QStringLiteral("0 jump points · 0 directions (not counted)"));
        editor->setBody(
            QStringLiteral("[hold up the part] This sheet cost me eight pounds.\n\n\nTwo [x]"));
        QCOMPARE(editor->wordsText(), QStringLiteral("7 words"));
        QCOMPARE(editor->outlineText(),
                 QStringLiteral("2 jump points · 2 directions (not counted)"));
        const auto& jumps = editor->jumpPoints()->excerpts();
        QCOMPARE(jumps.size(), std::size_t{2});
        QCOMPARE(jumps[0], QStringLiteral("This sheet cost me…"));
        QCOMPARE(editor->jumpOffset(1), 54);
        QCOMPARE(editor->jumpOffset(7), 0);
        QSignalSpy caret(editor.get(), &ScriptEditorModel::caretChanged);
        editor->setCaret(54);
        QCOMPARE(editor->currentParagraph(), 1);
        editor->setCaret(53);
        QCOMPARE(editor->currentParagraph(), 0);
        QCOMPARE(caret.count(), 2);
        editor->setBody(QStringLiteral("Just one"));
        QCOMPARE(editor->outlineText(),
                 QStringLiteral("1 jump point · 0 directions (not counted)"));
    }

    // Counting a long script on every keystroke would slow typing: it waits for a pause, while
    // the paragraphs the caret and marks need stay current.
    void longScriptCountsWhenTypingPauses()
    {
        const Script script = m_f->library->createScript();
        auto editor = openEditor(QString::fromStdString(script.id));
        const QString body = QStringLiteral("word ").repeated(14'000) + QStringLiteral("\n\nend");
        editor->setBody(body);
        QCOMPARE(editor->paragraphCount(), 2);
        QCOMPARE(editor->wordsText(), QStringLiteral("0 words"));
        QTRY_COMPARE(editor->wordsText(), QStringLiteral("14,001 words"));
        QCOMPARE(editor->jumpPoints()->count(), 2);
    }

    // An edit touches a paragraph or two; the list hears only about those rows.
    void jumpPointsTellTheViewOnlyWhatChanged_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("changed");
        const auto list = [](const char* letters) {
            QStringList rows;
            for (const char* c = letters; *c != '\0'; ++c) {
                rows << QString(QChar::fromLatin1(*c));
            }
            return rows;
        };
        QTest::newRow("typing in one") << list("abc") << list("aBc") << 0 << 0 << 1;
        QTest::newRow("one added") << list("abc") << list("abxc") << 1 << 0 << 0;
        QTest::newRow("one taken out") << list("abc") << list("ac") << 0 << 1 << 0;
        QTest::newRow("split") << list("abc") << list("aXYc") << 1 << 0 << 1;
        QTest::newRow("joined") << list("abcd") << list("aXd") << 0 << 1 << 1;
        QTest::newRow("first ones") << list("") << list("ab") << 2 << 0 << 0;
        QTest::newRow("cleared") << list("ab") << list("") << 0 << 2 << 0;
        QTest::newRow("unchanged") << list("ab") << list("ab") << 0 << 0 << 0;
        QTest::newRow("repeated excerpts") << list("aaa") << list("aa") << 0 << 1 << 0;
        QTest::newRow("start and end") << list("abc") << list("XbY") << 0 << 0 << 3;
    }

    void jumpPointsTellTheViewOnlyWhatChanged()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        tellwave::JumpPointModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setExcerpts({before.begin(), before.end()});
        int inserted = 0;
        int removed = 0;
        int changed = 0;
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
                [&](const QModelIndex&, int first, int last) { removed += last - first + 1; });
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex& first, const QModelIndex& last) {
                    changed += last.row() - first.row() + 1;
                });
        model.setExcerpts({after.begin(), after.end()});
        QStringList rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            rows << model.data(model.index(row), tellwave::JumpPointModel::ExcerptRole).toString();
        }
        QCOMPARE(rows, after);
        QTEST(inserted, "inserted");
        QTEST(removed, "removed");
        QTEST(changed, "changed");
    }

    void paceChangesTheEditorButNotTheCards()
    {
        m_f->library->loadDemoLibrary();
        const std::string id = m_f->library->listScripts().front().id;
        auto editor = openEditor(QString::fromStdString(id));
        QCOMPARE(editor->wpm(), 150);
        QCOMPARE(editor->readTimeText(), QStringLiteral("0:49 read time"));
        QSignalSpy wpm(editor.get(), &ScriptEditorModel::wpmChanged);
        editor->setWpm(170);
        QCOMPARE(wpm.count(), 1);
        QCOMPARE(editor->readTimeText(), QStringLiteral("0:43 read time"));
        QVERIFY(m_f->store->readStored("tellwave.desk.wpm", 150) == 170);
        editor->setWpm(200);
        QCOMPARE(editor->wpm(), 170);
        QCOMPARE(m_library->data(m_library->index(0), DeskLibraryModel::ReadTimeRole).toString(),
                 QStringLiteral("0:49 @150"));
    }

    // The pace buttons are bound before the screen's window is known: the stored pace must
    // reach them once the editor has its library, as it reaches the read time.
    void aStoredPaceReachesTheButtonsWhenTheLibraryArrives()
    {
        m_f->library->loadDemoLibrary();
        m_f->store->writeStored("tellwave.desk.wpm", 170, 150);
        ScriptEditorModel editor;
        QCOMPARE(editor.wpm(), 150);
        QSignalSpy wpm(&editor, &ScriptEditorModel::wpmChanged);
        editor.attach(m_f->library);
        editor.setScriptId(QString::fromStdString(m_f->library->listScripts().front().id));
        QVERIFY(wpm.count() >= 1);
        QCOMPARE(editor.wpm(), 170);
        QCOMPARE(editor.readTimeText(), QStringLiteral("0:43 read time"));
    }

    void prompterNewScript()
    {
        PrompterNewModel draft;
        draft.attach(m_f->library);
        QVERIFY(!draft.canSave());
        QCOMPARE(draft.save(true), QString());
        draft.setBody(QStringLiteral("  \n "));
        QVERIFY(!draft.canSave());
        QCOMPARE(draft.countText(), QStringLiteral("0 words · 0:00 to read"));
        draft.setTitle(QString(250, QLatin1Char('t')));
        QCOMPARE(draft.title().size(), 200);
        draft.setTitle(QString());
        draft.setBody(QStringLiteral("[smile] Hello there\n\nMore words"));
        QVERIFY(draft.canSave());
        QCOMPARE(draft.countText(), QStringLiteral("4 words · 0:02 to read"));
        const QString address = draft.save(true);
        const Script made = m_f->library->listScripts().front();
        QCOMPARE(address, QStringLiteral("/prompter/play/") + QString::fromStdString(made.id));
        QCOMPARE(made.title, std::string("Hello there"));
        QCOMPARE(draft.save(false), QStringLiteral("/prompter"));
    }
};

QTEST_MAIN(DeskViewModels)
#include "deskviewmodels_test.moc"
