import QtQuick
import Tellwave.Shell
import Tellwave.Studio

// What a download or a failed action left to say, over the bottom of the screen.
Rectangle {
    id: toast

    property WindowContext ctx
    property StudioHomeModel home

    visible: home && home.toast !== ""
    width: Math.min(parent ? parent.width - 48 : 640, row.implicitWidth + 32)
    height: row.implicitHeight + 20
    radius: 10
    color: ctx ? ctx.theme.surface : "white"
    border.color: ctx ? ctx.theme.border : "grey"

    Row {
        id: row

        anchors.centerIn: parent
        spacing: 14

        Text {
            objectName: "studioToast"
            width: Math.min(implicitWidth, toast.parent ? toast.parent.width - 300 : 520)
            anchors.verticalCenter: parent.verticalCenter
            text: toast.home ? toast.home.toast : ""
            wrapMode: Text.WordWrap
            font.family: toast.ctx ? toast.ctx.theme.bodyFamily : ""
            font.pixelSize: 14
            color: toast.ctx ? toast.ctx.theme.text : "black"
        }
        TwButton {
            visible: toast.home && toast.home.toastShowsFolder
            anchors.verticalCenter: parent.verticalCenter
            ctx: toast.ctx
            compact: true
            text: "Show in folder"
            onClicked: toast.home.showDownloads()
        }
        StudioLink {
            anchors.verticalCenter: parent.verticalCenter
            theme: toast.ctx ? toast.ctx.theme : null
            text: "×"
            font.pixelSize: 18
            tip: "Dismiss"
            Accessible.name: "Dismiss"
            onActivated: toast.home.dismissToast()
        }
    }
}
