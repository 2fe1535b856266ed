import QtQuick
import Tellwave.Shell

// Told once, over any screen: saved data could not be read or written.
Rectangle {
    id: notice

    required property WindowContext ctx

    visible: ctx.storeNotice !== ""
    width: Math.min(parent ? parent.width - 48 : 640, 720)
    height: row.implicitHeight + 24
    radius: 10
    color: ctx.theme.surface
    border.color: ctx.theme.amber

    Row {
        id: row

        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 16
        spacing: 16

        Text {
            width: notice.width - dismiss.width - 48
            anchors.verticalCenter: parent.verticalCenter
            text: notice.ctx.storeNotice
            wrapMode: Text.WordWrap
            font.family: notice.ctx.theme.bodyFamily
            font.pixelSize: 14
            color: notice.ctx.theme.text
        }

        TwButton {
            id: dismiss

            ctx: notice.ctx
            compact: true
            text: "OK"
            anchors.verticalCenter: parent.verticalCenter
            onClicked: notice.ctx.dismissStoreNotice()
        }
    }
}
