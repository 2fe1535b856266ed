import QtQuick
import Tellwave.Shell
import Tellwave.Devices

// "Back in sync with …": shown at the foot of a desk screen while the current device is back
// from an outage, for as long as its link keeps that moment.
Rectangle {
    id: toast

    property WindowContext ctx
    property DeviceChipModel chip
    readonly property Theme theme: ctx ? ctx.theme : null

    objectName: "backInSyncToast"
    visible: chip !== null && chip.syncNotice
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 28
    width: row.implicitWidth + 36
    height: 44
    radius: 22
    color: "#1c1c1e"
    z: 50

    Row {
        id: row

        anchors.centerIn: parent
        spacing: 10

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: "#2f9e62"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: toast.chip ? toast.chip.syncNoticeBold : ""
            font.family: toast.theme ? toast.theme.bodyFamily : ""
            font.pixelSize: 14
            font.weight: Font.Bold
            color: "#f2f0ea"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: toast.chip ? toast.chip.syncNoticeText : ""
            font.family: toast.theme ? toast.theme.monoFamily : ""
            font.pixelSize: 13
            color: "#a8a6a0"
        }
    }
}
