import QtQuick
import Tellwave.Prompter
import Tellwave.Studio

// What to share: the whole screen or one of the other applications' windows. Tellwave's own
// windows are never offered.
Rectangle {
    id: chooser

    property RecorderController recorder

    color: "#99000000"
    Accessible.name: "Choose what to share"

    MouseArea {
        anchors.fill: parent
    }
    DialogPanel {
        target: column
    }
    Column {
        id: column

        anchors.centerIn: parent
        spacing: 12
        width: Math.min(parent.width - 96, 520)

        Text {
            width: parent.width
            text: "Choose what to share"
            color: "#f2f0ea"
            font.family: "Bricolage Grotesque"
            font.pixelSize: 24
            font.weight: Font.Bold
        }
        ListView {
            id: list

            width: parent.width
            height: Math.min(contentHeight, 320)
            clip: true
            spacing: 6
            model: chooser.recorder ? chooser.recorder.screenChoices : []

            delegate: Rectangle {
                id: choice

                required property var modelData
                required property int index

                width: list.width
                height: 44
                radius: 8
                color: choiceArea.containsMouse ? "#2a2a2c" : "#1c1c1e"
                border.color: "#333336"

                Text {
                    anchors.left: parent.left; anchors.leftMargin: 14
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
                    onClicked: chooser.recorder.shareScreen(choice.index)
                }
            }
        }
        PrompterButton {
            text: "Cancel"
            onClicked: chooser.recorder.closeScreenDialog()
        }
    }
}
