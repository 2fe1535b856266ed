import QtQuick
import Tellwave.Studio

// The surfaces the chooser offers, one row each; a press shares it.
ListView {
    id: list

    property RecorderController recorder

    height: Math.min(contentHeight, 340)
    clip: true
    spacing: 6
    model: recorder ? recorder.screenChoices : []

    delegate: Rectangle {
        id: choice

        required property var modelData
        required property int index
        // Outer ids are out of a delegate's reach for qmllint: the list comes through its view.
        readonly property ScreenChoiceList view: ListView.view as ScreenChoiceList

        width: view ? view.width : 0
        height: 62
        radius: 8
        color: choiceArea.containsMouse ? "#2a2a2c" : "#1c1c1e"
        border.color: "#333336"

        Rectangle {
            id: thumb

            anchors.left: parent.left; anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 80; height: 46
            radius: 4
            clip: true
            color: "#111113"
            border.color: "#333336"

            Image {
                anchors.fill: parent
                anchors.margins: 1
                source: choice.modelData.thumbnail || ""
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
        }
        Text {
            anchors.left: thumb.right; anchors.leftMargin: 12
            anchors.right: kind.left; anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            text: choice.modelData.label
            color: "#f2f0ea"
            font.family: "Atkinson Hyperlegible"
            font.pixelSize: 15
        }
        Text {
            id: kind

            anchors.right: parent.right; anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            text: choice.modelData.surface === "monitor" ? "SCREEN" : "WINDOW"
            color: "#9a9890"
            font.family: "JetBrains Mono"
            font.pixelSize: 11
        }
        MouseArea {
            id: choiceArea

            anchors.fill: parent
            hoverEnabled: true
            onClicked: choice.view.recorder.shareScreen(choice.index)
        }
    }
}
