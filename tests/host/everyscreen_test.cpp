// Every screen the program can show and every dialog on it, opened in a real window on the
// offscreen platform: a screen or dialog whose QML, or a QML module it imports, cannot load
// fails here instead of in a user's hands.
#include "../support/windowrig.h"
#include "scripts/scriptlibrary.h"
#include "scripts/scriptskeys.h"
#include "scripts/scriptsmodule.h"
#include "system/fonts.h"

#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using tellwave::WindowContext;

namespace {

bool inherits(const QObject* object, const char* className)
{
    for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass()) {
        if (qstrcmp(meta->className(), className) == 0) {
            return true;
        }
    }
    return false;
}

// Popups (menus, dialogs drawn in the window) and the platform-or-QML dialogs of
// QtQuick.Dialogs (the file chooser).
bool isDialog(const QObject* object)
{
    return inherits(object, "QQuickPopup") || inherits(object, "QQuickAbstractDialog");
}

// Screens sit in loaders, whose items are not the loaders' QObject children: walk the items and
// look at what each one holds.
void collectDialogs(QQuickItem* item, QList<QObject*>& dialogs)
{
    for (QObject* child : item->children()) {
        if (isDialog(child) && !dialogs.contains(child)) {
            dialogs.append(child);
        }
    }
    for (QQuickItem* child : item->childItems()) {
        collectDialogs(child, dialogs);
    }
}

// The visible, non-empty texts of a window with where they are drawn in it, cut by whatever
// clips them.
QList<QPair<QString, QRectF>> drawnTexts(QQuickItem* item, QRectF clip)
{
    QList<QPair<QString, QRectF>> found;
    if (!item->isVisible() || item->opacity() <= 0) {
        return found;
    }
    if (item->clip()) {
        clip = clip.intersected(item->mapRectToScene(item->boundingRect()));
    }
    const QString text = item->property("text").toString();
    const QVariant contentWidth = item->property("contentWidth");
    if (!text.isEmpty() && contentWidth.isValid() && inherits(item, "QQuickText")) {
        // A column squeezed to nothing still counts: its words are lost.
        const qreal width = std::max(1.0, std::min(item->width(), contentWidth.toReal()));
        const qreal height = std::min(item->height(), item->property("contentHeight").toReal());
        const QRectF drawn = item->mapRectToScene(QRectF(0, 0, width, height)).intersected(clip);
        if (!drawn.isEmpty()) {
            found.append({text, drawn});
        }
    }
    for (QQuickItem* child : item->childItems()) {
        found += drawnTexts(child, clip);
    }
    return found;
}

} // namespace

class EveryScreen : public QObject {
    Q_OBJECT

private:
    tellwave::testing::WindowRig m_rig;

    QString failuresText() const
    {
        QStringList lines;
        for (const auto& failure : m_rig.failures->failures()) {
            lines << QString::fromStdString(failure.source + ": " + failure.message);
        }
        for (const auto& warning : m_rig.failures->warnings()) {
            lines << QString::fromStdString("warning: " + warning);
        }
        return lines.join(QLatin1Char('\n'));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_rig.dir.isValid());
        tellwave::loadEmbeddedFonts();
        m_rig.options.openExternal = [](const QUrl&) {};
    }

    // A store of its own for every address.
    void init() { m_rig.reset(); }
    void cleanup() { m_rig.clear(); }

    void opensWithEveryDialog_data()
    {
        QTest::addColumn<QString>("address");
        // One address for each screen of the screen map; the demo library fills the desk so
        // that the cards' menus exist.
        const char* addresses[] = {
            "/app?demo=1",        "/app",           "/app/script/nope",
            "/app/live",          "/prompter",      "/prompter/play/tablet-sample",
            "/prompter/settings", "/prompter/pair", "/prompter/new",
            "/handoff",           "/studio",        "/studio/new/t1",
            "/studio/p1",         "/machine",       "/machine/brief",
            "/machine/discover",  "/machine/plan",  "/machine/packs",
            "/machine/pack/p1",
        };
        for (const char* address : addresses) {
            QTest::newRow(address) << QString::fromLatin1(address);
        }
    }

    void opensWithEveryDialog()
    {
        QFETCH(QString, address);
        QString error;
        QQuickWindow* window = m_rig.manager->openWindow(address, &error);
        QVERIFY2(window, qPrintable(error));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTest::qWait(50);
        WindowContext* ctx = m_rig.context(window);
        QVERIFY2(!ctx->failed(), qPrintable(ctx->failureMessage()));

        int opened = 0;
        QList<QObject*> dialogs;
        collectDialogs(window->contentItem(), dialogs);
        for (QObject* object : dialogs) {
            const QByteArray name = object->metaObject()->className();
            QVERIFY2(QMetaObject::invokeMethod(object, "open"), name.constData());
            QTest::qWait(30);
            QVERIFY2(!ctx->failed(), qPrintable(ctx->failureMessage()));
            QMetaObject::invokeMethod(object, "close");
            ++opened;
        }
        if (address == QLatin1String("/app?demo=1")) {
            // The file chooser, the import and card menus, the paste and delete dialogs, the
            // sign-in and feedback dialogs.
            QVERIFY2(opened >= 7, qPrintable(QString::number(opened)));
        }
        if (address == QLatin1String("/prompter/settings")) {
            QVERIFY2(opened >= 1, "the sign-in sheet");
        }
        // Neither a failure nor a warning of the engine's.
        QVERIFY2(m_rig.failures->failures().empty() && m_rig.failures->warnings().empty(),
                 qPrintable(failuresText()));
    }

    // In the smallest window the program allows, the desk's words neither vanish into a column
    // of no width nor run into each other.
    void deskFitsTheSmallestWindow_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("editor");
        QTest::newRow("grid") << "grid" << false;
        QTest::newRow("list") << "list" << false;
        QTest::newRow("editor") << "grid" << true;
    }

    void deskFitsTheSmallestWindow()
    {
        QFETCH(QString, view);
        QFETCH(bool, editor);
        QString error;
        QQuickWindow* window = m_rig.manager->openWindow(QStringLiteral("/app?demo=1"), &error);
        QVERIFY2(window, qPrintable(error));
        window->resize(900, 600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        WindowContext* ctx = m_rig.context(window);
        QTRY_COMPARE(ctx->address(), QStringLiteral("/app"));
        auto library = windowLibrary(*ctx);
        library->store().writeStored(tellwave::scriptskeys::kDeskView, view.toStdString());
        if (editor) {
            ctx->navigate(QStringLiteral("/app/script/") +
                          QString::fromStdString(library->listScripts().front().id));
        }
        QTest::qWait(300);
        const auto texts = drawnTexts(window->contentItem(), QRectF(0, 0, 900, 600));
        QVERIFY(texts.size() > 10);
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const auto& [text, rect] = texts[i];
            QVERIFY2(rect.right() <= 900.5, qPrintable(text));
            for (qsizetype j = i + 1; j < texts.size(); ++j) {
                const QRectF both = rect.intersected(texts[j].second);
                QVERIFY2(both.width() < 2 || both.height() < 2,
                         qPrintable(text + QStringLiteral(" / ") + texts[j].first));
            }
        }
    }
};

QTEST_MAIN(EveryScreen)
#include "everyscreen_test.moc"
