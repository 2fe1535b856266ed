#include "desktophost.h"
#include "hostcommands.h"
#include "hostoptions.h"
#include "system/appidentity.h"
#include "util/version.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

QtMessageHandler previousHandler = nullptr;

[[noreturn]] void failStartup(const char* reason)
{
    std::fprintf(stderr, "%s: %s\n", tellwave::identity::kStartupFailure, reason);
    std::fflush(stderr);
    std::_Exit(1);
}

// Qt ends the program with a fatal message when it cannot open a display; say it our way.
void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        failStartup(qPrintable(message));
    }
    if (previousHandler) {
        previousHandler(type, context, message);
    }
}

bool hasDisplay()
{
    const auto set = [](const char* name) { return !qEnvironmentVariableIsEmpty(name); };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// A host command from the command line: the same object and contract as the window's bridge,
// without a window (reveal_pack still needs the session bus, hence the core application).
int runHostCommand(int argc, char** argv, const tellwave::HostOptions& options)
{
    const QCoreApplication application(argc, argv);
    std::string arguments = options.hostCommandArguments;
    if (arguments == "-") {
        // A pack of any size: one argument of the command line holds at most 128 KiB.
        arguments.assign(std::istreambuf_iterator<char>(std::cin),
                         std::istreambuf_iterator<char>());
    }
    const auto result = tellwave::HostCommands::forDesktop().call(options.hostCommand, arguments);
    if (!result.ok()) {
        std::fprintf(stderr, "%s\n", result.error().c_str());
        return 1;
    }
    std::printf("%s\n", result.value().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const tellwave::ParsedHostOptions parsed = tellwave::parseHostOptions(arguments);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "tellwave: %s\n%s", parsed.error.c_str(),
                     tellwave::hostUsage().c_str());
        return 2;
    }
    const tellwave::HostOptions& options = parsed.options;
    if (options.help) {
        std::fputs(tellwave::hostUsage().c_str(), stdout);
        return 0;
    }
    if (!options.hostCommand.empty()) {
        return runHostCommand(argc, argv, options);
    }
    if (options.version) {
        std::printf("Tellwave %s\n", std::string(tellwave::appVersion).c_str());
        return 0;
    }
    if (!options.snapshot.empty()) {
        // Drawn without a display, by the software renderer, so the picture is the same anywhere.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    } else if (!hasDisplay()) {
        failStartup("no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset)");
    } else if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    previousHandler = qInstallMessageHandler(handleMessage);
    try {
        QGuiApplication::setApplicationName(QString::fromLatin1(tellwave::identity::kProductName));
        QGuiApplication::setApplicationVersion(
            QString::fromLatin1(tellwave::appVersion.data(), tellwave::appVersion.size()));
        QGuiApplication::setDesktopFileName(
            QString::fromLatin1(tellwave::identity::kApplicationId));
        QGuiApplication application(argc, argv);
        tellwave::DesktopHost host(options);
        return host.run();
    } catch (const std::exception& error) {
        failStartup(error.what());
    }
}
