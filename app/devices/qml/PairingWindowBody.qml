pragma ComponentBehavior: Bound

import QtQuick
import Tellwave.Shell
import Tellwave.Account
import Tellwave.Devices

// What the pairing window shows: the banner, signing in first or the code, and the devices.
Column {
    id: body

    property WindowContext ctx
    property PairingWindowModel model
    readonly property Theme theme: ctx ? ctx.theme : null

    signal closeRequested()

    spacing: 18

    Item {
        width: parent.width
        height: 32

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Pair a tablet or phone"
            font.family: body.theme ? body.theme.displayFamily : ""
            font.pixelSize: 22
            font.weight: Font.Bold
            color: body.theme ? body.theme.text : "black"
        }
        TwButton {
            anchors.right: parent.right
            ctx: body.ctx
            compact: true
            text: "Close"
            onClicked: body.closeRequested()
        }
    }

    // Found or paired.
    Rectangle {
        visible: body.model.bannerName !== ""
        width: parent.width
        height: bannerText.implicitHeight + 20
        radius: 8
        color: body.theme ? body.theme.raised : "#f3f1ec"

        Text {
            id: bannerText

            x: 12
            y: 10
            width: parent.width - 24
            wrapMode: Text.WordWrap
            textFormat: Text.StyledText
            text: "<b>" + body.model.bannerName + (body.model.bannerDone
                  ? " paired.</b> Scripts are syncing now."
                  : " found.</b> Waiting for you to confirm on the device…")
            font.family: body.theme ? body.theme.bodyFamily : ""
            font.pixelSize: 15
            color: body.theme ? body.theme.text : "black"
        }
    }

    Column {
        visible: body.model.askSignIn
        width: parent.width
        spacing: 14

        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            textFormat: Text.StyledText
            text: "<b>Sign in first.</b> Pairing links your tablet or phone to your account, so it works on any network. It takes a minute, and your scripts will sync too."
            font.family: body.theme ? body.theme.bodyFamily : ""
            font.pixelSize: 15
            color: body.theme ? body.theme.text : "black"
        }
        SignInForm {
            width: parent.width
            ctx: body.ctx
            Component.onCompleted: start()
        }
        Text {
            objectName: "pairLocally"
            text: "Pair another window on this computer instead"
            font.family: body.theme ? body.theme.bodyFamily : ""
            font.pixelSize: 14
            font.underline: true
            color: body.theme ? body.theme.muted : "gray"

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: body.model.chooseLocal()
            }
        }
    }

    Row {
        visible: !body.model.askSignIn
        spacing: 24

        Rectangle {
            width: 240
            height: 240
            radius: 10
            color: "#ffffff"
            border.color: body.theme ? body.theme.border : "#ddd"

            Image {
                anchors.centerIn: parent
                width: 190
                height: 190
                source: body.model.qrImage
                smooth: false
                Accessible.name: "Pairing QR code"
            }
        }

        Column {
            width: body.width - 264
            spacing: 12

            Repeater {
                model: [["01", "Open Tellwave on your tablet or phone."],
                        ["02", "Tap <b>Pair with desktop</b> and point it at this code."]]

                Row {
                    id: step

                    required property var modelData

                    spacing: 10

                    Text {
                        text: step.modelData[0]
                        font.family: body.theme ? body.theme.monoFamily : ""
                        font.pixelSize: 13
                        color: body.theme ? body.theme.amber : "orange"
                    }
                    Text {
                        width: body.width - 300
                        wrapMode: Text.WordWrap
                        textFormat: Text.StyledText
                        text: step.modelData[1]
                        font.family: body.theme ? body.theme.bodyFamily : ""
                        font.pixelSize: 15
                        color: body.theme ? body.theme.text : "black"
                    }
                }
            }
            Text {
                topPadding: 8
                text: "OR ENTER THIS CODE"
                font.family: body.theme ? body.theme.monoFamily : ""
                font.pixelSize: 11
                font.letterSpacing: 1.2
                color: body.theme ? body.theme.muted : "gray"
            }
            Text {
                objectName: "pairingCode"
                text: body.model.spacedCode
                font.family: body.theme ? body.theme.monoFamily : ""
                font.pixelSize: 40
                font.weight: Font.DemiBold
                color: body.theme ? body.theme.text : "black"
                Accessible.name: body.model.spokenCode
            }
            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                text: body.model.codeNote
                font.family: body.theme ? body.theme.bodyFamily : ""
                font.pixelSize: 13
                color: body.theme ? body.theme.muted : "gray"
            }
        }
    }

    Text {
        topPadding: 6
        text: "YOUR DEVICES"
        font.family: body.theme ? body.theme.monoFamily : ""
        font.pixelSize: 11
        font.letterSpacing: 1.2
        color: body.theme ? body.theme.muted : "gray"
    }
    Text {
        visible: body.model.devices.length === 0
        text: "No devices yet. Pair one to sync scripts and go live."
        font.family: body.theme ? body.theme.bodyFamily : ""
        font.pixelSize: 14
        color: body.theme ? body.theme.muted : "gray"
    }
    Repeater {
        model: body.model.devices

        DeviceRow {
            id: deviceRow

            required property var modelData

            width: body.width
            ctx: body.ctx
            device: deviceRow.modelData
            onRenamed: name => body.model.rename(deviceRow.modelData.id, name)
            onRemoved: body.model.remove(deviceRow.modelData.id)
        }
    }
}
