import QtQuick
import QtQuick.Window
import Tellwave.Shell

// The window: the current top-level screen, or the error screen in its place.
Window {
    id: window

    required property WindowContext ctx

    width: 1280
    height: 820
    minimumWidth: 900
    minimumHeight: 600
    title: ctx.title
    color: ctx.theme.background

    Item {
        anchors.fill: parent

        // A new generation is a fresh load of the address: everything below is built again.
        Repeater {
            model: [window.ctx.generation]

            Loader {
                width: parent.width
                height: parent.height
                active: !window.ctx.failed
                source: window.ctx.shell === WindowContext.Desk ? "DeskShell.qml"
                      : window.ctx.shell === WindowContext.Prompter ? "PrompterShell.qml"
                      : "PlainShell.qml"
                onLoaded: item.ctx = window.ctx
                onStatusChanged: if (status === Loader.Error) window.ctx.reportScreenFailure("Cannot load " + source)
            }
        }

        Loader {
            anchors.fill: parent
            active: window.ctx.failed
            source: "ErrorScreen.qml"
            onLoaded: item.ctx = window.ctx
        }
    }
}
