/*
 * Drives the script editor's spell checking under Qt Test. Each case builds a fresh library
 * fixture and fake dictionary, opens an editor model on a new script with a QTextDocument of its
 * own, and reads the spell-check underlines straight from the document's layout formats. The fake
 * dictionary counts lookups and records which dictionaries were opened, so caching and language
 * switching are checked as well as what is shown. Added words and the prompter language pass
 * through the fixture's store, which is how a change made in another window reaches an open
 * editor. The last case reads the system hunspell files and is skipped when they are absent.
 */
#include "fakelibrarydeps.h"
#include "fakespellchecker.h"
#include "scripts/hunspellchecker.h"
#include "scripts/scripteditormodel.h"
#include "scripts/scriptskeys.h"
#include "scripts/spellchecking.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

using tellwave::FakeDictionary;
using tellwave::LibraryFixture;
using tellwave::ScriptEditorModel;
using tellwave::SpellChecking;

namespace {

// The words of `document` that carry the spell-check underline, in order.
QStringList underlined(const QTextDocument& document)
{
    QStringList words;
    // Walks every block and keeps only ranges with the spell-check underline style, so other
    // formatting such as direction colouring is ignored; each word is cut from its block by the
    // range's start and length.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline) {
                words << block.text().mid(range.start, range.length);
            }
        }
    }
    return words;
}

} // namespace

// The editor's spelling over a fake dictionary: what is underlined, what a misspelled word's menu
// offers, the user's words, the dictionary's language, and an editor without any dictionary.
class Spelling : public QObject {
    Q_OBJECT

private:
    // Recreated in init so each case gets a fresh store, clock and id counter.
    std::unique_ptr<LibraryFixture> m_f;
    // The openers and fake checkers hold references to this member, so it lives as long as the
    // test object and every editor built in a case.
    FakeDictionary m_dictionary;

    // Each call builds a new SpellChecking over the same store and dictionary, so two instances
    // can show what one passes to the other through the store.
    std::shared_ptr<SpellChecking> spelling(const QString& locale = QStringLiteral("en_GB"))
    {
        return std::make_shared<SpellChecking>(m_f->store, m_dictionary.opener(), locale);
    }

    // An editor of a script with `body` in a document of its own, as the body field holds it.
    struct Editor {
        std::unique_ptr<ScriptEditorModel> model;
        std::unique_ptr<QTextDocument> document;
    };
    Editor openEditor(const QString& body, std::shared_ptr<SpellChecking> spelling)
    {
        // The script is created with the body first, so the id the model is given resolves to a
        // script holding the same text the document gets.
        const tellwave::Script script = m_f->library->createScript({.body = body.toStdString()});
        Editor editor{std::make_unique<ScriptEditorModel>(), std::make_unique<QTextDocument>()};
        // The model gets the library and spelling before the script id, and the document only once
        // the document holds the body.
        editor.model->attach(m_f->library);
        editor.model->attachSpelling(std::move(spelling));
        editor.model->setScriptId(QString::fromStdString(script.id));
        editor.document->setPlainText(body);
        // A field's document has its layout from the start; without one no change is reported.
        (void)editor.document->documentLayout();
        editor.model->attachTextDocument(editor.document.get());
        return editor;
    }

private slots:
    void init()
    {
        // A fresh fixture per case restarts ids at id0 and empties the store.
        m_f = std::make_unique<LibraryFixture>();
        // Reassigning clears the opened list, lookup count, suggestions and missing reason left by
        // the previous case.
        m_dictionary = FakeDictionary{};
        m_dictionary.words = {QStringLiteral("hello"), QStringLiteral("world"),
                              QStringLiteral("say"),   QStringLiteral("the"),
                              QStringLiteral("to"),    QStringLiteral("and"),
                              QStringLiteral("there"), QStringLiteral("paragraph")};
    }

    // Drops the fixture after each case so its store does not carry over.
    void cleanup() { m_f.reset(); }

    void underlinesMisspelledWordsOnly()
    {
        // Besides the misspellings, the text holds a bracketed direction, an all-caps word, a
        // number with a suffix, a link and an address made of unknown words; only Helo, wrld and
        // secnd may be underlined.
        const Editor editor = openEditor(
            QStringLiteral("Helo wrld, say [helo therre] NASA 3rd\n\n"
                           "https://helo.example/wrld and hi@helo.example\n\nsecnd paragraph"),
            spelling());
        // QTRY_COMPARE spins the event loop until it matches, since the underlines are not in
        // place the moment the document is attached.
        QTRY_COMPARE(
            underlined(*editor.document),
            QStringList({QStringLiteral("Helo"), QStringLiteral("wrld"), QStringLiteral("secnd")}));
        // The direction keeps its colour beside the underlines.
        bool amber = false;
        // Offset 15 with length 13 is "[helo therre]" in the first block; that range must still
        // carry its amber foreground.
        for (const QTextLayout::FormatRange& range : editor.document->begin().layout()->formats()) {
            amber = amber || (range.start == 15 && range.length == 13 &&
                              range.format.foreground().color() == QColor(0xF5, 0xA5, 0x24));
        }
        QVERIFY(amber);
    }

    // An edit re-reads its own paragraph, and a word is looked up once however often it comes.
    // The word being typed waits for the caret to leave it.
    void anEditLooksUpOnlyItsNewWords()
    {
        const Editor editor =
            openEditor(QStringLiteral("hello world\n\nsay the wrld world"), spelling());
        QTRY_COMPARE(underlined(*editor.document), QStringList({QStringLiteral("wrld")}));
        // Five distinct words give five lookups (hello, world, say, the, wrld); the repeated world
        // costs none.
        QCOMPARE(m_dictionary.lookups, 5);

        QTextCursor cursor(editor.document.get());
        cursor.movePosition(QTextCursor::EndOfBlock);
        // " helo" is typed at the end of the first block with the caret right after it, so the
        // word still counts as being typed and stays unmarked.
        cursor.insertText(QStringLiteral(" helo"));
        editor.model->setCaret(cursor.position());
        QCOMPARE(underlined(*editor.document), QStringList({QStringLiteral("wrld")}));
        // The space moves the caret past helo, so it is looked up, the sixth lookup, and
        // underlined.
        cursor.insertText(QStringLiteral(" "));
        editor.model->setCaret(cursor.position());
        QCOMPARE(underlined(*editor.document),
                 QStringList({QStringLiteral("helo"), QStringLiteral("wrld")}));
        QCOMPARE(m_dictionary.lookups, 6);

        // helo and wrld already have verdicts, so moving the caret off the last word marks both
        // copies without a new lookup.
        cursor.insertText(QStringLiteral("helo wrld"));
        editor.model->setCaret(cursor.position());
        editor.model->setCaret(0);
        QCOMPARE(underlined(*editor.document),
                 QStringList({QStringLiteral("helo"), QStringLiteral("helo"),
                              QStringLiteral("wrld"), QStringLiteral("wrld")}));
        QCOMPARE(m_dictionary.lookups, 6);
        // The model's body follows the edits made through the document.
        QCOMPARE(editor.model->body(),
                 QStringLiteral("hello world helo helo wrld\n\nsay the wrld world"));
    }

    void menuOffersSuggestionsAndAddsWords()
    {
        // Eight suggestions are stored; the menu offers only the first five.
        m_dictionary.suggestions[QStringLiteral("helo")] = {
            QStringLiteral("hello"), QStringLiteral("help"), QStringLiteral("hell"),
            QStringLiteral("hero"),  QStringLiteral("halo"), QStringLiteral("held"),
            QStringLiteral("hello"), QStringLiteral("helot")};
        const Editor editor = openEditor(QStringLiteral("Say helo\n\nto the wrld"), spelling());
        QTRY_COMPARE(underlined(*editor.document).size(), 2);

        // Position 5 lies inside helo, which spans 4 to 8 in "Say helo".
        QVERIFY(editor.model->offerSpelling(5));
        QCOMPARE(editor.model->spellingWord(), QStringLiteral("helo"));
        QCOMPARE(editor.model->spellingStart(), 4);
        QCOMPARE(editor.model->spellingEnd(), 8);
        QCOMPARE(
            editor.model->spellingSuggestions(),
            QStringList({QStringLiteral("hello"), QStringLiteral("help"), QStringLiteral("hell"),
                         QStringLiteral("hero"), QStringLiteral("halo")}));
        // The caret just after the word counts as on it; a good word offers nothing.
        QVERIFY(editor.model->offerSpelling(8));
        QCOMPARE(editor.model->spellingWord(), QStringLiteral("helo"));
        // Position 1 lies in "Say", a correct word, so nothing is offered and the offered word is
        // cleared.
        QVERIFY(!editor.model->offerSpelling(1));
        QCOMPARE(editor.model->spellingWord(), QString());
        // Position 9 is on the empty line between the paragraphs, touching no word.
        QVERIFY(!editor.model->offerSpelling(9));
        // Position 18 lies in wrld, which starts at 17 and has no suggestions in the fake
        // dictionary.
        QVERIFY(editor.model->offerSpelling(18));
        QCOMPARE(editor.model->spellingStart(), 17);
        QCOMPARE(editor.model->spellingSuggestions(), QStringList());

        // Adding the offered word wrld drops its underline at once and stores it under the
        // added-words key, where a fresh SpellChecking finds it.
        editor.model->addOfferedWord();
        QCOMPARE(underlined(*editor.document), QStringList({QStringLiteral("helo")}));
        QVERIFY(!editor.model->offerSpelling(18));
        QVERIFY(m_f->store->readStored(tellwave::scriptskeys::kAddedWords) ==
                nlohmann::json::array({"wrld"}));
        // The list is kept: a later run, or another window, takes the word as well.
        QVERIFY(!spelling()->isMisspelled(u"wrld"));

        // A word added in another window reaches this one's underlines.
        m_f->store->writeStored(tellwave::scriptskeys::kAddedWords,
                                nlohmann::json::array({"wrld", "helo"}));
        // Writing the key directly, as another window would, clears helo's underline without any
        // call on the model.
        QCOMPARE(underlined(*editor.document), QStringList());
    }

    void dictionaryFollowsThePrompterLanguage()
    {
        const auto checking = spelling(QStringLiteral("en_US"));
        // The dictionary opened is the one named by the given locale.
        QCOMPARE(checking->dictionary(), QStringLiteral("en_US"));
        // The word is added before the switch so it can be seen carried over.
        checking->addToDictionary(QStringLiteral("wrld"));
        QSignalSpy changed(checking.get(), &SpellChecking::verdictsChanged);

        m_f->store->writeStored(tellwave::scriptskeys::kPrompterSettings,
                                nlohmann::json{{"language", "en-GB"}});
        // A stored language "en-GB" switches to the en_GB dictionary, hyphen turned to underscore,
        // and emits verdictsChanged once.
        QCOMPARE(checking->dictionary(), QStringLiteral("en_GB"));
        QCOMPARE(changed.count(), 1);
        // The user's words come along to the new dictionary.
        QVERIFY(!checking->isMisspelled(u"wrld"));

        // Another setting changing leaves the dictionary open as it is.
        m_f->store->writeStored(tellwave::scriptskeys::kPrompterSettings,
                                nlohmann::json{{"language", "en-GB"}, {"defaultSize", 50}});
        // An unchanged language opens nothing new: only en_US and en_GB were ever opened.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_dictionary.opened,
                 QStringList({QStringLiteral("en_US"), QStringLiteral("en_GB")}));
        // A new instance asked for en_US still opens en_GB, so the stored prompter language wins
        // over the locale passed in.
        QCOMPARE(spelling(QStringLiteral("en_US"))->dictionary(), QStringLiteral("en_GB"));
    }

    // Without a dictionary the editor edits as before: no underline, no menu, one line of log.
    void withoutADictionaryNothingIsUnderlined()
    {
        // Opening fails with this reason; the warning must carry it after a fixed prefix, and
        // ignoreMessage fails the case if that warning never comes.
        m_dictionary.missing = QStringLiteral("no en_GB dictionary in /nowhere");
        QTest::ignoreMessage(QtWarningMsg,
                             "spell checking is off: no en_GB dictionary in /nowhere");
        const Editor editor = openEditor(QStringLiteral("Helo wrld"), spelling());
        QVERIFY(!editor.model->offerSpelling(1));
        QTextCursor cursor(editor.document.get());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral(" agian"));
        // A short wait lets any pending check run before asserting that no underline appeared.
        QTest::qWait(10);
        QCOMPARE(underlined(*editor.document), QStringList());
        // Edits still reach the model's body with spelling off.
        QCOMPARE(editor.model->body(), QStringLiteral("Helo wrld agian"));
    }

    // The real dictionaries Debian installs, as the program reads them.
    void hunspellReadsBritishAndAmericanSpelling()
    {
        // Reads the system hunspell folder and skips rather than fails when either dictionary file
        // is absent.
        const QString folder = QStringLiteral("/usr/share/hunspell");
        if (!QFileInfo::exists(folder + QStringLiteral("/en_GB.dic")) ||
            !QFileInfo::exists(folder + QStringLiteral("/en_US.dic"))) {
            QSKIP("hunspell-en-gb and hunspell-en-us are not installed: scripts/install-deps.sh");
        }
        QString why;
        const auto british = tellwave::HunspellChecker::open(folder, QStringLiteral("en_GB"), &why);
        const auto american =
            tellwave::HunspellChecker::open(folder, QStringLiteral("en_US"), &why);
        // Both opens write into the same why, so the failure message shows whichever reason was
        // set last.
        QVERIFY2(british && american, qPrintable(why));
        QVERIFY(british->isCorrect(QStringLiteral("colour")));
        QVERIFY(!american->isCorrect(QStringLiteral("colour")));
        QVERIFY(american->isCorrect(QStringLiteral("color")));
        // A curly apostrophe and an accented letter must be accepted by the British dictionary.
        QVERIFY(british->isCorrect(QStringLiteral("don\u2019t")));
        QVERIFY(british->isCorrect(QStringLiteral("naïve")));
        QVERIFY(!british->isCorrect(QStringLiteral("recieve")));
        QVERIFY(
            british->suggestions(QStringLiteral("recieve")).contains(QStringLiteral("receive")));
        QVERIFY(!british->isCorrect(QStringLiteral("Tellwave")));
        // An added word is accepted afterwards by the same checker.
        british->addWord(QStringLiteral("Tellwave"));
        QVERIFY(british->isCorrect(QStringLiteral("Tellwave")));

        // An empty temporary folder has no dictionary: open returns null and the reason names both
        // the locale and the folder.
        const QTemporaryDir empty;
        QVERIFY(!tellwave::HunspellChecker::open(empty.path(), QStringLiteral("en_GB"), &why));
        QVERIFY2(why.contains(QStringLiteral("en_GB")) && why.contains(empty.path()),
                 qPrintable(why));
    }
};

QTEST_MAIN(Spelling)
#include "spelling_test.moc"
