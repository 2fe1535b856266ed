import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Studio

// "Export": choose what to make, watch it being made, then play, download or try again. It
// can't be closed while an export runs.
Dialog {
    id: dialog

    property WindowContext ctx
    property EditPageModel page
    readonly property ExportDialogModel model: exportModel

    function start() {
        exportModel.openFor(dialog.page)
        open()
    }

    anchors.centerIn: parent
    modal: true
    width: Math.min(560, parent ? parent.width - 48 : 560)
    padding: 24
    closePolicy: exportModel.closable ? Popup.CloseOnEscape | Popup.CloseOnPressOutside : Popup.NoAutoClose
    onClosed: exportModel.close()
    background: Rectangle {
        radius: 12
        color: dialog.ctx ? dialog.ctx.theme.surface : "white"
        border.color: dialog.ctx ? dialog.ctx.theme.border : "grey"
    }

    ExportDialogModel {
        id: exportModel

        ctx: dialog.ctx
    }

    contentItem: Column {
        spacing: 16

        Item {
            width: dialog.availableWidth
            height: 32

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Export"
                font.family: dialog.ctx ? dialog.ctx.theme.displayFamily : ""
                font.pixelSize: 24
                font.weight: Font.Bold
                color: dialog.ctx ? dialog.ctx.theme.text : "black"
            }
            StudioLink {
                objectName: "exportClose"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: exportModel.closable
                theme: dialog.ctx ? dialog.ctx.theme : null
                text: "Close"
                onActivated: dialog.close()
            }
        }

        ExportChoosePane {
            visible: exportModel.phase === ExportDialogModel.Choose
            width: dialog.availableWidth
            ctx: dialog.ctx
            model: exportModel
        }

        Column {
            visible: exportModel.phase === ExportDialogModel.Working
            width: dialog.availableWidth
            spacing: 12

            Rectangle {
                width: parent.width
                height: 8
                radius: 4
                color: dialog.ctx ? dialog.ctx.theme.raised : "lightgrey"

                Rectangle {
                    width: parent.width * exportModel.progress
                    height: parent.height
                    radius: 4
                    color: dialog.ctx ? dialog.ctx.theme.accent : "blue"
                }
            }
            Text {
                objectName: "exportProgress"
                width: parent.width
                wrapMode: Text.WordWrap
                text: exportModel.progressText
                font.family: dialog.ctx ? dialog.ctx.theme.bodyFamily : ""
                font.pixelSize: 14
                color: dialog.ctx ? dialog.ctx.theme.text : "black"
            }
            TwButton {
                objectName: "exportCancel"
                ctx: dialog.ctx
                text: "Cancel"
                onClicked: exportModel.cancel()
            }
        }

        ExportDonePane {
            visible: exportModel.phase === ExportDialogModel.Done
            width: dialog.availableWidth
            ctx: dialog.ctx
            model: exportModel
        }

        Column {
            visible: exportModel.phase === ExportDialogModel.Failed
            width: dialog.availableWidth
            spacing: 14

            Text {
                objectName: "exportError"
                width: parent.width
                wrapMode: Text.WordWrap
                text: exportModel.error
                font.family: dialog.ctx ? dialog.ctx.theme.bodyFamily : ""
                font.pixelSize: 14
                color: dialog.ctx ? dialog.ctx.theme.amber : "orange"
            }
            TwButton {
                objectName: "exportAgain"
                ctx: dialog.ctx
                primary: true
                text: "Try again"
                onClicked: exportModel.start()
            }
        }

        Row {
            visible: exportModel.toast !== ""
            width: dialog.availableWidth
            spacing: 14

            Text {
                objectName: "exportToast"
                width: parent.width - (exportModel.toastShowsFolder ? 140 : 0)
                anchors.verticalCenter: parent.verticalCenter
                wrapMode: Text.WordWrap
                text: exportModel.toast
                font.family: dialog.ctx ? dialog.ctx.theme.bodyFamily : ""
                font.pixelSize: 13
                color: dialog.ctx ? dialog.ctx.theme.text : "black"
            }
            TwButton {
                visible: exportModel.toastShowsFolder
                anchors.verticalCenter: parent.verticalCenter
                ctx: dialog.ctx
                compact: true
                text: "Show in folder"
                onClicked: exportModel.showDownloads()
            }
        }
    }
}
