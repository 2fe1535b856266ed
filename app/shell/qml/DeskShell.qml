import QtQuick
import Tellwave.Shell

// The desk's frame: header with the way to a prompter window, the screen, the developer panel.
Rectangle {
    id: shell

    property WindowContext ctx

    color: ctx ? ctx.theme.background : "transparent"

    Rectangle {
        id: header

        width: parent.width
        height: 56
        color: shell.ctx ? shell.ctx.theme.surface : "transparent"

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: shell.ctx ? shell.ctx.theme.border : "transparent"
        }

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            text: "Tellwave"
            font.family: shell.ctx ? shell.ctx.theme.displayFamily : ""
            font.pixelSize: 22
            font.weight: Font.ExtraBold
            color: shell.ctx ? shell.ctx.theme.text : "black"
        }

        TwButton {
            id: menuButton

            ctx: shell.ctx
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: "Menu"
            onClicked: menu.visible = !menu.visible
        }
    }

    ScreenHost {
        ctx: shell.ctx
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    MouseArea {
        anchors.fill: parent
        visible: menu.visible
        onClicked: menu.visible = false
    }

    Rectangle {
        id: menu

        visible: false
        anchors.top: header.bottom
        anchors.topMargin: 6
        anchors.right: parent.right
        anchors.rightMargin: 16
        width: 300
        height: 48
        radius: 8
        color: shell.ctx ? shell.ctx.theme.surface : "white"
        border.color: shell.ctx ? shell.ctx.theme.border : "grey"

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            text: "Open prompter window"
            font.family: shell.ctx ? shell.ctx.theme.bodyFamily : ""
            font.pixelSize: 15
            color: shell.ctx ? shell.ctx.theme.text : "black"
        }

        Text {
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            text: shell.ctx ? shell.ctx.shortcutPrefix + "Shift P" : ""
            font.family: shell.ctx ? shell.ctx.theme.monoFamily : ""
            font.pixelSize: 12
            color: shell.ctx ? shell.ctx.theme.muted : "grey"
        }

        MouseArea {
            anchors.fill: parent
            onClicked: {
                menu.visible = false
                shell.ctx.openPrompterWindow()
            }
        }
    }

    UpdateBanner {
        ctx: shell.ctx
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
    }

    DevPanel {
        ctx: shell.ctx
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
    }
}
