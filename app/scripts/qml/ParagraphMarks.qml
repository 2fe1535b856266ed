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

        ParagraphMark {}
    }
}
