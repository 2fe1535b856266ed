import QtQuick
import Tellwave.Shell
import Tellwave.Scripts

// The paragraph marks of a text field, laid over its margin beside each paragraph's first line.
Item {
    id: marks

    required property ScriptEditorModel editor
    property Theme theme
    property TextEdit field

    Repeater {
        model: marks.editor.paragraphStarts.length

        Text {
            required property int index
            // Outer ids are out of a delegate's reach for qmllint: the marks come as the parent.
            // They are a plain item, not the text area, which the 6.4 compiler cannot cast to.
            readonly property ParagraphMarks owner: parent as ParagraphMarks
            readonly property int start: owner && owner.editor.paragraphStarts[index] !== undefined ? owner.editor.paragraphStarts[index] : 0
            readonly property bool current: owner !== null && index === owner.editor.currentParagraph

            x: 6
            y: owner ? (owner.field.contentHeight, owner.field.width, owner.field.positionToRectangle(start).y) + 4 : 0
            text: "¶" + (index + 1)
            font.family: owner ? owner.theme.monoFamily : ""
            font.pixelSize: 12
            font.weight: current ? Font.Bold : Font.Normal
            color: !owner ? "transparent" : current ? owner.theme.amber : owner.theme.muted
        }
    }
}
