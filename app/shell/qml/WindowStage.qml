import QtQuick
import Tellwave.Shell

// What the window shows: the shell of the current address, or the error screen in its place.
Item {
    id: stage

    required property WindowContext ctx

    // A new generation is a fresh load of the address: everything below is built again.
    Repeater {
        model: [stage.ctx.generation]

        Loader {
            // Outer ids are out of a delegate's reach for qmllint: the stage comes as the parent.
            readonly property WindowStage frame: parent as WindowStage

            width: parent.width
            height: parent.height
            active: !frame.ctx.failed
            source: frame.ctx.shell === WindowContext.Desk ? "DeskShell.qml"
                  : frame.ctx.shell === WindowContext.Prompter ? "PrompterShell.qml"
                  : "PlainShell.qml"
            onLoaded: item.ctx = frame.ctx
            onStatusChanged: if (status === Loader.Error) frame.ctx.reportScreenFailure("Cannot load " + source)
        }
    }

    Loader {
        anchors.fill: parent
        active: stage.ctx.failed
        source: "ErrorScreen.qml"
        onLoaded: item.ctx = stage.ctx
    }
}
