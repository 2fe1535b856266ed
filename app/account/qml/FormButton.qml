import QtQuick
import Tellwave.Account

// A button of the account's forms, main (filled) or plain.
Rectangle {
    id: button

    required property AccountLook look
    property string text
    property bool main: false
    property bool enabled: true

    signal clicked()

    implicitWidth: label.implicitWidth + 36
    implicitHeight: 42
    radius: 8
    opacity: enabled ? 1 : 0.45
    color: main ? look.accent : (area.containsMouse ? look.raised : "transparent")
    border.color: main ? "transparent" : look.border

    Text {
        id: label

        anchors.centerIn: parent
        text: button.text
        font.family: button.look.bodyFamily
        font.pixelSize: 15
        font.weight: Font.Bold
        color: button.main ? button.look.accentText : button.look.text
    }

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
