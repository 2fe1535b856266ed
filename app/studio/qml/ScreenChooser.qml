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
        ScreenChoiceList {
            width: parent.width
            recorder: chooser.recorder
        }
        PrompterButton {
            objectName: "cancelShare"
            text: "Cancel"
            onClicked: chooser.recorder.closeScreenDialog()
        }
    }
}
