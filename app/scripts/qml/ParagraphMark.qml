import QtQuick

// A paragraph's mark, in the margin beside its first line.
Text {
    required property int index
    // Outer ids are out of a delegate's reach for qmllint: the marks come as the parent. They are
    // an Item, not the text area itself, which the 6.4 compiler cannot cast to.
    readonly property ParagraphMarks marks: parent as ParagraphMarks
    readonly property int start: marks && marks.editor.paragraphStarts[index] !== undefined ? marks.editor.paragraphStarts[index] : 0
    readonly property bool current: marks !== null && index === marks.editor.currentParagraph

    x: 6
    y: marks ? (marks.field.contentHeight, marks.field.width, marks.field.positionToRectangle(start).y) + 4 : 0
    text: "¶" + (index + 1)
    font.family: marks ? marks.theme.monoFamily : ""
    font.pixelSize: 12
    font.weight: current ? Font.Bold : Font.Normal
    color: !marks ? "transparent" : current ? marks.theme.amber : marks.theme.muted
}
