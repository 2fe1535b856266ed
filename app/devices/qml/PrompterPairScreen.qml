import QtQuick
import Tellwave.Shell
import Tellwave.Devices

// "Pair with desktop" on the device: six digits, then confirm; or the desk it is paired with.
Rectangle {
    id: screen

    property WindowContext ctx

    color: "#0e0e10"

    PairScreenModel {
        id: pair

        ctx: screen.ctx
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 48
        width: Math.min(560, parent.width - 48)
        spacing: 22

        Text {
            text: "‹ Scripts"
            font.family: "Atkinson Hyperlegible"
            font.pixelSize: 16
            color: "#b8b6b0"

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: if (screen.ctx) screen.ctx.navigate("/prompter")
            }
        }
        Text {
            text: "Pair with desktop"
            font.family: "Bricolage Grotesque"
            font.pixelSize: 34
            font.weight: Font.Bold
            color: "#f3f1ec"
        }

        // Paired already.
        Rectangle {
            visible: pair.pairedDeskName !== "" && pair.state === PairScreenModel.Enter
            width: parent.width
            height: 64
            radius: 12
            color: "#1b1b1e"
            border.color: "#333336"

            Text {
                x: 18
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.StyledText
                text: "Paired with <b>" + pair.pairedDeskName + "</b>"
                font.family: "Atkinson Hyperlegible"
                font.pixelSize: 17
                color: "#f3f1ec"
            }
            TwButton {
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                ctx: screen.ctx
                compact: true
                text: "Unpair"
                onClicked: pair.unpair()
            }
        }

        Column {
            visible: pair.state === PairScreenModel.Enter || pair.state === PairScreenModel.Looking
                     || pair.state === PairScreenModel.NotFound
            width: parent.width
            spacing: 18

            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                textFormat: Text.StyledText
                text: "On your computer, open Tellwave and choose <b>Pair a device</b>. Scan the QR code, or type the six digits here."
                font.family: "Atkinson Hyperlegible"
                font.pixelSize: 17
                color: "#d8d6d0"
            }
            CodeBoxes {
                objectName: "codeBoxes"
                digits: pair.digits
                onEdited: text => pair.setDigits(text)
            }
            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                text: pair.state === PairScreenModel.Looking ? "Looking for your desktop…"
                    : pair.state === PairScreenModel.NotFound
                      ? "No desktop found with that code. Check the code and that the pairing window is open."
                      : "Same Wi-Fi not required."
                font.family: "Atkinson Hyperlegible"
                font.pixelSize: 15
                color: pair.state === PairScreenModel.NotFound ? "#f2b84b" : "#9a9892"
            }
        }

        Column {
            visible: pair.state === PairScreenModel.Confirm
            width: parent.width
            spacing: 16

            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                textFormat: Text.StyledText
                text: "Pair this " + pair.deviceKind + " with <b>" + pair.deskName + "</b>?"
                font.family: "Bricolage Grotesque"
                font.pixelSize: 24
                color: "#f3f1ec"
            }
            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                text: "Scripts you write there will sync here, and you can go live from your desktop. You only do this once."
                font.family: "Atkinson Hyperlegible"
                font.pixelSize: 16
                color: "#d8d6d0"
            }
            Row {
                spacing: 10

                TwButton {
                    objectName: "confirmPair"
                    ctx: screen.ctx
                    primary: true
                    text: "Pair"
                    onClicked: pair.confirm()
                }
                TwButton {
                    ctx: screen.ctx
                    text: "Cancel"
                    onClicked: pair.cancel()
                }
            }
        }

        Column {
            visible: pair.state === PairScreenModel.Done
            spacing: 14

            Rectangle {
                width: pill.implicitWidth + 20
                height: 26
                radius: 13
                color: "#1f3d2c"

                Text {
                    id: pill

                    anchors.centerIn: parent
                    text: "PAIRED"
                    font.family: "JetBrains Mono"
                    font.pixelSize: 12
                    font.letterSpacing: 1.2
                    color: "#7fd8a4"
                }
            }
            Text {
                textFormat: Text.StyledText
                text: "Paired with <b>" + pair.deskName + "</b>. Syncing scripts…"
                font.family: "Atkinson Hyperlegible"
                font.pixelSize: 18
                color: "#f3f1ec"
            }
        }
    }
}
