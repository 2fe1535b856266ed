import QtQuick

// A dismissible note over the prompter: the saved take with its way to the studio, or what
// went wrong.
Rectangle {
    id: toast

    property string bold
    property string rest
    property string link
    property string name
    property real maxTextWidth: 520

    signal linkActivated()
    signal dismissed()

    width: row.implicitWidth + 32
    height: row.implicitHeight + 20
    radius: 10
    color: "#1c1c1e"
    border.color: "#333336"

    Row {
        id: row

        anchors.centerIn: parent
        spacing: 14

        Text {
            objectName: toast.name
            width: Math.min(implicitWidth, toast.maxTextWidth)
            anchors.verticalCenter: parent.verticalCenter
            wrapMode: Text.WordWrap
            textFormat: Text.StyledText
            text: (toast.bold !== "" ? "<b>" + toast.bold + "</b>" : "") + toast.rest
            color: "#f2f0ea"
            font.family: "Atkinson Hyperlegible"
            font.pixelSize: 15
        }
        Text {
            visible: toast.link !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: toast.link
            color: "#f5b544"
            font.family: "Atkinson Hyperlegible"
            font.pixelSize: 15
            font.underline: linkArea.containsMouse

            MouseArea {
                id: linkArea

                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: toast.linkActivated()
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "×"
            color: "#d8d6d0"
            font.pixelSize: 20
            Accessible.name: "Dismiss"
            Accessible.role: Accessible.Button

            MouseArea {
                anchors.fill: parent
                anchors.margins: -6
                cursorShape: Qt.PointingHandCursor
                onClicked: toast.dismissed()
            }
        }
    }
}
