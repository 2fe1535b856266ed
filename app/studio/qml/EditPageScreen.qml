import QtQuick
import Tellwave.Shell
import Tellwave.Studio

// `/studio/:id`: the edit's header, its stage, and the clean-up and voice panels beside it.
// The transport, transcript and timeline come with the editor.
Rectangle {
    id: screen

    property WindowContext ctx

    objectName: "editPage"
    color: ctx ? ctx.theme.background : "transparent"

    EditPageModel {
        id: page

        objectName: "editPageModel"
        ctx: screen.ctx
    }

    Shortcut {
        sequences: ["Ctrl+Z"]
        enabled: page.state === EditPageModel.Found
        onActivated: page.undo()
    }
    Shortcut {
        sequences: ["Ctrl+Shift+Z"]
        enabled: page.state === EditPageModel.Found
        onActivated: page.redo()
    }

    Row {
        visible: page.state === EditPageModel.Missing
        x: 32
        y: 48
        // The space between the message and the link.
        spacing: 4

        Text {
            text: page.message
            font.family: screen.ctx ? screen.ctx.theme.bodyFamily : ""
            font.pixelSize: 16
            color: screen.ctx ? screen.ctx.theme.text : "black"
        }
        StudioLink {
            objectName: "editBack"
            theme: screen.ctx ? screen.ctx.theme : null
            text: "Back to Studio"
            font.pixelSize: 16
            strong: true
            onActivated: screen.ctx.navigate("/studio")
        }
    }

    Item {
        id: editor

        readonly property int sideWidth: Math.max(280, Math.min(340, width * 0.28))

        visible: page.state === EditPageModel.Found
        anchors.fill: parent
        anchors.margins: 24

        EditHeader {
            id: header

            width: parent.width
            ctx: screen.ctx
            page: page
            onExportRequested: exportDialog.start()
        }

        EditStage {
            anchors.top: header.bottom
            anchors.topMargin: 20
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.rightMargin: page.hasClips ? side.width + 24 : 0
            ctx: screen.ctx
            page: page
        }

        Flickable {
            id: side

            anchors.top: header.bottom
            anchors.topMargin: 20
            anchors.bottom: parent.bottom
            anchors.right: parent.right
            width: editor.sideWidth
            visible: page.hasClips
            clip: true
            contentHeight: panels.implicitHeight
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: panels

                width: side.width
                spacing: 28

                CleanUpPanel {
                    width: panels.width
                    ctx: screen.ctx
                    page: page
                }
                VoicePanel {
                    width: panels.width
                    ctx: screen.ctx
                    page: page
                }
            }
        }
    }

    ExportDialog {
        id: exportDialog

        ctx: screen.ctx
        page: page
    }
}
