import QtQuick

// A button in the prompter's dark style.
Rectangle {
    id: button

    property string text
    property bool active: false
    property bool struck: false
    property bool enabled: true
    property int size: 14

    signal clicked()

    implicitWidth: label.implicitWidth + 24
    implicitHeight: 36
    radius: 8
    opacity: enabled ? 1 : 0.45
    color: active ? "#f2f0ea" : (area.containsMouse ? "#2a2a2c" : "#1c1c1e")
    border.color: "#333336"

    Text {
        id: label

        anchors.centerIn: parent
        text: button.text
        font.family: "JetBrains Mono"
        font.pixelSize: button.size
        font.weight: Font.DemiBold
        font.strikeout: button.struck
        color: button.active ? "#0B0B0C" : "#f2f0ea"
    }

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabled
        onClicked: button.clicked()
    }
}
