// The program's prompter in a process of its own, for the two-process test and the go-live
// benchmark: the real host and window on the offscreen platform, with the data folders of the
// environment. It confirms a pairing as soon as its pair screen asks, as a person tapping "Pair"
// would, and ends by itself after SECONDS. Each --store KEY JSON is written to its store first
// (prompter settings, a sign-in).
#include "desktophost.h"
#include "devices/pairscreenmodel.h"
#include "store/sqlitekeyvaluefile.h"
#include "system/appfolders.h"
#include "system/appidentity.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace tellwave;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    const QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 3) {
        std::fputs("usage: prompter_peer ROUTE SECONDS [--store KEY JSON]...\n", stderr);
        return 2;
    }
    QDir().mkpath(dataFolder());
    {
        SqliteKeyValueFile file(
            (dataFolder() + QLatin1Char('/') + QLatin1String(identity::kStoreFileName))
                .toStdString());
        for (qsizetype at = 3; at + 2 < args.size(); ++at) {
            if (args[at] == QLatin1String("--store") &&
                !file.write(args[at + 1].toStdString(), args[at + 2].toStdString())) {
                std::fputs("prompter_peer: the store could not be written\n", stderr);
                return 1;
            }
        }
    }

    HostOptions options;
    options.route = args[1].toStdString();
    DesktopHost host(options);

    QTimer confirm;
    QObject::connect(&confirm, &QTimer::timeout, [] {
        // A screen's model hangs off its item, and a loaded screen's item is not the loader's
        // QObject child, so the walk follows the items.
        std::function<void(QQuickItem*)> visit = [&visit](QQuickItem* item) {
            for (auto* screen : item->findChildren<PairScreenModel*>(Qt::FindDirectChildrenOnly)) {
                if (screen->state() == PairScreenModel::State::Confirm) {
                    screen->confirm();
                }
            }
            for (QQuickItem* child : item->childItems()) {
                visit(child);
            }
        };
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (auto* quick = qobject_cast<QQuickWindow*>(window)) {
                visit(quick->contentItem());
            }
        }
    });
    confirm.start(50);
    QTimer::singleShot(args[2].toInt() * 1000, [] { QGuiApplication::quit(); });
    return host.run();
}
