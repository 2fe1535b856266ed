import QtQuick
import Tellwave.Shell

// An on/off switch; the model decides, the switch only asks.
Item {
    id: toggle

    property WindowContext ctx
    property bool checked: false
    property bool enabled: true

    signal toggled(bool on)

    implicitWidth: 38
    implicitHeight: 22
    opacity: enabled ? 1 : 0.4

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: toggle.checked ? "#3FB950" : (toggle.ctx ? toggle.ctx.theme.raised : "grey")
        border.color: toggle.ctx ? toggle.ctx.theme.border : "grey"

        Rectangle {
            x: toggle.checked ? parent.width - width - 3 : 3
            anchors.verticalCenter: parent.verticalCenter
            width: parent.height - 6
            height: width
            radius: width / 2
            color: "white"
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: toggle.enabled
        onClicked: toggle.toggled(!toggle.checked)
    }
}
