import QtQuick
import Tellwave.Shell
import Tellwave.Scripts

// The paragraph marks of a text field, laid over its margin beside each paragraph's first line.
// Only the paragraphs in view get a mark: asking the field where each of thousands of paragraphs
// sits, on every edit, made long scripts crawl.
Item {
    id: marks

    required property ScriptEditorModel editor
    property Theme theme
    property TextEdit field
    // The part of the field in view, in its own coordinates.
    property real viewTop: 0
    property real viewHeight: 0

    // The layout and the paragraphs are read first so that an edit or a re-wrap asks again.
    readonly property int layoutStamp: field ? field.contentHeight + field.width + editor.paragraphCount : 0
    readonly property int firstShown: field && editor.paragraphCount > 0
        ? (layoutStamp, editor.paragraphAt(field.positionAt(0, Math.max(0, viewTop - 40)))) : 0
    readonly property int lastShown: field && editor.paragraphCount > 0
        ? (layoutStamp, editor.paragraphAt(field.positionAt(field.width, viewTop + viewHeight + 40))) : -1

    Repeater {
        // While the field is still laid out, "in view" can briefly span the whole script: more
        // marks than any screen holds are never made.
        model: Math.max(0, Math.min(marks.lastShown - marks.firstShown + 1, 150))

        Text {
            required property int index
            // Outer ids are out of a delegate's reach for qmllint: the marks come as the parent.
            // They are a plain item, not the text area, which the 6.4 compiler cannot cast to.
            readonly property ParagraphMarks owner: parent as ParagraphMarks
            readonly property int paragraph: owner ? owner.firstShown + index : 0
            readonly property int start: owner ? Math.min((owner.layoutStamp, owner.editor.jumpOffset(paragraph)), owner.field.length) : 0
            readonly property bool current: owner !== null && paragraph === owner.editor.currentParagraph

            x: 6
            y: owner ? (owner.layoutStamp, owner.field.positionToRectangle(start).y) + 4 : 0
            text: "¶" + (paragraph + 1)
            font.family: owner ? owner.theme.monoFamily : ""
            font.pixelSize: 12
            font.weight: current ? Font.Bold : Font.Normal
            color: !owner ? "transparent" : current ? owner.theme.amber : owner.theme.muted
        }
    }
}
