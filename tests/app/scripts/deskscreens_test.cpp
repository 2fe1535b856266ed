#include "../../support/quicktexts.h"
#include "../../support/windowrig.h"
#include "scripts/scriptlibrary.h"
#include "scripts/scriptskeys.h"
#include "scripts/scriptsmodule.h"
#include "shell/devpanelmodel.h"
#include "shell/failurelog.h"
#include "shell/windowcontext.h"
#include "store/sqlitekeyvaluefile.h"
#include "store/storehub.h"
#include "text/scripttext.h"
#include "windowmanager.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

using tellwave::WindowContext;

// The desk screens in real windows on the offscreen platform: what only the QML wiring shows.
class DeskScreens : public QObject {
    Q_OBJECT

private:
    tellwave::testing::WindowRig m_rig;

    QQuickWindow* open(const QString& address) { return m_rig.open(address); }

    static QQuickItem* item(QQuickWindow* window, const char* name)
    {
        return tellwave::testing::findVisibleItem(window, "objectName", QString::fromLatin1(name));
    }

    static void type(QQuickWindow* window, const char* text)
    {
        for (const char* c = text; *c != '\0'; ++c) {
            QTest::keyClick(window, *c);
        }
    }

    WindowContext* context(QQuickWindow* window) const { return m_rig.context(window); }

    static QStringList texts(QQuickWindow* window)
    {
        return tellwave::testing::visibleTexts(window);
    }

    // Opens the editor of a new script; the body field has the focus.
    void openEditor(QQuickWindow*& window, tellwave::Script& script, QQuickItem*& body,
                    const std::string& text = "say two words")
    {
        auto library = std::make_shared<tellwave::ScriptLibrary>(
            tellwave::ScriptLibrary::Setup{m_rig.hub->openWindow()});
        script = library->createScript({.title = "Draft", .body = text});
        window = open(QStringLiteral("/app/script/") + QString::fromStdString(script.id));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY_WITH_TIMEOUT((body = item(window, "scriptBody")) != nullptr, 2000);
        body->forceActiveFocus();
    }

private slots:
    void init()
    {
        QVERIFY(m_rig.dir.isValid());
        m_rig.reset();
    }

    void cleanup() { m_rig.clear(); }

    void demoQueryLoadsTheDemoThenShowsPlainApp()
    {
        QQuickWindow* window = open(QStringLiteral("/app?demo=1"));
        QVERIFY(window);
        WindowContext* ctx = context(window);
        QTRY_COMPARE(ctx->address(), QStringLiteral("/app"));
        QCOMPARE(windowLibrary(*ctx)->listScripts().size(), std::size_t{6});
        QTRY_VERIFY(texts(window).contains(QStringLiteral("Channel trailer 2026")));
        QVERIFY(ctx->dev()->deskExtras());
        ctx->navigate(QStringLiteral("/prompter/new"));
        QVERIFY(!ctx->dev()->deskExtras());
    }

    void ctrlKSearches()
    {
        QQuickWindow* window = open(QStringLiteral("/app?demo=1"));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(texts(window).contains(QStringLiteral("Channel trailer 2026")));
        QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
        QQuickItem* search = item(window, "searchField");
        QVERIFY(search);
        QTRY_VERIFY(search->hasActiveFocus());
        type(window, "glass");
        QTRY_VERIFY(!texts(window).contains(QStringLiteral("Channel trailer 2026")));
        QVERIFY(texts(window).contains(
            QStringLiteral("Three cheap upgrades that fixed my 3D printer")));

        // Escape clears the search and shows every script again.
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(search->property("text").toString(), QString());
        QTRY_VERIFY(texts(window).contains(QStringLiteral("Channel trailer 2026")));
    }

    // A card dragged onto a folder of the side bar moves into it.
    void draggingACardOntoAFolderMovesIt()
    {
        QQuickWindow* window = open(QStringLiteral("/app?demo=1"));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem* drag = nullptr;
        QTRY_VERIFY((drag = item(window, "scriptDrag")) != nullptr);
        QQuickItem* folder =
            tellwave::testing::findVisibleItem(window, "label", QStringLiteral("Sponsors"));
        QVERIFY(folder);
        const std::string id = drag->property("scriptId").toString().toStdString();
        auto library = windowLibrary(*context(window));
        QVERIFY(library->findScript(id)->folder != "Sponsors");

        const QPointF from = drag->mapToScene(QPointF(drag->width() / 2, 30));
        const QPointF to = folder->mapToScene(QPointF(folder->width() / 2, folder->height() / 2));
        QTest::mousePress(window, Qt::LeftButton, {}, from.toPoint());
        for (int step = 1; step <= 20; ++step) {
            QTest::mouseMove(window, (from + (to - from) * step / 20.0).toPoint(), 10);
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, to.toPoint(), 10);
        QTRY_COMPARE(library->findScript(id)->folder, std::string("Sponsors"));
        // The drag did not open the script.
        QCOMPARE(context(window)->address(), QStringLiteral("/app"));
    }

    // Escape closes an open menu first; only then does it leave the screen.
    void escapeClosesTheImportMenu()
    {
        QQuickWindow* window = open(QStringLiteral("/app?demo=1"));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem* button = nullptr;
        QTRY_VERIFY((button = item(window, "importButton")) != nullptr);
        QTest::mouseClick(
            window, Qt::LeftButton, {},
            button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QTRY_VERIFY(texts(window).contains(QStringLiteral("Upload a file")));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!texts(window).contains(QStringLiteral("Upload a file")));
        QCOMPARE(context(window)->address(), QStringLiteral("/app"));
    }

    void editorSetsTheWindowTitleAndTypesBrackets()
    {
        QQuickWindow* window = nullptr;
        tellwave::Script script;
        QQuickItem* body = nullptr;
        openEditor(window, script, body);
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(window->title(), QStringLiteral("Draft · Tellwave"));

        // With nothing paired, going live leads to pairing, and the button says so.
        QQuickItem* goLive =
            tellwave::testing::findVisibleItem(window, "text", QStringLiteral("Go live on tablet"));
        QVERIFY(goLive);
        QVERIFY(goLive->property("enabled").toBool());
        QTest::mouseMove(window, goLive->mapToScene(QPointF(goLive->width() / 2, 5)).toPoint());
        QTRY_VERIFY(texts(window).contains(QStringLiteral("Pair a tablet first")));

        // "[" with two words selected wraps them and leaves the caret after "]".
        QMetaObject::invokeMethod(body, "select", Q_ARG(int, 4), Q_ARG(int, 13));
        QTest::keyClick(window, '[');
        QCOMPARE(body->property("text").toString(), QStringLiteral("say [two words]"));
        QCOMPARE(body->property("cursorPosition").toInt(), 15);

        // "[" alone makes a pair; "]" before a "]" steps over it.
        type(window, " ");
        QTest::keyClick(window, '[');
        type(window, "beat");
        QTest::keyClick(window, ']');
        QCOMPARE(body->property("text").toString(), QStringLiteral("say [two words] [beat]"));
        QCOMPARE(body->property("cursorPosition").toInt(), 22);

        // The field's own undo takes the inserted pair back.
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!body->property("text").toString().endsWith(QStringLiteral("[beat]")));
    }

    // "Prompt here": a prompter window on this computer shows the desk's own script, no copy,
    // and follows what is saved in the editor.
    void promptHereFollowsTheEditor()
    {
        QQuickWindow* window = nullptr;
        tellwave::Script script;
        QQuickItem* body = nullptr;
        openEditor(window, script, body);
        if (QTest::currentTestFailed()) {
            return;
        }
        QTest::keyClick(window, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QQuickWindow* prompter = nullptr;
        QTRY_VERIFY([&] {
            for (QWindow* shown : QGuiApplication::topLevelWindows()) {
                auto* quick = qobject_cast<QQuickWindow*>(shown);
                WindowContext* ctx = quick ? context(quick) : nullptr;
                if (ctx && ctx->path().startsWith(QStringLiteral("/prompter/play/"))) {
                    prompter = quick;
                }
            }
            return prompter != nullptr;
        }());
        // The top bar shows the title in capitals with the read time.
        const auto shows = [&](const QString& start) {
            const QStringList shown = texts(prompter);
            return std::any_of(shown.begin(), shown.end(),
                               [&](const QString& text) { return text.startsWith(start); });
        };
        QTRY_VERIFY(shows(QStringLiteral("DRAFT ·")));

        // Back to the desk's window, which the prompter's took the keyboard from.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QQuickItem* title = item(window, "scriptTitle");
        QVERIFY(title);
        title->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_End);
        type(window, " two");
        QTRY_VERIFY(shows(QStringLiteral("DRAFT TWO ·")));

        auto library = std::make_shared<tellwave::ScriptLibrary>(
            tellwave::ScriptLibrary::Setup{m_rig.hub->openWindow()});
        QCOMPARE(library->listScripts().size(), std::size_t{1});
        const auto prompterList =
            library->store().readStored(tellwave::scriptskeys::kPrompterScripts);
        QVERIFY(prompterList.dump().find(script.id) == std::string::npos);
        prompter->close();
    }

    // Wrapping is one edit: one undo gives back the words as they were, never a gap.
    void undoAfterWrappingASelectionIsOneStepBack()
    {
        QQuickWindow* window = nullptr;
        tellwave::Script script;
        QQuickItem* body = nullptr;
        openEditor(window, script, body);
        if (QTest::currentTestFailed()) {
            return;
        }
        QMetaObject::invokeMethod(body, "select", Q_ARG(int, 4), Q_ARG(int, 13));
        QTest::keyClick(window, '[');
        QCOMPARE(body->property("text").toString(), QStringLiteral("say [two words]"));
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(body->property("text").toString(), QStringLiteral("say two words"));
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(body->property("text").toString(), QStringLiteral("say [two words]"));
    }

    void closingTheWindowSavesAtOnce()
    {
        QQuickWindow* window = nullptr;
        tellwave::Script script;
        QQuickItem* body = nullptr;
        openEditor(window, script, body);
        if (QTest::currentTestFailed()) {
            return;
        }
        QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
        type(window, " now");
        QPointer<QQuickWindow> closing(window);
        window->close();
        QTRY_VERIFY(closing.isNull());
        auto library = std::make_shared<tellwave::ScriptLibrary>(
            tellwave::ScriptLibrary::Setup{m_rig.hub->openWindow()});
        QCOMPARE(library->findScript(script.id)->body, std::string("say two words now"));
    }

    // The spell-check underlines of the body field's document, as {start, length} per word.
    static QList<QPoint> underlines(QQuickItem* body)
    {
        QList<QPoint> ranges;
        const QTextDocument* document =
            body->property("textDocument").value<QQuickTextDocument*>()->textDocument();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
                if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline) {
                    ranges << QPoint(block.position() + range.start, range.length);
                }
            }
        }
        return ranges;
    }

    // A misspelled word is underlined in the field's own document; its menu (by the pointer or
    // the keyboard) replaces it as one undo step, adds it to the dictionary, or closes on Escape.
    void misspelledWordsAreUnderlinedAndMendedFromTheirMenu()
    {
        if (!QFileInfo::exists(QStringLiteral("/usr/share/hunspell/en_GB.dic"))) {
            QSKIP("hunspell-en-gb is not installed: scripts/install-deps.sh");
        }
        QQuickWindow* window = nullptr;
        tellwave::Script script;
        QQuickItem* body = nullptr;
        openEditor(window, script, body, "We recieve mail [from Zorblax] for Zorblax");
        if (QTest::currentTestFailed()) {
            return;
        }
        QTRY_COMPARE(underlines(body), QList<QPoint>({{3, 7}, {35, 7}}));
        QQuickItem* waves = item(window, "spellUnderlines");
        QVERIFY(waves);
        QTRY_COMPARE(waves->property("count").toInt(), 2);

        // A right click on the word offers its suggestions; choosing one replaces it.
        QRectF word;
        QMetaObject::invokeMethod(body, "positionToRectangle", Q_RETURN_ARG(QRectF, word),
                                  Q_ARG(int, 5));
        QTest::mouseClick(window, Qt::RightButton, {}, body->mapToScene(word.center()).toPoint());
        QTRY_VERIFY(texts(window).contains(QStringLiteral("Add to dictionary")));
        QQuickItem* receive =
            tellwave::testing::findVisibleItem(window, "label", QStringLiteral("receive"));
        QVERIFY(receive);
        QTest::mouseClick(window, Qt::LeftButton, {},
                          receive->mapToScene(QPointF(20, receive->height() / 2)).toPoint());
        QTRY_VERIFY(!texts(window).contains(QStringLiteral("Add to dictionary")));
        QCOMPARE(body->property("text").toString(),
                 QStringLiteral("We receive mail [from Zorblax] for Zorblax"));
        QTRY_COMPARE(underlines(body), QList<QPoint>({{35, 7}}));
        QTRY_COMPARE(waves->property("count").toInt(), 1);
        QTRY_VERIFY(body->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(body->property("text").toString(),
                 QStringLiteral("We recieve mail [from Zorblax] for Zorblax"));

        // From the keyboard at the caret: Escape closes the menu and stays in the editor.
        QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(texts(window).contains(QStringLiteral("Add to dictionary")));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!texts(window).contains(QStringLiteral("Add to dictionary")));
        QVERIFY(context(window)->address().startsWith(QStringLiteral("/app/script/")));

        // The arrow keys reach "Add to dictionary", the last entry, and Return chooses it.
        QTest::keyClick(window, Qt::Key_Menu);
        QTRY_VERIFY(texts(window).contains(QStringLiteral("Add to dictionary")));
        QTest::keyClick(window, Qt::Key_Up);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(underlines(body), QList<QPoint>({{3, 7}}));
        QVERIFY(m_rig.hub->openWindow()->readStored(tellwave::scriptskeys::kAddedWords) ==
                nlohmann::json::array({"Zorblax"}));
        QCOMPARE(body->property("text").toString(),
                 QStringLiteral("We recieve mail [from Zorblax] for Zorblax"));

        // A word being typed gets its underline once it is finished.
        QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
        type(window, " agian");
        QCOMPARE(underlines(body), QList<QPoint>({{3, 7}}));
        type(window, " ");
        QCOMPARE(underlines(body), QList<QPoint>({{3, 7}, {43, 5}}));
    }

    // Without dictionaries the editor types as before, underlining nothing.
    void withoutDictionariesNothingIsUnderlined()
    {
        const QTemporaryDir empty;
        qputenv("TELLWAVE_DICTIONARY_DIR", QFile::encodeName(empty.path()));
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^spell checking is off: no en_GB")));
        QQuickWindow* window = nullptr;
        tellwave::Script script;
        QQuickItem* body = nullptr;
        openEditor(window, script, body, "We recieve mail");
        qunsetenv("TELLWAVE_DICTIONARY_DIR");
        if (QTest::currentTestFailed()) {
            return;
        }
        QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
        type(window, " tday");
        QCOMPARE(body->property("text").toString(), QStringLiteral("We recieve mail tday"));
        QTest::qWait(50);
        QCOMPARE(underlines(body), QList<QPoint>());
    }

    // A long script: the body follows every kind of edit where it happens (typing, replacing
    // across paragraphs, a large paste, undo), and only the paragraphs in view get a mark.
    void longScriptFollowsEditsAndMarksOnlyWhatIsInView()
    {
        std::string text;
        for (int n = 1; n <= 3000; ++n) {
            text += (n > 1 ? "\n\n" : "") + std::string("Paragraph ") + std::to_string(n) +
                    " says [beat] a few words here.";
        }
        QQuickWindow* window = nullptr;
        tellwave::Script script;
        QQuickItem* body = nullptr;
        openEditor(window, script, body, text);
        if (QTest::currentTestFailed()) {
            return;
        }
        const auto marks = [&] {
            QStringList shown;
            for (const QString& t : texts(window)) {
                if (t.startsWith(QStringLiteral("¶")) && !t.contains(u' ')) {
                    shown << t;
                }
            }
            return shown;
        };
        QTRY_VERIFY(marks().contains(QStringLiteral("¶1")));
        QVERIFY2(marks().size() < 100, qPrintable(QString::number(marks().size())));

        const int middle = static_cast<int>(text.find("Paragraph 1500 "));
        body->setProperty("cursorPosition", middle);
        type(window, "xyz ");
        QMetaObject::invokeMethod(body, "select", Q_ARG(int, middle + 20), Q_ARG(int, middle + 70));
        QTest::keyClick(window, 'Q');
        QString pasted;
        for (int n = 0; n < 300; ++n) {
            pasted += QStringLiteral("Pasted line %1 [aside]\n\n").arg(n);
        }
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Backspace);
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        type(window, "end");
        const QString shown = body->property("text").toString();
        QVERIFY(shown.contains(QStringLiteral("xyz Paragraph 1500 ")));
        QVERIFY(shown.contains(QStringLiteral("Pasted line 299")));

        // Scrolled to the end, the last paragraphs have their marks.
        QQuickItem* flick = body->parentItem()->parentItem();
        flick->setProperty("contentY", flick->property("contentHeight").toDouble() -
                                           flick->property("height").toDouble());
        const std::size_t paragraphs = tellwave::scriptStats(shown.toStdString()).paragraphs;
        QTRY_VERIFY(marks().contains(QStringLiteral("¶%1").arg(paragraphs)));
        QVERIFY(!marks().contains(QStringLiteral("¶1")));

        QPointer<QQuickWindow> closing(window);
        window->close();
        QTRY_VERIFY(closing.isNull());
        auto library = std::make_shared<tellwave::ScriptLibrary>(
            tellwave::ScriptLibrary::Setup{m_rig.hub->openWindow()});
        QCOMPARE(QString::fromStdString(library->findScript(script.id)->body), shown);
    }
};

QTEST_MAIN(DeskScreens)
#include "deskscreens_test.moc"
