import QtQuick
import Tellwave.Account

// Sign-in with Google or Apple, and "OR" before the fields.
Column {
    id: providers

    required property AccountLook look
    required property SignInFormModel form

    spacing: 10

    Rectangle {
        visible: providers.form.google
        width: Math.min(320, providers.width)
        height: 44
        radius: 4
        color: "#ffffff"
        border.color: "#dadce0"
        opacity: providers.form.busy ? 0.45 : 1

        Row {
            anchors.centerIn: parent
            spacing: 10
            Text { text: "G"; font.family: providers.look.bodyFamily; font.pixelSize: 18; font.weight: Font.Bold; color: "#4285F4" }
            Text { text: "Continue with Google"; font.family: providers.look.bodyFamily; font.pixelSize: 15; font.weight: Font.DemiBold; color: "#1f1f1f" }
        }

        MouseArea {
            anchors.fill: parent
            enabled: !providers.form.busy
            cursorShape: Qt.PointingHandCursor
            onClicked: providers.form.signInWith("google")
        }
    }

    Rectangle {
        visible: providers.form.apple
        width: Math.min(320, providers.width)
        height: 44
        radius: 6
        color: "#000000"
        border.color: providers.look.border
        opacity: providers.form.busy ? 0.45 : 1

        Text {
            anchors.centerIn: parent
            text: "Continue with Apple"
            font.family: providers.look.bodyFamily
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: "#ffffff"
        }

        MouseArea {
            anchors.fill: parent
            enabled: !providers.form.busy
            cursorShape: Qt.PointingHandCursor
            onClicked: providers.form.signInWith("apple")
        }
    }

    Item {
        width: providers.width
        height: 22

        Rectangle { anchors.verticalCenter: parent.verticalCenter; width: parent.width; height: 1; color: providers.look.border }
        Rectangle {
            anchors.centerIn: parent
            width: orText.implicitWidth + 16
            height: parent.height
            color: providers.look.panel
            Text {
                id: orText
                anchors.centerIn: parent
                text: "OR"
                font.family: providers.look.monoFamily
                font.pixelSize: 11
                font.letterSpacing: 1.2
                color: providers.look.muted
            }
        }
    }
}
