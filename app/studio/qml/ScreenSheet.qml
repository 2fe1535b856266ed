import QtQuick
import Tellwave.Prompter
import Tellwave.Studio

// "Record your screen": how to keep the script out of the video, before choosing what to share.
Rectangle {
    id: sheet

    property RecorderController recorder

    color: "#99000000"
    Accessible.name: "Record your screen"

    MouseArea {
        anchors.fill: parent
    }
    DialogPanel {
        target: column
    }
    Column {
        id: column

        anchors.centerIn: parent
        spacing: 16
        width: Math.min(parent.width - 96, 600)

        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            text: "Record your screen"
            color: "#f2f0ea"
            font.family: "Bricolage Grotesque"
            font.pixelSize: 28
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            textFormat: Text.StyledText
            text: "Tellwave records what you share, plus your voice, and your camera too if <b>Record</b> is on. The trick is keeping this script out of the video. Pick the way that suits your desk:"
            color: "#d8d6d0"
            font.family: "Atkinson Hyperlegible"
            font.pixelSize: 16
        }
        Repeater {
            model: [["1", "Share one window or one tab.", " Choose the app you’re showing, not your whole screen. Keep Tellwave in its own window beside it, and read from here."],
                    ["2", "Read from your tablet or phone.", " Open the same script there and read from it. Press Start here too and leave this window open (don’t minimise it): it listens along, so your captions and clean-up still work."],
                    ["3", "Two screens.", " Share the screen you’re showing, and keep Tellwave on the other one."]]
            Row {
                id: way

                required property var modelData

                spacing: 14
                Text {
                    text: way.modelData[0]
                    color: "#f5b544"
                    font.family: "JetBrains Mono"
                    font.pixelSize: 14
                }
                Text {
                    // Outer ids are out of a delegate's reach for qmllint: the column comes as the parent.
                    width: way.parent ? way.parent.width - 30 : 570
                    wrapMode: Text.WordWrap
                    textFormat: Text.StyledText
                    text: "<b>" + way.modelData[1] + "</b>" + way.modelData[2]
                    color: "#d8d6d0"
                    font.family: "Atkinson Hyperlegible"
                    font.pixelSize: 16
                }
            }
        }
        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            text: (sheet.recorder && sheet.recorder.desktopChooses ? "Your desktop asks" : "Tellwave asks")
                  + " what to share next. Nothing is uploaded: the recording stays on this computer."
            color: "#9a9890"
            font.family: "Atkinson Hyperlegible"
            font.pixelSize: 14
        }
        Row {
            spacing: 10

            PrompterButton {
                text: "Not now"
                onClicked: sheet.recorder.closeScreenDialog()
            }
            PrompterButton {
                objectName: "chooseToShare"
                text: "Choose what to share"
                active: true
                onClicked: sheet.recorder.openScreenChooser()
            }
        }
    }
}
