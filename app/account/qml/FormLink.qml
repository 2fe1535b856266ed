import QtQuick
import Tellwave.Account

// A link of the account's forms.
Text {
    id: link

    required property AccountLook look
    property bool enabled: true

    signal clicked()

    font.family: look.bodyFamily
    font.pixelSize: 14
    font.underline: true
    color: look.text
    opacity: enabled ? 0.85 : 0.45

    MouseArea {
        anchors.fill: parent
        enabled: link.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: link.clicked()
    }
}
