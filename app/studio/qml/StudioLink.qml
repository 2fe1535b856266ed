import QtQuick
import QtQuick.Controls
import Tellwave.Shell

// A text link of the studio's screens, reachable with Tab and Enter, with an optional tooltip.
Text {
    id: link

    property Theme theme
    property string tip: ""
    property bool strong: false

    signal activated()

    activeFocusOnTab: true
    font.family: theme ? theme.bodyFamily : ""
    font.pixelSize: 14
    font.weight: strong ? Font.Bold : Font.Normal
    font.underline: area.containsMouse || activeFocus
    color: theme ? (strong ? theme.accent : theme.text) : "black"
    Keys.onReturnPressed: link.activated()
    Keys.onEnterPressed: link.activated()
    Keys.onSpacePressed: link.activated()

    MouseArea {
        id: area

        anchors.fill: parent
        anchors.margins: -4
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: link.activated()
    }

    ToolTip.visible: link.tip !== "" && area.containsMouse
    ToolTip.text: link.tip
    ToolTip.delay: 400
}
