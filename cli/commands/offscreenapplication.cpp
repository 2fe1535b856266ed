#include "commands/offscreenapplication.h"

#include <array>
#include <iostream>

namespace tellwave::cli {

namespace {

void quietQtMessages(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message)
{
    if (type == QtFatalMsg) {
        std::cerr << message.toStdString() << '\n';
    }
}

} // namespace

std::unique_ptr<QGuiApplication> offscreenApplication()
{
    if (QGuiApplication::instance() != nullptr) {
        return nullptr;
    }
    qInstallMessageHandler(quietQtMessages);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static std::array<char, 13> name{"tellwave-cli"};
    static std::array<char*, 2> argv{name.data(), nullptr};
    return std::make_unique<QGuiApplication>(argc, argv.data());
}

} // namespace tellwave::cli
