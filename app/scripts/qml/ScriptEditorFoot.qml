import QtQuick
import Tellwave.Shell
import Tellwave.Scripts

// The editor's foot: words, read time, the reading pace, the outline and the live shortcut.
Rectangle {
    id: foot

    required property ScriptEditorModel editor
    property WindowContext ctx
    property Theme theme

    height: 48
    color: theme.surface

    Rectangle {
        width: parent.width
        height: 1
        color: foot.theme.border
    }

    Row {
        id: figures

        x: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 22

        EditorFootText {
            theme: foot.theme
            text: foot.editor.wordsText
            color: foot.theme.text
        }
        EditorFootText {
            theme: foot.theme
            text: foot.editor.readTimeText
            color: foot.theme.text
        }
        PaceChooser {
            anchors.verticalCenter: parent.verticalCenter
            editor: foot.editor
            ctx: foot.ctx
            theme: foot.theme
        }
        EditorFootText {
            id: outline

            // Shortened rather than run into the shortcut in a narrow window.
            width: Math.max(0, foot.width - outline.x - figures.x - shortcut.width - 40)
            elide: Text.ElideRight
            theme: foot.theme
            text: foot.editor.outlineText
        }
    }

    Text {
        id: shortcut

        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        text: (foot.ctx ? foot.ctx.shortcutPrefix : "Ctrl ") + "↵ Go live"
        font.family: foot.theme.monoFamily
        font.pixelSize: 12
        color: foot.theme.muted
    }
}
