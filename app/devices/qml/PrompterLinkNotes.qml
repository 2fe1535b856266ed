import QtQuick
import Tellwave.Shell
import Tellwave.Devices

// What the prompter says while its desk is away ("DESKTOP · RECONNECTING") or just came back
// ("BACK IN SYNC"); nothing otherwise.
Column {
    id: notes

    property WindowContext ctx

    spacing: 6
    visible: desk.notePill !== ""

    DeskStatusModel {
        id: desk

        ctx: notes.ctx
    }

    Rectangle {
        anchors.right: parent.right
        height: 30
        radius: 15
        width: pill.implicitWidth + 24
        color: "#1c1c1e"
        border.color: desk.notePill === "BACK IN SYNC" ? "#2f9e62" : "#f5b544"

        Text {
            id: pill

            objectName: "linkNotePill"
            anchors.centerIn: parent
            text: desk.notePill
            color: desk.notePill === "BACK IN SYNC" ? "#7fd4a3" : "#f5b544"
            font.family: "JetBrains Mono"
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }
    Text {
        anchors.right: parent.right
        objectName: "linkNoteText"
        text: desk.noteText
        color: "#d8d6d0"
        font.family: "Atkinson Hyperlegible"
        font.pixelSize: 15
    }
}
