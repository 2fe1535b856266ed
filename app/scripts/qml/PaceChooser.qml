import QtQuick
import Tellwave.Shell
import Tellwave.Scripts

// The reading pace that read times are counted at; the chosen one is filled.
Row {
    id: pace

    required property ScriptEditorModel editor
    property WindowContext ctx
    property Theme theme

    spacing: 6

    EditorFootText {
        theme: pace.theme
        text: "Reading pace"
    }
    Repeater {
        model: [130, 150, 170]

        TwButton {
            required property int modelData
            // Outer ids are out of a delegate's reach for qmllint: the row comes as the parent.
            readonly property PaceChooser row: parent as PaceChooser
            readonly property bool chosen: row !== null && row.editor.wpm === modelData

            ctx: row ? row.ctx : null
            compact: true
            primary: chosen
            text: chosen ? modelData + " wpm" : String(modelData)
            onClicked: row.editor.setWpm(modelData)
        }
    }
}
