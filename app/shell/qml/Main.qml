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

    WindowStage {
        anchors.fill: parent
        ctx: window.ctx
    }

    StoreNotice {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        ctx: window.ctx
    }
}
