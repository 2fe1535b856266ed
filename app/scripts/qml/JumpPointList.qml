import QtQuick
import Tellwave.Shell
import Tellwave.Scripts

// The script's paragraphs as jump points; the caret's paragraph is marked.
ListView {
    id: jumpPoints

    required property ScriptEditorModel editor
    property Theme theme
    signal jumpRequested(int paragraph)

    clip: true
    model: editor.jumpPoints
    delegate: Rectangle {
        id: point

        required property string excerpt
        required property int index
        // Outer ids are out of a delegate's reach for qmllint: the list comes through its view.
        readonly property JumpPointList list: ListView.view as JumpPointList
        readonly property bool current: index === list.editor.currentParagraph

        width: list.width
        height: 30
        radius: 6
        color: current ? list.theme.raised : "transparent"

        Text {
            x: 10
            width: parent.width - 20
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: "¶" + (point.index + 1) + "  " + point.excerpt
            font.family: point.list.theme.bodyFamily
            font.pixelSize: 13
            font.weight: point.current ? Font.Bold : Font.Normal
            color: point.current ? point.list.theme.text : point.list.theme.muted
        }
        MouseArea {
            anchors.fill: parent
            onClicked: point.list.jumpRequested(point.index)
        }
    }
}
