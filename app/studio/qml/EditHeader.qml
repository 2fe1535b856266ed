import QtQuick
import Tellwave.Shell
import Tellwave.Studio

// The editor's top: the way back, the edit's title to type over, its shape, and "Export".
Item {
    id: header

    property WindowContext ctx
    property EditPageModel page

    signal exportRequested()

    implicitHeight: 44

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 18

        StudioLink {
            objectName: "editBack"
            anchors.verticalCenter: parent.verticalCenter
            theme: header.ctx ? header.ctx.theme : null
            text: "‹ Studio"
            onActivated: header.ctx.navigate("/studio")
        }
        Rectangle {
            width: Math.max(160, Math.min(420, header.width - 560))
            height: 36
            radius: 8
            color: "transparent"
            border.color: title.activeFocus && header.ctx ? header.ctx.theme.border : "transparent"

            TextInput {
                id: title

                objectName: "editTitle"
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                verticalAlignment: TextInput.AlignVCenter
                clip: true
                maximumLength: 120
                selectByMouse: true
                text: header.page ? header.page.title : ""
                font.family: header.ctx ? header.ctx.theme.displayFamily : ""
                font.pixelSize: 22
                font.weight: Font.Bold
                color: header.ctx ? header.ctx.theme.text : "black"
                Accessible.name: "Title"
                onTextEdited: header.page.setTitle(text)
                // A long title shows its beginning until the user edits it.
                onTextChanged: if (!activeFocus) cursorPosition = 0
                onActiveFocusChanged: if (!activeFocus) cursorPosition = 0
                Keys.onReturnPressed: focus = false
                Keys.onEscapePressed: focus = false
            }
        }
    }

    Row {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Shape"
            font.family: header.ctx ? header.ctx.theme.bodyFamily : ""
            font.pixelSize: 13
            color: header.ctx ? header.ctx.theme.muted : "grey"
        }
        StudioChoice {
            objectName: "shape"
            anchors.verticalCenter: parent.verticalCenter
            ctx: header.ctx
            options: [{ value: "16:9", label: "16:9" }, { value: "9:16", label: "9:16" }, { value: "1:1", label: "1:1" }]
            value: header.page ? header.page.aspect : ""
            onChosen: value => header.page.setAspect(value)
        }
        TwButton {
            objectName: "exportButton"
            anchors.verticalCenter: parent.verticalCenter
            ctx: header.ctx
            primary: true
            compact: true
            text: "Export"
            enabled: header.page ? header.page.canExport : false
            onClicked: header.exportRequested()
        }
    }
}
