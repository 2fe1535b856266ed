import QtQuick
import Tellwave.Shell

// How to write for the prompter, beside the editor.
Column {
    id: notes

    property Theme theme

    spacing: 10

    DeskCaption {
        theme: notes.theme
        text: "FORMATTING"
    }
    Repeater {
        model: [
            "Type <b>[</b> to add a direction.",
            "Press <b>Enter</b> twice for a new jump point.",
            "Directions are skipped by voice tracking and not counted in read time."
        ]

        Text {
            required property string modelData
            // Outer ids are out of a delegate's reach for qmllint: the column comes as the parent.
            readonly property FormattingNotes column: parent as FormattingNotes

            width: column ? column.width : 0
            wrapMode: Text.WordWrap
            textFormat: Text.StyledText
            text: modelData
            font.family: column ? column.theme.bodyFamily : ""
            font.pixelSize: 13
            color: column ? column.theme.muted : "transparent"
        }
    }
}
