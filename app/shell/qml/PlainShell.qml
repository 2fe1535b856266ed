import QtQuick
import Tellwave.Shell

// Screens outside the desk and prompter shells (hand-over, studio, content machine).
Rectangle {
    id: shell

    property WindowContext ctx

    color: ctx ? ctx.theme.background : "transparent"

    ScreenHost {
        ctx: shell.ctx
        anchors.fill: parent
    }
}
