import QtQuick
import Tellwave.Shell
import Tellwave.Studio

// An edit, until the editor draws it: its title and the way back to the Studio home.
Rectangle {
    id: screen

    property WindowContext ctx

    color: ctx ? ctx.theme.background : "transparent"

    EditPageModel {
        id: page

        ctx: screen.ctx
    }

    Column {
        x: (screen.width - width) / 2
        y: 48
        width: Math.min(720, screen.width - 64)
        spacing: 18

        StudioLink {
            objectName: "editBack"
            theme: screen.ctx ? screen.ctx.theme : null
            text: "‹ Studio"
            onActivated: screen.ctx.navigate("/studio")
        }
        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            text: page.state === EditPageModel.Found ? page.title : page.message
            font.family: screen.ctx ? screen.ctx.theme.displayFamily : ""
            font.pixelSize: page.state === EditPageModel.Found ? 36 : 20
            font.weight: Font.Bold
            color: screen.ctx ? screen.ctx.theme.text : "black"
        }
        Text {
            visible: page.state === EditPageModel.Found
            width: parent.width
            wrapMode: Text.WordWrap
            text: "Cutting, captions, music and export open here in a later release."
            font.family: screen.ctx ? screen.ctx.theme.bodyFamily : ""
            font.pixelSize: 16
            color: screen.ctx ? screen.ctx.theme.muted : "grey"
        }
    }
}
