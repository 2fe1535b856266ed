import QtQuick

// A button in the prompter's dark style, as the prompter's settings draw theirs.
Rectangle {
    id: button

    property string text
    property bool enabled: true

    signal clicked()

    implicitWidth: label.implicitWidth + 24
    implicitHeight: 36
    radius: 8
    opacity: enabled ? 1 : 0.45
    color: area.containsMouse ? "#2a2a2c" : "#1c1c1e"
    border.color: "#333336"

    Text {
        id: label

        anchors.centerIn: parent
        text: button.text
        font.family: "JetBrains Mono"
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: "#f2f0ea"
    }

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabled
        onClicked: button.clicked()
    }
}
