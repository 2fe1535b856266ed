import QtQuick
import Tellwave.Shell

// The prompter's frame: always dark, the screen, the developer panel.
Rectangle {
    id: shell

    property WindowContext ctx

    color: ctx ? ctx.theme.background : "#0B0B0C"

    ScreenHost {
        ctx: shell.ctx
        anchors.fill: parent
    }

    UpdateBanner {
        ctx: shell.ctx
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
    }

    DevPanel {
        ctx: shell.ctx
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
    }
}
