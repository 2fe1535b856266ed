import QtQuick
import Tellwave.Shell
import Tellwave.Scripts

// A script as a card of the grid: folder and age, title, opening lines, counts, actions.
Item {
    id: card

    required property int index
    required property string scriptId
    required property string title
    required property string folderLabel
    required property string age
    required property string plain
    required property string words
    required property string readTime
    required property string paragraphs
    required property string tagsText
    property DeskLibraryModel library
    property Theme theme
    signal deleteRequested()

    activeFocusOnTab: true

    Rectangle {
        anchors.fill: parent
        anchors.rightMargin: 14
        anchors.bottomMargin: 14
        radius: 12
        color: card.theme.surface
        border.color: card.activeFocus ? card.theme.accent : card.theme.border

        MouseArea {
            anchors.fill: parent
            onClicked: card.library.openScript(card.scriptId)
        }
        ScriptDrag {
            objectName: "scriptDrag"
            anchors.fill: parent
            scriptId: card.scriptId
            title: card.title
            theme: card.theme
        }

        Column {
            x: 16
            y: 14
            width: parent.width - 32
            spacing: 8

            Item {
                width: parent.width
                height: 18

                Text {
                    text: card.folderLabel + "  ·  " + card.age
                    font.family: card.theme.monoFamily
                    font.pixelSize: 11
                    color: card.theme.muted
                }
            }
            Text {
                width: parent.width - 24
                height: 48
                text: card.title
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.family: card.theme.displayFamily
                font.pixelSize: 18
                font.weight: Font.Bold
                color: card.theme.text
            }
            Text {
                width: parent.width
                height: 58
                text: card.plain
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
                maximumLineCount: 3
                lineHeight: 1.1
                font.family: card.theme.bodyFamily
                font.pixelSize: 13
                color: card.theme.muted
            }
            Text {
                text: card.words + "   " + card.readTime + "   " + card.paragraphs
                font.family: card.theme.monoFamily
                font.pixelSize: 12
                color: card.theme.muted
            }
        }

        ScriptActionsButton {
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 8
            library: card.library
            theme: card.theme
            scriptId: card.scriptId
            tagsText: card.tagsText
            folders: card.library.folders
            onDeleteRequested: card.deleteRequested()
        }
    }

    Keys.onReturnPressed: card.library.openScript(card.scriptId)
    Keys.onEnterPressed: card.library.openScript(card.scriptId)
}
