import QtQuick
import QtQuick.Controls
import Tellwave.Shell

// One paired device in the pairing window: its name (or the field renaming it), model, version
// and status, with Rename and Remove.
Item {
    id: row

    property WindowContext ctx
    property var device: ({})
    readonly property Theme theme: ctx ? ctx.theme : null
    property bool renaming: false

    signal renamed(string name)
    signal removed()

    height: 54

    Text {
        id: glyph

        anchors.verticalCenter: parent.verticalCenter
        text: row.device.kind === "phone" ? "▯" : "▭"
        font.pixelSize: 22
        color: row.theme ? row.theme.muted : "gray"
    }
    Column {
        anchors.left: glyph.right
        anchors.leftMargin: 12
        anchors.right: buttons.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            visible: !row.renaming
            width: parent.width
            elide: Text.ElideRight
            text: row.device.name
            font.family: row.theme ? row.theme.bodyFamily : ""
            font.pixelSize: 15
            font.weight: Font.Bold
            color: row.theme ? row.theme.text : "black"
        }
        TextField {
            id: nameField

            visible: row.renaming
            width: parent.width
            text: row.device.name
            onAccepted: {
                if (text.trim() !== "")
                    row.renamed(text.trim())
                row.renaming = false
            }
            Keys.onEscapePressed: row.renaming = false
            onActiveFocusChanged: if (!activeFocus) row.renaming = false
        }
        Row {
            spacing: 8

            Text {
                text: row.device.detail
                font.family: row.theme ? row.theme.bodyFamily : ""
                font.pixelSize: 13
                color: row.theme ? row.theme.muted : "gray"
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 7
                height: 7
                radius: 3.5
                color: row.device.dot === "online" ? "#2f9e62"
                     : row.device.dot === "reconnecting" ? "#e0a030" : "#9a9892"
            }
            Text {
                text: row.device.status
                font.family: row.theme ? row.theme.bodyFamily : ""
                font.pixelSize: 13
                color: row.theme ? row.theme.muted : "gray"
            }
        }
    }
    Row {
        id: buttons

        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        TwButton {
            ctx: row.ctx
            compact: true
            text: "Rename"
            onClicked: {
                row.renaming = true
                nameField.forceActiveFocus()
                nameField.selectAll()
            }
        }
        TwButton {
            ctx: row.ctx
            compact: true
            text: "Remove"
            onClicked: row.removed()
        }
    }
}
