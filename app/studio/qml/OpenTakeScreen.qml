import QtQuick
import Tellwave.Shell
import Tellwave.Studio

// Finds or makes the take's edit and opens it in this screen's place.
Rectangle {
    id: screen

    property WindowContext ctx

    color: ctx ? ctx.theme.background : "transparent"

    OpenTakeModel {
        id: opening

        ctx: screen.ctx
    }

    Column {
        anchors.centerIn: parent
        spacing: 18

        Text {
            objectName: "openTakeMessage"
            anchors.horizontalCenter: parent.horizontalCenter
            text: opening.message
            font.family: screen.ctx ? screen.ctx.theme.bodyFamily : ""
            font.pixelSize: 18
            color: screen.ctx ? screen.ctx.theme.text : "black"
        }
        TwButton {
            visible: opening.failed
            anchors.horizontalCenter: parent.horizontalCenter
            ctx: screen.ctx
            text: "Open Studio"
            onClicked: screen.ctx.navigate("/studio")
        }
    }
}
